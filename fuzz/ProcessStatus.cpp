// A process's status text (/proc/<pid>/status): the tracer read from it is the
// one its TracerPid line names, and reads the same from that line alone.

#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "platform/ProcessTrace.h"

using namespace kestrow;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view status(reinterpret_cast<const char*>(data), size);
    auto tracer = tracerPid(status);
    if (!tracer) return 0;
    require(status.find("TracerPid:") != std::string_view::npos, "only from a TracerPid line");
    require(tracerPid("Name:\tx\nTracerPid:\t" + std::to_string(*tracer) + "\n") == tracer,
            "the tracer written again reads the same");
    return 0;
}
