/*
 * Checks the window placement arithmetic on plain rectangles, with no window opened. One function
 * cuts a size down to the screen area, one shifts a frame back onto it, and one finds the spot for
 * a new window beside an existing one. The cases share one area that starts at y = 24 and ends at
 * y = 600.
 */
#include <gtest/gtest.h>

#include "viewer/WindowPlacement.h"

namespace kestrow::viewer {
namespace {

// An 800 × 600 screen with a 24-pixel panel at its top.
const QRect available(0, 24, 800, 576);

TEST(WindowPlacement, AWindowIsNeverLargerThanTheAvailableArea) {
    EXPECT_EQ(clampedSize({2064, 2752}, available.size()), QSize(800, 576));
    // Width and height are cut separately, so the proportions are not kept: 400 × 900 loses height
    // alone.
    EXPECT_EQ(clampedSize({400, 900}, available.size()), QSize(400, 576));
    EXPECT_EQ(clampedSize({300, 200}, available.size()), QSize(300, 200));
}

TEST(WindowPlacement, AFrameMovesOnlyAsFarAsItTakesToStayOnTheScreen) {
    struct Case {
        const char* name;
        QRect frame;
        QPoint expected;
    };
    // The second frame would end at x = 900 and y = 700, each 100 past the area, so both
    // coordinates drop by 100.
    const Case cases[] = {
        {"inside: stays", {100, 100, 300, 300}, {100, 100}},
        {"grown past the right and bottom", {600, 400, 300, 300}, {500, 300}},
        {"above the panel", {50, 0, 300, 300}, {50, 24}},
        {"left of the screen", {-40, 100, 300, 300}, {0, 100}},
        {"as large as the area", {300, 300, 800, 576}, {0, 24}},
    };
    for (const auto& [name, frame, expected] : cases)
        EXPECT_EQ(keptInside(frame, available), expected) << name;
}

TEST(WindowPlacement, ANewStreamWindowOpensBesideTheList) {
    struct Case {
        const char* name;
        QRect list;
        QSize frame;
        QPoint expected;
    };
    // In the third case the right side has 200 pixels and the left 100, so the window starts at x
    // = 600 and is pulled back to 800 - 400 = 400.
    const Case cases[] = {
        {"right of it", {0, 24, 400, 300}, {300, 500}, {400, 24}},
        {"left of it where the right has no room", {500, 100, 300, 200}, {300, 400}, {200, 100}},
        {"the roomier side, on the screen, where neither fits",
         {100, 24, 500, 300},
         {400, 500},
         {400, 24}},
        {"moved up to stay on the screen", {0, 300, 300, 200}, {300, 500}, {300, 100}},
    };
    for (const auto& [name, list, frame, expected] : cases)
        EXPECT_EQ(besideOf(list, frame, available), expected) << name;
}

}  // namespace
}  // namespace kestrow::viewer
