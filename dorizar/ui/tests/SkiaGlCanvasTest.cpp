/*
 * Drives a SkiaGlCanvas through small owners that count the scenes they are asked to paint and the
 * times the GPU path is reported lost. Grabbing a frame or showing the window starts GL; after
 * that either scenes arrive or a single loss does, and the tests read both counters together with
 * isActive and hasPresented. The first test accepts whatever GL the machine has, while the others
 * run under Xvfb. Those mostly replace the software renderer check before GL starts, since the
 * default check would refuse Mesa's rasteriser, and skip when a loss shows that no context could
 * be made.
 */
#include "ui/SkiaGlCanvas.h"

#include "GpuTestSupport.h"
#include "StyleTestSupport.h"
#include "XvfbCase.h"
#include "ui/GpuGl.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

const QColor kGlCanvasSceneColour(0, 200, 80);

// Paints one flat colour and, like the chart, drops its canvas when the GPU path is lost.
class RecordingOwner : public SkiaGlCanvasOwner {
public:
    SkiaGlCanvas* canvas = nullptr;
    int scenes = 0;
    int losses = 0;

    void renderScene(QPainter& painter) override
    {
        ++scenes;
        painter.fillRect(QRect(0, 0, painter.device()->width(), painter.device()->height()), kGlCanvasSceneColour);
    }

    void onGpuPathLost() override
    {
        ++losses;
        // A further report is still counted above but finds no canvas to drop, so the tests can
        // tell one report from two.
        if (!canvas)
            return;
        canvas->hide();
        // The report arrives while the canvas is still inside its own grabFramebuffer, so deleting
        // it here directly would destroy an object whose method is running. deleteLater puts that
        // off until deferred deletes are processed.
        canvas->deleteLater();
        canvas = nullptr;
    }
};

// Whatever this machine offers (a GPU, a software rasteriser, no GL at all), forcing GL
// start either renders a frame or hands the chart back to raster, never both; a grab
// never counts as a presented frame.
TEST(SkiaGlCanvasTest, GrabEitherRendersOrReportsThePathLost)
{
    test::styleTestApp();
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown parent" : "hidden parent");
        QWidget parent;
        parent.resize(80, 60);
        // The parent is shown before the canvas exists. Qt leaves a child added to a visible
        // parent hidden until it is shown itself, so in both rounds GL is started by the grab.
        if (shown)
            parent.show();
        RecordingOwner owner;
        owner.canvas = new SkiaGlCanvas(&owner, &parent);
        owner.canvas->resize(parent.size());
        // The owner clears its own pointer on a loss, while the object lives on until the deferred
        // delete. This guarded pointer still reaches it in between and turns null once it is
        // destroyed.
        const QPointer<SkiaGlCanvas> watch = owner.canvas;

        const QImage frame = owner.canvas->grabFramebuffer();
        ASSERT_TRUE(watch);
        const bool lost = owner.losses > 0;
        // The two must be opposites: a lost path with an active canvas, or an inactive canvas
        // without a report, fails here.
        EXPECT_NE(lost, watch->isActive());
        EXPECT_FALSE(watch->hasPresented());
        EXPECT_LE(owner.losses, 1);

        if (!lost) {
            EXPECT_GE(owner.scenes, 1);
            EXPECT_EQ(frame.pixelColor(frame.width() / 2, frame.height() / 2), kGlCanvasSceneColour);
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
        // No event loop runs in this test, so the pending delete has to be sent by hand; a null
        // receiver means the deletes of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(watch);
    }
}

} // namespace
} // namespace veltrane

// -- on a real X server --

namespace veltrane {
namespace {

using testing_support::runThisCaseUnderXvfb;
using testing_support::underXvfb;

const QColor kGlCanvasTopColour(200, 40, 40);
const QColor kGlCanvasBottomColour(40, 40, 200);

// Top half one colour, bottom half another, in logical pixels: shows orientation and scale.
class SplitSceneOwner : public SkiaGlCanvasOwner {
public:
    int scenes = 0;
    int losses = 0;
    // Must be set before the first frame, as a default QSize is -1 by -1. The scene is laid out
    // from this and not from the painter's device, whose size is in device pixels.
    QSize logicalSize;

    void renderScene(QPainter& painter) override
    {
        ++scenes;
        const int w = logicalSize.width();
        const int h = logicalSize.height();
        painter.fillRect(QRect(0, 0, w, h / 2), kGlCanvasTopColour);
        // The lower part takes the remainder, so an odd height leaves no bare row: 51 splits into
        // 25 and 26.
        painter.fillRect(QRect(0, h / 2, w, h - h / 2), kGlCanvasBottomColour);
    }
    void onGpuPathLost() override { ++losses; }
};

// Xvfb's only GL is Mesa's software rasteriser: these canvases accept it.
SkiaGlCanvas* makeSoftwareAcceptingGlCanvas(SplitSceneOwner& owner, QWidget& parent)
{
    auto* canvas = new SkiaGlCanvas(&owner, &parent);
    // Answering false means "not software" for any renderer name. It has to be in place before GL
    // first starts, because that is when the check decides whether the path is given up. The
    // parent owns the returned canvas.
    canvas->setSoftwareRendererCheck([](const QString&) { return false; });
    owner.logicalSize = parent.size();
    canvas->resize(parent.size());
    return canvas;
}

TEST(SkiaGlCanvasXvfbTest, GrabRendersTheSceneButNeverCountsAsPresented)
{
    if (!underXvfb())
        return runThisCaseUnderXvfb();
    test::styleTestApp();
    QWidget parent;
    parent.resize(120, 80);
    SplitSceneOwner owner;
    SkiaGlCanvas* canvas = makeSoftwareAcceptingGlCanvas(owner, parent);
    // Connected before the grab, so a swap caused by the grab itself would be counted too.
    QSignalSpy swaps(canvas, &QOpenGLWidget::frameSwapped);

    const QImage frame = canvas->grabFramebuffer();
    if (owner.losses > 0)
        GTEST_SKIP() << "no GL context on this display";
    ASSERT_TRUE(canvas->isActive());
    EXPECT_GE(owner.scenes, 1);
    EXPECT_EQ(frame.pixelColor(60, 10), kGlCanvasTopColour);
    // The colours meet at y = 40, so rows 10 and 70 lie well inside their halves. An image flipped
    // top to bottom would exchange them.
    EXPECT_EQ(frame.pixelColor(60, 70), kGlCanvasBottomColour);
    // Runs the event loop for a while, so a swap that was merely queued has time to show up.
    QTest::qWait(200);
    EXPECT_EQ(swaps.count(), 0);
    EXPECT_FALSE(canvas->hasPresented()) << "a grab reaches no window";
}

TEST(SkiaGlCanvasXvfbTest, ShownExposedCanvasPresentsAfterItsFirstSwap)
{
    if (!underXvfb())
        return runThisCaseUnderXvfb();
    test::styleTestApp();
    QWidget window;
    window.resize(160, 100);
    SplitSceneOwner owner;
    SkiaGlCanvas* canvas = makeSoftwareAcceptingGlCanvas(owner, window);
    QSignalSpy swaps(canvas, &QOpenGLWidget::frameSwapped);
    EXPECT_FALSE(canvas->hasPresented());

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (owner.losses > 0)
        GTEST_SKIP() << "no GL context on this display";
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->hasPresented(); }, 5000));
    EXPECT_GE(swaps.count(), 1);
    EXPECT_GE(owner.scenes, 1);
    EXPECT_EQ(owner.losses, 0);
    const QImage frame = canvas->grabFramebuffer();
    EXPECT_EQ(frame.pixelColor(80, 5), kGlCanvasTopColour);
    EXPECT_EQ(frame.pixelColor(80, 95), kGlCanvasBottomColour);
}

TEST(SkiaGlCanvasXvfbTest, CanvasOnAWindowThatIsNeverExposedPresentsNothing)
{
    if (!underXvfb())
        return runThisCaseUnderXvfb();
    test::styleTestApp();
    QWidget window;
    // Qt treats the window as visible but does not put it on the screen. That separates isVisible,
    // which is true below, from hasPresented, which must stay false.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(160, 100);
    SplitSceneOwner owner;
    SkiaGlCanvas* canvas = makeSoftwareAcceptingGlCanvas(owner, window);
    window.show();
    // No expose event will start GL here, so the grab does it; only then does the loss count tell
    // whether a context exists.
    canvas->grabFramebuffer();
    if (owner.losses > 0)
        GTEST_SKIP() << "no GL context on this display";
    canvas->update();
    QTest::qWait(300);
    EXPECT_TRUE(canvas->isVisible());
    EXPECT_FALSE(canvas->hasPresented());
}

TEST(SkiaGlCanvasXvfbTest, SoftwareRendererReportsTheLostPathAtTheFirstStart)
{
    if (!underXvfb())
        return runThisCaseUnderXvfb();
    test::ScopedTestLog log;
    QWidget parent;
    parent.resize(40, 40);
    SplitSceneOwner owner;
    // The default renderer check stays in place here. The context itself can be made, so isValid
    // holds, but the canvas gives the path up before any scene is painted.
    auto* canvas = new SkiaGlCanvas(&owner, &parent);
    canvas->resize(parent.size());
    canvas->grabFramebuffer();
    if (!canvas->isValid())
        GTEST_SKIP() << "no GL context on this display";
    if (!isSoftwareRenderer(canvas->renderer()))
        GTEST_SKIP() << "this display's GL is hardware: " << canvas->renderer().toStdString();
    EXPECT_EQ(owner.losses, 1);
    EXPECT_FALSE(canvas->isActive());
    EXPECT_EQ(owner.scenes, 0);
    EXPECT_TRUE(log.has("skia gl canvas: software renderer '" + canvas->renderer().toStdString() +
                        "' -> raster fallback"));
    canvas->grabFramebuffer();
    EXPECT_EQ(owner.losses, 1) << "reported once";
}

TEST(SkiaGlCanvasXvfbTest, MovingToAnotherWindowRebuildsTheGpuContextWithoutLosingThePath)
{
    if (!underXvfb())
        return runThisCaseUnderXvfb();
    test::ScopedTestLog log;
    QWidget first;
    first.resize(100, 60);
    SplitSceneOwner owner;
    SkiaGlCanvas* canvas = makeSoftwareAcceptingGlCanvas(owner, first);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    if (owner.losses > 0)
        GTEST_SKIP() << "no GL context on this display";
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->hasPresented(); }, 5000));

    // Baseline from the first window; only a scene painted after the move can satisfy the wait
    // below.
    const int scenes = owner.scenes;
    QWidget floating;
    floating.resize(100, 60);
    canvas->setParent(&floating);
    // setParent hides a widget, so without this call the canvas would stay hidden in its new
    // window. Moving a QOpenGLWidget to another top-level window also costs it its old context,
    // which is the teardown looked for in the log.
    canvas->show();
    floating.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&floating));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->isActive() && owner.scenes > scenes; }, 5000));
    EXPECT_TRUE(log.has("skia gl canvas: GL context teardown (reparent/close) -> GrDirectContext abandoned"));
    EXPECT_EQ(owner.losses, 0);
    const QImage frame = canvas->grabFramebuffer();
    EXPECT_EQ(frame.pixelColor(50, 50), kGlCanvasBottomColour);
}

// Records the surface each frame is drawn on and the scale it is drawn with.
class SurfaceRecordingOwner : public SkiaGlCanvasOwner {
public:
    int scenes = 0;
    int losses = 0;
    QSize surfacePixels;
    qreal scale = 0;

    void renderScene(QPainter& painter) override
    {
        ++scenes;
        surfacePixels = QSize(painter.device()->width(), painter.device()->height());
        // m11 is the horizontal scale factor of the painter's transform.
        scale = painter.worldTransform().m11();
    }
    void onGpuPathLost() override { ++losses; }
};

TEST(SkiaGlCanvasXvfbTest, ScaledDisplayRendersIntoRoundedDevicePixelsScaledByTheRatio)
{
    // Qt reads the scale factor when the application starts, so it is handed to the run under Xvfb
    // rather than set in here.
    if (!underXvfb())
        return runThisCaseUnderXvfb({{"QT_SCALE_FACTOR", "1.5"}});
    test::styleTestApp();
    QWidget parent;
    parent.resize(101, 51);
    SurfaceRecordingOwner owner;
    auto* canvas = new SkiaGlCanvas(&owner, &parent);
    canvas->setSoftwareRendererCheck([](const QString&) { return false; });
    canvas->resize(101, 51);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    canvas->grabFramebuffer();
    if (owner.losses > 0)
        GTEST_SKIP() << "no GL context on this display";
    ASSERT_DOUBLE_EQ(canvas->devicePixelRatioF(), 1.5);
    ASSERT_GE(owner.scenes, 1);
    // 101 x 1.5 = 151.5 and 51 x 1.5 = 76.5 both round up; cutting off the fraction would give 151
    // by 76.
    EXPECT_EQ(owner.surfacePixels, QSize(152, 77));
    EXPECT_DOUBLE_EQ(owner.scale, 1.5);
}

TEST(SkiaGlCanvasXvfbTest, EmptyCanvasPresentsNothingAndDoesNotFail)
{
    if (!underXvfb())
        return runThisCaseUnderXvfb();
    test::styleTestApp();
    QWidget window;
    window.resize(80, 60);
    SurfaceRecordingOwner owner;
    auto* canvas = new SkiaGlCanvas(&owner, &window);
    canvas->setSoftwareRendererCheck([](const QString&) { return false; });
    canvas->resize(0, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    canvas->update();
    QTest::qWait(200);
    // A canvas without area has nothing to draw, which must not be mistaken for a lost GPU path.
    EXPECT_EQ(owner.losses, 0);
    EXPECT_EQ(owner.scenes, 0);
    EXPECT_FALSE(canvas->hasPresented());
}

} // namespace
} // namespace veltrane
