#include "web/gateway/GatewayLog.h"

#include <unistd.h>

#include <string>

#include "platform/LogFile.h"

namespace kestrow::web {

void log(std::string_view line) {
    // One write per line, so lines of several threads never mix.
    writeWholeLine(STDERR_FILENO, "kestrow-web: " + std::string(line) + "\n");
}

}  // namespace kestrow::web
