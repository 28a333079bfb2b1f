#include "viewer/ClipboardSync.h"

#include <QClipboard>
#include <QGuiApplication>

#include "shared/DeviceInputMessages.h"

namespace kestrow::viewer {

void ClipboardSync::connected(bool inUse) {
    inUse_ = inUse;
    found_ = false;
}

std::string ClipboardSync::sendDesktops(bool allowed) {
    if (!inUse_) return "The clipboard does not reach this simulator: its host does not take it.";
    if (!allowed) return "Sending the clipboard is off (View > Send clipboard to device).";
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    if (text.empty()) return "The clipboard holds no text to send.";
    if (text.size() > largestClipboardPayload)
        return "The clipboard's text is larger than 1 MB: not sent.";
    send_(Kind::clipboard, ClipboardMessage{text}.encode());
    return "Sent the clipboard to the device.";
}

void ClipboardSync::fromDevice(const std::string& text, bool taking) {
    if (!std::exchange(found_, true)) return;
    if (taking) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace kestrow::viewer
