#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/LoginItem.h"
#include "ui/HubModel.h"
#include "ui/desktop/Panel.h"
#include "ui/desktop/QuitQuestion.h"
#include "ui/desktop/TrayLabel.h"
#include "ui/desktop/TrayWatch.h"

namespace kestrow {

// The hub's face on a desktop: the tray label, the panel that drops down from it
// and the same panel as a window titled "Kestrow". Both panels show the one model
// and call into it; their view state is separate. The window opens at start while
// no headset has ever paired, or always where there is no tray. A tray that comes
// later (or again) gets the icon as soon as the watch sees it, or at once when a
// second start asks for the window. "Quit" asks first while simulators stream.
// Lives on the GUI thread, which is the model's main thread: modelChanged() and
// showWindow() are called there.
class DesktopFace {
  public:
    struct Actions {
        std::function<void()> quit;
        std::function<void(const std::string& url)> openUrl;
    };
    struct Settings {
        TrayWatch::Settings tray = {};
        Panel::Settings panel = {};
    };

    DesktopFace(std::shared_ptr<HubModel> model, LoginItem loginItem, Actions actions,
                Settings settings);

    // The model's onChange.
    void modelChanged();
    // Brings the window up and forward, and the icon into a tray that came
    // meanwhile (a second start asks for it).
    void showWindow();
    bool hasTray() const { return trayWatch_.isAvailable(); }

    Panel& window() { return window_; }
    Panel& dropDown() { return dropDown_; }
    TrayLabel& label() { return label_; }
    QuitQuestion& quitQuestion() { return quitQuestion_; }

  private:
    Panel::Actions panelActions();
    void toggleDropDown(const QRect& icon);
    void trayChanged(bool available);

    std::shared_ptr<HubModel> model_;
    LoginItem loginItem_;
    Actions actions_;
    Panel window_;
    Panel dropDown_;
    TrayLabel label_;
    QuitQuestion quitQuestion_;
    TrayWatch trayWatch_;  // last: it may show the label as soon as it is made
};

}  // namespace kestrow
