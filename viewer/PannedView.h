#pragma once

#include <QWidget>

class QScrollBar;

namespace kestrow::viewer {

class StreamView;

// The stream's view with scroll bars for a picture larger than the window (1:1 or
// true size on a small screen): the bars appear only then, show what part of the
// picture is seen, and pan it, as the wheel does over the view. The view stays a
// window of its own the size of what is seen, drawn as fast as ever; only its pan
// moves the picture. On the GUI thread.
class PannedView : public QWidget {
  public:
    // Takes the view, which its container owns.
    PannedView(StreamView* view, QWidget* parent);

    QWidget& container() { return *container_; }
    QScrollBar& across() { return *across_; }
    QScrollBar& down() { return *down_; }

  private:
    void refresh();  // the bars to the view's overhang and pan

    StreamView* view_;
    QWidget* container_ = nullptr;  // children
    QScrollBar* across_ = nullptr;
    QScrollBar* down_ = nullptr;
};

}  // namespace kestrow::viewer
