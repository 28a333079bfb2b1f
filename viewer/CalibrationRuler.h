#pragma once

#include <QDialog>

class QSlider;

namespace kestrow::viewer {

// Measures a monitor's density with a card every wallet holds: the user holds a
// bank card (85.60 mm wide) to the screen and drags the slider until the bar is
// as wide as the card. Its density is the bar's length in logical pixels over the
// card's width in inches.
class CalibrationRuler : public QDialog {
  public:
    static constexpr double cardInches = 85.60 / 25.4;

    // start: the density to begin with (the monitor's, or the standard 96).
    CalibrationRuler(double startPerInch, QWidget* parent);

    double logicalPerInch() const;
    QSlider& slider() { return *slider_; }

  private:
    QSlider* slider_ = nullptr;  // the bar's length in logical pixels; a child
};

}  // namespace kestrow::viewer
