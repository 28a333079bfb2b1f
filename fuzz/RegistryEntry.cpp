// A local registry's service file, which any local process can write: what reads
// as an entry has a usable port and pid, and written again reads as the same.

#include <cstdint>
#include <string_view>

#include "Require.h"
#include "platform/LocalRegistry.h"

using namespace kestrow;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto entry =
        LocalRegistry::parseEntry(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!entry) return 0;
    require(entry->port > 0 && entry->pid > 0, "a port and a pid above 0");
    auto again = LocalRegistry::parseEntry(LocalRegistry::entryText(*entry));
    require(again && again->port == entry->port && again->pid == entry->pid,
            "an entry written again reads the same");
    return 0;
}
