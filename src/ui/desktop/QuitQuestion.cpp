/*
 * Asks before quitting through one message box that is kept and reused. With nothing streaming the
 * quit callback runs at once; otherwise the box gets fresh texts and is shown, and its button
 * signal later decides.
 */
#include "ui/desktop/QuitQuestion.h"

#include <QPushButton>

#include "ui/ListPhrase.h"

namespace kestrow {

QuitQuestion::QuitQuestion(std::function<void()> quit) : quit_(std::move(quit)) {
    box_.setWindowTitle(QStringLiteral("Quit Kestrow?"));
    box_.setIcon(QMessageBox::Question);
    // Simulator names come from outside: never markup.
    box_.setTextFormat(Qt::PlainText);
    quitButton_ = box_.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    QPushButton* cancel = box_.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box_.setDefaultButton(cancel);
    box_.setEscapeButton(cancel);
    // Cancel, Esc and closing the box need no handling here, since only a press of the stored Quit
    // button runs the callback.
    QObject::connect(&box_, &QMessageBox::buttonClicked, &box_, [this](QAbstractButton* button) {
        if (button == quitButton_) quit_();
    });
}

void QuitQuestion::ask(const std::vector<std::string>& streaming) {
    if (streaming.empty()) {
        quit_();
        return;
    }
    const bool one = streaming.size() == 1;
    box_.setText(QString::fromStdString("Quit Kestrow while " + listPhrase(streaming) +
                                        (one ? " is" : " are") + " streaming?"));
    box_.setInformativeText(
        one ? QStringLiteral("Quitting stops it for every headset watching.")
            : QStringLiteral("Quitting stops them for every headset watching."));
    // show() does not block, so ask() returns before the user has answered.
    box_.show();
    box_.raise();
    box_.activateWindow();
}

}  // namespace kestrow
