#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "PanelStates.h"
#include "QtApp.h"
#include "platform/LoginItem.h"
#include "support/TestSupport.h"
#include "ui/desktop/WrappedText.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

PanelState stateNamed(const std::string& name) {
    for (auto& state : panelStates()) {
        if (state.name == name) return state;
    }
    ADD_FAILURE() << "no state " << name;
    return {};
}

QString textOf(Panel& panel, const char* name) {
    if (auto* text = panel.findChild<WrappedText*>(name)) return text->text();
    if (auto* label = panel.findChild<QLabel*>(name)) return label->text();
    if (auto* button = panel.findChild<QAbstractButton*>(name)) return button->text();
    ADD_FAILURE() << "no control " << name;
    return {};
}

// The named controls that stick out of the panel's 16 px inset.
std::vector<std::string> outside(Panel& panel) {
    const QRect inside = panel.rect().adjusted(16, 16, -16, -16);
    std::vector<std::string> names;
    for (auto* widget : panel.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&panel) || widget->objectName().isEmpty()) continue;
        const QRect area(widget->mapTo(&panel, QPoint(0, 0)), widget->size());
        if (!inside.contains(area)) names.push_back(widget->objectName().toStdString());
    }
    return names;
}

// What a person does to select a text and copy it: drag the mouse across all of
// it, then press Ctrl+C in it.
void dragAcross(Panel& panel, QWidget* text) {
    const QPoint from = text->mapTo(&panel, QPoint(1, 1));
    const QPoint to = text->mapTo(&panel, QPoint(text->width() - 1, text->height() - 1));
    QWidget* under = panel.childAt(from);
    ASSERT_NE(under, nullptr);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, under->mapFrom(&panel, at),
                          under->mapToGlobal(under->mapFrom(&panel, at)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(under, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void pressCopy(QWidget* text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(text, &press);
}

bool shows(Panel& panel, const char* name) {
    auto* widget = panel.findChild<QWidget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget && widget->isVisibleTo(&panel);
}

class PanelTest : public ::testing::Test {
  protected:
    PanelTest() { test::qtApp(); }

    std::unique_ptr<Panel> panelIn(const std::string& stateName, PanelSettings settings = {}) {
        PanelState state = stateNamed(stateName);
        auto panel = std::make_unique<Panel>(sample.actions(), settings);
        panel->setFacts(state.facts);
        panel->show();
        if (state.act) state.act(*panel);
        return panel;
    }

    SampleActions sample;
};

TEST_F(PanelTest, EachStateShowsItsRowsAndHidesTheOthers) {
    struct Case {
        std::string state;
        std::string summary;
        std::set<std::string> shown;
        std::set<std::string> hidden;
        bool newCodeEnabled;
    };
    const std::vector<Case> cases = {
        {"starting",
         "Starting\u2026",
         {},
         {"problem", "pairing", "showing", "simulatorProblems", "asking"},
         false},
        {"setup-problem",
         "Needs attention",
         {"problem", "tryAgain"},
         {"downloadUpdate", "versions", "pairing"},
         false},
        {"ready",
         "Ready. Open Kestrow on Vision Pro.",
         {"pairing", "code", "copyCode"},
         {"problem"},
         true},
        {"streaming", "Vision Pro connected", {"showing", "simulatorProblems"}, {"problem"}, true},
        {"update-here",
         "Update needed",
         {"problem", "downloadUpdate", "versions"},
         {"tryAgain"},
         true},
        {"update-there",
         "Update needed",
         {"problem", "versions"},
         {"downloadUpdate", "tryAgain"},
         true},
        {"mismatch-and-failure",
         "Needs attention",
         {"problem"},
         {"downloadUpdate", "versions", "tryAgain"},
         true},
        {"asking",
         "Ready. Open Kestrow on Vision Pro.",
         {"asking", "confirmNewCode", "cancelNewCode"},
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        auto panel = panelIn(c.state);
        EXPECT_EQ(textOf(*panel, "summary").toStdString(), c.summary);
        for (const auto& name : c.shown) EXPECT_TRUE(shows(*panel, name.c_str())) << name;
        for (const auto& name : c.hidden) EXPECT_FALSE(shows(*panel, name.c_str())) << name;
        EXPECT_EQ(panel->findChild<QAbstractButton*>("newCode")->isEnabled(), c.newCodeEnabled);
    }
}

TEST_F(PanelTest, ShowsTheModelsTexts) {
    auto setup = panelIn("setup-problem");
    EXPECT_EQ(textOf(*setup, "problem").toStdString(),
              *stateNamed("setup-problem").facts.setupProblem);

    auto update = panelIn("update-here");
    EXPECT_EQ(textOf(*update, "versions").toStdString(),
              stateNamed("update-here").facts.status.outdated->versions());

    auto failing = panelIn("mismatch-and-failure");
    EXPECT_EQ(textOf(*failing, "problem").toStdString(),
              *stateNamed("mismatch-and-failure").facts.status.failure);

    auto streaming = panelIn("streaming");
    EXPECT_EQ(textOf(*streaming, "code"), "JKMN-PQRS");
    EXPECT_EQ(textOf(*streaming, "showing"),
              "Showing iPhone 16 Pro, iPad Air, and Apple Watch Series 10");
    auto lines = streaming->findChildren<WrappedText*>("simulatorProblem");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->text().toStdString(), stateNamed("streaming").facts.status.problems[0]);
}

// Long texts from the network wrap: the panel stays 340 px wide and every
// control stays inside it, all of each text is in view; markup in them is
// shown, not obeyed.
TEST_F(PanelTest, LongTextsWrapInsideThePanel) {
    auto panel = panelIn("long-texts");
    EXPECT_EQ(panel->width(), Panel::fixedWidth);
    EXPECT_EQ(outside(*panel), std::vector<std::string>{});
    for (auto* label : panel->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(panel.get()) || !label->wordWrap()) continue;
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                               Qt::TextWordWrap, label->text());
        EXPECT_LE(needed.width(), label->width()) << "cut off: " << label->text().toStdString();
        EXPECT_LE(needed.height(), label->height()) << "cut off: " << label->text().toStdString();
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    for (auto* text : panel->findChildren<WrappedText*>()) {
        if (!text->isVisibleTo(panel.get())) continue;
        const QSizeF needed(text->document()->idealWidth(), text->document()->size().height());
        EXPECT_LE(needed.width(), text->width()) << "cut off: " << text->text().toStdString();
        EXPECT_LE(needed.height(), text->height()) << "cut off: " << text->text().toStdString();
    }
    const auto lines = panel->findChildren<WrappedText*>("simulatorProblem");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1]->text().toStdString(), stateNamed("long-texts").facts.status.problems[1]);
}

// Whatever the panel showed before, it is as tall as a panel that shows the same
// from the start, right away and once Qt's posted layout work has run.
TEST_F(PanelTest, FollowsItsContentsHeightThroughEachChange) {
    const std::string tooOld = *stateNamed("update-here").facts.status.mismatch;
    const PanelFacts ready = stateNamed("ready").facts;
    PanelFacts withProblem = ready;
    withProblem.status.mismatch = tooOld;
    const PanelFacts restarting{.code = ready.code};
    PanelFacts newCode = withProblem;
    newCode.code = "TUVWXYZA";
    struct Case {
        std::string name;
        PanelFacts first;
        bool pressesNewCode;
        std::vector<PanelFacts> then;
    };
    const std::vector<Case> cases = {
        {"new code with a problem", withProblem, true, {restarting, newCode}},
        {"new code", ready, true, {restarting, {.code = "TUVWXYZA", .status = {.isReady = true}}}},
        {"problems come and go",
         ready,
         false,
         {stateNamed("long-texts").facts, withProblem, ready}},
        {"simulator problems change",
         stateNamed("streaming").facts,
         false,
         {stateNamed("long-texts").facts, stateNamed("streaming").facts}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel(sample.actions());
        panel.setFacts(c.first);
        panel.show();
        if (c.pressesNewCode) {
            press(panel, "newCode");
            press(panel, "confirmNewCode");
        }
        for (const auto& facts : c.then) {
            panel.setFacts(facts);
            Panel fresh(sample.actions());
            fresh.setFacts(facts);
            fresh.show();
            EXPECT_EQ(panel.height(), fresh.height());
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(panel.height(), fresh.height());
            EXPECT_EQ(outside(panel), std::vector<std::string>{});
        }
    }
}

// A problem is copied as the model wrote it, however it wraps; a status that
// brings the same problems again (every 3 s while a headset is paired) keeps
// what the user selected.
TEST_F(PanelTest, ProblemsCopyAsShownAndKeepTheirSelectionThroughARefresh) {
    const PanelFacts facts = stateNamed("long-texts").facts;
    PanelFacts later = facts;
    later.status.headsets = 1;
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"problem", *facts.status.failure},
        {"simulatorProblem", facts.status.problems[0]},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        Panel panel(sample.actions());
        panel.setFacts(facts);
        panel.show();
        dragAcross(panel, panel.findChild<QWidget*>(name));
        panel.setFacts(later);
        QGuiApplication::clipboard()->setText("before");
        pressCopy(panel.findChild<QWidget*>(name));
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
    }
}

TEST_F(PanelTest, NewCodeAsksFirstAndCancelLeavesTheCodeAlone) {
    auto panel = panelIn("asking");
    press(*panel, "cancelNewCode");
    EXPECT_FALSE(shows(*panel, "asking"));
    EXPECT_TRUE(panel->findChild<QAbstractButton*>("newCode")->isEnabled());
    EXPECT_TRUE(sample.calls.empty());

    press(*panel, "newCode");
    press(*panel, "confirmNewCode");
    EXPECT_FALSE(shows(*panel, "asking"));
    EXPECT_EQ(sample.calls, std::vector<std::string>{"newCode"});
}

TEST_F(PanelTest, ButtonsCallTheirActions) {
    auto setup = panelIn("setup-problem");
    press(*setup, "tryAgain");
    auto update = panelIn("update-here");
    press(*update, "downloadUpdate");
    press(*update, "quit");
    EXPECT_EQ(sample.calls, (std::vector<std::string>{
                                "tryAgain", "open " + std::string(Mismatch::download()), "quit"}));
}

// The copied text is the code as stored; a copy button reads "Copied" until the
// wait that the last press started ends.
TEST_F(PanelTest, CopyCodePutsTheEightCharactersOnTheClipboardAndReadsCopiedForAWhile) {
    auto panel = panelIn("copied", PanelSettings{.copiedFor = 200ms});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "JKMNPQRS");
    EXPECT_EQ(textOf(*panel, "copyCode"), "Copied");
    EXPECT_EQ(textOf(*panel, "copyReport"), "Copy Report");
    EXPECT_TRUE(test::waitFor([&] { return textOf(*panel, "copyCode") == "Copy Code"; }));

    press(*panel, "copyCode");
    press(*panel, "copyReport");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Kestrow report");
    EXPECT_EQ(textOf(*panel, "copyCode"), "Copy Code");
    EXPECT_EQ(textOf(*panel, "copyReport"), "Copied");
    EXPECT_TRUE(test::waitFor([&] { return textOf(*panel, "copyReport") == "Copy Report"; }));
}

// With the real login item: an autostart folder that cannot be made is an error
// under the toggle, which springs back; once it can, the entry comes and goes.
TEST_F(PanelTest, OpenAtLoginSpringsBackOnAFailureAndWritesTheEntryOtherwise) {
    const fs::path autostart = test::testRoot() / "config" / "autostart";
    std::ofstream(autostart) << "not a folder";
    LoginItem item(autostart / "kestrow.desktop", "/usr/bin/kestrow");
    Panel::Actions actions = sample.actions();
    actions.opensAtLogin = [&] { return item.isEnabled(); };
    actions.setOpensAtLogin = [&](bool on) { return item.setEnabled(on); };
    Panel panel(actions);
    panel.setFacts(stateNamed("ready").facts);
    auto* toggle = panel.findChild<QCheckBox*>("opensAtLogin");

    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(shows(panel, "loginProblem"));
    EXPECT_TRUE(textOf(panel, "loginProblem")
                    .startsWith("Could not create the folder " +
                                QString::fromStdString(autostart.string())))
        << textOf(panel, "loginProblem").toStdString();

    fs::remove(autostart);
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(shows(panel, "loginProblem"));
    EXPECT_TRUE(item.isEnabled());

    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(fs::exists(item.entry()));
}

// The toggle calls the model and then shows what the model holds; the address and
// certificate show while the gateway listens, its problem in their place.
TEST_F(PanelTest, BrowserAccessTogglesThroughTheModelAndShowsTheAddress) {
    auto listening = panelIn("browser");
    auto* toggle = listening->findChild<QCheckBox*>("browserAccess");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Browser access");
    EXPECT_TRUE(toggle->isChecked());
    const BrowserStatus& browser = stateNamed("browser").facts.status.browser;
    EXPECT_EQ(textOf(*listening, "browser").toStdString(),
              "Browser: " + *browser.address + "\nCertificate: " + *browser.fingerprint);
    EXPECT_FALSE(shows(*listening, "browserProblem"));
    EXPECT_TRUE(outside(*listening).empty());

    toggle->click();
    EXPECT_EQ(sample.calls, std::vector<std::string>{"browser off"});
    EXPECT_TRUE(toggle->isChecked()) << "until the model says otherwise";
    PanelFacts off = stateNamed("browser").facts;
    off.browserAccess = false;
    listening->setFacts(off);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(shows(*listening, "browser"));

    auto failed = panelIn("browser-problem");
    EXPECT_EQ(textOf(*failed, "browserProblem"), "No port from 7443 to 7462 is free.");
    EXPECT_FALSE(shows(*failed, "browser"));

    sample.calls.clear();
    auto turnedOff = panelIn("browser-off");
    EXPECT_FALSE(turnedOff->findChild<QCheckBox*>("browserAccess")->isChecked());
    EXPECT_FALSE(shows(*turnedOff, "browser"));
    EXPECT_FALSE(shows(*turnedOff, "browserProblem"));
    press(*turnedOff, "browserAccess");
    EXPECT_EQ(sample.calls, std::vector<std::string>{"browser on"});
}

}  // namespace
}  // namespace kestrow
