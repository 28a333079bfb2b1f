#include "viewer/RecordingBadge.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstdio>

namespace kestrow::viewer {

void RecordingBadge::waiting() {
    shown_ = true;
    since_.reset();
}

void RecordingBadge::started(Clock::time_point since) {
    shown_ = true;
    since_ = since;
}

void RecordingBadge::stopped() {
    shown_ = false;
    since_.reset();
}

std::string RecordingBadge::text(Clock::time_point now) const {
    if (!since_) return "waiting for a key frame";
    const long seconds =
        static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - *since_).count());
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    }
    return text;
}

void RecordingBadge::paint(QPainter& painter, QSize area) const {
    if (!shown_) return;
    painter.save();
    QFont font = painter.font();
    font.setPointSizeF(11);
    font.setBold(true);
    painter.setFont(font);
    const QString label = QString::fromStdString(text(Clock::now()));
    const QFontMetrics metrics(font);
    const int height = metrics.height() + 8;
    const int dot = metrics.ascent() - 2;
    const int width = 8 + dot + 6 + metrics.horizontalAdvance(label) + 10;
    const QRect badge(area.width() - width - 8, 8, width, height);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(badge, height / 2.0, height / 2.0);
    painter.setBrush(QColor(230, 30, 30));
    painter.drawEllipse(QRect(badge.left() + 8, badge.center().y() - dot / 2, dot, dot));
    painter.setPen(Qt::white);
    painter.drawText(badge.adjusted(8 + dot + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    painter.restore();
}

}  // namespace kestrow::viewer
