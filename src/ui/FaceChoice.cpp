#include "ui/FaceChoice.h"

#include <cstdlib>
#include <string_view>

namespace kestrow {

namespace {

std::string_view variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

Face chosenFace() {
    const std::string_view forced = variable("KESTROW_FACE");
    if (forced == "terminal") return Face::terminal;
    if (forced == "desktop") return Face::desktop;
    return variable("DISPLAY").empty() && variable("WAYLAND_DISPLAY").empty() ? Face::terminal
                                                                              : Face::desktop;
}

}  // namespace kestrow
