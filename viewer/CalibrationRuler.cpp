#include "viewer/CalibrationRuler.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace kestrow::viewer {

namespace {

// The bar: as long as the slider says, from the left edge.
class Bar : public QWidget {
  public:
    Bar(const QSlider& slider, QWidget* parent) : QWidget(parent), slider_(slider) {
        setMinimumSize(slider.maximum() + 2, 60);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, slider_.value(), height()), QColor(0x1f, 0x6f, 0xeb));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, slider_.value(), height()), Qt::AlignCenter, "85.60 mm");
    }

  private:
    const QSlider& slider_;
};

}  // namespace

CalibrationRuler::CalibrationRuler(double startPerInch, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Calibrate True Size");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        "This monitor's size decides how large True Size draws a device. Hold a bank card to the "
        "screen and "
        "drag the slider until the bar is exactly as wide as the card.",
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    slider_ = new QSlider(Qt::Horizontal, this);
    // Densities of desktop monitors, 30 to 350 logical pixels per inch, as card
    // widths: the longest bar still fits a small screen.
    slider_->setRange(int(std::ceil(30 * cardInches)), int(std::floor(350 * cardInches)));
    slider_->setValue(int(std::lround(startPerInch * cardInches)));
    auto* bar = new Bar(*slider_, this);
    connect(slider_, &QSlider::valueChanged, bar, [bar] { bar->update(); });
    layout->addWidget(bar);
    layout->addWidget(slider_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

double CalibrationRuler::logicalPerInch() const {
    return slider_->value() / cardInches;
}

}  // namespace kestrow::viewer
