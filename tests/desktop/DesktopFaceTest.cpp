#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>

#include <fstream>

#include "QtApp.h"
#include "qt/QtMainQueue.h"
#include "support/TestSupport.h"
#include "ui/desktop/DesktopFace.h"
#include "ui/desktop/WrappedText.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

constexpr const char* notInstalled = "Xcode isn't installed.";

// A face over a model whose setup check fails, so it never starts a hub; the
// model's main queue is the Qt loop, as in the hub.
class DesktopFaceTest : public ::testing::Test {
  protected:
    DesktopFaceTest() { test::qtApp(); }
    ~DesktopFaceTest() override {
        face.reset();
        model.reset();
        main.reset();
    }

    void start(bool hasPaired, bool tray,
               fs::path autostart = test::testRoot() / "config" / "autostart") {
        main = std::make_unique<QtMainQueue>();
        HubModel::Services services;
        services.postToMain = main->poster();
        services.checkSetup = [] { return std::optional<std::string>(notInstalled); };
        services.logFile = test::testRoot() / "Kestrow.log";
        services.defaults = Defaults(test::testRoot() / "defaults.json");
        if (hasPaired) services.defaults.set("hasPaired", true);
        model = HubModel::create(services);
        face = std::make_unique<DesktopFace>(
            model, LoginItem(autostart / "kestrow.desktop", "/usr/bin/kestrow"),
            DesktopFace::Actions{.quit = [this] { ++quits; }, .openUrl = {}},
            DesktopFace::Settings{.trayAvailable = tray});
        model->onChange = [this] { face->modelChanged(); };
        model->start();
    }

    std::unique_ptr<QtMainQueue> main;
    std::shared_ptr<HubModel> model;
    std::unique_ptr<DesktopFace> face;
    int quits = 0;
};

TEST_F(DesktopFaceTest, FollowsTheModelThroughTheQtLoop) {
    start(false, true);
    ASSERT_TRUE(test::waitFor([&] { return face->label().isWarning(); }));
    EXPECT_EQ(face->label().icon().toolTip(), QStringLiteral("Kestrow \u2014 Needs attention"));
    for (Panel* panel : {&face->window(), &face->dropDown()}) {
        EXPECT_EQ(panel->findChild<WrappedText*>("problem")->text(), notInstalled);
        EXPECT_TRUE(panel->findChild<QWidget*>("tryAgain")->isVisibleTo(panel));
    }

    QStringList menu;
    for (QAction* action : face->label().menu().actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        menu << action->text() + (action->isEnabled() ? "" : " (disabled)") +
                    (action->isCheckable() ? " [ ]" : "");
    }
    EXPECT_EQ(menu, QStringList({"Needs attention (disabled)", "Show Panel\u2026", "Copy Report",
                                 "Open at Login [ ]", "Quit"}));
    face->label().menu().actions().back()->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(DesktopFaceTest, TheWindowOpensAtStartUntilAHeadsetPairedOrWhereThereIsNoTray) {
    struct Case {
        bool hasPaired;
        bool tray;
        bool windowShown;
    };
    for (const Case c :
         {Case{false, true, true}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(std::string(c.hasPaired ? "paired" : "never paired") +
                     (c.tray ? ", tray" : ", no tray"));
        start(c.hasPaired, c.tray);
        EXPECT_EQ(face->window().isVisible(), c.windowShown);
        face->window().close();
        face->showWindow();  // what a second start asks for
        EXPECT_TRUE(face->window().isVisible());
        face->window().close();
        for (QAction* action : face->label().menu().actions()) {
            if (action->text() == QStringLiteral("Show Panel\u2026")) action->trigger();
        }
        EXPECT_TRUE(face->window().isVisible());
    }
}

// A menu cannot show an error: the window comes up with it under its toggle. A
// change made in the menu shows in a panel the next time it opens.
TEST_F(DesktopFaceTest, OpenAtLoginFromTheMenuShowsItsErrorInTheWindowAndItsChangeInThePanels) {
    const fs::path autostart = test::testRoot() / "config" / "autostart";
    std::ofstream(autostart) << "not a folder";
    start(true, true, autostart);
    QAction* toggle = nullptr;
    for (QAction* action : face->label().menu().actions()) {
        if (action->text() == QStringLiteral("Open at Login")) toggle = action;
    }
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(face->window().isVisible());
    auto* problem = face->window().findChild<WrappedText*>("loginProblem");
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith("Could not create the folder"))
        << problem->text().toStdString();
    EXPECT_FALSE(face->window().findChild<QCheckBox*>("opensAtLogin")->isChecked());

    fs::remove(autostart);
    face->window().close();
    toggle->trigger();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(fs::exists(autostart / "kestrow.desktop"));
    EXPECT_FALSE(face->window().isVisible());
    face->showWindow();
    EXPECT_TRUE(face->window().findChild<QCheckBox*>("opensAtLogin")->isChecked());
}

// The window's toggle goes to the model: both panels follow it, and the setting is
// kept for the next start.
TEST_F(DesktopFaceTest, TheBrowserAccessToggleTurnsTheModelsAccessAndBothPanelsFollow) {
    start(true, true);
    auto* toggle = face->window().findChild<QCheckBox*>("browserAccess");
    auto* other = face->dropDown().findChild<QCheckBox*>("browserAccess");
    ASSERT_TRUE(toggle && other);
    EXPECT_TRUE(toggle->isChecked() && other->isChecked());
    toggle->click();
    EXPECT_FALSE(model->browserAccess());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(other->isChecked());
    HubModel::Services services;
    services.defaults = Defaults(test::testRoot() / "defaults.json");
    EXPECT_FALSE(HubModel::create(services)->browserAccess());
    other->click();
    EXPECT_TRUE(model->browserAccess());
    EXPECT_TRUE(toggle->isChecked());
}

}  // namespace
}  // namespace kestrow
