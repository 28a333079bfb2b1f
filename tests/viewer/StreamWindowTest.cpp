#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "HeadsetTestSupport.h"
#include "KeptPicture.h"
#include "QtApp.h"
#include "ShownMenu.h"
#include "ShownPicture.h"
#include "ViewerDisplay.h"
#include "client/Arguments.h"
#include "client/Picture.h"
#include "shared/ControlMessages.h"
#include "shared/DeviceInputMessages.h"
#include "shared/Pairing.h"
#include "streaming/ScreenPicture.h"
#include "support/TestSupport.h"
#include "viewer/CalibrationRuler.h"
#include "viewer/HingeRow.h"
#include "viewer/PannedView.h"
#include "viewer/StreamEndPanel.h"
#include "viewer/StreamMenus.h"
#include "viewer/StreamView.h"
#include "viewer/StreamWindow.h"
#include "viewer/ViewerIcon.h"
#include "viewer/ViewerSettings.h"

namespace kestrow::viewer {
namespace {

using namespace std::chrono_literals;
using test::itemsOf;
using test::keepMenu;
using test::keepPicture;

std::vector<test::Message> greeting() {
    const auto& stream = test::recordedStream();
    return {{Kind::hello, test::helloPayload(stream)},
            {Kind::config, stream.config},
            {Kind::frame, stream.firstKey}};
}

class StreamWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(test::onVirtualDisplay()) << "Xvfb did not start"; }

    std::unique_ptr<StreamWindow> open(const test::TestHost& host, SizeMode mode = SizeMode::fit) {
        client::Target target;
        target.to = client::endpointArgument(host.address());
        auto window = std::make_unique<StreamWindow>(
            StreamWindowOptions{.target = std::move(target),
                                .tls = Pairing::tls(test::documentedKey()),
                                .mode = mode,
                                .printFps = false,
                                .settings = {.pingPeriod = 50ms, .statisticsPeriod = 100ms}});
        window->show();
        return window;
    }

    static bool drawn(StreamWindow& window) {
        return test::waitFor([&] { return window.view().current() != nullptr; }, 30s);
    }
};

TEST_F(StreamWindowTest, DrawsTheStreamedPictureInEachSizeMode) {
    test::TestHost host({.greeting = greeting()});
    const auto& stream = test::recordedStream();
    struct Case {
        SizeMode mode;
        double threshold;  // dB; scaling there and back costs some
    };
    for (const auto& [mode, threshold] :
         {Case{SizeMode::fit, 25}, Case{SizeMode::actual, 32}, Case{SizeMode::physical, 25}}) {
        auto window = open(host, mode);
        ASSERT_TRUE(drawn(*window)) << int(mode);
        if (mode == SizeMode::fit) window->resize(300, 420);  // bars left and right
        ASSERT_TRUE(test::waitFor([&] { return window->view().layout().place(mode).width > 0; }));
        QCoreApplication::processEvents();
        const auto shown =
            test::shownPicture(window->view(), stream.first->width(), stream.first->height());
        EXPECT_GT(test::psnr(shown, *stream.first), threshold) << int(mode);
        ASSERT_TRUE(window->hello());
        EXPECT_EQ(window->windowTitle().toStdString(), "iPhone 16 Pro");
    }
}

TEST_F(StreamWindowTest, TheRulersMeasurementIsKeptForTheMonitorAndTrueSizeKeepsToIt) {
    test::TestHost host({.greeting = greeting()});
    auto window = open(host, SizeMode::physical);
    ASSERT_TRUE(drawn(*window));
    CalibrationRuler* ruler = window->calibrate();
    ruler->slider().setValue(400);  // as a drag does
    ruler->accept();
    const double perInch = 400 / CalibrationRuler::cardInches;
    const ViewLayout layout = window->view().layout();
    ASSERT_TRUE(layout.logicalPerInch && layout.inchesWide);
    EXPECT_NEAR(*layout.logicalPerInch, perInch, 1e-9);
    EXPECT_NEAR(layout.place(SizeMode::physical).width, *layout.inchesWide * perInch, 1e-6);
    EXPECT_TRUE(test::waitFor([&] {
        return window->view().width() == int(std::ceil(*layout.inchesWide * perInch));
    })) << "the window took the picture's true size";

    auto next = open(host, SizeMode::physical);
    ASSERT_TRUE(next->view().layout().logicalPerInch);
    EXPECT_NEAR(*next->view().layout().logicalPerInch, perInch, 1e-9)
        << "read back for the same monitor";
}

TEST_F(StreamWindowTest, AScreenshotKeepsThePictureAtItsOwnSize) {
    test::TestHost host({.greeting = greeting()});
    auto window = open(host);
    ASSERT_TRUE(drawn(*window));
    QTest::keyClick(window.get(), Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(test::waitFor([&] { return !window->notes().empty(); }));
    EXPECT_EQ(window->notes().back().rfind("Saved ", 0), 0u) << window->notes().back();
    auto file = window->saveScreenshot();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), test::testRoot() / "home" / "Pictures");
    auto picture = test::readPng(*file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, test::recordedStream().width);
    EXPECT_GT(test::psnr(*picture, *test::recordedStream().first), 32);
}

// To a window or a widget, as the pointer does.
template <class Target>
void mouse(Target& target, QEvent::Type type, QPointF at, Qt::MouseButtons held,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, target.mapToGlobal(at), Qt::LeftButton, held, modifiers);
    QCoreApplication::sendEvent(&target, &event);
}

struct Touch {
    TouchPhase phase;
    float x, y;
};

std::vector<Touch> touchesOf(const std::vector<test::Message>& messages) {
    std::vector<Touch> touches;
    for (const auto& [kind, payload] : messages) {
        if (kind != Kind::touch) continue;
        if (auto touch = TouchMessage::decode(payload))
            touches.push_back({touch->phase, touch->x, touch->y});
    }
    return touches;
}

TEST_F(StreamWindowTest, TheMouseIsTheFingerAtFractionsOfThePictureBesideTheBars) {
    test::TestHost host({.greeting = greeting()});
    auto window = open(host);
    ASSERT_TRUE(drawn(*window));
    window->resize(700, 500);
    StreamView& view = window->view();
    ASSERT_TRUE(test::waitFor([&] { return view.width() > 600; }));
    if (const char* factor = std::getenv("QT_SCALE_FACTOR")) {
        EXPECT_EQ(view.devicePixelRatio(), std::stod(factor));
    }
    const ViewRect place = view.layout().place(SizeMode::fit);
    ASSERT_GT(place.x, 50) << "bars left and right";
    auto at = [&](double x, double y) {
        return QPointF(place.x + x * place.width, place.y + y * place.height);
    };

    mouse(view, QEvent::MouseButtonPress, QPointF(place.x / 2, 100),
          Qt::LeftButton);  // on the bar: no touch
    mouse(view, QEvent::MouseButtonRelease, QPointF(place.x / 2, 100), Qt::NoButton);
    mouse(view, QEvent::MouseButtonPress, at(0.25, 0.25), Qt::LeftButton);
    mouse(view, QEvent::MouseMove, at(0.5, 0.6), Qt::LeftButton);
    mouse(view, QEvent::MouseMove, at(1.2, 0.75),
          Qt::LeftButton);  // past the edge: the host clamps
    mouse(view, QEvent::MouseButtonRelease, at(1.2, 0.75), Qt::NoButton);

    ASSERT_TRUE(test::eventually([&] { return touchesOf(host.input()).size() >= 4; }));
    const auto touches = touchesOf(host.input());
    const std::vector<Touch> expected = {{TouchPhase::down, 0.25f, 0.25f},
                                         {TouchPhase::moved, 0.5f, 0.6f},
                                         {TouchPhase::moved, 1.2f, 0.75f},
                                         {TouchPhase::up, 1.2f, 0.75f}};
    ASSERT_EQ(touches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(touches[i].phase, expected[i].phase) << i;
        EXPECT_NEAR(touches[i].x, expected[i].x, 0.01) << i;
        EXPECT_NEAR(touches[i].y, expected[i].y, 0.01) << i;
    }
}

// The process's one QApplication has its pixel ratio for good: the mouse test and
// the view's drawing at each size run again in a process of their own at a ratio of 2.
TEST_F(StreamWindowTest, TheMouseAndTheDrawingAreRightAtAPixelRatioOfTwo) {
    if (std::getenv("QT_SCALE_FACTOR")) GTEST_SKIP() << "this is the scaled run";
    const auto output = test::testRoot() / "scaled.out";
    test::Child scaled(
        {.arguments = {std::filesystem::read_symlink("/proc/self/exe").string(),
                       "--gtest_filter=StreamWindowTest."
                       "TheMouseIsTheFingerAtFractionsOfThePictureBesideTheBars:"
                       "StreamViewTest.DrawsEachPictureWhateverItsSizeAndTheWindows"},
         .environment = {"QT_SCALE_FACTOR=2"},
         .output = output});
    EXPECT_EQ(scaled.wait(120s), 0) << test::readFile(output);
    EXPECT_NE(test::readFile(output).find("[  PASSED  ] 2 tests"), std::string::npos)
        << test::readFile(output);
}

// The keys are the window's whether it has the keyboard or the picture has it (a
// window of its own inside the stream window, which a click activates).
TEST_F(StreamWindowTest, KeysPressAndReleaseButtonsAndTurnTheDevice) {
    for (const bool toPicture : {false, true}) {
        test::TestHost host({.greeting = greeting()});
        auto window = open(host);
        ASSERT_TRUE(drawn(*window));
        if (toPicture) {
            window->view().requestActivate();
            ASSERT_TRUE(
                test::waitFor([&] { return QGuiApplication::focusWindow() == &window->view(); }));
        }
        auto click = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            if (toPicture) {
                QTest::keyClick(&window->view(), key, modifiers);
            } else {
                QTest::keyClick(window.get(), key, modifiers);
            }
        };
        click(Qt::Key_H, Qt::AltModifier);
        click(Qt::Key_Up, Qt::AltModifier);
        click(Qt::Key_Left, Qt::AltModifier);
        click(Qt::Key_H);  // typing, which this host does not take
        const std::vector<test::Message> expected = {
            {Kind::button, ButtonMessage{SimButton::home, true}.encode()},
            {Kind::button, ButtonMessage{SimButton::home, false}.encode()},
            {Kind::button, ButtonMessage{SimButton::volumeUp, true}.encode()},
            {Kind::button, ButtonMessage{SimButton::volumeUp, false}.encode()},
            {Kind::turn, TurnMessage{SimOrientation::landscapeLeft}.encode()},
        };
        EXPECT_TRUE(test::eventually([&] { return host.input().size() >= expected.size(); }))
            << toPicture;
        EXPECT_EQ(host.input(), expected) << toPicture;
    }
}

// A foldable's host reports its hinge angle after the picture.
std::vector<test::Message> foldableGreeting() {
    auto messages = greeting();
    messages.push_back({Kind::hinge, HingeMessage{90}.encode()});
    return messages;
}

TEST_F(StreamWindowTest, AFoldablesHingeShowsASliderThatSendsTheAngle) {
    test::TestHost host({.greeting = foldableGreeting()});
    auto window = open(host);
    ASSERT_TRUE(test::waitFor([&] { return window->hinge().isVisible(); }, 30s));
    EXPECT_EQ(window->hinge().value(), 90);
    EXPECT_EQ(window->hingeRow().angleText(), "90°");
    EXPECT_NE(window->hinge().tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(window->hinge().tickInterval(), 90) << "ticks at 0, 90 and 180";
    window->hinge().setSliderPosition(120);  // as a drag does
    EXPECT_EQ(window->hingeRow().angleText(), "120°");
    EXPECT_TRUE(test::eventually([&] {
        const auto input = host.input();
        return !input.empty() &&
               input.back() == test::Message{Kind::hinge, HingeMessage{120}.encode()};
    }));
    EXPECT_EQ(host.input().size(), 1u) << "the host's own report is not sent back";
}

// A foldable's host as it answers an angle: its outer screen below 90°, its inner
// one (twice as wide) from there, each with its hello and picture, then the angle.
Bytes duoHello(bool unfolded) {
    const auto& stream = test::recordedStream();
    const int screens = unfolded ? 2 : 1;
    const Hello hello{.name = "iPhone Duo",
                      .model = "iPhone-Duo",
                      .display = std::uint32_t(screens),
                      .width = stream.width * screens,
                      .height = stream.height,
                      .inches = {2.78 * screens, 5.81}};
    return encodeJSON(hello);
}

std::vector<test::Message> unfolding(const test::Message& message) {
    if (message.first != Kind::hinge) return {};
    const auto hinge = HingeMessage::decode(message.second);
    if (!hinge) return {};
    return {{Kind::hello, duoHello(hinge->degrees >= 90)},
            {Kind::frame, test::recordedStream().firstKey},
            {Kind::hinge, message.second}};
}

std::vector<float> anglesSent(test::TestHost& host) {
    std::vector<float> angles;
    for (const auto& [kind, payload] : host.input()) {
        if (kind != Kind::hinge) continue;
        if (auto hinge = HingeMessage::decode(payload)) angles.push_back(hinge->degrees);
    }
    return angles;
}

// Where the slider's handle is, in its own coordinates.
QPoint handleOf(QSlider& slider) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    return slider.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
        .center();
}

// Dragging the hinge across 90° switches the host's screens once: the window keeps
// its size while the slider is held, so the pointer stays on the angle it is at,
// and takes the last screen's on release. One angle goes out per answer of the
// host; the drag's latest is sent with the next.
TEST_F(StreamWindowTest, DraggingTheHingeAcross90DegreesSwitchesScreensOnce) {
    auto messages = greeting();
    messages[0] = {Kind::hello, duoHello(false)};
    messages.push_back({Kind::hinge, HingeMessage{60}.encode()});
    test::TestHost host({.greeting = messages, .answer = unfolding});
    auto window = open(host);
    QSlider& slider = window->hinge();
    ASSERT_TRUE(test::waitFor([&] { return slider.isVisible() && slider.value() == 60; }, 30s));
    const int outerWidth = test::recordedStream().width;
    ASSERT_TRUE(test::waitFor([&] { return window->view().width() == outerWidth; }));
    keepPicture(*window, "hinge-before-drag.png");

    const QPoint start = handleOf(slider);
    const double perDegree = double(slider.width()) / 180;
    auto at = [&](double degrees) {
        return QPointF(start.x() + (degrees - 60) * perDegree, start.y());
    };
    mouse(slider, QEvent::MouseButtonPress, start, Qt::LeftButton);
    ASSERT_TRUE(slider.isSliderDown());
    // A burst of moves before the host answers: one angle, then the latest.
    for (double degrees = 62; degrees <= 70; degrees += 2)
        mouse(slider, QEvent::MouseMove, at(degrees), Qt::LeftButton);
    const float burstEnd = float(slider.sliderPosition());
    ASSERT_TRUE(test::waitFor([&] { return anglesSent(host).size() >= 2; }));
    QTest::qWait(200);
    const auto burst = anglesSent(host);
    EXPECT_EQ(burst.size(), 2u) << testing::PrintToString(burst);
    EXPECT_LT(burst[0], burstEnd);
    EXPECT_EQ(burst[1], burstEnd);

    // On across 90° at a hand's pace, each move answered before the next.
    for (double degrees = 72; degrees <= 120; degrees += 2) {
        mouse(slider, QEvent::MouseMove, at(degrees), Qt::LeftButton);
        QTest::qWait(30);
    }
    const float dragEnd = float(slider.sliderPosition());
    EXPECT_GT(dragEnd, 110) << "the hand is on another angle";
    ASSERT_TRUE(test::waitFor([&] { return anglesSent(host).back() == dragEnd; }))
        << "the drag's last angle";
    keepPicture(*window, "hinge-held.png");
    EXPECT_EQ(window->view().width(), outerWidth) << "the window kept its size while held";
    mouse(slider, QEvent::MouseButtonRelease, at(120), Qt::NoButton);

    const auto angles = anglesSent(host);
    int switches = 0;
    for (std::size_t i = 1; i < angles.size(); ++i)
        switches += (angles[i - 1] >= 90) != (angles[i] >= 90);
    switches += angles.front() >= 90;  // from 60
    EXPECT_EQ(switches, 1) << testing::PrintToString(angles);
    EXPECT_TRUE(test::waitFor([&] { return window->view().width() == 2 * outerWidth; }))
        << "the inner screen's window on release";
    keepPicture(*window, "hinge-released.png");
}

TEST_F(StreamWindowTest, AFoldableFeelsGravityTurnAsTheRotationKeysTurnIt) {
    test::TestHost host({.greeting = foldableGreeting()});
    auto window = open(host);
    ASSERT_TRUE(test::waitFor([&] { return window->hinge().isVisible(); }, 30s));
    QTest::keyClick(window.get(), Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(window.get(), Qt::Key_Left, Qt::AltModifier);
    const std::vector<test::Message> expected = {
        {Kind::turn, TurnMessage{SimOrientation::landscapeLeft}.encode()},
        {Kind::gravity, GravityMessage{-1, 0, 0}.encode()},
        {Kind::turn, TurnMessage{SimOrientation::portraitUpsideDown}.encode()},
        {Kind::gravity, GravityMessage{0, 1, 0}.encode()},
    };
    EXPECT_TRUE(test::eventually([&] { return host.input().size() >= expected.size(); }));
    EXPECT_EQ(host.input(), expected);
}

TEST_F(StreamWindowTest, MessagesItCannotUseAreReportedOnceAndTheStreamGoesOn) {
    const auto& stream = test::recordedStream();
    test::TestHost host(
        {.greeting = {
             {Kind::frame, stream.firstKey},
             {Kind::frame, stream.firstKey},
             {Kind::hello, toBytes("{\"name\":")},
             {Kind::hello,
              toBytes(
                  R"({"name":"Huge","model":"","display":1,"width":100000000,"height":2,"inches":[1,1]})")},
             {Kind::config, toBytes("no parameter sets")},
             {Kind::hello, test::helloPayload(stream)},
             {Kind::config, stream.config},
             {Kind::frame, stream.firstKey}}});
    auto window = open(host);
    ASSERT_TRUE(drawn(*window));
    EXPECT_EQ(window->windowTitle().toStdString(), "iPhone 16 Pro");
    const auto& notes = window->notes();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "Skipped a frame before any config."), 1);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "Skipped a hello that does not decode."), 1);
    EXPECT_EQ(
        std::count(notes.begin(), notes.end(), "Skipped a config without both parameter sets."), 1);
    EXPECT_FALSE(window->ending());
}

int timesNoted(const StreamWindow& window, const std::string& text) {
    const auto notes = window.notes();
    return int(std::count(notes.begin(), notes.end(), text));
}

TEST_F(StreamWindowTest, ALostConnectionShowsItsReasonAndTheWindowReconnects) {
    test::TestHost host({.greeting = greeting(), .endAfterGreeting = true});
    auto window = open(host);
    ASSERT_TRUE(test::waitFor([&] { return window->ending().has_value(); }, 30s));
    EXPECT_NE(window->ending()->message.find("The other side ended the connection"),
              std::string::npos);
    StreamEndPanel& end = window->endPanel();
    ASSERT_TRUE(end.isVisible());
    EXPECT_EQ(end.why().toStdString(), window->ending()->message);
    EXPECT_EQ(end.button().text(), "Reconnect") << "a window of its own has no hub to reopen it";
    keepPicture(*window, "stream-ended.png");
    QTest::keyClicks(window.get(), "ff");
    EXPECT_EQ(
        timesNoted(*window, "Typing does not reach this simulator: its host does not take keys."),
        0)
        << "nothing reaches an ended stream: no note says why";
    QTest::mouseClick(&end.button(), Qt::LeftButton);
    EXPECT_FALSE(window->ending());
    EXPECT_FALSE(end.isVisible());
    ASSERT_TRUE(test::waitFor(
        [&] { return host.closes().size() == 2 && window->ending().has_value(); }, 30s))
        << "greeted a second time";
    QTest::keyClick(window.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_FALSE(window->ending()) << "MOD+N reconnects too";
    EXPECT_TRUE(test::waitFor(
        [&] { return host.closes().size() == 3 && window->ending().has_value(); }, 30s));
}

TEST_F(StreamWindowTest, ARefusedCodeAndAVersionMismatchShowTheHeadsetsAdvice) {
    {
        test::TestHost host({.greeting = greeting(), .key = PreSharedKey{}});
        auto window = open(host);
        ASSERT_TRUE(test::waitFor([&] { return window->ending().has_value(); }, 30s));
        EXPECT_EQ(window->ending()->message,
                  client::endingFor(std::string(Wire::refusedCode), std::nullopt).message);
        const std::string shown = window->endPanel().why().toStdString();
        EXPECT_EQ(shown.find("--code"), std::string::npos) << "a terminal's advice: " << shown;
        EXPECT_NE(shown.find("this computer"), std::string::npos) << shown;
    }
    {
        test::TestHost host({.rawVersion = "3 9.9.9"});
        auto window = open(host);
        ASSERT_TRUE(test::waitFor([&] { return window->ending().has_value(); }, 30s));
        EXPECT_NE(
            window->ending()->message.find("is too old for Kestrow on the Mac (the Mac has 9.9.9"),
            std::string::npos)
            << window->ending()->message;
    }
}

// A host that takes typing, several fingers, the clipboard and drops.
const std::vector<std::string> everyFeature = {"keys", "touches", "clipboard", "media"};

test::Message keyOf(bool pressed, std::uint8_t modifiers, const std::string& name) {
    return {Kind::key, KeyMessage{pressed, modifiers, 0, name}.encode()};
}

test::Message textOf(const std::string& text) {
    return {Kind::text, TextMessage{text}.encode()};
}

// A key pressed in the window: what reaches the host, and the window after it.
struct KeyStep {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers held;
    std::vector<test::Message> sent;
    std::function<bool(StreamWindow&)> then;
};

// Each step's messages follow the earlier ones exactly: a key that should send
// nothing and sends something shows at the next step.
void press(test::TestHost& host, StreamWindow& window, const std::vector<KeyStep>& steps) {
    std::vector<test::Message> expected;
    for (const KeyStep& step : steps) {
        QTest::keyClick(&window, step.key, step.held);
        expected.insert(expected.end(), step.sent.begin(), step.sent.end());
        EXPECT_TRUE(test::eventually([&] { return host.input().size() >= expected.size(); }))
            << step.what;
        EXPECT_EQ(host.input(), expected) << step.what;
        if (step.then) {
            EXPECT_TRUE(test::waitFor([&] { return step.then(window); })) << step.what;
        }
    }
}

TEST_F(StreamWindowTest, BareKeysTypeAndTheWindowsOwnKeysNeedTheModifier) {
    test::TestHost host({.greeting = greeting(), .features = everyFeature});
    auto window = open(host, SizeMode::actual);
    ASSERT_TRUE(drawn(*window));
    ASSERT_TRUE(window->inUse().keys);
    auto mode = [](SizeMode wanted) {
        return [wanted](StreamWindow& w) { return w.view().sizeMode() == wanted; };
    };
    auto fullScreen = [](bool wanted) {
        return [wanted](StreamWindow& w) { return w.isFullScreen() == wanted; };
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, alt = Qt::AltModifier,
                                ctrl = Qt::ControlModifier;
    press(
        host, *window,
        {
            {"a bare F types", Qt::Key_F, none, {textOf("f")}, mode(SizeMode::actual)},
            {"MOD+F fits", Qt::Key_F, alt, {}, mode(SizeMode::fit)},
            {"MOD+1", Qt::Key_1, alt, {}, mode(SizeMode::actual)},
            {"Esc is the device's",
             Qt::Key_Escape,
             none,
             {keyOf(true, 0, "Escape"), keyOf(false, 0, "Escape")},
             fullScreen(false)},
            {"F11", Qt::Key_F11, none, {}, fullScreen(true)},
            {"Esc leaves full screen", Qt::Key_Escape, none, {}, fullScreen(false)},
            {"MOD+Return", Qt::Key_Return, alt, {}, fullScreen(true)},
            {"MOD+Return again", Qt::Key_Return, alt, {}, fullScreen(false)},
            {"MOD+T",
             Qt::Key_T,
             alt,
             {},
             [](StreamWindow& w) { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }},
            {"Ctrl+A is Command+A",
             Qt::Key_A,
             ctrl,
             {keyOf(true, 0x08, "a"), keyOf(false, 0x08, "a")},
             nullptr},
            {"Backspace",
             Qt::Key_Backspace,
             none,
             {keyOf(true, 0, "Backspace"), keyOf(false, 0, "Backspace")},
             nullptr},
            {"MOD+ a key of nobody's", Qt::Key_Z, alt, {}, nullptr},
            {"Ctrl+W closes", Qt::Key_W, ctrl, {}, [](StreamWindow& w) { return !w.isVisible(); }},
        });
}

TEST_F(StreamWindowTest, WithMetaAsTheModifierAltGoesToTheDeviceAsOption) {
    ASSERT_TRUE(ViewerSettings::standard().setShortcutModifier(ShortcutModifier::meta));
    test::TestHost host({.greeting = greeting(), .features = everyFeature});
    auto window = open(host, SizeMode::actual);
    ASSERT_TRUE(drawn(*window));
    EXPECT_EQ(window->menus().view().title(), "View") << "no Alt mnemonic";
    press(host, *window,
          {
              {"Alt+F is Option+F",
               Qt::Key_F,
               Qt::AltModifier,
               {keyOf(true, 0x04, "f"), keyOf(false, 0x04, "f")},
               [](StreamWindow& w) { return w.view().sizeMode() == SizeMode::actual; }},
              {"MOD+F fits",
               Qt::Key_F,
               Qt::MetaModifier,
               {},
               [](StreamWindow& w) { return w.view().sizeMode() == SizeMode::fit; }},
              {"a bare f", Qt::Key_F, Qt::NoModifier, {textOf("f")}, nullptr},
              {"MOD+W opens the View menu",
               Qt::Key_W,
               Qt::MetaModifier,
               {},
               [](StreamWindow& w) { return w.menus().view().isVisible(); }},
          });
    window->menus().view().hide();
}

// The modifier chosen in one window's View menu is kept, and another window
// takes it up once it is active again.
TEST_F(StreamWindowTest, TheModifierChosenInAMenuHoldsForEveryWindow) {
    test::TestHost host({.greeting = greeting(), .features = everyFeature});
    auto chooser = open(host);
    auto other = open(host, SizeMode::actual);
    ASSERT_TRUE(drawn(*chooser) && drawn(*other));
    QMenu* modifiers = nullptr;
    for (QAction* action : chooser->menus().view().actions())
        if (action->menu() && action->text() == "Shortcut Modifier") modifiers = action->menu();
    ASSERT_TRUE(modifiers);
    for (QAction* action : modifiers->actions())
        if (action->text() == "Super (Meta)") action->trigger();
    EXPECT_TRUE(test::waitFor([&] { return chooser->menus().view().title() == "View"; }))
        << "rebuilt without Alt's mnemonics";
    EXPECT_EQ(ViewerSettings::standard().shortcutModifier(), ShortcutModifier::meta);

    other->activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == other.get(); }));
    QTest::keyClick(other.get(), Qt::Key_F, Qt::MetaModifier);
    EXPECT_EQ(other->view().sizeMode(), SizeMode::fit);
    EXPECT_EQ(other->menus().file().title(), "File");
}

// An input method's commit types as a key's text does.
TEST_F(StreamWindowTest, AnInputMethodsCommitIsTyped) {
    test::TestHost host({.greeting = greeting(), .features = everyFeature});
    auto window = open(host);
    ASSERT_TRUE(drawn(*window));
    QInputMethodEvent composed;
    composed.setCommitString("你好");
    QCoreApplication::sendEvent(&window->view(), &composed);  // as the picture has the focus
    EXPECT_TRUE(test::eventually([&] { return host.input() == std::vector{textOf("你好")}; }));
}

std::vector<Contact> contactsOf(const std::vector<test::Message>& messages) {
    std::vector<Contact> contacts;
    for (const auto& [kind, payload] : messages) {
        if (kind != Kind::touches) continue;
        if (auto touches = TouchesMessage::decode(payload))
            contacts.insert(contacts.end(), touches->contacts.begin(), touches->contacts.end());
    }
    return contacts;
}

// The pointer is one finger and its mirror through the picture's centre the other,
// from down to up; without Ctrl the mouse is one finger as before.
TEST_F(StreamWindowTest, CtrlDragSendsTwoContactsMirroredThroughThePicturesCentre) {
    test::TestHost host({.greeting = greeting(), .features = everyFeature});
    auto window = open(host);
    ASSERT_TRUE(drawn(*window));
    window->resize(700, 500);
    StreamView& view = window->view();
    ASSERT_TRUE(test::waitFor([&] { return view.width() > 600; }));
    const ViewRect place = view.layout().place(SizeMode::fit);
    auto at = [&](double x, double y) {
        return QPointF(place.x + x * place.width, place.y + y * place.height);
    };
    const auto ctrl = Qt::ControlModifier;
    mouse(view, QEvent::MouseButtonPress, at(0.4, 0.45), Qt::LeftButton, ctrl);
    mouse(view, QEvent::MouseMove, at(0.3, 0.5), Qt::LeftButton, ctrl);
    mouse(view, QEvent::MouseMove, at(0.2, 0.7), Qt::LeftButton);  // Ctrl let go: still pinching
    mouse(view, QEvent::MouseButtonRelease, at(0.2, 0.7), Qt::NoButton);
    mouse(view, QEvent::MouseButtonPress, at(0.5, 0.5), Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, at(0.5, 0.5), Qt::NoButton);

    ASSERT_TRUE(test::eventually([&] { return touchesOf(host.input()).size() == 2; }));
    const auto contacts = contactsOf(host.input());
    struct Expected {
        std::uint8_t identifier;
        TouchPhase phase;
        float x, y;
    };
    const std::vector<Expected> expected = {
        {1, TouchPhase::down, 0.4f, 0.45f}, {2, TouchPhase::down, 0.6f, 0.55f},
        {1, TouchPhase::moved, 0.3f, 0.5f}, {2, TouchPhase::moved, 0.7f, 0.5f},
        {1, TouchPhase::moved, 0.2f, 0.7f}, {2, TouchPhase::moved, 0.8f, 0.3f},
        {1, TouchPhase::up, 0.2f, 0.7f},    {2, TouchPhase::up, 0.8f, 0.3f},
    };
    ASSERT_EQ(contacts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(contacts[i].identifier, expected[i].identifier) << i;
        EXPECT_EQ(contacts[i].phase, expected[i].phase) << i;
        EXPECT_NEAR(contacts[i].x, expected[i].x, 0.01) << i;
        EXPECT_NEAR(contacts[i].y, expected[i].y, 0.01) << i;
    }
    EXPECT_EQ(touchesOf(host.input())[0].phase, TouchPhase::down) << "then a plain finger";
}

// A host that names none of the features: typing sends nothing, a Ctrl+drag is
// one finger, the clipboard and drops go nowhere, and the window says each once.
TEST_F(StreamWindowTest, WhatAHostWithoutTheFeaturesCannotTakeIsSaidOnce) {
    test::TestHost host({.greeting = greeting()});
    auto window = open(host);
    ASSERT_TRUE(drawn(*window));
    ASSERT_FALSE(window->inUse().keys);
    QTest::keyClicks(window.get(), "ff");
    StreamView& view = window->view();
    const ViewRect place = view.layout().place(SizeMode::fit);
    const QPointF middle(place.x + place.width / 2, place.y + place.height / 2);
    for (int i = 0; i < 2; ++i) {
        mouse(view, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::ControlModifier);
        mouse(view, QEvent::MouseButtonRelease, middle, Qt::NoButton, Qt::ControlModifier);
    }
    QMimeData link;
    link.setText("https://example.com");
    window->drop(link);
    window->drop(link);
    QTest::keyClick(window.get(), Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(test::eventually([&] { return touchesOf(host.input()).size() == 4; }))
        << "a finger each time";
    EXPECT_EQ(host.input().size(), 4u);
    EXPECT_EQ(
        timesNoted(*window, "Typing does not reach this simulator: its host does not take keys."),
        1);
    EXPECT_EQ(
        timesNoted(*window,
                   "Pinching does not reach this simulator: its host takes one finger, so the "
                   "drag is one finger."),
        1);
    EXPECT_EQ(timesNoted(*window,
                         "Dropped files and links do not reach this simulator: its host "
                         "does not take them."),
              1);
    EXPECT_EQ(window->notes().back(),
              "The clipboard does not reach this simulator: its host does not take it.");
}

// A watch as the kit's host greets with it.
std::vector<test::Message> watchGreeting() {
    auto messages = greeting();
    Hello watch{.name = "Apple Watch Series 10 (46mm)",
                .model = "Apple-Watch-Series-10-46mm",
                .display = 1,
                .width = test::recordedStream().width,
                .height = test::recordedStream().height,
                .inches = {1.26, 1.5}};
    messages[0] = {Kind::hello, encodeJSON(watch)};
    return messages;
}

// The Device menu fits the device; items show their shortcut and the View menu
// checks the size mode and the statistics.
TEST_F(StreamWindowTest, TheMenusFitTheDeviceAndShowShortcutsAndCheckMarks) {
    {
        test::TestHost host({.greeting = watchGreeting(), .features = everyFeature});
        auto window = open(host);
        ASSERT_TRUE(drawn(*window));
        EXPECT_EQ(itemsOf(window->menus().device()),
                  (std::vector<std::string>{"Crown press\tAlt+H", "Side button\tAlt+L"}));
        keepMenu(*window, window->menus().device(), "watch-device-menu.png");
    }
    test::TestHost host({.greeting = foldableGreeting(), .features = everyFeature});
    auto window = open(host);
    ASSERT_TRUE(test::waitFor([&] { return window->hinge().isVisible(); }, 30s));
    EXPECT_EQ(itemsOf(window->menus().device()),
              (std::vector<std::string>{
                  "Home\tAlt+H", "Lock (power button)\tAlt+L", "Volume up\tAlt+Up",
                  "Volume down\tAlt+Down", "Action button\tAlt+A", "Camera button\tAlt+C",
                  "Rotate Left\tAlt+Left", "Rotate Right\tAlt+Right", "Hinge Closed (0°)",
                  "Hinge Half Open (90°)", "Hinge Flat (180°)"}));
    keepMenu(*window, window->menus().device(), "foldable-device-menu.png");
    EXPECT_EQ(itemsOf(window->menus().file()),
              (std::vector<std::string>{"Save Screenshot\tAlt+P", "Record\tAlt+R",
                                        "Reconnect\tAlt+N", "Close\tCtrl+W", "Quit\tCtrl+Q"}));
    EXPECT_EQ(window->menus().file().title(), "Fil&e");
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(window.get(), Qt::Key_I, Qt::AltModifier);
    const auto view = itemsOf(window->menus().view());
    EXPECT_EQ(
        std::vector(view.begin(), view.begin() + 7),
        (std::vector<std::string>{"Fit to Window\tAlt+F", "Actual Pixels\tAlt+1",
                                  "✓ True Size\tAlt+I", "Calibrate True Size…", "Full Screen\tF11",
                                  "Always on Top\tAlt+T", "✓ Statistics\tAlt+S"}));
    keepMenu(*window, window->menus().view(), "view-menu.png");
    QTest::keyClick(window.get(), Qt::Key_Question, Qt::AltModifier | Qt::ShiftModifier);
    test::keepPicture(*window, "help-overlay.png");

    // A hinge item asks for its angle.
    for (QAction* action : window->menus().device().actions())
        if (action->text() == "Hinge Flat (180°)") action->trigger();
    EXPECT_TRUE(test::eventually([&] {
        const auto input = host.input();
        return !input.empty() &&
               input.back() == test::Message{Kind::hinge, HingeMessage{180}.encode()};
    }));
}

// A host that turns its screen as asked: a hello of the turned size.
std::vector<test::Message> turning(const test::Message& message) {
    if (message.first != Kind::turn) return {};
    const auto turn = TurnMessage::decode(message.second);
    if (!turn) return {};
    const auto& stream = test::recordedStream();
    const bool sideways = turn->orientation == SimOrientation::landscapeLeft ||
                          turn->orientation == SimOrientation::landscapeRight;
    const Hello hello{.name = "iPhone 16 Pro",
                      .model = "iPhone-16-Pro",
                      .display = 1,
                      .width = sideways ? stream.height : stream.width,
                      .height = sideways ? stream.width : stream.height,
                      .inches = {2.78, 5.81}};
    return {{Kind::hello, encodeJSON(hello)}};
}

TEST_F(StreamWindowTest, ARotationKeepsTheWindowsTopLeftCornerWhereTheScreenHasRoom) {
    test::TestHost host({.greeting = greeting(), .answer = turning});
    auto window = open(host);
    ASSERT_TRUE(drawn(*window));
    const QRect available = window->screen()->availableGeometry();
    auto turnAt = [&](QPoint at, bool toLandscape) {
        window->move(at);
        EXPECT_TRUE(test::waitFor([&] { return window->pos() == at; }));
        window->perform(WindowCommand::rotateLeft);
        return test::waitFor([&] { return (window->width() > window->height()) == toLandscape; },
                             30s);
    };
    // Turned sideways near the right edge, the window grows past it: it moves left as
    // far as it takes, its top edge kept.
    const QPoint nearTheEdge(available.right() - 450, available.top() + 100);
    ASSERT_TRUE(turnAt(nearTheEdge, true));
    EXPECT_TRUE(test::waitFor([&] { return available.contains(window->frameGeometry()); }))
        << window->frameGeometry().x() << " + " << window->frameGeometry().width();
    EXPECT_EQ(window->frameGeometry().right(), available.right());
    EXPECT_EQ(window->y(), nearTheEdge.y());
    // Turned upright where it has room: its top-left corner stays.
    const QPoint roomy(available.left() + 200, available.top() + 50);
    ASSERT_TRUE(turnAt(roomy, false));
    QTest::qWait(100);
    EXPECT_EQ(window->pos(), roomy);
}

TEST_F(StreamWindowTest, LongNotesWrapToTheWindowsWidthAndTheIconIsTheViewers) {
    test::TestHost host({.greeting = {{Kind::config, toBytes("no parameter sets")},
                                      {Kind::hello, test::helloPayload(test::recordedStream())},
                                      {Kind::config, test::recordedStream().config},
                                      {Kind::frame, test::recordedStream().firstKey}}});
    auto window = open(host);
    ASSERT_TRUE(drawn(*window));
    window->resize(200, 500);
    StreamView& view = window->view();
    ASSERT_TRUE(test::waitFor([&] { return view.width() <= 200; }));
    ASSERT_FALSE(view.grabFrame().isNull());
    ASSERT_FALSE(view.overlayBoxes().empty());
    const QRect notes = view.overlayBoxes().back();
    EXPECT_LE(notes.right(), view.width()) << "within the window";
    EXPECT_GE(notes.height(), 2 * QFontMetrics(QFont()).height())
        << "\"Skipped a config without both parameter sets.\" takes two lines or more";
    EXPECT_GT(notes.y(), view.height() / 2) << "at the bottom, off the status";
    keepPicture(*window, "long-note-wrapped.png");

    EXPECT_FALSE(window->windowIcon().pixmap(64, 64).isNull());
    const QImage icon = viewerIcon().pixmap(128, 128).toImage();
    ASSERT_FALSE(icon.isNull()) << "the viewer's icon loads";
    test::keepPicture(icon, "viewer-icon.png");
}

TEST_F(StreamWindowTest, TheStatisticsPanelLabelsEachFigureAndDashesWhatIsNotKnown) {
    test::TestHost host({.greeting = greeting()});
    auto window = open(host);
    window->perform(WindowCommand::statistics);
    auto value = [&](const std::string& label) -> std::string {
        const auto& rows = window->view().panel();
        if (!rows) return "no panel";
        for (const auto& row : *rows) {
            if (row.label == label) return row.value;
        }
        return "no row";
    };
    EXPECT_EQ(value("Received"), "—") << "before the first period";
    EXPECT_EQ(value("Round trip"), "—");
    ASSERT_TRUE(drawn(*window));
    const auto& stream = test::recordedStream();
    EXPECT_TRUE(test::waitFor([&] { return value("Round trip") != "—"; }, 30s))
        << "pings every 50 ms";
    EXPECT_EQ(value("Resolution"),
              std::to_string(stream.width) + " × " + std::to_string(stream.height));
    for (const char* known : {"Received", "Decoded", "Drawn", "Bit rate", "Skipped"})
        EXPECT_NE(value(known), "—") << known;
    ASSERT_FALSE(window->view().grabFrame().isNull());
    ASSERT_FALSE(window->view().overlayBoxes().empty());
    const QRect panel = window->view().overlayBoxes().front();
    EXPECT_LE(panel.right(), window->view().width());
    keepPicture(*window, "statistics-panel.png");
    window->perform(WindowCommand::statistics);
    EXPECT_FALSE(window->view().panel()) << "toggled off";
}

// A tablet's stream at half its size, larger than the small screen at 1:1, and 12
// inches wide: wider than it at any density a monitor plausibly reports.
std::vector<test::Message> tabletGreeting() {
    static const test::RecordedStream stream = test::recordStream(1032, 1376);
    const Hello hello{.name = "iPad Pro 13-inch (M4)",
                      .model = "iPad16,5",
                      .display = 1,
                      .width = stream.width,
                      .height = stream.height,
                      .inches = {12, 16}};
    return {{Kind::hello, encodeJSON(hello)},
            {Kind::config, stream.config},
            {Kind::frame, stream.firstKey}};
}

// Runs on an 800 × 600 display of its own (see the next test).
TEST_F(StreamWindowTest, OnASmallScreenOneToOneAndTrueSizeFitAndPanWithTheWheel) {
    if (!std::getenv("KESTROW_VIEWER_DISPLAY")) GTEST_SKIP() << "the small screen's run";
    for (const SizeMode mode : {SizeMode::actual, SizeMode::physical}) {
        test::TestHost host({.greeting = tabletGreeting()});
        auto window = open(host, mode);
        ASSERT_TRUE(drawn(*window)) << int(mode);
        const QRect available = window->screen()->availableGeometry();
        ASSERT_LE(available.width(), 800);
        StreamView& view = window->view();
        PannedView& panned = window->panned();
        ASSERT_TRUE(test::waitFor([&] {
            return panned.down().isVisible() && panned.across().isVisible();
        })) << "scroll bars for a picture larger than the window, mode "
            << int(mode) << ": " << view.layout().overhang(mode).width << " × "
            << view.layout().overhang(mode).height << " beyond a view of " << view.width() << " × "
            << view.height() << " in a window of " << window->width() << " × " << window->height();
        EXPECT_TRUE(available.contains(window->frameGeometry())) << int(mode);
        const ViewLayout layout = view.layout();
        const ViewRect picture = layout.place(mode);
        EXPECT_GT(picture.width, layout.windowWidth);
        EXPECT_GT(picture.height, layout.windowHeight);
        EXPECT_EQ(picture.x, 0) << "the top left shows first";
        EXPECT_EQ(panned.down().maximum(), layout.overhang(mode).height);

        // Two notches down, then one sideways with Shift: the picture moves, the bars follow.
        auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers) {
            QWheelEvent event(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(),
                              QPoint(0, -120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                              false);
            QCoreApplication::sendEvent(&view, &event);
        };
        wheel(2, Qt::NoModifier);
        EXPECT_GT(view.layout().panY, 0) << int(mode);
        EXPECT_EQ(panned.down().value(), int(view.layout().panY));
        EXPECT_EQ(view.layout().place(mode).y, -view.layout().panY);
        wheel(1, Qt::ShiftModifier);
        EXPECT_GT(view.layout().panX, 0) << int(mode);
        EXPECT_EQ(panned.across().value(), int(view.layout().panX));
        panned.down().setValue(panned.down().maximum());  // a drag of the bar to its end
        EXPECT_EQ(view.layout().panY, panned.down().maximum());
        keepPicture(*window, mode == SizeMode::actual ? "small-screen-1to1.png"
                                                      : "small-screen-true-size.png");
        QTest::qWait(100);
        for (const auto& [kind, payload] : host.input())
            EXPECT_NE(kind, Kind::crown) << "a pan turns no crown";
    }
}

TEST_F(StreamWindowTest, ASmallScreenRunsOnADisplayOfItsOwn) {
    if (std::getenv("KESTROW_VIEWER_DISPLAY")) GTEST_SKIP() << "this is the small screen's run";
    const auto output = test::testRoot() / "small-screen.out";
    test::Child small({.arguments = {std::filesystem::read_symlink("/proc/self/exe").string(),
                                     "--gtest_filter=StreamWindowTest."
                                     "OnASmallScreenOneToOneAndTrueSizeFitAndPanWithTheWheel"},
                       .environment = {"KESTROW_VIEWER_DISPLAY=800x600"},
                       .output = output});
    EXPECT_EQ(small.wait(120s), 0) << test::readFile(output);
    EXPECT_NE(test::readFile(output).find("[  PASSED  ] 1 test"), std::string::npos)
        << test::readFile(output);
}

}  // namespace
}  // namespace kestrow::viewer
