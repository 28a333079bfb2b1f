#include <gtest/gtest.h>

#include "client/Arguments.h"
#include "platform/Places.h"
#include "viewer/ViewerOptions.h"
#include "viewer/ViewerSettings.h"

namespace kestrow::viewer {
namespace {

TEST(ViewerOptions, TakesTheHostTheCodeTheSizeAndPrinting) {
    auto options = ViewerOptions::parse({"--to", "127.0.0.1:5000", "--code=ABCD2345", "--size",
                                         "true", "--print-fps", "--latency-log", "/tmp/latencies"});
    ASSERT_TRUE(options.to);
    EXPECT_EQ(options.to->port, 5000);
    EXPECT_EQ(options.code, "ABCD2345");
    EXPECT_EQ(options.mode, SizeMode::physical);
    EXPECT_TRUE(options.printFps);
    EXPECT_EQ(options.latencyLog, "/tmp/latencies");
    EXPECT_EQ(ViewerOptions::parse({"ABC-UDID", "--size", "1:1"}).udid, "ABC-UDID");
}

TEST(ViewerOptions, WithoutAUdidItIsTheDeviceListOfTheHubFoundOrNamed) {
    auto found = ViewerOptions::parse({});
    EXPECT_FALSE(found.udid);
    EXPECT_FALSE(found.hub);
    EXPECT_EQ(ViewerOptions::parse({"--hub", "Studio"}).hub, "Studio");
}

TEST(ViewerOptions, RefusesWhatItCannotUse) {
    const std::vector<std::vector<std::string>> bad = {
        {"--to", "nowhere"},                            // no port
        {"--size", "huge", "UDID"},                     // no such mode
        {"--frobnicate", "UDID"},                       // no such option
        {"ONE", "TWO"},                                 // two simulators
        {"--hub", "Studio", "UDID"},                    // a hub chooses a device list, not a stream
        {"--hub", "Studio", "--to", "127.0.0.1:5000"},  // two ways to one hub
        {"--shortcut-mod", "ctrl"},                     // Ctrl combinations are the device's
    };
    for (const auto& arguments : bad)
        EXPECT_THROW(ViewerOptions::parse(arguments), client::UsageError);
    EXPECT_TRUE(ViewerOptions::parse({"--help"}).help);
}

TEST(ViewerOptions, TheShortcutModifierIsAltOrMeta) {
    EXPECT_FALSE(ViewerOptions::parse({}).shortcutModifier);
    EXPECT_EQ(ViewerOptions::parse({"--shortcut-mod", "meta"}).shortcutModifier,
              ShortcutModifier::meta);
    EXPECT_EQ(ViewerOptions::parse({"--shortcut-mod=alt", "UDID"}).shortcutModifier,
              ShortcutModifier::alt);
}

// Alt and both directions of the clipboard until the user chooses; a choice
// holds for later runs, and what the file holds that is no choice is the default.
TEST(ViewerSettings, ChoicesAreKeptAndTheDefaultsFillIn) {
    EXPECT_EQ(ViewerSettings::standard().shortcutModifier(), ShortcutModifier::alt);
    EXPECT_TRUE(ViewerSettings::standard().sendsClipboard());
    EXPECT_TRUE(ViewerSettings::standard().takesClipboard());
    {
        ViewerSettings settings = ViewerSettings::standard();
        EXPECT_TRUE(settings.setShortcutModifier(ShortcutModifier::meta));
        EXPECT_TRUE(settings.setTakesClipboard(false));
    }
    const ViewerSettings read = ViewerSettings::standard();
    EXPECT_EQ(read.shortcutModifier(), ShortcutModifier::meta);
    EXPECT_TRUE(read.sendsClipboard());
    EXPECT_FALSE(read.takesClipboard());

    Defaults file(places::configHome() / "kestrow-viewer" / "settings.json");
    file.set("shortcutModifier", "hyper");
    file.set("sendClipboard", 3);
    EXPECT_EQ(ViewerSettings::standard().shortcutModifier(), ShortcutModifier::alt);
    EXPECT_TRUE(ViewerSettings::standard().sendsClipboard());
}

}  // namespace
}  // namespace kestrow::viewer
