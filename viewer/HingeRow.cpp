#include "viewer/HingeRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

namespace kestrow::viewer {

HingeRow::HingeRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 2);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, 180);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(90);
    slider_->setToolTip("Hinge angle");
    slider_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(slider_, 1);
    angle_ = new QLabel(this);
    // As wide as the widest angle, so that the slider does not move as it changes.
    angle_->setMinimumWidth(angle_->fontMetrics().horizontalAdvance("180°") + 4);
    angle_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(angle_);
    const auto say = [this](int degrees) { angle_->setText(QString("%1°").arg(degrees)); };
    // The position follows the hand while it drags; the value, the host's reports.
    connect(slider_, &QSlider::sliderMoved, this, say);
    connect(slider_, &QSlider::valueChanged, this, say);
    say(slider_->value());
}

QString HingeRow::angleText() const {
    return angle_->text();
}

}  // namespace kestrow::viewer
