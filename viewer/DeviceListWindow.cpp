#include "viewer/DeviceListWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>

#include "client/Arguments.h"
#include "client/Discovery.h"
#include "shared/Pairing.h"
#include "viewer/EndingWording.h"
#include "viewer/Remark.h"
#include "viewer/StreamEndPanel.h"
#include "viewer/StreamWindow.h"
#include "viewer/ViewerIcon.h"
#include "viewer/WindowPlacement.h"

namespace kestrow::viewer {

namespace {

constexpr std::size_t listNotesKept = 4;

enum Column { name, os, state, busy, problem, actions, columnCount };

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

DeviceListWindow::DeviceListWindow(DeviceListOptions options) : options_(std::move(options)) {
    setWindowTitle("Kestrow Viewer");
    setWindowIcon(viewerIcon());
    auto* layout = new QVBoxLayout(this);
    auto* hubRow = new QHBoxLayout;
    hubRow->addWidget(new QLabel("Hub:", this));
    address_ = new QLineEdit(this);
    address_->setObjectName("address");
    address_->setPlaceholderText("host:port, when discovery does not find the hub");
    if (options_.hub.to) {
        address_->setText(
            text(options_.hub.to->host + ":" + std::to_string(options_.hub.to->port)));
    }
    connect(address_, &QLineEdit::returnPressed, this, [this] { connectToAddress(); });
    hubRow->addWidget(address_, 1);
    auto* connectButton = new QPushButton("Connect", this);
    connectButton->setObjectName("connect");
    connect(connectButton, &QPushButton::clicked, this, [this] { connectToAddress(); });
    hubRow->addWidget(connectButton);
    layout->addLayout(hubRow);
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, [this] {
        reconnect();
        status_->setText("Reconnecting…");
    });
    auto* top = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    top->addWidget(status_, 1);
    reconnect_ = new QPushButton("Reconnect", this);
    reconnect_->setObjectName("reconnect");
    reconnect_->hide();
    connect(reconnect_, &QPushButton::clicked, this, [this] { reconnect(); });
    top->addWidget(reconnect_);
    layout->addLayout(top);
    table_ = new QTableWidget(0, columnCount, this);
    table_->setHorizontalHeaderLabels({"Name", "OS", "State", "Busy", "Problem", ""});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(Column::problem, QHeaderView::Stretch);
    layout->addWidget(table_, 1);
    build_ = new QLabel(this);
    build_->setTextFormat(Qt::PlainText);
    layout->addWidget(build_);
    resize(screen() ? clampedSize({900, 320}, screen()->availableGeometry().size())
                    : QSize(900, 320));
    reconnect();
}

DeviceListWindow::~DeviceListWindow() {
    hub_.stop();
    main_.close();
}

void DeviceListWindow::reconnect() {
    main_.assertCurrent();
    if (ending_ && ending_->cause == client::Ending::Cause::refused && options_.askForKey) {
        if (auto key = options_.askForKey()) options_.tls = Pairing::tls(*key);
    }
    hub_.stop();
    retry_->stop();
    ending_.reset();
    model_.clear();
    reconnect_->hide();
    status_->setText(text(options_.hub.to ? "Connecting to " + options_.hub.to->host + ":" +
                                                std::to_string(options_.hub.to->port) + "…"
                                          : "Looking for a Kestrow hub…"));
    refresh();
    // Each handler brings its news to the GUI thread; news of an earlier connection,
    // and all of it once the window is gone, is dropped.
    hub_.start([&](const std::shared_ptr<SerialQueue>& queue) {
        auto onState = hub_.onMain([this](const HubState& state) { this->state(state); });
        client::HubClient::Handlers handlers{
            .state = [onState](const HubState& state, ByteView) { onState(state); },
            .ended = hub_.onMain([this](const client::Ending& ending) { ended(ending); }),
        };
        client::SessionSetup setup{.discovery = client::Discovery::standard(queue),
                                   .target = options_.hub,
                                   .tls = options_.tls,
                                   .remark = remark};
        auto hub = std::make_shared<client::HubClient>(*queue, std::move(setup), options_.settings,
                                                       std::move(handlers));
        hub->start();
        return hub;
    });
}

void DeviceListWindow::state(const HubState& state) {
    main_.assertCurrent();
    if (ending_) return;
    status_->clear();
    backoff_.reset();
    DeviceListModel::Update update = model_.take(state);
    for (std::string& text : update.notes) note(std::move(text));
    for (const std::string& id : update.streaming) watch(id);
    refresh();
}

void DeviceListWindow::ended(const client::Ending& ending) {
    main_.assertCurrent();
    ending_ = ending;
    std::cerr << ending.message << std::endl;
    model_.clear();
    std::string shown = windowWording(ending, "");
    // A hub that went away, or is not there yet, may come back; the others wait for the user
    // (another code, another hub).
    using Cause = client::Ending::Cause;
    if (ending.cause == Cause::ended || ending.cause == Cause::notFound) {
        retry_->start(backoff_.next());
        shown += "\nReconnecting…";
    }
    status_->setText(text(shown));
    reconnect_->show();
    refresh();
}

void DeviceListWindow::connectToAddress() {
    main_.assertCurrent();
    const std::string typed = address_->text().trimmed().toStdString();
    if (typed.empty()) {
        options_.hub.to.reset();  // back to discovery
    } else {
        try {
            options_.hub.to = client::endpointArgument(typed);
        } catch (const client::UsageError&) {
            status_->setText(text("\"" + typed +
                                  "\" is not a hub's address: give host:port, such as "
                                  "127.0.0.1:50120."));
            return;
        }
    }
    backoff_.reset();
    reconnect();
}

QString DeviceListWindow::status() const {
    return status_->text();
}

void DeviceListWindow::open(const std::string& id) {
    main_.assertCurrent();
    const DeviceListModel::Opened opened = model_.open(id);
    if (opened == DeviceListModel::Opened::refused) return;
    request(Kind::open, id);
    // Streaming already, or as soon as the hub takes the open: the row stays free.
    if (opened == DeviceListModel::Opened::watchable) watch(id);
    refresh();
}

void DeviceListWindow::reopen(const std::string& id) {
    main_.assertCurrent();
    const DeviceListModel::Row* row = model_.row(id);
    if (row && row->canOpen) {
        open(id);
        return;
    }
    // The window says why nothing happens, where its user pressed.
    if (StreamWindow* window = stream(id)) {
        window->endPanel().showEnding(
            !model_.listed() ? "The device list has lost its hub: Reopen works once it is back."
            : row            ? row->name + " is busy: Reopen works once it is free."
                             : "The hub no longer lists this simulator.");
    }
}

void DeviceListWindow::shutDown(const std::string& id) {
    main_.assertCurrent();
    if (!model_.shutDown(id)) return;
    request(Kind::shutdown, id);
    closeStream(id);
    refresh();
}

void DeviceListWindow::closeStream(const std::string& id) {
    auto found = streams_.find(id);
    if (found == streams_.end()) return;
    found->second->hide();
    // The window may be the one asking, from its own menu: it goes once that is done,
    // unless it was opened again meanwhile.
    QTimer::singleShot(0, this, [this, id, gone = found->second.get()] {
        auto still = streams_.find(id);
        if (still != streams_.end() && still->second.get() == gone && !gone->isVisible())
            streams_.erase(still);
    });
}

void DeviceListWindow::request(Kind kind, const std::string& id) {
    hub_.post([kind, id](client::HubClient& hub) { hub.request(kind, id); });
}

void DeviceListWindow::deploy(const std::string& id) {
    main_.assertCurrent();
    auto deployment = model_.deploy(id);
    if (!deployment) return;
    hub_.post(
        [deployment = std::move(*deployment)](client::HubClient& hub) { hub.deploy(deployment); });
    refresh();
}

// The stream window of an opened simulator: a new one, or the one there was,
// connected again when its connection ended, brought to the front either way.
void DeviceListWindow::watch(const std::string& id) {
    main_.assertCurrent();
    auto& window = streams_[id];
    if (!window) {
        client::Target target{.name = id, .to = std::nullopt, .lookFor = options_.streamLookFor};
        window = std::make_unique<StreamWindow>(
            StreamWindowOptions{.target = std::move(target),
                                .tls = options_.tls,
                                .mode = options_.mode,
                                .printFps = options_.printFps,
                                .reopen = [this, id] { reopen(id); },
                                .shutDown = [this, id] { shutDown(id); }});
        placeBeside(*window);
    } else if (window->ending() || !window->isVisible()) {
        window->reconnect();
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void DeviceListWindow::placeBeside(StreamWindow& window) const {
    const QScreen* screen = this->screen();
    if (!screen) return;
    // A window not yet shown has no frame: it will get one like the list's.
    const QSize frame = window.size() + (frameGeometry().size() - size());
    const QRect available = screen->availableGeometry();
    window.move(besideOf(frameGeometry(), clampedSize(frame, available.size()), available));
}

void DeviceListWindow::note(std::string text) {
    notes_.push_back(std::move(text));
    if (notes_.size() > listNotesKept) notes_.pop_front();
}

void DeviceListWindow::refresh() {
    const auto& rows = model_.rows();
    table_->setRowCount(int(rows.size()));
    for (int at = 0; at < int(rows.size()); ++at) {
        const DeviceListModel::Row& row = rows[std::size_t(at)];
        const std::string busy = !row.doing.empty() ? row.doing : row.busy ? "busy" : "";
        const std::pair<Column, const std::string&> cells[] = {{Column::name, row.name},
                                                               {Column::os, row.os},
                                                               {Column::state, row.state},
                                                               {Column::busy, busy},
                                                               {Column::problem, row.problem}};
        for (const auto& [column, cell] : cells)
            table_->setItem(at, column, new QTableWidgetItem(text(cell)));
        QWidget* buttons = table_->cellWidget(at, Column::actions);
        if (!buttons || buttons->objectName() != text(row.id)) buttons = rowButtons(at, row.id);
        const std::pair<std::string, bool> enabled[] = {
            {"open", row.canOpen}, {"shutdown", row.canShutDown}, {"deploy", row.canDeploy}};
        for (const auto& [action, on] : enabled)
            buttons->findChild<QPushButton*>(text(action + ":" + row.id))->setEnabled(on);
    }
    const auto build = model_.offeredBuild();
    build_->setText(text(build ? *build : model_.listed() ? "No build offered." : ""));
    std::string lines;
    for (const std::string& line : notes_) lines += (lines.empty() ? "" : "\n") + line;
    if (!ending_ && model_.listed()) status_->setText(text(lines));
}

// A row's buttons, in place of those of the simulator the row showed before. The
// table deletes those later: one may be the sender of the click being handled.
QWidget* DeviceListWindow::rowButtons(int at, const std::string& id) {
    if (QWidget* old = table_->cellWidget(at, Column::actions)) {
        for (QPushButton* button : old->findChildren<QPushButton*>()) button->setObjectName({});
    }
    auto* buttons = new QWidget;
    buttons->setObjectName(text(id));
    auto* layout = new QHBoxLayout(buttons);
    layout->setContentsMargins(2, 0, 2, 0);
    auto add = [&](const char* label, const char* action, auto clicked) {
        auto* button = new QPushButton(label, buttons);
        button->setObjectName(text(std::string(action) + ":" + id));
        connect(button, &QPushButton::clicked, this, clicked);
        layout->addWidget(button);
    };
    add("Open", "open", [this, id] { open(id); });
    add("Shut Down", "shutdown", [this, id] { shutDown(id); });
    add("Deploy", "deploy", [this, id] { deploy(id); });
    table_->setCellWidget(at, Column::actions, buttons);
    return buttons;
}

StreamWindow* DeviceListWindow::stream(const std::string& id) const {
    auto found = streams_.find(id);
    return found == streams_.end() ? nullptr : found->second.get();
}

QPushButton* DeviceListWindow::button(const std::string& action, const std::string& id) const {
    return findChild<QPushButton*>(text(action + ":" + id));
}

}  // namespace kestrow::viewer
