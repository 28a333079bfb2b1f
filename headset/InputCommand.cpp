#include "headset/InputCommand.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>

#include "client/Arguments.h"
#include "shared/ControlMessages.h"
#include "shared/DeviceInputMessages.h"
#include "shared/Features.h"
#include "shared/KeyNames.h"
#include "shared/Utf8.h"

namespace kestrow::headset {

namespace {

using std::chrono::milliseconds;
using Words = std::vector<std::string>;

constexpr long longestDuration = 600'000;  // ten minutes, in milliseconds

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return result;
}

// A touch position: a fraction of the picture, so that a position in pixels
// (a common slip) is refused rather than pinned to the screen's edge.
float fraction(const std::string& word, std::string_view what) {
    float value = client::realArgument(word, what);
    if (value < 0 || value > 1) {
        throw client::UsageError(
            std::string(what) +
            " must be a fraction of the screen from 0 to 1 (0.5 is the middle), not " + word);
    }
    return value;
}

void expectArguments(const Words& words, std::size_t count, std::string_view form) {
    client::refuseOptions(words, words[0]);
    if (words.size() != count + 1) throw client::UsageError("usage: " + std::string(form));
}

std::vector<InputStep> tap(Words words) {
    expectArguments(words, 2, "tap X Y");
    float x = fraction(words[1], "X");
    float y = fraction(words[2], "Y");
    return {{milliseconds(0), Kind::touch, TouchMessage{TouchPhase::down, x, y}.encode()},
            {milliseconds(0), Kind::touch, TouchMessage{TouchPhase::up, x, y}.encode()}};
}

std::vector<InputStep> drag(Words words) {
    auto ms = client::takeOption(words, "ms");
    expectArguments(words, 4, "drag X1 Y1 X2 Y2 [--ms N]");
    const float x1 = fraction(words[1], "X1");
    const float y1 = fraction(words[2], "Y1");
    const float x2 = fraction(words[3], "X2");
    const float y2 = fraction(words[4], "Y2");
    const long duration = ms ? client::wholeArgument(*ms, "--ms", 0, longestDuration)
                             : InputCommand::dragDefault.count();
    const long moves =
        std::max(1L, std::lround(double(duration) * InputCommand::movesPerSecond / 1000));
    std::vector<InputStep> steps{
        {milliseconds(0), Kind::touch, TouchMessage{TouchPhase::down, x1, y1}.encode()}};
    for (long move = 1; move <= moves; ++move) {
        const double done = double(move) / double(moves);
        const auto x = static_cast<float>(x1 + (double(x2) - x1) * done);
        const auto y = static_cast<float>(y1 + (double(y2) - y1) * done);
        steps.push_back(
            {milliseconds(std::lround(duration * done)), Kind::touch,
             TouchMessage{TouchPhase::moved, move == moves ? x2 : x, move == moves ? y2 : y}
                 .encode()});
    }
    steps.push_back(
        {milliseconds(duration), Kind::touch, TouchMessage{TouchPhase::up, x2, y2}.encode()});
    return steps;
}

constexpr std::array<std::pair<std::string_view, SimButton>, 8> buttons = {{
    {"home", SimButton::home},
    {"power", SimButton::power},
    {"volumeUp", SimButton::volumeUp},
    {"volumeDown", SimButton::volumeDown},
    {"action", SimButton::action},
    {"camera", SimButton::camera},
    {"crown", SimButton::crown},
    {"side", SimButton::side},
}};

SimButton buttonNamed(const std::string& word) {
    std::string names;
    for (const auto& [name, button] : buttons) {
        if (lowered(name) == lowered(word)) return button;
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    throw client::UsageError("\"" + word + "\" is no button; the buttons are " + names);
}

std::vector<InputStep> button(Words words) {
    auto hold = client::takeOption(words, "hold");
    expectArguments(words, 1, "button NAME [--hold MS]");
    const SimButton which = buttonNamed(words[1]);
    const long held = hold ? client::wholeArgument(*hold, "--hold", 0, longestDuration)
                           : InputCommand::holdDefault.count();
    return {{milliseconds(0), Kind::button, ButtonMessage{which, true}.encode()},
            {milliseconds(held), Kind::button, ButtonMessage{which, false}.encode()}};
}

std::vector<InputStep> turn(Words words) {
    expectArguments(words, 1, "turn ORIENTATION");
    for (auto orientation : {SimOrientation::portrait, SimOrientation::portraitUpsideDown,
                             SimOrientation::landscapeLeft, SimOrientation::landscapeRight}) {
        if (lowered(toText(orientation)) == lowered(words[1])) {
            return {{milliseconds(0), Kind::turn, TurnMessage{orientation}.encode()}};
        }
    }
    throw client::UsageError(
        "\"" + words[1] +
        "\" is no orientation; they are portrait, portraitUpsideDown, landscapeLeft, "
        "landscapeRight");
}

std::vector<InputStep> hinge(Words words) {
    expectArguments(words, 1, "hinge DEGREES");
    return {{milliseconds(0), Kind::hinge,
             HingeMessage{client::realArgument(words[1], "DEGREES")}.encode()}};
}

std::vector<InputStep> gravity(Words words) {
    expectArguments(words, 3, "gravity X Y Z");
    return {
        {milliseconds(0), Kind::gravity,
         GravityMessage{client::realArgument(words[1], "X"), client::realArgument(words[2], "Y"),
                        client::realArgument(words[3], "Z")}
             .encode()}};
}

std::vector<InputStep> crown(Words words) {
    expectArguments(words, 1, "crown AMOUNT");
    const float amount = client::realArgument(words[1], "AMOUNT");
    // The host drops turns this large without a word; say so here instead.
    if (std::abs(amount) >= 1000)
        throw client::UsageError("AMOUNT must be between -1000 and 1000, not " + words[1]);
    return {{milliseconds(0), Kind::crown, CrownMessage{amount}.encode()}};
}

// Two fingers about (x, y), moving together 60 times a second for `duration`:
// at each step `at(done)` gives the first finger's offset from the middle for
// done from 0 to 1, and the second finger is opposite it.
std::vector<InputStep> twoFingers(float x, float y, long duration,
                                  const std::function<std::pair<double, double>(double)>& at) {
    auto both = [&](TouchPhase phase, double done) {
        const auto [dx, dy] = at(done);
        auto place = [](double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); };
        return TouchesMessage{
            {{1, phase, place(x + dx), place(y + dy)}, {2, phase, place(x - dx), place(y - dy)}}}
            .encode();
    };
    const long moves =
        std::max(1L, std::lround(double(duration) * InputCommand::movesPerSecond / 1000));
    std::vector<InputStep> steps{{milliseconds(0), Kind::touches, both(TouchPhase::down, 0)}};
    for (long move = 1; move <= moves; ++move) {
        const double done = double(move) / double(moves);
        steps.push_back({milliseconds(std::lround(duration * done)), Kind::touches,
                         both(TouchPhase::moved, done)});
    }
    steps.push_back({milliseconds(duration), Kind::touches, both(TouchPhase::up, 1)});
    return steps;
}

// The fingers start this far from the middle, a tenth of the screen.
constexpr double fingerReach = 0.1;

std::vector<InputStep> pinch(Words words) {
    auto ms = client::takeOption(words, "ms");
    expectArguments(words, 3, "pinch X Y SCALE [--ms N]");
    const float x = fraction(words[1], "X");
    const float y = fraction(words[2], "Y");
    const float scale = client::realArgument(words[3], "SCALE");
    if (!(scale > 0 && scale <= 10))
        throw client::UsageError("SCALE must be above 0 and at most 10, not " + words[3]);
    const long duration = ms ? client::wholeArgument(*ms, "--ms", 0, longestDuration)
                             : InputCommand::dragDefault.count();
    return twoFingers(x, y, duration, [scale](double done) {
        return std::pair{fingerReach * (1 + (scale - 1) * done), 0.0};
    });
}

std::vector<InputStep> rotate(Words words) {
    auto ms = client::takeOption(words, "ms");
    expectArguments(words, 3, "rotate X Y DEGREES [--ms N]");
    const float x = fraction(words[1], "X");
    const float y = fraction(words[2], "Y");
    const float degrees = client::realArgument(words[3], "DEGREES");
    const long duration = ms ? client::wholeArgument(*ms, "--ms", 0, longestDuration)
                             : InputCommand::dragDefault.count();
    return twoFingers(x, y, duration, [degrees](double done) {
        const double angle = degrees * done * std::numbers::pi / 180;
        return std::pair{fingerReach * std::cos(angle), fingerReach * std::sin(angle)};
    });
}

// The file's bytes with its own name, or its extension alone when the name does
// not fit the message.
std::vector<InputStep> drop(Words words) {
    expectArguments(words, 1, "drop FILE");
    const std::filesystem::path file = words[1];
    std::ifstream in(file, std::ios::binary);
    if (!in) throw client::UsageError("Could not read " + words[1]);
    std::string name = file.filename().string();
    if (name.empty() || name.size() > largestMediaName || !isValidUTF8(name))
        name = "dropped" + file.extension().string().substr(0, 16);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) throw client::UsageError(words[1] + " is empty");
    if (bytes.size() > largestMediaPayload - 2 - name.size())
        throw client::UsageError(words[1] + " is larger than the " +
                                 std::to_string(largestMediaPayload / 1'000'000) +
                                 " MB a drop holds");
    return {{milliseconds(0), Kind::media, MediaMessage{name, std::move(bytes)}.encode()}};
}

std::vector<InputStep> openUrl(Words words) {
    expectArguments(words, 1, "open-url URL");
    if (!isAbsoluteUrl(words[1]) || words[1].size() > largestUrlPayload)
        throw client::UsageError("\"" + words[1] +
                                 "\" is no absolute URL with a scheme (https://...)");
    return {{milliseconds(0), Kind::url, UrlMessage{words[1]}.encode()}};
}

// The words after the command's name, as the one text they were typed as.
std::string joinedText(const Words& words, std::string_view form) {
    if (words.size() < 2) throw client::UsageError("usage: " + std::string(form));
    std::string text = words[1];
    for (std::size_t i = 2; i < words.size(); ++i) text += " " + words[i];
    if (!isValidUTF8(text)) throw client::UsageError("TEXT is not UTF-8");
    return text;
}

// A long text goes as several messages, each cut between characters.
std::vector<InputStep> type(Words words) {
    const std::string text = joinedText(words, "type TEXT");
    std::vector<InputStep> steps;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t length = 0;
        while (length < rest.size()) {
            const std::size_t next = leadingCharacters(rest.substr(length), 1).size();
            if (length + next > largestTextPayload) break;
            length += next;
        }
        steps.push_back({milliseconds(0), Kind::text,
                         TextMessage{std::string(rest.substr(0, length))}.encode()});
        rest.remove_prefix(length);
    }
    return steps;
}

std::vector<InputStep> key(Words words) {
    auto hold = client::takeOption(words, "hold");
    expectArguments(words, 1, "key NAME [--hold MS]");
    const std::optional<KeyCombination> combination = keyCombinationOf(words[1]);
    if (!combination) {
        throw client::UsageError(
            "\"" + words[1] +
            "\" is no key; give Return, Tab, Escape, Backspace, Delete, Space, Up, Down, Left, "
            "Right, Home, End, PageUp, PageDown, F1 to F12, a letter or a digit, after modifiers "
            "such as Command-, Shift-, Control- and Option- (Command-A)");
    }
    const long held = hold ? client::wholeArgument(*hold, "--hold", 0, longestDuration)
                           : InputCommand::holdDefault.count();
    auto stroke = [&](bool pressed) {
        return KeyMessage{pressed, combination->modifiers, combination->usage, ""}.encode();
    };
    return {{milliseconds(0), Kind::key, stroke(true)},
            {milliseconds(held), Kind::key, stroke(false)}};
}

using Parser = std::function<std::vector<InputStep>(Words)>;

// clipboard get, or clipboard set TEXT.
InputCommand clipboard(Words words) {
    constexpr std::string_view form = "clipboard set TEXT, or clipboard get";
    if (words.size() == 2 && words[1] == "get") return InputCommand{{}, true};
    if (words.size() < 3 || words[1] != "set")
        throw client::UsageError("usage: " + std::string(form));
    words.erase(words.begin());
    const std::string text = joinedText(words, form);
    if (text.size() > largestClipboardPayload)
        throw client::UsageError("TEXT is longer than the clipboard's " +
                                 std::to_string(largestClipboardPayload) + " bytes");
    return InputCommand{{{milliseconds(0), Kind::clipboard, ClipboardMessage{text}.encode()}}};
}

const std::map<std::string, Parser, std::less<>>& parsers() {
    static const std::map<std::string, Parser, std::less<>> table = {
        {"tap", tap},          {"drag", drag},       {"button", button}, {"turn", turn},
        {"hinge", hinge},      {"gravity", gravity}, {"crown", crown},   {"type", type},
        {"key", key},          {"pinch", pinch},     {"rotate", rotate}, {"drop", drop},
        {"open-url", openUrl},
    };
    return table;
}

}  // namespace

std::optional<std::string_view> InputCommand::feature() const {
    if (awaitsClipboard) return feature::clipboard;
    for (const InputStep& step : steps)
        if (auto needed = featureOf(toByte(step.kind))) return needed;
    return std::nullopt;
}

std::string InputCommand::featureMissing() const {
    return "The streaming host does not take this input (it does not speak \"" +
           std::string(feature().value_or("")) + "\"): update Kestrow on the Mac";
}

bool InputCommand::carriedOutByTools() const {
    return std::any_of(steps.begin(), steps.end(), [](const InputStep& step) {
        return step.kind == Kind::media || step.kind == Kind::url;
    });
}

bool InputCommand::isInputCommand(std::string_view name) {
    return name == "clipboard" || parsers().contains(name);
}

InputCommand InputCommand::parse(std::vector<std::string> words) {
    if (words.empty()) throw client::UsageError("no command");
    if (words[0] == "clipboard") return clipboard(std::move(words));
    auto parser = parsers().find(words[0]);
    if (parser == parsers().end()) throw client::UsageError("\"" + words[0] + "\" is no command");
    return InputCommand{parser->second(std::move(words))};
}

std::string_view InputCommand::usage() {
    return "  tap X Y                    touch down and up at X, Y: fractions of the screen, 0 to "
           "1\n"
           "  drag X1 Y1 X2 Y2 [--ms N]  touch down, move for N milliseconds (300), lift\n"
           "  button NAME [--hold MS]    press and release a button after MS milliseconds (100):\n"
           "                             home, power, volumeUp, volumeDown, action, camera, crown, "
           "side\n"
           "  turn ORIENTATION           portrait, portraitUpsideDown, landscapeLeft, "
           "landscapeRight\n"
           "  hinge DEGREES              the foldable's hinge angle, 0 to 180\n"
           "  gravity X Y Z              the gravity vector the foldable feels\n"
           "  crown AMOUNT               turn a watch's Digital Crown\n"
           "  type TEXT                  type TEXT into the focused field, in any script\n"
           "  key NAME [--hold MS]       press and release a key after MS milliseconds (100):\n"
           "                             Return, Tab, Escape, Backspace, Up, Command-A, ...\n"
           "  pinch X Y SCALE [--ms N]   two fingers about X, Y move apart (SCALE above 1) or "
           "together\n"
           "  rotate X Y DEGREES         two fingers about X, Y turn by DEGREES (--ms N: 300)\n"
           "  clipboard set TEXT         put TEXT on the simulator's pasteboard\n"
           "  clipboard get              print the pasteboard's text\n"
           "  drop FILE                  add an image or video to the photo library\n"
           "  open-url URL               open URL in the simulator\n";
}

}  // namespace kestrow::headset
