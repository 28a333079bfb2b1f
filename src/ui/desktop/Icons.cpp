#include "ui/desktop/Icons.h"

namespace kestrow::icons {

QIcon app() {
    return QIcon(QStringLiteral(":/kestrow/kestrow.svg"));
}
QIcon tray() {
    return QIcon(QStringLiteral(":/kestrow/tray.svg"));
}
QIcon warning() {
    return QIcon(QStringLiteral(":/kestrow/warning.svg"));
}
QIcon headset(bool connected) {
    return QIcon(connected ? QStringLiteral(":/kestrow/headset-filled.svg")
                           : QStringLiteral(":/kestrow/headset.svg"));
}
QIcon download() {
    return QIcon(QStringLiteral(":/kestrow/download.svg"));
}

}  // namespace kestrow::icons
