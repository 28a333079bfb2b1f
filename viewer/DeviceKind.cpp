#include "viewer/DeviceKind.h"

namespace kestrow::viewer {

DeviceKind deviceKindOf(const Hello& hello) {
    if (hello.model.starts_with("Apple-Watch")) return DeviceKind::watch;
    if (hello.model == "iPhone-Duo") return DeviceKind::foldable;
    return DeviceKind::phone;
}

}  // namespace kestrow::viewer
