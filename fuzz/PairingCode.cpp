// Pairing-code normalisation of whatever a person types or a file holds: at
// most eight characters, all of the code alphabet, and normalising again
// changes nothing (both ends must derive the same key from the same code).

#include <cstdint>
#include <string>
#include <string_view>

#include "Require.h"
#include "shared/Pairing.h"

using namespace kestrow;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string code =
        Pairing::normalize(std::string_view(reinterpret_cast<const char*>(data), size));
    require(code.size() <= Pairing::codeLength, "at most eight characters");
    require(code.find_first_not_of(Pairing::alphabet) == std::string::npos,
            "only alphabet characters");
    require(Pairing::normalize(code) == code, "normalising twice changes nothing");
    return 0;
}
