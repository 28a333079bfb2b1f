#pragma once

#include <optional>
#include <string_view>

namespace kestrow {

// A device orientation, carried as the text of its name.
enum class SimOrientation {
    portrait,
    portraitUpsideDown,
    landscapeLeft,
    landscapeRight,
};

// Exactly one of the four names (case matters); nothing for any other text.
std::optional<SimOrientation> simOrientationFromText(std::string_view text);
std::string_view toText(SimOrientation orientation);

}  // namespace kestrow
