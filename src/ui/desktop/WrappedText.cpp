#include "ui/desktop/WrappedText.h"

#include <QTextDocument>

#include <cmath>

namespace kestrow {

WrappedText::WrappedText(QWidget* parent, bool selectable) : QTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);  // the panel's own background, as under a label
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setContextMenuPolicy(selectable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    viewport()->setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappedText::setText(const QString& text) {
    if (text == toPlainText()) return;
    setPlainText(text);
    updateGeometry();  // a scroll area does not tell its layout that its content changed
}

// The height the text takes at this width, laid out as the widget lays it out.
int WrappedText::heightForWidth(int width) const {
    QTextDocument measure;
    measure.setDefaultFont(font());
    measure.setDocumentMargin(document()->documentMargin());
    measure.setDefaultTextOption(document()->defaultTextOption());
    measure.setPlainText(toPlainText());
    measure.setTextWidth(width);
    return static_cast<int>(std::ceil(measure.size().height()));
}

QSize WrappedText::sizeHint() const {
    const int width = fontMetrics().averageCharWidth() * 40;
    return {width, heightForWidth(width)};
}

QSize WrappedText::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 8, fontMetrics().height()};
}

}  // namespace kestrow
