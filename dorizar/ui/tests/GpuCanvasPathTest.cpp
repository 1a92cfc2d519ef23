// The GPU path of a view: it is active only while its canvas lives, and a canvas deleted
// under the view is heard by the view once, later, as the path lost.
#include "ui/GpuCanvasPath.h"

#include "StyleTestSupport.h"
#include "ui/SkiaGlCanvas.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

// Counts how often the path is reported lost. Nothing is rendered here, so the scene callback
// stays empty.
struct CountingOwner : SkiaGlCanvasOwner {
    void renderScene(QPainter&) override {}
    void onGpuPathLost() override { ++losses; }
    int losses = 0;
};

enum class Step { Take, Activate, DeleteCanvas, Release };

TEST(GpuCanvasPathTest, IsActiveOnlyWhileItsCanvasLives)
{
    test::styleTestApp();
    struct Case {
        const char* name;
        // Carried out from left to right on a fresh path, so one case can activate after the
        // canvas is deleted and another delete it after release.
        std::vector<Step> steps;
        bool active;
        bool hasCanvas;
        // Differs from hasCanvas once the canvas is deleted under the view: the canvas is gone but
        // the path still counts as taken, and only a release clears that.
        bool taken;
        int losses;  // heard by the view once its events ran
    };
    const Case cases[] = {
        {"nothing taken", {}, false, false, false, 0},
        {"taken, GL not yet started", {Step::Take}, false, true, true, 0},
        {"started", {Step::Take, Step::Activate}, true, true, true, 0},
        {"not started without a canvas", {Step::Activate}, false, false, false, 0},
        {"canvas deleted under the view", {Step::Take, Step::Activate, Step::DeleteCanvas}, false, false, true, 1},
        {"canvas deleted before GL started", {Step::Take, Step::DeleteCanvas, Step::Activate}, false, false, true, 1},
        {"released, then deleted by the view", {Step::Take, Step::Activate, Step::Release, Step::DeleteCanvas}, false,
         false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget view;
        CountingOwner owner;
        GpuCanvasPath path;
        // The QPointer turns null when the canvas is deleted, so later steps never touch a
        // dangling pointer. The view is the parent and deletes a canvas that is still there; being
        // declared first, it is destroyed after the path and the owner.
        QPointer<QWidget> canvas = new QWidget(&view);
        for (const Step step : c.steps) {
            switch (step) {
            case Step::Take: path.take(canvas, &view, &owner); break;
            case Step::Activate: path.activate(); break;
            // Deleted directly, without telling the path, which has to notice by itself.
            case Step::DeleteCanvas: delete canvas.data(); break;
            case Step::Release: EXPECT_EQ(path.release(), canvas.data()); break;
            }
        }
        // Read before any posted event is delivered, so the path must already be inactive as soon
        // as the canvas is deleted.
        EXPECT_EQ(path.active(), c.active);
        EXPECT_EQ(path.canvas() != nullptr, c.hasCanvas);
        EXPECT_EQ(path.taken(), c.taken);
        // No event loop runs here, so the queued calls to the view are delivered by hand. The loss
        // is reported through them, and the count below would otherwise still be 0.
        QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
        EXPECT_EQ(owner.losses, c.losses);
    }
}

// The watchdog reverts only a path still on with nothing presented; a path lost meanwhile
// or never started is left alone, and a presented frame clears the start.
TEST(GpuCanvasPathTest, TheFirstFrameWatchdogFindsThePathGonePresentedOrMissed)
{
    test::styleTestApp();
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool presented;
        GpuCanvasPath::FirstFrame found;
    };
    const Case cases[] = {
        {"nothing taken", {}, false, GpuCanvasPath::FirstFrame::Gone},
        {"taken, GL not started", {Step::Take}, false, GpuCanvasPath::FirstFrame::Gone},
        {"on, nothing presented", {Step::Take, Step::Activate}, false, GpuCanvasPath::FirstFrame::Missed},
        {"on, a frame presented", {Step::Take, Step::Activate}, true, GpuCanvasPath::FirstFrame::Presented},
        {"canvas deleted", {Step::Take, Step::Activate, Step::DeleteCanvas}, false, GpuCanvasPath::FirstFrame::Gone},
        {"released", {Step::Take, Step::Activate, Step::Release}, false, GpuCanvasPath::FirstFrame::Gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget view;
        CountingOwner owner;
        GpuCanvasPath path;
        // Stands in for asking a real canvas about its frames. It refers to the case by reference,
        // which is valid because the path ends with the same loop pass.
        path.hooks.hasPresented = [&c](QWidget*) { return c.presented; };
        QPointer<QWidget> canvas = new QWidget(&view);
        for (const Step step : c.steps) {
            switch (step) {
            case Step::Take: path.take(canvas, &view, &owner); break;
            case Step::Activate: path.activate(); break;
            case Step::DeleteCanvas: delete canvas.data(); break;
            case Step::Release: path.release(); break;
            }
        }
        // No events are delivered first, so Gone has to come from the path's own state and not
        // from the owner hearing of the loss.
        EXPECT_EQ(path.firstFrame(), c.found);
    }
}

TEST(GpuCanvasPathTest, TheWatchdogIsArmedThroughTheHooksWithTheFirstFramesBudget)
{
    test::styleTestApp();
    QWidget view;
    GpuCanvasPath path;
    path.hooks.firstFrameBudgetMs = 700;
    QObject* armedOn = nullptr;
    int armedMs = 0;
    std::function<void()> armed;
    // Takes the place of a timer and keeps what it was given, so the budget can be checked without
    // waiting and the watchdog can be run by hand.
    path.hooks.armWatchdog = [&](QObject* on, int ms, std::function<void()> watchdog) {
        armedOn = on;
        armedMs = ms;
        armed = std::move(watchdog);
    };
    int runs = 0;
    path.armWatchdog(&view, [&runs] { ++runs; });
    EXPECT_EQ(armedOn, &view);
    EXPECT_EQ(armedMs, 700);
    EXPECT_EQ(runs, 0) << "not before the budget has passed";
    // Stops here if nothing was armed, since calling an empty std::function throws.
    ASSERT_TRUE(armed);
    armed();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace veltrane
