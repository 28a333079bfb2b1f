#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>

#include <fstream>

#include "QtApp.h"
#include "platform/LocalRegistry.h"
#include "qt/QtMainQueue.h"
#include "support/TestSupport.h"
#include "ui/desktop/DesktopFace.h"
#include "ui/desktop/WrappedText.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

constexpr const char* notInstalled = "The simulator kit isn't installed.";

// A face over a model whose setup check fails, so it never starts a hub, or
// one with a hub on the local registry whose status the test gives as the hub
// would; the model's main queue is the Qt loop, as in the hub. Whether a tray is
// there is the test's to say, and the face asks again only when told to (or
// after an hour).
class DesktopFaceTest : public ::testing::Test {
  protected:
    DesktopFaceTest() { test::qtApp(); }
    ~DesktopFaceTest() override {
        face.reset();
        model.reset();
        if (hub) hub->queue()->sync([] {});
        main.reset();
    }

    void start(bool hasPaired, bool tray,
               fs::path autostart = test::testRoot() / "config" / "autostart") {
        trayThere = tray;
        main = std::make_unique<QtMainQueue>();
        HubModel::Services services;
        services.postToMain = main->poster();
        services.checkSetup = [] { return std::optional<std::string>(notInstalled); };
        services.logFile = test::testRoot() / "Kestrow.log";
        services.defaults = Defaults(test::testRoot() / "defaults.json");
        if (hasPaired) services.defaults.set("hasPaired", true);
        if (withHub) {
            services.checkSetup = [] { return std::nullopt; };
            services.pairingCode = [] { return std::string("JKMNPQRS"); };
            services.makeHub = [this](const PreSharedKey& key) {
                HubSettings settings;
                settings.refreshPeriod = std::chrono::hours(1);
                settings.announcer = LocalRegistry::standard();
                hub = Hub::create(key, settings);
                return hub;
            };
        }
        model = HubModel::create(services);
        face = std::make_unique<DesktopFace>(
            model, LoginItem(autostart / "kestrow.desktop", "/usr/bin/kestrow"),
            DesktopFace::Actions{.quit = [this] { ++quits; }, .openUrl = {}},
            DesktopFace::Settings{.tray = {.isAvailable = [this] { return trayThere; },
                                           .every = std::chrono::hours(1)}});
        model->onChange = [this] { face->modelChanged(); };
        model->start();
    }

    // The model with its hub ready, then showing what the hub reports next.
    void report(HubStatus status) {
        withHub = true;
        start(true, true);
        ASSERT_TRUE(test::waitFor([&] { return model->status().isReady; }));
        auto deliver = hub->queue()->sync([&] { return hub->onStatus; });
        deliver(status);
        ASSERT_TRUE(test::waitFor([&] { return model->status() == status; }));
    }

    std::unique_ptr<QtMainQueue> main;
    std::shared_ptr<HubModel> model;
    std::unique_ptr<DesktopFace> face;
    std::shared_ptr<Hub> hub;
    bool withHub = false;
    bool trayThere = true;
    int quits = 0;
};

QStringList menuOf(TrayLabel& label) {
    QStringList menu;
    for (QAction* action : label.menu().actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        menu << action->text() + (action->isEnabled() ? "" : " (disabled)") +
                    (action->isCheckable() ? " [ ]" : "");
    }
    return menu;
}

QAction* menuItem(TrayLabel& label, const QString& text) {
    for (QAction* action : label.menu().actions()) {
        if (action->text() == text) return action;
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

TEST_F(DesktopFaceTest, FollowsTheModelThroughTheQtLoop) {
    start(false, true);
    ASSERT_TRUE(test::waitFor([&] { return face->label().isWarning(); }));
    EXPECT_EQ(face->label().icon().toolTip(), QStringLiteral("Kestrow \u2014 Needs attention"));
    for (Panel* panel : {&face->window(), &face->dropDown()}) {
        EXPECT_EQ(panel->findChild<WrappedText*>("problem")->text(), notInstalled);
        EXPECT_TRUE(panel->findChild<QWidget*>("tryAgain")->isVisibleTo(panel));
    }

    EXPECT_EQ(menuOf(face->label()), QStringList({"Needs attention (disabled)", "Show Panel\u2026",
                                                  "Copy Report", "Open at Login [ ]", "Quit"}));
    face->label().menu().actions().back()->trigger();
    EXPECT_EQ(quits, 1) << "nothing streams: no question";
    EXPECT_FALSE(face->quitQuestion().box().isVisible());
}

TEST_F(DesktopFaceTest, TheTrayNamesTheStreamingSimulators) {
    report({.isReady = true, .headsets = 1, .open = {"iPhone 16 Pro", "Tom & Jerry's iPad"}});
    EXPECT_EQ(face->label().icon().toolTip(),
              QStringLiteral("Kestrow \u2014 Vision Pro connected\nShowing iPhone 16 Pro and Tom & "
                             "Jerry's iPad"));
    EXPECT_EQ(menuOf(face->label()),
              QStringList({"Vision Pro connected (disabled)",
                           "Showing iPhone 16 Pro and Tom && Jerry's iPad (disabled)",
                           "Pairing code JKMN-PQRS", "Show Panel\u2026", "Copy Report",
                           "Open at Login [ ]", "Quit"}));
}

// Quitting ends every stream: from the tray's menu or the panel, it asks first
// and names them; only "Quit" there quits.
TEST_F(DesktopFaceTest, QuitAsksFirstWhileASimulatorStreams) {
    report({.isReady = true, .headsets = 1, .open = {"iPhone 16 Pro"}});
    QMessageBox& box = face->quitQuestion().box();
    auto button = [&](const char* text) -> QAbstractButton* {
        for (QAbstractButton* b : box.buttons()) {
            if (b->text() == text) return b;
        }
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    };

    menuItem(face->label(), QStringLiteral("Quit"))->trigger();
    ASSERT_TRUE(box.isVisible());
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Quit Kestrow?"));
    EXPECT_EQ(box.text(), QStringLiteral("Quit Kestrow while iPhone 16 Pro is streaming?"));
    EXPECT_EQ(box.informativeText(),
              QStringLiteral("Quitting stops it for every headset watching."));
    EXPECT_EQ(box.defaultButton(), button("Cancel"));
    button("Cancel")->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(quits, 0);

    face->window().findChild<QAbstractButton*>("quit")->click();
    ASSERT_TRUE(box.isVisible());
    button("Quit")->click();
    EXPECT_EQ(quits, 1);
}

TEST_F(DesktopFaceTest, ATrayThatComesLaterGetsTheIconWhenASecondStartAsks) {
    start(true, false);
    EXPECT_FALSE(face->label().icon().isVisible());
    EXPECT_TRUE(face->window().isVisible()) << "no tray: the panel is a window";
    trayThere = true;
    face->window().close();
    face->showWindow();
    EXPECT_TRUE(face->label().icon().isVisible());
    EXPECT_TRUE(face->window().isVisible());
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
        menuItem(face->label(), QStringLiteral("Show Panel\u2026"))->trigger();
        EXPECT_TRUE(face->window().isVisible());
    }
}

// A menu cannot show an error: the window comes up with it under its toggle. A
// change made in the menu shows in a panel the next time it opens.
TEST_F(DesktopFaceTest, OpenAtLoginFromTheMenuShowsItsErrorInTheWindowAndItsChangeInThePanels) {
    const fs::path autostart = test::testRoot() / "config" / "autostart";
    std::ofstream(autostart) << "not a folder";
    start(true, true, autostart);
    QAction* toggle = menuItem(face->label(), QStringLiteral("Open at Login"));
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
