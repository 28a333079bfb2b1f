/*
 * Polls for a system tray on a repeating timer and reports only answers that differ from the last
 * one.
 */
#include "ui/desktop/TrayWatch.h"

#include <QSystemTrayIcon>

namespace kestrow {

TrayWatch::TrayWatch(std::function<void(bool available)> changed, Settings settings)
    : changed_(std::move(changed)),
      ask_(settings.isAvailable ? std::move(settings.isAvailable)
                                : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      available_(ask_()) {
    timer_.setInterval(settings.every);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { check(); });
    timer_.start();
}

void TrayWatch::check() {
    const bool now = ask_();
    if (now == available_) return;
    // Stored before the callback, so isAvailable() called from inside it already gives the new
    // answer.
    available_ = now;
    changed_(now);
}

}  // namespace kestrow
