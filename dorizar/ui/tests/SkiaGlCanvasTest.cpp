#include "ui/SkiaGlCanvas.h"

#include "StyleTestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

const QColor kSceneColour(0, 200, 80);

// Paints one flat colour and, like the chart, drops its canvas when the GPU path is lost.
class RecordingOwner : public SkiaGlCanvasOwner {
public:
    SkiaGlCanvas* canvas = nullptr;
    int scenes = 0;
    int losses = 0;

    void renderScene(QPainter& painter) override
    {
        ++scenes;
        painter.fillRect(QRect(0, 0, painter.device()->width(), painter.device()->height()), kSceneColour);
    }

    void onGpuPathLost() override
    {
        ++losses;
        if (!canvas)
            return;
        canvas->hide();
        canvas->deleteLater();
        canvas = nullptr;
    }
};

// Whatever this machine offers (a GPU, a software rasteriser, no GL at all), forcing GL
// start either presents a frame or hands the chart back to raster, never both.
TEST(SkiaGlCanvasTest, GrabEitherPresentsOrReportsThePathLost)
{
    test::styleTestApp();
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown parent" : "hidden parent");
        QWidget parent;
        parent.resize(80, 60);
        if (shown)
            parent.show();
        RecordingOwner owner;
        owner.canvas = new SkiaGlCanvas(&owner, &parent);
        owner.canvas->resize(parent.size());
        const QPointer<SkiaGlCanvas> watch = owner.canvas;

        const QImage frame = owner.canvas->grabFramebuffer();
        ASSERT_TRUE(watch);
        const bool lost = owner.losses > 0;
        EXPECT_NE(lost, watch->hasPresented());
        EXPECT_LE(owner.losses, 1);

        if (!lost) {
            EXPECT_GE(owner.scenes, 1);
            EXPECT_EQ(frame.pixelColor(frame.width() / 2, frame.height() / 2), kSceneColour);
            continue;
        }
        EXPECT_EQ(owner.scenes, 0);
        EXPECT_EQ(owner.canvas, nullptr);
        EXPECT_TRUE(watch->isHidden());
        // Until the deferred delete runs the canvas may be asked again: it stays quiet.
        watch->grabFramebuffer();
        watch->repaint();
        EXPECT_EQ(owner.losses, 1);
        EXPECT_EQ(owner.scenes, 0);
        EXPECT_FALSE(watch->hasPresented());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(watch);
    }
}

} // namespace
} // namespace veltrane
