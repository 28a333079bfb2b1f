#include "ui/desktop/DesktopFace.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "log/Log.h"
#include "ui/desktop/DropDown.h"

namespace kestrow {

DesktopFace::DesktopFace(std::shared_ptr<HubModel> model, LoginItem loginItem, Actions actions,
                         Settings settings)
    : model_(std::move(model)),
      loginItem_(std::move(loginItem)),
      actions_(std::move(actions)),
      window_(panelActions(), settings.panel),
      dropDown_(panelActions(), settings.panel),
      label_(TrayLabel::Actions{
          .dropDown = [this](const QRect& icon) { toggleDropDown(icon); },
          .showPanel = [this] { showWindow(); },
          .report = [this] { return model_->report(); },
          .quit = [this] { quitQuestion_.ask(model_->status().open); },
          .opensAtLogin = [this] { return loginItem_.isEnabled(); },
          .setOpensAtLogin =
              [this](bool wanted) {
                  auto problem = loginItem_.setEnabled(wanted);
                  if (problem) {
                      // A menu cannot show the error: the window shows it under its toggle.
                      window_.setLoginProblem(problem);
                      showWindow();
                  }
                  return !problem;
              },
      }),
      quitQuestion_([this] { actions_.quit(); }),
      trayWatch_([this](bool available) { trayChanged(available); }, std::move(settings.tray)) {
    dropDown_.setWindowFlags(Qt::Popup);
    modelChanged();
    if (hasTray()) {
        label_.icon().show();
    } else {
        log("No system tray is available, so the panel opens as a window.");
    }
    if (!hasTray() || !model_->hasPaired()) showWindow();
}

Panel::Actions DesktopFace::panelActions() {
    return Panel::Actions{
        .tryAgain = [this] { model_->start(); },
        .newCode = [this] { model_->newCode(); },
        .report = [this] { return model_->report(); },
        .quit = [this] { quitQuestion_.ask(model_->status().open); },
        .openUrl = [this](const std::string& url) { actions_.openUrl(url); },
        .opensAtLogin = [this] { return loginItem_.isEnabled(); },
        .setOpensAtLogin =
            [this](bool wanted) {
                auto problem = loginItem_.setEnabled(wanted);
                if (problem) log("Open at Login: " + *problem);
                return problem;
            },
        .setBrowserAccess = [this](bool on) { model_->setBrowserAccess(on); },
    };
}

void DesktopFace::modelChanged() {
    model_->assertMain();
    const PanelFacts facts = PanelFacts::of(*model_);
    window_.setFacts(facts);
    dropDown_.setFacts(facts);
    label_.setFacts(facts);
}

void DesktopFace::showWindow() {
    model_->assertMain();
    trayWatch_.check();
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void DesktopFace::trayChanged(bool available) {
    if (!available) {
        log("The system tray went away; starting kestrow again brings the panel up as a window.");
        label_.icon().hide();
        return;
    }
    log("A system tray is available now: the hub's icon is in it.");
    label_.icon().show();
}

void DesktopFace::toggleDropDown(const QRect& icon) {
    if (dropDown_.isVisible()) {
        dropDown_.hide();
        return;
    }
    const QPoint cursor = QCursor::pos();
    QScreen* screen = icon.isEmpty() ? QGuiApplication::screenAt(cursor)
                                     : QGuiApplication::screenAt(icon.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    dropDown_.move(dropDownPosition(icon, cursor, dropDown_.size(), screen->availableGeometry()));
    dropDown_.show();
    dropDown_.activateWindow();
}

}  // namespace kestrow
