#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <string>

#include "ui/desktop/Panel.h"

namespace kestrow {

// The hub's icon in the system tray: the app's icon, or the warning triangle
// while the model has a problem; its tooltip "Kestrow — " and the summary, and
// on a line of its own "Showing " and the streamed simulators while there are any.
// Activating it asks for the drop-down panel with the icon's geometry (empty
// where the tray does not tell it). Its context menu, for trays that open menus
// instead of activating: the summary and the streamed simulators (disabled),
// the pairing code (copies it), "Show Panel…", "Copy Report", "Open at Login"
// (checkable, read afresh each time the menu opens) and "Quit". Used on the GUI
// thread only.
class TrayLabel {
  public:
    struct Actions {
        std::function<void(const QRect& icon)> dropDown;
        std::function<void()> showPanel;
        std::function<std::string()> report;
        std::function<void()> quit;
        std::function<bool()> opensAtLogin;
        // Returns whether the change took effect.
        std::function<bool(bool)> setOpensAtLogin;
    };

    explicit TrayLabel(Actions actions);

    void setFacts(const PanelFacts& facts);
    // Whether the label shows the warning triangle.
    bool isWarning() const { return warning_; }
    QSystemTrayIcon& icon() { return icon_; }
    QMenu& menu() { return menu_; }

  private:
    Actions actions_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    QAction* summary_;
    QAction* showing_;
    QAction* code_;
    QAction* opensAtLogin_;
    std::string codeText_;
    bool warning_ = false;
};

}  // namespace kestrow
