// The device list window against the real `kestrow` hub with the stand-in kit,
// found through discovery as a user's viewer finds it.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <stdlib.h>

#include <algorithm>

#include "KeptPicture.h"
#include "QtApp.h"
#include "RunningHub.h"
#include "ShownMenu.h"
#include "SimkitFixture.h"
#include "ViewerDisplay.h"
#include "client/Ending.h"
#include "platform/LocalRegistry.h"
#include "platform/Places.h"
#include "shared/Pairing.h"
#include "shared/Wire.h"
#include "simkit/devices/AppBundle.h"
#include "viewer/DeviceListWindow.h"
#include "viewer/StreamEndPanel.h"
#include "viewer/StreamMenus.h"
#include "viewer/StreamView.h"
#include "viewer/StreamWindow.h"

namespace kestrow::viewer {
namespace {

using namespace std::chrono_literals;
using test::keepPicture;
using test::Kept;

const std::string phone = "iPhone 16 Pro";

std::string idOf(const DeviceListModel& model, const std::string& name) {
    for (const auto& row : model.rows()) {
        if (row.name == name) return row.id;
    }
    return {};
}

std::string lastNote(const DeviceListWindow& window) {
    return window.notes().empty() ? "" : window.notes().back();
}

class DeviceListWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(test::onVirtualDisplay()) << "Xvfb did not start"; }

    static std::unique_ptr<DeviceListWindow> open(
        const std::string& code, std::optional<std::string> askedFor = std::nullopt) {
        DeviceListOptions options;
        options.tls = Pairing::tls(Pairing::key(code));
        if (askedFor)
            options.askForKey = [askedFor] { return std::optional(Pairing::key(*askedFor)); };
        auto window = std::make_unique<DeviceListWindow>(std::move(options));
        window->show();
        return window;
    }

    static bool listed(const DeviceListWindow& window) {
        return test::waitFor([&] { return window.model().rows().size() == 4; }, 60s);
    }

    test::KitCleanup cleanup;  // first in, last out: simulators shut down after the hub is gone
};

// The list's buttons draw nothing of their own: the offscreen platform is enough.
class DeviceListDeployTest : public DeviceListWindowTest {
  protected:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        test::qtApp();
    }
};

TEST_F(DeviceListWindowTest, ListsTheKitOpensAPhoneIntoAStreamWindowAndShutsItDown) {
    test::RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    auto window = open(hub.code());
    window->resize(860, 320);  // room for the stream window beside it
    window->move(0, 0);
    ASSERT_TRUE(listed(*window)) << (window->ending() ? window->ending()->message : "no ending");
    for (const char* name :
         {"iPhone 16 Pro", "iPad Pro 13-inch (M4)", "Apple Watch Series 10 (46mm)", "iPhone Duo"}) {
        EXPECT_FALSE(idOf(window->model(), name).empty()) << name;
    }
    const std::string id = idOf(window->model(), phone);
    ASSERT_EQ(window->model().row(id)->state, "Shutdown");
    keepPicture(*window, "device-list.png");

    QPushButton* open = window->button("open", id);
    ASSERT_TRUE(open && open->isEnabled());
    EXPECT_FALSE(window->button("shutdown", id)->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(test::waitFor(
        [&] { return window->stream(id) && window->stream(id)->view().current(); }, 100s))
        << (window->notes().empty() ? "" : window->notes().back());
    StreamWindow& stream = *window->stream(id);
    EXPECT_EQ(stream.windowTitle().toStdString(), phone);
    EXPECT_TRUE(stream.isVisible());
    EXPECT_FALSE(stream.frameGeometry().intersects(window->frameGeometry()))
        << "beside the list, not over it";
    EXPECT_TRUE(window->screen()->availableGeometry().contains(stream.frameGeometry()));
    EXPECT_FALSE(stream.windowIcon().isNull());
    keepPicture(stream, "viewer-stream-window.png", Kept::readme);
    keepPicture(*window, "viewer-device-list.png", Kept::readme);
    // The panel over a real stream, the scrolling app drawing a new screen every 1/60 s:
    // the stand-in's frame stamps give glass to glass.
    ASSERT_EQ(test::xcrun({"simctl", "launch", id, simkit::kScrollAppId}).status, 0);
    stream.perform(WindowCommand::statistics);
    ASSERT_TRUE(test::waitFor(
        [&] {
            const auto& rows = stream.view().panel();
            return rows && std::any_of(rows->begin(), rows->end(), [](const PanelRow& row) {
                       return row.label == "Glass to glass" && row.value != "—";
                   });
        },
        30s));
    QTest::qWait(1500);  // a second and a half of the graph
    keepPicture(stream, "viewer-statistics.png", Kept::readme);
    stream.perform(WindowCommand::statistics);

    // Open again while it streams: its window comes to the front at once, and the
    // row stays free.
    window->activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == window.get(); }));
    QTest::mouseClick(window->button("open", id), Qt::LeftButton);
    EXPECT_EQ(window->model().row(id)->doing, "");
    EXPECT_TRUE(window->button("open", id)->isEnabled());
    EXPECT_TRUE(window->button("shutdown", id)->isEnabled());
    EXPECT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == &stream; }))
        << "the stream window is not in front";
    EXPECT_EQ(window->stream(id), &stream);
    EXPECT_FALSE(stream.ending()) << "the stream went on";
    keepPicture(*window, "device-list-opened-again.png");

    // Shut down elsewhere: the window says so, and Reopen has the hub open it again.
    ASSERT_EQ(test::xcrun({"simctl", "shutdown", phone}).status, 0);
    ASSERT_TRUE(test::waitFor([&] { return stream.ending().has_value(); }, 60s));
    StreamEndPanel& end = stream.endPanel();
    ASSERT_TRUE(end.isVisible());
    EXPECT_EQ(end.button().text(), "Reopen");
    EXPECT_EQ(end.why().toStdString().find("kestrow "), std::string::npos)
        << end.why().toStdString();
    keepPicture(stream, "stream-ended-reopen.png");
    ASSERT_TRUE(test::waitFor([&] { return window->model().row(id)->state == "Shutdown"; }, 60s));
    const auto before = stream.view().current();
    QTest::mouseClick(&end.button(), Qt::LeftButton);
    EXPECT_EQ(window->model().row(id)->doing, "Opening…") << "the hub was asked to open it";
    ASSERT_TRUE(
        test::waitFor([&] { return !stream.ending() && stream.view().current() != before; }, 100s))
        << (stream.ending() ? stream.ending()->message : lastNote(*window));
    EXPECT_FALSE(end.isVisible());
    EXPECT_EQ(window->stream(id), &stream) << "the same window streams again";

    // The stream window's own File > Shut Down Simulator: the list's hub shuts it down.
    ASSERT_TRUE(test::waitFor([&] { return window->button("shutdown", id)->isEnabled(); }, 30s));
    EXPECT_EQ(
        test::itemsOf(stream.menus().file()),
        (std::vector<std::string>{"Save Screenshot\tAlt+P", "Record\tAlt+R", "Reconnect\tAlt+N",
                                  "Shut Down Simulator", "Close\tCtrl+W", "Quit\tCtrl+Q"}));
    test::keepMenu(stream, stream.menus().file(), "file-menu-shut-down.png");
    const auto file = stream.menus().file().actions();
    const auto item = std::find_if(file.begin(), file.end(), [](const QAction* action) {
        return action->text() == "Shut Down Simulator";
    });
    ASSERT_NE(item, file.end()) << "File > Shut Down Simulator in a window the list opened";
    (*item)->trigger();
    EXPECT_FALSE(stream.isVisible());
    ASSERT_TRUE(test::waitFor(
        [&] {
            return !window->notes().empty() && window->notes().back() == phone + " is shut down.";
        },
        60s))
        << (window->notes().empty() ? "" : window->notes().back());
    EXPECT_NE(window->model().row(id)->state, "Booted");
    EXPECT_EQ(window->stream(id), nullptr) << "shut down from its own window: it closed";
}

TEST_F(DeviceListWindowTest, AWrongCodeShowsTheHeadsetsRefusalAndReconnectAsksForAnother) {
    test::RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    const std::string wrong = hub.code() == "AAAAAAAA" ? "BBBBBBBB" : "AAAAAAAA";
    auto window = open(wrong, hub.code());
    ASSERT_TRUE(test::waitFor([&] { return window->ending().has_value(); }, 60s));
    EXPECT_EQ(window->ending()->message,
              client::endingFor(std::string(Wire::refusedCode), std::nullopt).message);
    EXPECT_TRUE(window->model().rows().empty());
    EXPECT_EQ(window->status().toStdString(),
              "The pairing code was not accepted. Check the code Kestrow shows on this computer.")
        << "the window's words, not a terminal's; and no retry with the same code";
    QPushButton* reconnect = window->findChild<QPushButton*>("reconnect");
    ASSERT_TRUE(reconnect->isVisible());
    keepPicture(*window, "device-list-refused.png");
    QTest::mouseClick(reconnect, Qt::LeftButton);
    EXPECT_TRUE(listed(*window)) << "paired with the code asked for";
}

TEST_F(DeviceListWindowTest, ALostHubShowsItsTextAndTheListReconnectsByItself) {
    auto hub = std::make_unique<test::RunningHub>();
    ASSERT_TRUE(hub->ready()) << hub->terminal();
    auto window = open(hub->code());
    ASSERT_TRUE(listed(*window));
    const std::string id = idOf(window->model(), phone);
    QTest::mouseClick(window->button("open", id), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor(
        [&] { return window->stream(id) && window->stream(id)->view().current(); }, 100s))
        << lastNote(*window);
    StreamWindow& stream = *window->stream(id);
    hub.reset();
    ASSERT_TRUE(test::waitFor([&] { return window->ending().has_value(); }, 60s));
    EXPECT_EQ(window->ending()->message.rfind(std::string(Wire::otherSideEnded), 0), 0u)
        << window->ending()->message;
    EXPECT_NE(window->status().toStdString().find("Reconnecting…"), std::string::npos)
        << window->status().toStdString();
    EXPECT_TRUE(window->findChild<QPushButton*>("reconnect")->isVisible()) << "or at once";
    keepPicture(*window, "device-list-reconnecting.png");
    // Tried again meanwhile, with waits growing: none finds a hub.
    QTest::qWait(3000);
    EXPECT_TRUE(window->model().rows().empty());

    // The stream went with its hub; reopened meanwhile, it says why nothing happens.
    ASSERT_TRUE(test::waitFor([&] { return stream.ending().has_value(); }, 60s));
    QTest::mouseClick(&stream.endPanel().button(), Qt::LeftButton);
    EXPECT_EQ(stream.endPanel().why().toStdString(),
              "The device list has lost its hub: Reopen works once it is back.");

    hub = std::make_unique<test::RunningHub>();  // the code kept on disk: the same one
    ASSERT_TRUE(hub->ready()) << hub->terminal();
    EXPECT_TRUE(listed(*window)) << window->status().toStdString();
    EXPECT_FALSE(window->ending());
    const auto before = stream.view().current();
    QTest::mouseClick(&stream.endPanel().button(), Qt::LeftButton);
    EXPECT_TRUE(
        test::waitFor([&] { return !stream.ending() && stream.view().current() != before; }, 100s))
        << "reopened through the hub that came back";

    // Shut down with the list's button: its window closes at once.
    ASSERT_TRUE(test::waitFor([&] { return window->button("shutdown", id)->isEnabled(); }, 30s));
    QTest::mouseClick(window->button("shutdown", id), Qt::LeftButton);
    EXPECT_FALSE(stream.isVisible());
    EXPECT_TRUE(test::waitFor([&] { return window->stream(id) == nullptr; }));
}

// The hub's port, from its entry in the local registry (the discovery the tests use).
std::optional<int> hubPort(pid_t hub) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(places::runtimeDir() / "services")) {
        if (!entry.is_regular_file()) continue;
        const auto parsed = LocalRegistry::parseEntry(test::readFile(entry.path()));
        if (parsed && parsed->pid == hub) return parsed->port;
    }
    return std::nullopt;
}

TEST_F(DeviceListWindowTest, TheAddressFieldConnectsToTheHubAtThatAddress) {
    test::RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    auto window = open(hub.code());
    ASSERT_TRUE(listed(*window));
    const auto port = hubPort(hub.pid());
    ASSERT_TRUE(port);

    window->address().setText("not an address");
    QTest::mouseClick(window->findChild<QPushButton*>("connect"), Qt::LeftButton);
    EXPECT_EQ(window->status().toStdString(),
              "\"not an address\" is not a hub's address: give host:port, such as "
              "127.0.0.1:50120.");
    EXPECT_EQ(window->model().rows().size(), 4u) << "the hub there was stays";

    const std::string address = "127.0.0.1:" + std::to_string(*port);
    window->address().setText(QString::fromStdString(address));
    QTest::keyClick(&window->address(), Qt::Key_Return);
    EXPECT_EQ(window->status().toStdString(), "Connecting to " + address + "…");
    EXPECT_TRUE(listed(*window));
    keepPicture(*window, "device-list-address.png");
}

TEST_F(DeviceListDeployTest, DeployCopiesTheBuildTheHubOffersToTheSimulatorOfItsRow) {
    const std::string pad = "iPad Pro 13-inch (M4)";
    const std::string phoneId = test::device(phone).folder.udid();
    const std::string padId = test::device(pad).folder.udid();
    for (const std::string& name : {phone, pad})
        ASSERT_EQ(test::xcrun({"simctl", "boot", name}).status, 0) << name;
    // What a developer does in the phone: build and run Notes there.
    const auto built = test::xcrun({"simkit", "build-and-run", "--device", phoneId, "--bundle-id",
                                    "com.example.Notes", "--name", "Notes"});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    test::RunningHub hub;
    ASSERT_TRUE(hub.ready()) << hub.terminal();
    auto window = open(hub.code());
    ASSERT_TRUE(test::waitFor([&] { return window->model().offeredBuild().has_value(); }, 60s))
        << (window->ending() ? window->ending()->message : "no build offered");
    ASSERT_TRUE(test::waitFor([&] { return window->button("deploy", padId)->isEnabled(); }, 30s));
    EXPECT_FALSE(window->button("deploy", phoneId)->isEnabled()) << "where the build was made";

    QTest::mouseClick(window->button("deploy", padId), Qt::LeftButton);
    EXPECT_EQ(window->model().row(padId)->doing, "Deploying…");
    EXPECT_FALSE(window->button("deploy", padId)->isEnabled()) << "one deployment at a time";
    const std::string launched = "Launched Notes on " + pad + ".";
    ASSERT_TRUE(test::waitFor(
        [&] {
            const auto& notes = window->notes();
            return std::find(notes.begin(), notes.end(), launched) != notes.end();
        },
        100s))
        << lastNote(*window);
    const auto apps = simkit::installedApps(test::device(pad).folder);
    EXPECT_TRUE(std::any_of(apps.begin(), apps.end(), [](const auto& app) {
        return app.bundleId == "com.example.Notes";
    })) << "the build was copied into the iPad";
    EXPECT_TRUE(test::waitFor([&] { return window->model().row(padId)->doing.empty(); }, 30s));
    keepPicture(*window, "device-list-deployed.png");
}

}  // namespace
}  // namespace kestrow::viewer
