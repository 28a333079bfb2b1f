#include <gtest/gtest.h>

#include <Qt>
#include <set>

#include "viewer/Shortcuts.h"

namespace kestrow::viewer {
namespace {

TEST(Shortcuts, KeysMeanTheDevicesButtonsModesAndCommands) {
    const std::pair<int, KeyMeaning> expected[] = {
        {Qt::Key_H, SimButton::home},
        {Qt::Key_L, SimButton::power},
        {Qt::Key_Up, SimButton::volumeUp},
        {Qt::Key_Down, SimButton::volumeDown},
        {Qt::Key_A, SimButton::action},
        {Qt::Key_C, SimButton::camera},
        {Qt::Key_Left, WindowCommand::rotateLeft},
        {Qt::Key_Right, WindowCommand::rotateRight},
        {Qt::Key_F, SizeMode::fit},
        {Qt::Key_1, SizeMode::actual},
        {Qt::Key_T, SizeMode::physical},
        {Qt::Key_S, WindowCommand::statistics},
        {Qt::Key_P, WindowCommand::screenshot},
        {Qt::Key_R, WindowCommand::reconnect},
        {Qt::Key_Question, WindowCommand::help},
    };
    for (const auto& [key, meaning] : expected) {
        EXPECT_EQ(meaningOf(key, false), meaning) << key;
        EXPECT_FALSE(meaningOf(key, true)) << key << " with Ctrl is the desktop's";
    }
    EXPECT_FALSE(meaningOf(Qt::Key_Z, false));
}

TEST(Shortcuts, EachKeyHasOneMeaningAndAHelpLine) {
    std::set<int> keys;
    for (const Shortcut& shortcut : shortcuts()) {
        EXPECT_TRUE(keys.insert(shortcut.key).second) << shortcut.keyName;
        EXPECT_FALSE(shortcut.does.empty()) << shortcut.keyName;
    }
}

TEST(Shortcuts, RotationsGoRoundAQuarterAtATime) {
    using enum SimOrientation;
    EXPECT_EQ(rotated(portrait, true), landscapeLeft);
    EXPECT_EQ(rotated(landscapeLeft, true), portraitUpsideDown);
    EXPECT_EQ(rotated(portraitUpsideDown, true), landscapeRight);
    EXPECT_EQ(rotated(landscapeRight, true), portrait);
    for (SimOrientation from : {portrait, landscapeLeft, portraitUpsideDown, landscapeRight}) {
        EXPECT_EQ(rotated(rotated(from, true), false), from);
    }
}

}  // namespace
}  // namespace kestrow::viewer
