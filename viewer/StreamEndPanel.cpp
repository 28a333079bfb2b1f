#include "viewer/StreamEndPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kestrow::viewer {

StreamEndPanel::StreamEndPanel(QWidget* parent, const QString& buttonText,
                               std::function<void()> pressed)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    why_ = new QLabel(this);
    why_->setWordWrap(true);
    why_->setTextFormat(Qt::PlainText);
    row->addWidget(why_, 1);
    button_ = new QPushButton(buttonText, this);
    button_->setObjectName("reopen");
    button_->setFocusPolicy(Qt::NoFocus);  // the keys stay the device's
    connect(button_, &QPushButton::clicked, this, [pressed = std::move(pressed)] { pressed(); });
    row->addWidget(button_);
    hide();
}

void StreamEndPanel::showEnding(const std::string& why) {
    why_->setText(QString::fromStdString(why));
    show();
}

QString StreamEndPanel::why() const {
    return why_->text();
}

}  // namespace kestrow::viewer
