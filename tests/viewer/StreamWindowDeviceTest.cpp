// A stream window end to end into the stand-in kit's devices: a streaming process
// as the hub starts it, the window connected straight to it, and what the device
// then holds read with the kit's own tools.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "KeptPicture.h"
#include "PhoneStream.h"
#include "QtApp.h"
#include "SimkitFixture.h"
#include "client/Picture.h"
#include "simkit/devices/PhotoLibrary.h"
#include "simkit/tools/RuntimeClient.h"
#include "viewer/StreamView.h"
#include "viewer/StreamWindow.h"

namespace kestrow::viewer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string withoutNewline(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool noted(const StreamWindow& window, const std::string& text) {
    const auto notes = window.notes();
    return std::find(notes.begin(), notes.end(), text) != notes.end();
}

class StreamWindowDeviceTest : public test::PhoneStreamTest {};

// Keys and an input method type into the device's text app; MOD+F fits and types
// nothing. The device's pasteboard reaches the desktop's clipboard when it
// changes (not the one it held when the window joined) and MOD+V sends the
// desktop's.
TEST_F(StreamWindowDeviceTest, TypingReachesTheTextAppAndTheClipboardGoesBothWays) {
    const std::string textApp = "com.kestrow.simkit.notes";
    ASSERT_EQ(test::xcrun({"simctl", "launch", phone.udid(), textApp}).status, 0);
    auto container = test::xcrun({"simctl", "get_app_container", phone.udid(), textApp, "data"});
    ASSERT_EQ(container.status, 0) << container.err;
    const fs::path typed = fs::path(withoutNewline(container.out)) / "Documents" / "text.txt";
    auto copy = [&](const std::string& text) {
        auto copied =
            test::run({"/bin/sh", "-c", "printf '%s' \"$2\" | \"$0\" simctl pbcopy \"$1\"",
                       test::xcrunPath(), phone.udid(), text});
        ASSERT_EQ(copied.status, 0) << copied.err;
    };
    copy("held by the device");
    QClipboard& clipboard = *QGuiApplication::clipboard();
    clipboard.setText("kept on the desktop");
    std::vector<std::string> taken;  // every text the desktop's clipboard took from now on
    QObject::connect(&clipboard, &QClipboard::dataChanged,
                     [&] { taken.push_back(clipboard.text().toStdString()); });

    auto window = open();
    ASSERT_TRUE(window->inUse().keys && window->inUse().clipboard);
    QTest::keyClicks(window.get(), "Hello");
    QTest::keyClick(window.get(), Qt::Key_Backspace);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_F);
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
    QInputMethodEvent composed;
    composed.setCommitString("é✓");
    QCoreApplication::sendEvent(window.get(), &composed);
    EXPECT_TRUE(test::waitFor([&] { return test::readFile(typed) == "Hell\nfé✓"; }, 30s))
        << test::readFile(typed) << "\n"
        << stream.logged();

    // Typing beyond the keyboard's letters went through the pasteboard, which gets
    // back what it held.
    ASSERT_TRUE(test::waitFor(
        [&] {
            return test::xcrun({"simctl", "pbpaste", phone.udid()}).out == "held by the device";
        },
        20s));
    copy("from the device");
    EXPECT_TRUE(test::waitFor([&] { return clipboard.text() == "from the device"; }, 20s))
        << stream.logged();
    EXPECT_EQ(taken, std::vector<std::string>{"from the device"})
        << "what the device held when the window joined stayed there";

    clipboard.setText("from the desktop ✓");
    QTest::keyClick(window.get(), Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(noted(*window, "Sent the clipboard to the device."));
    EXPECT_TRUE(test::waitFor(
        [&] {
            return test::xcrun({"simctl", "pbpaste", phone.udid()}).out == "from the desktop ✓";
        },
        20s));
}

void drag(StreamWindow& window, QMimeData& data) {
    const QPointF middle(window.width() / 2.0, window.height() / 2.0);
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &dropped);
}

// A dropped picture lands in the photo library and a dropped link opens; a file
// the device does not take comes back as the host's note.
TEST_F(StreamWindowDeviceTest, ADroppedPictureGoesToThePhotosAndALinkOpens) {
    const fs::path photo = test::testRoot() / "photo.png";
    ASSERT_EQ(test::xcrun({"simctl", "io", phone.udid(), "screenshot", photo.string()}).status, 0);
    const fs::path fake = test::testRoot() / "notes.png";
    std::ofstream(fake) << "not a picture";
    const simkit::PhotoLibrary photos(phone.folder());
    const std::size_t before = photos.count();

    auto window = open();
    ASSERT_TRUE(window->inUse().media);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(photo.string())),
                  QUrl::fromLocalFile(QString::fromStdString(fake.string())),
                  QUrl("https://example.com/a?b=c")});
    drag(*window, data);
    EXPECT_TRUE(noted(*window, "Sent photo.png to the device's photos"));
    EXPECT_TRUE(noted(*window, "Opened https://example.com/a?b=c in the device"));
    EXPECT_TRUE(test::waitFor([&] { return photos.count() == before + 1; }, 20s))
        << stream.logged();
    EXPECT_TRUE(test::waitFor([&] {
        auto status = simkit::RuntimeClient(phone.folder()).run({"status"});
        return status.out.find("\"url\":\"https://example.com/a?b=c\"") != std::string::npos;
    })) << "the device shows the URL";
    EXPECT_TRUE(test::waitFor(
        [&] {
            const auto notes = window->notes();
            return std::any_of(notes.begin(), notes.end(), [](const auto& n) {
                return n.starts_with("The simulator did not take notes.png: ");
            });
        },
        20s))
        << testing::PrintToString(window->notes());
    EXPECT_EQ(photos.count(), before + 1);
    test::keepPicture(*window, "dropped.png");
}

// How much the picture's brightness changed around a point, on average.
double changeAround(const client::Picture& before, const client::Picture& after, double x,
                    double y) {
    const int cx = int(x * (before.width() - 1)), cy = int(y * (before.height() - 1)), radius = 40;
    double sum = 0;
    int count = 0;
    for (int py = cy - radius; py <= cy + radius; ++py) {
        for (int px = cx - radius; px <= cx + radius; ++px) {
            sum += std::abs(int(before.luma()[py * before.lumaStride() + px]) -
                            int(after.luma()[py * after.lumaStride() + px]));
            ++count;
        }
    }
    return sum / count;
}

// A Ctrl+drag from near the centre outwards leaves the kit's mark where each of
// the two fingers was lifted, the pointer's and its mirror's, as the viewer
// shows the device's screen.
TEST_F(StreamWindowDeviceTest, CtrlDragPinchesWithTwoFingersMirroredThroughTheCentre) {
    auto window = open();
    ASSERT_TRUE(window->inUse().touches);
    StreamView& view = window->view();
    const auto before = view.current();
    const ViewRect place = view.layout().place(view.sizeMode());
    auto at = [&](double x, double y) {
        return QPointF(place.x + x * place.width, place.y + y * place.height);
    };
    auto mouse = [&](QEvent::Type type, QPointF point, Qt::MouseButtons held) {
        QMouseEvent event(type, point, view.mapToGlobal(point), Qt::LeftButton, held,
                          Qt::ControlModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    mouse(QEvent::MouseButtonPress, at(0.4, 0.5), Qt::LeftButton);
    for (double x = 0.38; x >= 0.3; x -= 0.02) mouse(QEvent::MouseMove, at(x, 0.5), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(0.3, 0.5), Qt::NoButton);

    EXPECT_TRUE(test::waitFor(
        [&] {
            const auto now = view.current();
            return changeAround(*before, *now, 0.3, 0.5) > 10 &&
                   changeAround(*before, *now, 0.7, 0.5) > 10;
        },
        20s))
        << "a mark where each finger was lifted\n"
        << stream.logged();
    const auto after = view.current();
    EXPECT_LT(changeAround(*before, *after, 0.4, 0.5), 3) << "no finger stayed where it came down";
    EXPECT_LT(changeAround(*before, *after, 0.6, 0.5), 3);
    EXPECT_EQ(stream.logged().find("Touches ignored"), std::string::npos);
}

}  // namespace
}  // namespace kestrow::viewer
