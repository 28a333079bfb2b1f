#include "viewer/PannedView.h"

#include <QGridLayout>
#include <QScrollBar>

#include "viewer/StreamView.h"

namespace kestrow::viewer {

PannedView::PannedView(StreamView* view, QWidget* parent) : QWidget(parent), view_(view) {
    container_ = QWidget::createWindowContainer(view_, this);
    across_ = new QScrollBar(Qt::Horizontal, this);
    down_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {across_, down_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this,
                [this](int) { view_->setPan(across_->value(), down_->value()); });
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(container_, 0, 0);
    grid->addWidget(down_, 0, 1);
    grid->addWidget(across_, 1, 0);
    view_->onLayout([this] { refresh(); });
}

void PannedView::refresh() {
    const ViewLayout layout = view_->layout();
    const PixelSize overhang = layout.overhang(view_->sizeMode());
    const std::pair<QScrollBar*, std::pair<int, double>> bars[] = {
        {across_, {overhang.width, layout.windowWidth}},
        {down_, {overhang.height, layout.windowHeight}}};
    for (const auto& [bar, room] : bars) {
        const auto [beyond, seen] = room;
        const QSignalBlocker quiet(bar);  // the view has the pan already
        bar->setRange(0, beyond);
        bar->setPageStep(std::max(1, int(seen)));
        bar->setSingleStep(std::max(1, int(seen) / 10));
        bar->setValue(int(bar == across_ ? layout.panX : layout.panY));
        bar->setVisible(beyond > 0);
    }
}

}  // namespace kestrow::viewer
