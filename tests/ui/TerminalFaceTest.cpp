#include <gtest/gtest.h>

#include "base/SerialQueue.h"
#include "support/TestSupport.h"
#include "ui/TerminalFace.h"

namespace kestrow {
namespace {

// A face over a model that never starts a hub: what it prints and does.
class TerminalFaceTest : public ::testing::Test {
  protected:
    TerminalFaceTest() {
        HubModel::Services services;
        services.postToMain = [](std::function<void()>) {};
        services.checkSetup = [] { return std::optional<std::string>("Xcode isn't installed."); };
        services.defaults = Defaults(test::testRoot() / "defaults.json");
        model = HubModel::create(services);
        face = std::make_unique<TerminalFace>(
            model, TerminalFace::Actions{
                       .write = [this](std::string_view text) { out += text; },
                       .terminal = {},
                       .report = [] { return std::string("REPORT"); },
                       .quit = [this] { ++quits; },
                   });
    }

    std::shared_ptr<HubModel> model;
    std::unique_ptr<TerminalFace> face;
    std::string out;
    int quits = 0;
};

TEST_F(TerminalFaceTest, ABlockIsPrintedOncePerChange) {
    face->show();
    face->show();
    EXPECT_EQ(out, "Kestrow: Starting\u2026\n  Pairing code: none yet\n");
    face->show(true);
    EXPECT_EQ(out,
              "Kestrow: Starting\u2026\n  Pairing code: none yet\n"
              "Kestrow: Starting\u2026\n  Pairing code: none yet\n");
}

TEST_F(TerminalFaceTest, CommandsDoWhatTheySay) {
    struct Case {
        std::string typed;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"code", "Pairing code: none yet\n"},
        {"  report ", "REPORT\n"},
        {"", ""},
        {"retry", "Nothing to retry: the hub is not held up by a setup problem.\n"},
        {"new-code", std::string(TerminalFace::confirmNewCode) + "\n"},
        {"no", "The pairing code stays as it is.\n"},
    };
    for (const auto& c : cases) {
        out.clear();
        face->command(c.typed);
        EXPECT_EQ(out, c.printed) << c.typed;
    }
    out.clear();
    face->command("frobnicate");
    EXPECT_TRUE(out.starts_with("Unknown command \"frobnicate\". Commands:")) << out;
    face->command("quit");
    EXPECT_EQ(quits, 1);
}

// Browser access from the terminal: kept in the settings, shown in the block, and
// a command that changes nothing says so.
TEST_F(TerminalFaceTest, WebOffAndOnTurnBrowserAccessAndKeepIt) {
    face->command("web off");
    EXPECT_FALSE(model->browserAccess());
    EXPECT_EQ(TerminalFace::block(*model),
              "Kestrow: Starting\u2026\n  Pairing code: none yet\n  Browser access: off\n");
    out.clear();
    face->command("code");
    EXPECT_EQ(out, "Pairing code: none yet\nBrowser access: off\n");
    out.clear();
    face->command("web off");
    EXPECT_EQ(out, "Browser access is off already.\n");

    HubModel::Services services;
    services.defaults = Defaults(test::testRoot() / "defaults.json");
    EXPECT_FALSE(HubModel::create(services)->browserAccess()) << "kept for the next start";
    face->command("web on");
    EXPECT_TRUE(model->browserAccess());
    EXPECT_TRUE(HubModel::create(services)->browserAccess());
    EXPECT_EQ(TerminalFace::block(*model), "Kestrow: Starting\u2026\n  Pairing code: none yet\n");
}

// Names, problems and the report's log tail come from outside: the terminal gets
// them printable, with only the face's own line feeds.
TEST(TerminalFace, ShowsOutsideTextPrintable) {
    SerialQueue main("main");
    HubModel::Services services;
    services.postToMain = [&main](std::function<void()> work) { main.post(std::move(work)); };
    services.checkSetup = [] {
        return std::optional<std::string>("Xcode at \x1B]0;owned\x07/opt\nfake\xE2\x80\xAE");
    };
    services.defaults = Defaults(test::testRoot() / "defaults.json");
    auto model = main.sync([&] { return HubModel::create(services); });
    std::string terminal;
    auto face = std::make_unique<TerminalFace>(
        model, TerminalFace::Actions{
                   .write = {},
                   .terminal = [&](std::string_view text) { terminal += text; },
                   .report = [] { return std::string("Status\n12:00:00.000 \x1B[2J\x9B\n"); },
                   .quit = [] {}});
    main.sync([&] { model->start(); });
    ASSERT_TRUE(test::eventually(
        [&] { return main.sync([&] { return model->setupProblem().has_value(); }); }));
    main.sync([&] {
        face->show();
        face->command("report");
        face.reset();
        model.reset();
    });
    EXPECT_NE(terminal.find("  Problem: Xcode at ?]0;owned?/opt fake?\n"), std::string::npos)
        << terminal;
    EXPECT_TRUE(terminal.ends_with("Status\n12:00:00.000 ?[2J\xEF\xBF\xBD\n\n")) << terminal;
}

TEST_F(TerminalFaceTest, TheCodeIsShownInTwoGroups) {
    EXPECT_EQ(TerminalFace::grouped("ABCDEFGH"), "ABCD-EFGH");
    EXPECT_EQ(TerminalFace::grouped("ABC"), "ABC");
}

}  // namespace
}  // namespace kestrow
