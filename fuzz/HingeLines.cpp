// The hinge lines of the posture agent's output. Pipes deliver the output in
// pieces of any size, so the angles read must not depend on where it was split:
// whole, byte by byte and in uneven pieces give the same angles, bit for bit.

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Require.h"
#include "streaming/HingeLines.h"

using namespace kestrow;
using fuzz::require;

namespace {

// Bit patterns, so that NaN angles compare too.
std::vector<std::uint32_t> bits(const std::vector<float>& angles) {
    std::vector<std::uint32_t> result;
    for (float angle : angles) result.push_back(std::bit_cast<std::uint32_t>(angle));
    return result;
}

// The text fed in pieces of 1, 2, ... `longest` bytes, then 1 again.
std::vector<std::uint32_t> fedInPieces(std::string_view text, std::size_t longest) {
    HingeLines lines;
    std::vector<float> angles;
    for (std::size_t at = 0, piece = 1; at < text.size();
         at += piece, piece = piece % longest + 1) {
        auto some = lines.feed(text.substr(at, piece));
        angles.insert(angles.end(), some.begin(), some.end());
    }
    return bits(angles);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HingeLines whole;
    const auto angles = bits(whole.feed(text));
    require(fedInPieces(text, 1) == angles, "the same angles byte by byte");
    require(fedInPieces(text, 7) == angles, "the same angles in uneven pieces");
    return 0;
}
