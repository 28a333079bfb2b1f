#pragma once

#include <QTextEdit>

namespace kestrow {

// A text from outside shown like a label: plain text that wraps between words
// and, where a run without spaces (a path, a long name) is wider than the line,
// inside it, never widening its column. A label wraps only between words, and
// break characters put into its text would be copied with it; this one copies
// exactly the characters it shows. Setting the text it already shows changes
// nothing, so a selection in it outlives a refresh. Used on the GUI thread only.
class WrappedText : public QTextEdit {
  public:
    WrappedText(QWidget* parent, bool selectable);

    // Plain text, never markup.
    void setText(const QString& text);
    QString text() const { return toPlainText(); }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

}  // namespace kestrow
