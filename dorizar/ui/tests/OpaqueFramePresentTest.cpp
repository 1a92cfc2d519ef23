#include "ui/OpaqueFramePresent.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// An opaque frame of noise, so that any pixel taken from the wrong place shows.
QImage noisyOpaqueFrame(QSize size, quint32 seed)
{
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return frame;
}

// What a paint event over `region` of a window of `format` leaves, the painter clipped to the
// region as a widget's is, through `present`.
template <typename Present>
QImage paintedWindow(QImage::Format format, const QImage& frame, const QRegion& region, const Present& present)
{
    QImage window(frame.size(), format);
    window.fill(QColor(12, 200, 40));
    window.paintEngine()->setSystemClip(region);
    {
        QPainter painter(&window);
        present(painter);
    }
    window.paintEngine()->setSystemClip(QRegion());
    return window;
}

TEST(OpaqueFramePresentTest, GivesTheWindowWhatDrawingTheFrameGivesOverTheRepaintedRegionOnly)
{
    const QImage frame = noisyOpaqueFrame(QSize(300, 420), 17);
    // The region a ladder's paced frame asks for: the whole of it but its buttons.
    const QRegion region = QRegion(0, 0, 300, 420) - QRect(10, 380, 60, 24) - QRect(90, 380, 60, 24) - QRect(0, 0, 300, 3);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage drawn = paintedWindow(format, frame, region, [&](QPainter& painter) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, frame);
        });
        const QImage presented = paintedWindow(format, frame, region, [&](QPainter& painter) {
            presentOpaqueFrame(painter, frame, region);
        });
        EXPECT_TRUE(presented == drawn) << "format " << int(format);
        // The buttons' places keep the window's own pixels.
        EXPECT_EQ(QColor(presented.pixel(20, 390)), QColor(12, 200, 40)) << int(format);
        EXPECT_EQ(presented.pixel(150, 200) | 0xff000000u, frame.pixel(150, 200)) << int(format);
    }
}

} // namespace
} // namespace veltrane
