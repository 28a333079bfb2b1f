#include "viewer/OverlayPainting.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace kestrow::viewer {

namespace {

constexpr int margin = 4;   // from the window's edges and between boxes
constexpr int padding = 6;  // inside a box
constexpr int graphHeight = 48;
const QColor boxColour(0, 0, 0, 170);

QTextOption wrapping() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// A wrapped text's size within that width.
QSize wrappedSize(QPainter& painter, const QString& text, int width) {
    return painter.boundingRect(QRectF(0, 0, width, 1e6), text, wrapping()).size().toSize();
}

// Lines of text in a box at `top`, as wide as they need up to `width`; the box.
QRect paintTextBox(QPainter& painter, const std::vector<QString>& texts,
                   const std::vector<double>& opacities, int top, int width, bool fromBottom) {
    const int inner = std::max(1, width - 2 * padding);
    int boxWidth = 0;
    int height = 0;
    std::vector<QSize> sizes;
    for (const QString& text : texts) {
        sizes.push_back(wrappedSize(painter, text, inner));
        boxWidth = std::max(boxWidth, sizes.back().width());
        height += sizes.back().height();
    }
    const QRect box(margin, fromBottom ? top - height - 2 * padding : top, boxWidth + 2 * padding,
                    height + 2 * padding);
    int y = box.y() + padding;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        painter.setOpacity(opacities[i]);
        painter.fillRect(QRect(box.x(), y - (i == 0 ? padding : 0), box.width(),
                               sizes[i].height() + (i == 0 ? padding : 0) +
                                   (i + 1 == texts.size() ? padding : 0)),
                         boxColour);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(box.x() + padding, y, inner, sizes[i].height()), texts[i],
                         wrapping());
        y += sizes[i].height();
    }
    painter.setOpacity(1);
    return box;
}

void paintGraph(QPainter& painter, const std::deque<LatencyGraph::Sample>& samples,
                const QRect& area) {
    painter.setPen(QColor(255, 255, 255, 60));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    if (samples.empty()) return;
    double worst = 1;
    for (const auto& sample : samples) worst = std::max(worst, sample.milliseconds);
    // A round top: the scale moves in steps of 10 ms, not with every worse picture.
    const double top = std::ceil(worst / 10) * 10;
    const double span = double(LatencyGraph::span.count());
    QPainterPath path;
    for (const auto& sample : samples) {
        const QPointF point(area.right() - sample.secondsAgo / span * area.width(),
                            area.bottom() - sample.milliseconds / top * area.height());
        if (path.elementCount() == 0) {  // isEmpty() is true after a lone moveTo
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    painter.setPen(QPen(QColor(0xf4, 0xa2, 0x59), 1.5));
    painter.drawPath(path);
    painter.setPen(QColor(255, 255, 255, 160));
    painter.drawText(area.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QString("%1 ms").arg(top));
}

QRect paintPanel(QPainter& painter, const PanelContent& panel, int width) {
    const QFontMetrics metrics = painter.fontMetrics();
    int labelWidth = 0;
    int valueWidth = 0;
    for (const PanelRow& row : panel.rows) {
        labelWidth =
            std::max(labelWidth, metrics.horizontalAdvance(QString::fromStdString(row.label)));
        valueWidth =
            std::max(valueWidth, metrics.horizontalAdvance(QString::fromStdString(row.value)));
    }
    const int gap = 12;
    const QString graphTitle = "Glass to glass, last 10 s";
    const int inner =
        std::min(width - 2 * padding,
                 std::max(labelWidth + gap + valueWidth, metrics.horizontalAdvance(graphTitle)));
    const int lineHeight = metrics.height();
    const int height = lineHeight * int(panel.rows.size()) + lineHeight + graphHeight;
    const QRect box(margin, margin, inner + 2 * padding, height + 2 * padding);
    painter.fillRect(box, boxColour);
    int y = box.y() + padding;
    for (const PanelRow& row : panel.rows) {
        painter.setPen(QColor(200, 210, 230));
        painter.drawText(QRect(box.x() + padding, y, inner, lineHeight), Qt::AlignLeft,
                         QString::fromStdString(row.label));
        painter.setPen(Qt::white);
        painter.drawText(QRect(box.x() + padding, y, inner, lineHeight), Qt::AlignRight,
                         QString::fromStdString(row.value));
        y += lineHeight;
    }
    painter.setPen(QColor(200, 210, 230));
    painter.drawText(QRect(box.x() + padding, y, inner, lineHeight), Qt::AlignLeft, graphTitle);
    y += lineHeight;
    paintGraph(painter, panel.graph, QRect(box.x() + padding, y, inner, graphHeight));
    return box;
}

}  // namespace

std::vector<QRect> paintOverlay(QPainter& painter, QSize room, const OverlayContent& content) {
    std::vector<QRect> boxes;
    const int width = std::max(1, room.width() - 2 * margin);
    int top = margin;
    if (content.panel) {
        boxes.push_back(paintPanel(painter, *content.panel, width));
        top = boxes.back().bottom() + 1 + margin;
    }
    if (!content.lines.empty()) {
        std::vector<QString> texts;
        for (const auto& line : content.lines) texts.push_back(QString::fromStdString(line));
        boxes.push_back(
            paintTextBox(painter, texts, std::vector<double>(texts.size(), 1), top, width, false));
    }
    if (!content.notes.empty()) {
        std::vector<QString> texts;
        std::vector<double> opacities;
        for (const auto& note : content.notes) {
            texts.push_back(QString::fromStdString(note.text));
            opacities.push_back(note.opacity);
        }
        boxes.push_back(
            paintTextBox(painter, texts, opacities, room.height() - margin, width, true));
    }
    return boxes;
}

}  // namespace kestrow::viewer
