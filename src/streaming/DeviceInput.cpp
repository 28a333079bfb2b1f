#include "streaming/DeviceInput.h"

#include <algorithm>

#include "log/Log.h"
#include "shared/DeviceInputMessages.h"
#include "shared/KeyNames.h"
#include "shared/Utf8.h"
#include "shared/Wire.h"
#include "streaming/UsKeyboard.h"
#include "xcode/XcodeTools.h"

namespace kestrow {

namespace {

constexpr std::uint32_t keyboardPage = 7;
constexpr std::uint8_t leftShift = 0xE1;
constexpr std::uint8_t leftCommand = 0xE3;
constexpr std::uint8_t usageOfV = 0x19;

void addStroke(std::vector<std::pair<std::uint8_t, bool>>& strokes, KeyStroke stroke) {
    if (stroke.shift) strokes.emplace_back(leftShift, true);
    strokes.emplace_back(stroke.usage, true);
    strokes.emplace_back(stroke.usage, false);
    if (stroke.shift) strokes.emplace_back(leftShift, false);
}

// The modifiers' usages, lowest bit first.
std::vector<std::uint8_t> modifierUsages(std::uint8_t modifiers) {
    std::vector<std::uint8_t> usages;
    for (int bit = 0; bit < 8; ++bit)
        if (modifiers & (1u << bit))
            usages.push_back(static_cast<std::uint8_t>(firstModifierUsage + bit));
    return usages;
}

}  // namespace

DeviceInput::DeviceInput(std::shared_ptr<SerialQueue> queue, SerialQueue& tools, HostBridge& bridge,
                         const HostSettings& settings)
    : queue_(std::move(queue)),
      tools_(tools),
      bridge_(bridge),
      settings_(settings),
      clipboard_(std::make_shared<ClipboardWatch>(queue_, tools, bridge.udid(), settings)),
      media_(std::make_shared<MediaDrop>(queue_, tools, bridge.udid(), settings.refusalPeriod)),
      lines_(*queue_, settings.refusalPeriod) {}

void DeviceInput::whenCarriedOut(const Wire& wire, std::function<void()> then) {
    queue_->assertCurrent();
    media_->whenCarriedOut(wire, std::move(then));
}

void DeviceInput::joined(const std::shared_ptr<Wire>& wire) {
    clipboard_->joined(wire);
}

void DeviceInput::left(const std::shared_ptr<Wire>& wire) {
    clipboard_->left(wire);
    // The simulator must not be left with fingers down.
    liftContacts();
}

void DeviceInput::dispatch(Wire& wire, Kind kind, ByteView payload) {
    queue_->assertCurrent();
    switch (kind) {
        case Kind::text:
            if (auto text = TextMessage::decode(payload)) {
                type(text->text);
            } else {
                lines_.add("text refused", "Text refused: not UTF-8, longer than " +
                                               std::to_string(largestTextPayload) +
                                               " bytes, or holding NUL");
            }
            break;
        case Kind::key:
            key(payload);
            break;
        case Kind::touches:
            touches(payload);
            break;
        case Kind::media:
            media_->media(wire.shared_from_this(), payload);
            break;
        case Kind::url:
            media_->url(wire.shared_from_this(), payload);
            break;
        case Kind::clipboard:
            if (auto clipboard = ClipboardMessage::decode(payload)) {
                clipboard_->set(std::move(clipboard->text));
            } else {
                lines_.add("clipboard refused", "Clipboard refused: not UTF-8");
            }
            break;
        default:
            break;  // the kinds of features this host does not name never arrive
    }
}

void DeviceInput::type(const std::string& text) {
    Strokes strokes;
    std::string pasted;
    auto flushStrokes = [&] {
        if (!strokes.empty()) enqueue(std::exchange(strokes, {}));
    };
    auto flushPaste = [&] {
        if (!pasted.empty()) enqueue(Paste{std::exchange(pasted, {})});
    };
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::string_view character = leadingCharacters(rest, 1);
        rest.remove_prefix(character.size());
        const auto stroke = character.size() == 1
                                ? usKeyStroke(static_cast<unsigned char>(character[0]))
                                : std::nullopt;
        if (stroke) {
            flushPaste();
            addStroke(strokes, *stroke);
        } else {
            flushStrokes();
            pasted += character;
        }
    }
    flushStrokes();
    flushPaste();
}

void DeviceInput::key(ByteView payload) {
    auto key = KeyMessage::decode(payload);
    if (!key) {
        lines_.add("key ignored", "Key ignored: not a key of the keyboard");
        return;
    }
    const std::vector<std::uint8_t> modifiers = modifierUsages(key->modifiers);
    Strokes strokes;
    // Modifiers go down before the key and come up after it.
    if (key->pressed) {
        for (std::uint8_t usage : modifiers) strokes.emplace_back(usage, true);
        strokes.emplace_back(key->usage, true);
    } else {
        strokes.emplace_back(key->usage, false);
        for (auto usage = modifiers.rbegin(); usage != modifiers.rend(); ++usage)
            strokes.emplace_back(*usage, false);
    }
    enqueue(std::move(strokes));
}

void DeviceInput::touches(ByteView payload) {
    auto message = TouchesMessage::decode(payload);
    if (!message) {
        lines_.add("touches ignored",
                   "Touches ignored: more than 5 contacts, one twice, or a place not finite");
        return;
    }
    std::vector<BridgeContact> contacts;
    for (const Contact& contact : message->contacts) {
        const BridgeContact placed{contact.identifier, static_cast<int>(contact.phase),
                                   std::clamp(double(contact.x), 0.0, 1.0),
                                   std::clamp(double(contact.y), 0.0, 1.0)};
        if (contact.phase == TouchPhase::up) {
            down_.erase(placed.identifier);
        } else {
            down_[placed.identifier] = placed;
        }
        contacts.push_back(placed);
    }
    bridge_.touches(contacts);
}

void DeviceInput::liftContacts() {
    if (down_.empty()) return;
    std::vector<BridgeContact> lifted;
    for (auto [identifier, contact] : std::exchange(down_, {})) {
        contact.phase = static_cast<int>(TouchPhase::up);
        lifted.push_back(contact);
    }
    bridge_.touches(lifted);
}

void DeviceInput::enqueue(Step step) {
    steps_.push_back(std::move(step));
    if (!pasting_) advance();
}

void DeviceInput::advance() {
    queue_->assertCurrent();
    while (!pasting_ && !steps_.empty()) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (auto* strokes = std::get_if<Strokes>(&step)) {
            for (const auto& [usage, down] : *strokes) bridge_.usage(keyboardPage, usage, down);
        } else {
            paste(std::move(std::get<Paste>(step).text));
        }
    }
}

void DeviceInput::paste(std::string text) {
    pasting_ = true;
    clipboard_->hold(true);
    tools_.post([weak = weak_from_this(), queue = queue_, udid = bridge_.udid(),
                 text = std::move(text)]() mutable {
        XcrunResult held = simctl::pbpaste(udid).run();
        XcrunResult set = simctl::pbcopy(udid, std::move(text)).run();
        queue->post([weak, held = std::move(held), set = std::move(set)]() mutable {
            auto input = weak.lock();
            if (!input) return;
            if (set.error) {
                log("simctl pbcopy: " + *set.error);
                input->pasting_ = false;
                input->clipboard_->hold(false);
                input->advance();
                return;
            }
            input->bridge_.usage(keyboardPage, leftCommand, true);
            input->bridge_.usage(keyboardPage, usageOfV, true);
            input->bridge_.usage(keyboardPage, usageOfV, false);
            input->bridge_.usage(keyboardPage, leftCommand, false);
            // The simulator reads its pasteboard when it takes the paste; what it
            // held goes back only after that.
            input->pasted(held.error ? std::string() : std::move(held.output));
        });
    });
}

void DeviceInput::pasted(std::string held) {
    settling_ = queue_->after(
        settings_.pasteSettle, [weak = weak_from_this(), held = std::move(held)]() mutable {
            auto input = weak.lock();
            if (!input) return;
            input->tools_.post([weak, queue = input->queue_, udid = input->bridge_.udid(),
                                held = std::move(held)]() mutable {
                XcrunResult restored = simctl::pbcopy(udid, std::move(held)).run();
                queue->post([weak, restored = std::move(restored)] {
                    auto input = weak.lock();
                    if (!input) return;
                    if (restored.error) log("simctl pbcopy: " + *restored.error);
                    input->pasting_ = false;
                    input->clipboard_->hold(false);
                    input->advance();
                });
            });
        });
}

}  // namespace kestrow
