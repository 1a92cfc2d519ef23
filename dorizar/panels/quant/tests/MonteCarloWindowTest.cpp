/*
 * Runs the simulation panel and checks its paths, percentile bands and touch share against values
 * recomputed from the paths it holds, then its painting and hover. Two kinds of work leave the GUI
 * thread: a RE-SIM and the drawing of the fan image. Both deliver their results through the event
 * loop, so a test sees the old state until it waits or lets posted events run. The helpers
 * resimulate and landFan do that waiting. Tests that compare samples reseed the panel's generator
 * first, since the sample depends on its state.
 */
#include "panels/quant/MonteCarloWindow.h"

#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"
#include "TranslationMissRun.h"
#include "PointerMoves.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrane {
namespace {

class MonteCarloTest : public ::testing::Test {
protected:
    MonteCarloTest() { testing_support::quantTestApp(); }
};

// RE-SIM runs on the thread pool; its result lands through the event loop.
void resimulate(MonteCarloWindow& window)
{
    // The result cannot land before the event loop runs, so the panel must still be simulating
    // right after the call. A fatal assertion here leaves only this helper, and the calling test
    // goes on.
    window.onResimulate();
    ASSERT_TRUE(window.isSimulating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isSimulating(); }, 10000));
}

// Recounts the touched paths independently of the panel. A barrier above spot is hit from below,
// and one at or below spot from above. The count starts at day 1, because with the barrier at spot
// the starting price would make each path a hit: 100, 101, 102 is no touch of 100, while 100, 101,
// 99 is one.
int touchedPaths(const MonteCarloWindow& window, double spot, double barrier)
{
    int touched = 0;
    for (const std::vector<double>& path : window.simulatedPaths()) {
        bool hit = false;
        for (std::size_t i = 1; i < path.size(); ++i)
            hit = hit || (barrier > spot ? path[i] >= barrier : path[i] <= barrier);
        touched += hit ? 1 : 0;
    }
    return touched;
}

TEST_F(MonteCarloTest, TheDefaultsSimulateTwoHundredPathsOfThirtyOneCloses)
{
    MonteCarloWindow window;
    ASSERT_EQ(window.simulatedPaths().size(), 200u);
    for (const auto& path : window.simulatedPaths())
        ASSERT_EQ(path.size(), 31u);
    // Thirty days plus the start give 31 closes. The paths share the starting price, so each band
    // begins at exactly 100.
    for (int q : {10, 16, 50, 84, 90}) {
        ASSERT_EQ(window.band(q).size(), 31u);
        EXPECT_EQ(window.band(q).front(), 100.0) << q;
    }
    // Ranks 20, 32, 100, 168, 180 of each day's sorted closes.
    std::vector<double> last;
    for (const auto& path : window.simulatedPaths())
        last.push_back(path.back());
    // The ranks are zero-based positions in the sorted closes: percentile 16 of 200 paths is 16 *
    // 200 / 100 = 32.
    std::sort(last.begin(), last.end());
    EXPECT_EQ(window.band(10).back(), last[20]);
    EXPECT_EQ(window.band(16).back(), last[32]);
    EXPECT_EQ(window.median().back(), last[100]);
    EXPECT_EQ(window.band(84).back(), last[168]);
    EXPECT_EQ(window.band(90).back(), last[180]);
    EXPECT_DOUBLE_EQ(window.touchShare(), touchedPaths(window, 100, 110) / 200.0);
}

TEST_F(MonteCarloTest, ReSimDrawsAFreshSampleAndABarrierAtSpotIsADownBarrier)
{
    MonteCarloWindow window;
    window.reseedForTest(42);
    window.pathsBox()->setValue(10);
    window.barrierBox()->setValue(100);
    // The median and the paths are copied before the run starts, because the landing result
    // replaces them.
    const double before = window.median().back();
    const std::vector<std::vector<double>> held = window.simulatedPaths();
    window.onResimulate();
    EXPECT_EQ(window.simulatedPaths(), held) << "the held fan stays until the new one lands";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isSimulating(); }, 10000));
    ASSERT_EQ(window.simulatedPaths().size(), 10u);
    EXPECT_NE(window.median().back(), before);
    // 10 * 10 / 100 is 1 and 16 * 10 / 100 truncates to 1, so the two bands pick the same path
    // rank on each day.
    EXPECT_EQ(window.band(10), window.band(16)) << "ranks 1 and 1 with ten paths";
    EXPECT_DOUBLE_EQ(window.touchShare(), touchedPaths(window, 100, 100) / 10.0);
    // A path at or below 100 on day 1 has touched the down barrier already, so the touched count
    // cannot be smaller than this number.
    int firstDayAtOrBelow = 0;
    for (const auto& path : window.simulatedPaths())
        firstDayAtOrBelow += path[1] <= 100 ? 1 : 0;
    EXPECT_GE(window.touchShare() * 10, firstDayAtOrBelow);

    // The same seed must give the same median again, while a second run without reseeding must go
    // on from where the first one stopped. Were the advanced state lost on the pool, the second
    // run would repeat the first.
    window.reseedForTest(42);
    resimulate(window);
    const std::vector<double> again = window.median();
    resimulate(window);
    EXPECT_NE(window.median(), again) << "the generator's state came back with the result";
    window.reseedForTest(42);
    resimulate(window);
    EXPECT_EQ(window.median(), again) << "the panel's generator alone decides the sample";

    // A RE-SIM superseded by a newer one never lands.
    window.pathsBox()->setValue(20);
    window.onResimulate();
    // The path count changes while the run of 20 is still pending, so the size of the result tells
    // which run has landed.
    window.pathsBox()->setValue(30);
    resimulate(window);
    EXPECT_EQ(window.simulatedPaths().size(), 30u);
    // Gives a late result of the older run the chance to be delivered before the size is checked
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.simulatedPaths().size(), 30u);
}

// The area must lie inside both images, which may differ in size, since QImage::pixel is not valid
// outside its image.
int changedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return changed;
}

// Waits for the pool's fan drawing and takes its queued result.
void landFan()
{
    // The order matters: waiting for the pool first makes sure the result has been posted, and
    // only then is there something for sendPostedEvents to deliver.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

TEST_F(MonteCarloTest, TheFanIsDrawnOnThePoolAndShownOnceItLands)
{
    MonteCarloWindow window;
    window.pathsBox()->setValue(2000);
    window.daysBox()->setValue(120);
    window.simulate();
    window.resize(700, 500);
    const QRect plot(40, 90, 500, 360);

    // No events are processed between this grab and the checks below, so the fan cannot land in
    // between, however fast the pool is.
    const QImage withoutFan = window.grab().toImage();
    EXPECT_TRUE(window.isDrawingFan());
    EXPECT_FALSE(window.hasFanImage()) << "the first frame is painted without waiting for the fan";

    landFan();
    ASSERT_TRUE(window.hasFanImage());
    EXPECT_FALSE(window.isDrawingFan());
    EXPECT_EQ(window.fanImagesDrawn(), 1);
    EXPECT_NE(window.fanDrawnOn(), QThread::currentThread()) << "no path is drawn on the GUI thread";
    const QImage withFan = window.grab().toImage();
    EXPECT_GT(changedPixels(withoutFan, withFan, plot), 5000) << "the landed fan is shown";

    // A hover repaints with the image held; only a new size or run asks for another.
    testing_support::movePointerOnto(&window, QPoint(300, 300));
    window.grab();
    EXPECT_FALSE(window.isDrawingFan());
    window.resize(760, 520);
    // The new size asks for a new image. Compared with the frame that had no fan, the plot must
    // still differ, which shows the old image staying in use.
    const QImage resized = window.grab().toImage();
    EXPECT_TRUE(window.isDrawingFan());
    EXPECT_GT(changedPixels(withoutFan, resized, plot), 5000) << "the old fan is shown until the new one lands";
    landFan();
    EXPECT_EQ(window.fanImagesDrawn(), 2);
    // The size is unchanged here, so the new run alone must cause the third drawing.
    window.simulate();
    window.grab();
    EXPECT_TRUE(window.isDrawingFan());
    landFan();
    EXPECT_EQ(window.fanImagesDrawn(), 3);
    EXPECT_NE(window.fanDrawnOn(), QThread::currentThread());
}

TEST(MonteCarloHoverTest, IndexAcrossThePlotWithFourPixelsOfSlack)
{
    // 646 px: box 600 wide, data from x 39 to 36 + 600 - 1 - 80 = 555.
    struct Case {
        int x;
        int index;
    };
    // The 516 px from 39 to 555 hold 30 steps of 17.2 px, so x = 297 is (297 - 39) / 17.2 = 15.
    // The slack ends at 35 on the left and at 559 on the right, and one pixel further gives -1.
    for (const Case& c : {Case{35, 0}, Case{34, -1}, Case{39, 0}, Case{555, 30}, Case{559, 30}, Case{560, -1},
                          Case{297, 15}})
        EXPECT_EQ(monteCarloHoverIndex(c.x, 646, 31), c.index) << c.x;
    // At a width of 50 the data would end left of where it starts.
    EXPECT_EQ(monteCarloHoverIndex(40, 50, 31), -1) << "no span left";
}

// The footer is filled with the run's path count from its translated template and drawn as it is.
TEST_F(MonteCarloTest, TheFilledFooterIsNoTranslationMiss)
{
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        // The recorder is set up before the window, so texts looked up while the window is being
        // built are covered too.
        const testing_support::TranslationMissRun run(code);
        MonteCarloWindow window;
        window.resize(1400, 500);
        window.grab();
        landFan();
        window.grab();
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
    }
}

TEST_F(MonteCarloTest, PaintsTheFanAndFollowsTheMouse)
{
    MonteCarloWindow window;
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first paint asks the pool for the fan; the picture is judged once it landed.
    window.grab();
    landFan();
    const QImage image = window.grab().toImage();
    const QRect plot(40, 90, 560, 380);
    EXPECT_GT(testing_support::countNear(image, plot, uiPalette().magenta), 30) << "the median";
    // The area reaches further right than the plot so that it takes in the tag beside it.
    EXPECT_GT(testing_support::countNear(image, QRect(40, 60, 660, 420), uiPalette().negative), 30)
        << "barrier line and P10 tag";

    testing_support::movePointerOnto(&window, QPoint(300, 300));
    EXPECT_GE(window.hoveredDay(), 0);
    const QImage hovered = window.grab().toImage();
    // The read-out box (about 80 x 56 px) and the dashed day line change the picture.
    int changed = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            changed += hovered.pixel(x, y) != image.pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, 2000);
    const int day = window.hoveredDay();
    // At 700 px the 30 days span 570 px, or 19 px a day, so moving one pixel stays on the same
    // day.
    QTest::mouseMove(&window, QPoint(301, 300));
    EXPECT_EQ(window.hoveredDay(), day);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_EQ(window.hoveredDay(), -1);
}

} // namespace
} // namespace veltrane
