#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bytes.h"
#include "shared/Kind.h"

namespace kestrow::headset {

// One message of an input command, due `at` after the command starts.
struct InputStep {
    std::chrono::milliseconds at{0};
    Kind kind = Kind::touch;
    Bytes payload;

    bool operator==(const InputStep&) const = default;
};

// What the wearer does, as the control messages a headset sends for it:
//   tap X Y                      touch down and up at X, Y (fractions of the screen, 0 to 1)
//   drag X1 Y1 X2 Y2 [--ms N]    down, moves 60 times a second for N ms (300), up
//   button NAME [--hold MS]      press, release MS later (100)
//   turn ORIENTATION             portrait, portraitUpsideDown, landscapeLeft, landscapeRight
//   hinge DEGREES                the foldable's wanted hinge angle
//   gravity X Y Z                the gravity vector the foldable feels
//   crown AMOUNT                 a Digital Crown turn (watches)
//   type TEXT                    the text typed into the focused field
//   key NAME [--hold MS]         a key with its modifiers (Command-A), released MS later (100)
//   pinch X Y SCALE [--ms N]     two fingers about X, Y from 0.1 apart to SCALE times that
//   rotate X Y DEGREES [--ms N]  two fingers about X, Y turning by DEGREES
//   clipboard set TEXT           the simulator's pasteboard holds TEXT
//   clipboard get                the pasteboard's text, as the host sends it
//   drop FILE                    an image or video for the photo library
//   open-url URL                 a URL for the simulator to open
struct InputCommand {
    static constexpr std::chrono::milliseconds dragDefault{300};
    static constexpr std::chrono::milliseconds holdDefault{100};
    static constexpr int movesPerSecond = 60;

    std::vector<InputStep> steps;  // in time order
    // `clipboard get`: the command ends with the host's next clipboard message,
    // whose text is the result.
    bool awaitsClipboard = false;

    // The feature the host must speak for these steps, if any (`type` needs "keys").
    std::optional<std::string_view> feature() const;
    // What to tell the user when the host does not speak it.
    std::string featureMissing() const;
    // Whether the simulator's tools carry these steps out (a file, a URL), which the
    // host confirms only once they did or refused.
    bool carriedOutByTools() const;

    static bool isInputCommand(std::string_view name);
    // words[0] is the command's name. Throws UsageError with what is wrong.
    static InputCommand parse(std::vector<std::string> words);
    // One line per command, for the help text.
    static std::string_view usage();
};

}  // namespace kestrow::headset
