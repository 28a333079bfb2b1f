#include "viewer/StreamMenus.h"

#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <array>

namespace kestrow::viewer {

namespace {

struct MenuTitle {
    const char* withMnemonic;  // for Qt, when MOD is Alt
    const char* plain;
    int key;  // the underlined letter
};

constexpr std::array<MenuTitle, 3> titles = {{
    {"Fil&e", "File", Qt::Key_E},
    {"&Device", "Device", Qt::Key_D},
    {"Vie&w", "View", Qt::Key_W},
}};

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

StreamMenus::StreamMenus(QMenuBar& bar, ViewerSettings& settings, MenuHandlers handlers)
    : bar_(bar), settings_(settings), handlers_(std::move(handlers)) {
    file_ = bar_.addMenu(QString());
    device_ = bar_.addMenu(QString());
    view_ = bar_.addMenu(QString());
    build(kind_);
}

void StreamMenus::build(DeviceKind kind) {
    kind_ = kind;
    const bool mnemonics = settings_.shortcutModifier() == ShortcutModifier::alt;
    const std::array<QMenu*, 3> menus = {file_, device_, view_};
    for (std::size_t i = 0; i < menus.size(); ++i) {
        menus[i]->setTitle(mnemonics ? titles[i].withMnemonic : titles[i].plain);
        menus[i]->clear();
    }
    delete sizes_;
    delete modifiers_;
    buildFile();
    buildDevice();
    buildView();
}

QAction* StreamMenus::add(QMenu& menu, const QString& text, const KeyMeaning& meaning) {
    QAction* action = menu.addAction(text, [this, meaning] { handlers_.act(meaning); });
    QList<QKeySequence> keys;
    for (const Shortcut& shortcut : shortcuts()) {
        if (shortcut.meaning == meaning && fits(shortcut, kind_))
            keys.push_back(QKeySequence(keyCombination(shortcut, settings_.shortcutModifier())));
    }
    action->setShortcuts(keys);
    // Shown only: the window's keys carry them out, wherever its keyboard focus is.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

QAction* StreamMenus::toggle(QMenu& menu, const QString& text, bool on,
                             std::function<void(bool)> set) {
    QAction* action = menu.addAction(text);
    action->setCheckable(true);
    action->setChecked(on);
    QObject::connect(action, &QAction::triggered, &bar_, std::move(set));
    return action;
}

void StreamMenus::buildFile() {
    add(*file_, "Save Screenshot", WindowCommand::screenshot);
    record_ = add(*file_, "Record", WindowCommand::record);
    record_->setCheckable(true);
    add(*file_, "Reconnect", WindowCommand::reconnect);
    if (handlers_.shutDown)
        file_->addAction("Shut Down Simulator", [this] { handlers_.shutDown(); });
    file_->addSeparator();
    add(*file_, "Close", WindowCommand::close);
    add(*file_, "Quit", WindowCommand::quit);
}

void StreamMenus::buildDevice() {
    for (const Shortcut& shortcut : shortcuts()) {
        if (std::holds_alternative<SimButton>(shortcut.meaning) && fits(shortcut, kind_))
            add(*device_, textOf(shortcut.does), shortcut.meaning);
    }
    if (kind_ != DeviceKind::watch) {
        device_->addSeparator();
        add(*device_, "Rotate Left", WindowCommand::rotateLeft);
        add(*device_, "Rotate Right", WindowCommand::rotateRight);
    }
    if (kind_ == DeviceKind::foldable) {
        device_->addSeparator();
        for (const auto& [text, degrees] :
             {std::pair{"Hinge Closed (0°)", 0}, std::pair{"Hinge Half Open (90°)", 90},
              std::pair{"Hinge Flat (180°)", 180}}) {
            device_->addAction(QString::fromUtf8(text),
                               [this, degrees] { handlers_.hinge(degrees); });
        }
    }
}

void StreamMenus::buildView() {
    sizes_ = new QActionGroup(view_);
    auto size = [&](const QString& text, SizeMode mode) {
        QAction* action = add(*view_, text, mode);
        action->setCheckable(true);
        sizes_->addAction(action);
        return action;
    };
    fit_ = size("Fit to Window", SizeMode::fit);
    actual_ = size("Actual Pixels", SizeMode::actual);
    physical_ = size("True Size", SizeMode::physical);
    view_->addAction("Calibrate True Size…", [this] { handlers_.calibrate(); });
    view_->addSeparator();
    fullScreen_ = add(*view_, "Full Screen", WindowCommand::fullScreen);
    onTop_ = add(*view_, "Always on Top", WindowCommand::alwaysOnTop);
    statistics_ = add(*view_, "Statistics", WindowCommand::statistics);
    for (QAction* checked : {fullScreen_, onTop_, statistics_}) checked->setCheckable(true);
    view_->addSeparator();
    toggle(*view_, "Send clipboard to device", settings_.sendsClipboard(),
           [this](bool on) { settings_.setSendsClipboard(on); });
    toggle(*view_, "Take clipboard from device", settings_.takesClipboard(),
           [this](bool on) { settings_.setTakesClipboard(on); });
    modifiers_ = view_->addMenu("Shortcut Modifier");
    auto* choice = new QActionGroup(modifiers_);
    for (const auto& [text, modifier] : {std::pair{"Alt", ShortcutModifier::alt},
                                         std::pair{"Super (Meta)", ShortcutModifier::meta}}) {
        QAction* action = toggle(*modifiers_, text, settings_.shortcutModifier() == modifier,
                                 [this, modifier](bool) {
                                     settings_.setShortcutModifier(modifier);
                                     // The menus are rebuilt once this item's signal is over.
                                     QMetaObject::invokeMethod(
                                         &bar_,
                                         [this, modifier] {
                                             build(kind_);
                                             handlers_.modifierChosen(modifier);
                                         },
                                         Qt::QueuedConnection);
                                 });
        choice->addAction(action);
    }
    view_->addSeparator();
    add(*view_, "Shortcuts", WindowCommand::help);
}

void StreamMenus::mark(const MenuMarks& marks) {
    fit_->setChecked(marks.mode == SizeMode::fit);
    actual_->setChecked(marks.mode == SizeMode::actual);
    physical_->setChecked(marks.mode == SizeMode::physical);
    statistics_->setChecked(marks.statistics);
    fullScreen_->setChecked(marks.fullScreen);
    onTop_->setChecked(marks.onTop);
    record_->setChecked(marks.recording);
}

bool StreamMenus::open(int key) {
    const std::array<QMenu*, 3> menus = {file_, device_, view_};
    for (std::size_t i = 0; i < menus.size(); ++i) {
        if (titles[i].key != key) continue;
        bar_.setActiveAction(menus[i]->menuAction());
        return true;
    }
    return false;
}

}  // namespace kestrow::viewer
