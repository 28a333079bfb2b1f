#include "shared/SimOrientation.h"

#include <array>
#include <utility>

namespace kestrow {

namespace {

constexpr std::array<std::pair<SimOrientation, std::string_view>, 4> names = {{
    {SimOrientation::portrait, "portrait"},
    {SimOrientation::portraitUpsideDown, "portraitUpsideDown"},
    {SimOrientation::landscapeLeft, "landscapeLeft"},
    {SimOrientation::landscapeRight, "landscapeRight"},
}};

}  // namespace

std::optional<SimOrientation> simOrientationFromText(std::string_view text) {
    for (const auto& [orientation, name] : names) {
        if (name == text) return orientation;
    }
    return std::nullopt;
}

std::string_view toText(SimOrientation orientation) {
    for (const auto& [candidate, name] : names) {
        if (candidate == orientation) return name;
    }
    return {};
}

}  // namespace kestrow
