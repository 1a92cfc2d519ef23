// What a chart's paint hands to the next one: whether the paint reaches the screen.
#include "charts/ChartPaintPass.h"

#include <QImage>
#include <QPaintDevice>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

enum class PaintPassTarget { Widget, Image, Pixmap };

// A device that reads as a pixmap, as a grab()'s target does, without a GUI application.
class PaintPassPixmapDevice : public QPaintDevice {
public:
    int devType() const override { return QInternal::Pixmap; }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric) const override { return 1; }
};

// Only a widget's own paint reaches the screen: a drawnFrame() paint, a render() into another
// painter and a grab() into a pixmap draw synchronously; a render into an image is on screen.
TEST(ChartPaintPassTest, APaintReachesTheScreenOnlyWhenNoDrawGrabOrRenderRunsIt)
{
    struct Case {
        const char* name;
        bool offscreenDraw;
        bool sharedPainter;
        PaintPassTarget target;
        bool onScreen;
    };
    const std::vector<Case> cases = {
        {"the widget's paint", false, false, PaintPassTarget::Widget, true},
        {"redirected to an image", false, false, PaintPassTarget::Image, true},
        {"a grab into a pixmap", false, false, PaintPassTarget::Pixmap, false},
        {"a render into another painter", false, true, PaintPassTarget::Widget, false},
        {"a drawn frame", true, false, PaintPassTarget::Widget, false},
    };
    QImage image(4, 4, QImage::Format_RGB32);
    PaintPassPixmapDevice pixmap;
    for (const Case& c : cases) {
        ChartPaintPass pass;
        pass.offscreenDraw = c.offscreenDraw;
        const QPaintDevice* redirected = c.target == PaintPassTarget::Image ? static_cast<QPaintDevice*>(&image)
            : c.target == PaintPassTarget::Pixmap                         ? static_cast<QPaintDevice*>(&pixmap)
                                                                          : nullptr;
        EXPECT_EQ(pass.paintsOnScreen(c.sharedPainter, redirected), c.onScreen) << c.name;
    }
}

} // namespace
} // namespace veltrane
