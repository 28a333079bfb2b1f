#pragma once

#include <QIcon>

namespace kestrow::viewer {

// The viewer's own icon, which its windows carry (compiled in from data/icons).
QIcon viewerIcon();

}  // namespace kestrow::viewer
