#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "KeptPicture.h"
#include "ViewerDisplay.h"
#include "viewer/OverlayPainting.h"

namespace kestrow::viewer {
namespace {

// The pixels of the graph's line colour in a rectangle of the picture.
int orangePixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += pixel.red() > 200 && pixel.green() > 120 && pixel.green() < 200 &&
                     pixel.blue() < 130;
        }
    }
    return count;
}

TEST(OverlayPainting, ThePanelsGraphDrawsTheLastSecondsAndTheBoxesKeepWithinTheRoom) {
    ASSERT_TRUE(test::onVirtualDisplay());
    QImage image(240, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    PanelContent panel{{{"Resolution", "384 × 640"}, {"Round trip", "—"}}, {}};
    for (int i = 0; i <= 40; ++i) panel.graph.push_back({10.0 - i * 0.25, 10.0 + i % 7});
    const OverlayContent content{.panel = panel,
                                 .lines = {"Connecting to 127.0.0.1:50123…"},
                                 .notes = {{"Skipped a config without both parameter sets.", 1}}};
    std::vector<QRect> boxes;
    {
        QPainter painter(&image);
        boxes = paintOverlay(painter, image.size(), content);
    }
    test::keepPicture(image, "overlay.png");
    ASSERT_EQ(boxes.size(), 3u);
    for (const QRect& box : boxes) EXPECT_TRUE(image.rect().contains(box)) << box.width();
    EXPECT_GT(orangePixels(image, boxes[0]), 100) << "the graph's line";
    EXPECT_GT(boxes[1].top(), boxes[0].bottom()) << "the lines below the panel";
    EXPECT_GT(boxes[2].height(), boxes[1].height()) << "the note wrapped";
}

}  // namespace
}  // namespace kestrow::viewer
