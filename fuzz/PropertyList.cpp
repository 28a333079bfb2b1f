// An app bundle's Info.plist, binary or XML, with every key the app catalogue
// reads. Texts come out as valid UTF-8 whatever the file holds.

#include <cstdint>
#include <string_view>

#include "Require.h"
#include "catalogue/PropertyList.h"
#include "shared/Utf8.h"

using namespace kestrow;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto list = PropertyList::dictionaryFromBytes(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (!list) return 0;
    for (const char* key : {"CFBundleIdentifier", "CFBundleExecutable", "CFBundleDisplayName",
                            "CFBundleName", "MinimumOSVersion"}) {
        if (auto text = list->text(key)) require(isValidUTF8(*text), "a text is UTF-8");
    }
    list->integers("UIDeviceFamily");
    return 0;
}
