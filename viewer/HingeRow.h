#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace kestrow::viewer {

// The foldable's hinge under its picture: a slider from 0 (closed) to 180 degrees
// (flat), ticked at 0, 90 and 180, and the angle it is at beside it. On the GUI thread.
class HingeRow : public QWidget {
  public:
    explicit HingeRow(QWidget* parent);

    QSlider& slider() { return *slider_; }
    QString angleText() const;

  private:
    QSlider* slider_ = nullptr;  // children
    QLabel* angle_ = nullptr;
};

}  // namespace kestrow::viewer
