#include "ui/desktop/TrayLabel.h"

#include <QClipboard>
#include <QGuiApplication>

#include "ui/HubModel.h"
#include "ui/ListPhrase.h"
#include "ui/TerminalFace.h"
#include "ui/desktop/Icons.h"

namespace kestrow {

namespace {

// A menu item's text shows outside text as it is: "&" would mark a shortcut.
QString menuText(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

TrayLabel::TrayLabel(Actions actions) : actions_(std::move(actions)) {
    summary_ = menu_.addAction(QString());
    summary_->setEnabled(false);
    showing_ = menu_.addAction(QString());
    showing_->setEnabled(false);
    code_ = menu_.addAction(QString());
    QObject::connect(code_, &QAction::triggered, &menu_, [this] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(codeText_));
    });
    menu_.addSeparator();
    QObject::connect(menu_.addAction(QStringLiteral("Show Panel\u2026")), &QAction::triggered,
                     &menu_, [this] { actions_.showPanel(); });
    QObject::connect(
        menu_.addAction(QStringLiteral("Copy Report")), &QAction::triggered, &menu_, [this] {
            QGuiApplication::clipboard()->setText(QString::fromStdString(actions_.report()));
        });
    opensAtLogin_ = menu_.addAction(QStringLiteral("Open at Login"));
    opensAtLogin_->setCheckable(true);
    QObject::connect(opensAtLogin_, &QAction::triggered, &menu_, [this](bool wanted) {
        if (!actions_.setOpensAtLogin(wanted)) opensAtLogin_->setChecked(!wanted);
    });
    QObject::connect(&menu_, &QMenu::aboutToShow, &menu_,
                     [this] { opensAtLogin_->setChecked(actions_.opensAtLogin()); });
    menu_.addSeparator();
    QObject::connect(menu_.addAction(QStringLiteral("Quit")), &QAction::triggered, &menu_,
                     [this] { actions_.quit(); });

    icon_.setContextMenu(&menu_);
    QObject::connect(&icon_, &QSystemTrayIcon::activated, &menu_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             actions_.dropDown(icon_.geometry());
                     });
    setFacts({});
}

void TrayLabel::setFacts(const PanelFacts& facts) {
    warning_ = HubModel::problemOf(facts.setupProblem, facts.status).has_value();
    icon_.setIcon(warning_ ? icons::warning() : icons::tray());
    const QString summary =
        QString::fromStdString(HubModel::summaryOf(facts.setupProblem, facts.status));
    const std::string showing =
        facts.status.open.empty() ? "" : "Showing " + listPhrase(facts.status.open);
    icon_.setToolTip(QStringLiteral("Kestrow \u2014 ") + summary +
                     (showing.empty() ? QString() : "\n" + QString::fromStdString(showing)));
    summary_->setText(summary);
    showing_->setText(menuText(showing));
    showing_->setVisible(!showing.empty());
    codeText_ = facts.code;
    code_->setText(QStringLiteral("Pairing code ") +
                   QString::fromStdString(TerminalFace::grouped(facts.code)));
    code_->setVisible(!facts.code.empty());
}

}  // namespace kestrow
