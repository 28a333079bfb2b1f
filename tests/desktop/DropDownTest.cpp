#include <gtest/gtest.h>

#include "ui/desktop/DropDown.h"

namespace kestrow {
namespace {

TEST(DropDown, SitsUnderTheIconOrAtTheCursorAndStaysOnTheScreen) {
    struct Case {
        const char* where;
        QRect icon;
        QPoint cursor;
        QPoint expected;
    };
    const QRect available(0, 30, 1920, 1050);  // a top panel of 30 px
    const QSize panel(340, 400);
    const std::vector<Case> cases = {
        {"under an icon in a top panel", {1000, 4, 22, 22}, {0, 0}, {840, 30}},
        {"above an icon in a bottom panel", {1000, 1054, 22, 22}, {0, 0}, {840, 654}},
        {"kept inside at the right edge", {1900, 4, 22, 22}, {0, 0}, {1580, 30}},
        {"kept inside at the left edge", {2, 4, 22, 22}, {0, 0}, {0, 30}},
        {"at the cursor without tray geometry", {}, {600, 500}, {430, 501}},
        {"at the cursor near the bottom", {}, {600, 1000}, {430, 600}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dropDownPosition(c.icon, c.cursor, panel, available), c.expected) << c.where;
    }
}

}  // namespace
}  // namespace kestrow
