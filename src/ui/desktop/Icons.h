#pragma once

#include <QIcon>

namespace kestrow::icons {

// Kestrow's own drawings, compiled into the executable. The tray symbols have a
// dark outline around a light fill, so that they read on light and dark panels.
QIcon app();
QIcon tray();
QIcon warning();
QIcon headset(bool connected);  // outlined, or filled while a headset is connected
QIcon download();

}  // namespace kestrow::icons
