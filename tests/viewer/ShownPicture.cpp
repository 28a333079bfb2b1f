#include "ShownPicture.h"

#include <QImage>

namespace kestrow::test {

PngPicture shownPicture(viewer::StreamView& view, int width, int height) {
    const QImage frame = view.grabFrame();
    const double ratio = view.devicePixelRatio();
    // Where the picture was in that frame, whatever size the window has come to since.
    viewer::ViewLayout layout = view.layout();
    layout.windowWidth = frame.width() / ratio;
    layout.windowHeight = frame.height() / ratio;
    const viewer::PixelRect place = viewer::screenPixels(layout.place(view.sizeMode()), ratio);
    const QRect area(place.x, place.y, place.width, place.height);
    const QImage shown = frame.copy(area)
                             .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_BGR888);
    PngPicture picture{shown.width(), shown.height(), {}};
    for (int y = 0; y < shown.height(); ++y) {
        const auto* row = shown.constScanLine(y);
        picture.bgr.insert(picture.bgr.end(), row, row + shown.width() * 3);
    }
    return picture;
}

}  // namespace kestrow::test
