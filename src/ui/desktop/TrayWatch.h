#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace kestrow {

// Follows whether a system tray is there to hold the hub's icon, as Qt judges it
// (QSystemTrayIcon::isSystemTrayAvailable), by asking again on a timer: a tray
// that starts after the hub, or starts again, is seen within one period. Asking
// is how Qt itself decides when the icon is shown, whichever kind of tray the
// desktop has; on X11 each ask is one look at the selection owner of
// _NET_SYSTEM_TRAY_S<n>, a round trip to the server. Used on the GUI thread only.
class TrayWatch {
  public:
    struct Settings {
        std::function<bool()> isAvailable;  // QSystemTrayIcon::isSystemTrayAvailable when empty
        std::chrono::milliseconds every = std::chrono::seconds(1);
    };

    // changed(available) is called on each change seen after the first ask,
    // which the constructor makes.
    TrayWatch(std::function<void(bool available)> changed, Settings settings);

    bool isAvailable() const { return available_; }
    // Asks now, without waiting for the timer (a second start).
    void check();

  private:
    std::function<void(bool)> changed_;
    std::function<bool()> ask_;
    QTimer timer_;
    bool available_ = false;
};

}  // namespace kestrow
