#include "shared/AppVersion.h"

namespace kestrow {

std::string appVersionFrom(std::string_view compiled) {
    return compiled.empty() ? std::string("unknown") : std::string(compiled);
}

const std::string& appVersion() {
    static const std::string version = appVersionFrom(KESTROW_APP_VERSION);
    return version;
}

}  // namespace kestrow
