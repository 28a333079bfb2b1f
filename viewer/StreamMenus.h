#pragma once

#include <functional>

#include "viewer/DeviceKind.h"
#include "viewer/Shortcuts.h"
#include "viewer/ViewerSettings.h"

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

namespace kestrow::viewer {

// What a stream window's menus ask of it.
struct MenuHandlers {
    std::function<void(const KeyMeaning&)> act;  // a button is pressed and let go
    std::function<void()> calibrate;
    std::function<void(int degrees)> hinge;
    std::function<void(ShortcutModifier)> modifierChosen;  // after it is kept
    std::function<void()> shutDown = nullptr;  // only for a simulator a device list opened
};

// What the menus' check marks show.
struct MenuMarks {
    SizeMode mode = SizeMode::fit;
    bool statistics = false;
    bool fullScreen = false;
    bool onTop = false;
    bool recording = false;
};

// A stream window's File, Device and View menus. Each item shows its shortcut
// (the window's own keys carry it out: the items' shortcuts only show); File's
// Record is checked while the stream is recorded, and File has Shut Down
// Simulator where the window was given a way to; the Device menu has the
// buttons of the device's kind, rotations except on a watch and the hinge's
// angles on a foldable; View has the size modes (one checked), full screen,
// always on top, statistics, both directions of the clipboard and the shortcut
// modifier, the last three kept in the settings. The menus open with MOD and
// their underlined letter (E, D, W), which no shortcut takes: Qt's own
// mnemonics when MOD is Alt, the window's keys when it is Meta, so Alt then
// reaches the device. Lives on the GUI thread with its window.
class StreamMenus {
  public:
    StreamMenus(QMenuBar& bar, ViewerSettings& settings, MenuHandlers handlers);

    void build(DeviceKind kind);
    void mark(const MenuMarks& marks);
    // Opens the menu whose underlined letter the key is; false when none is.
    bool open(int key);

    QMenu& file() { return *file_; }
    QMenu& device() { return *device_; }
    QMenu& view() { return *view_; }

  private:
    QAction* add(QMenu& menu, const QString& text, const KeyMeaning& meaning);
    QAction* toggle(QMenu& menu, const QString& text, bool on, std::function<void(bool)> set);
    void buildFile();
    void buildDevice();
    void buildView();

    QMenuBar& bar_;
    ViewerSettings& settings_;
    MenuHandlers handlers_;
    DeviceKind kind_ = DeviceKind::phone;
    QMenu* file_ = nullptr;  // the bar's children, kept across builds
    QMenu* device_ = nullptr;
    QMenu* view_ = nullptr;
    QActionGroup* sizes_ = nullptr;  // the view menu's, made anew with each build
    QMenu* modifiers_ = nullptr;     // the view menu's submenu, made anew with each build
    QAction* fit_ = nullptr;
    QAction* actual_ = nullptr;
    QAction* physical_ = nullptr;
    QAction* statistics_ = nullptr;
    QAction* fullScreen_ = nullptr;
    QAction* onTop_ = nullptr;
    QAction* record_ = nullptr;
};

}  // namespace kestrow::viewer
