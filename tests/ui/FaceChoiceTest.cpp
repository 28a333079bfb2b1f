#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/FaceChoice.h"

namespace kestrow {
namespace {

TEST(FaceChoice, ADisplayMeansTheDesktopUnlessAFaceIsForced) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* forced;
        Face face;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr, Face::terminal}, {"", "", nullptr, Face::terminal},
        {":0", nullptr, nullptr, Face::desktop},     {nullptr, "wayland-0", nullptr, Face::desktop},
        {":0", nullptr, "terminal", Face::terminal}, {nullptr, nullptr, "desktop", Face::desktop},
        {":0", nullptr, "tray", Face::desktop},
    };
    auto set = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const auto& c : cases) {
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.wayland);
        set("KESTROW_FACE", c.forced);
        EXPECT_EQ(chosenFace(), c.face)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.forced ? c.forced : "-");
    }
}

}  // namespace
}  // namespace kestrow
