/*
 * Checks that a panel draws from a cached image until it is resized or marked dirty, and that its
 * periodic callback runs only while it is visible. The test panel counts paint events and content
 * paintings separately, which tells a frame served from the cache from one that was drawn anew.
 * Ticks are delivered by hand as timer events, so the tests never wait for real time. The
 * application must exist before any panel, so the fixtures declare it first.
 */
#include "panels/framework/PerfPanel.h"

#include "ChildTestProcess.h"
#include "FrameworkTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::frameworkTestApp;

// Fills its whole rectangle with `colour` and records what each regeneration was given;
// `frames` counts every paint event, cached or not.
class CountingPanel : public PerfPanel {
public:
    // Changing this doesn't mark the panel dirty, so it stands in for data that has changed
    // without the cache being told.
    QColor colour = Qt::red;
    bool hairline = false; // a half-logical-pixel column at the left edge
    int frames = 0;
    int paints = 0;
    QRect lastRect;
    QSize lastDevicePixels;
    QPainter::RenderHints lastHints;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Counted before the base class decides whether to redraw; it calls paintContent() only
        // when the cache is stale, so frames can run ahead of paints.
        ++frames;
        PerfPanel::paintEvent(event);
    }

    void paintContent(QPainter& painter, const QRect& rect) override
    {
        ++paints;
        lastRect = rect;
        // The painter's device is the cache itself, so this is its size in device pixels, while
        // rect is in logical ones: at ratio 2 a 50 x 21 rect comes with 100 x 42.
        lastDevicePixels = QSize(painter.device()->width(), painter.device()->height());
        lastHints = painter.renderHints();
        painter.fillRect(rect, colour);
        // Drawn after the fill, which would otherwise cover it.
        if (hairline)
            painter.fillRect(QRectF(0, 0, 0.5, rect.height()), Qt::blue);
    }
};

QColor shownColour(PerfPanel& panel)
{
    // grab() renders the panel through its paint event, so it shows what a user would see but also
    // adds to frames. The centre pixel is read because it lies well away from the hairline.
    const QImage image = panel.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Shown and exposed, so repaint() paints at once.
void showExposed(PerfPanel& panel)
{
    panel.show();
    // The exposure reaches the panel through the event loop, and until then repaint() has no
    // exposed window to paint.
    QCoreApplication::processEvents();
}

class PerfPanelPaintTest : public ::testing::Test {
protected:
    PerfPanelPaintTest() { panel.resize(64, 40); }

    // Members are constructed in the order they are declared, so this must stay above the panel.
    QApplication* app = frameworkTestApp(); // before any widget
    CountingPanel panel;
};

TEST_F(PerfPanelPaintTest, FirstPaintRegeneratesTheFullResolutionCache)
{
    EXPECT_EQ(panel.regenCount(), 0);
    showExposed(panel);
    // Showing a window may bring more than one paint event, so frames has only a lower bound,
    // while the content must be painted exactly once.
    ASSERT_GE(panel.frames, 1);
    EXPECT_EQ(panel.paints, 1);
    EXPECT_EQ(panel.regenCount(), 1);
    EXPECT_EQ(shownColour(panel), QColor(Qt::red));
    EXPECT_EQ(panel.lastRect, QRect(0, 0, 64, 40));
    EXPECT_EQ(panel.lastDevicePixels, perfCacheSize(panel.size(), panel.devicePixelRatioF()));
    EXPECT_TRUE(panel.lastHints.testFlag(QPainter::Antialiasing));
    EXPECT_TRUE(panel.lastHints.testFlag(QPainter::TextAntialiasing));
}

TEST_F(PerfPanelPaintTest, CleanRepaintsReuseTheCache)
{
    showExposed(panel);
    const int framesBefore = panel.frames;
    panel.repaint();
    panel.repaint();
    // Checked before shownColour(), whose grab would add another frame.
    EXPECT_EQ(panel.frames, framesBefore + 2);
    EXPECT_EQ(shownColour(panel), QColor(Qt::red));
    EXPECT_EQ(panel.paints, 1);
    EXPECT_EQ(panel.regenCount(), 1);
}

TEST_F(PerfPanelPaintTest, DataChangeShowsOnlyAfterMarkContentDirty)
{
    showExposed(panel);
    panel.colour = Qt::blue;
    // The blue is set but not announced, so each repaint must still give the cached red.
    for (int i = 0; i < 3; ++i) {
        panel.repaint();
        EXPECT_EQ(shownColour(panel), QColor(Qt::red)) << "repaint " << i;
    }
    EXPECT_EQ(panel.regenCount(), 1);

    panel.markContentDirty();
    panel.repaint();
    EXPECT_EQ(panel.regenCount(), 2);
    EXPECT_EQ(shownColour(panel), QColor(Qt::blue));
    QCoreApplication::processEvents(); // the update() markContentDirty queued
    // The queued update finds a cache that repaint() has already renewed, so it must not
    // regenerate a second time.
    EXPECT_EQ(panel.regenCount(), 2);
}

TEST_F(PerfPanelPaintTest, ResizeRegeneratesOnceWhileClean)
{
    showExposed(panel);
    panel.resize(90, 31);
    // This repaint, the events after it and the later grab may each paint, yet only the first may
    // regenerate: one for the first show and one for the new size make 2.
    panel.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.regenCount(), 2);
    EXPECT_EQ(panel.lastRect, QRect(0, 0, 90, 31));
    EXPECT_EQ(panel.lastDevicePixels, perfCacheSize(QSize(90, 31), panel.devicePixelRatioF()));
    shownColour(panel);
    EXPECT_EQ(panel.regenCount(), 2);
}

TEST(PerfPanelCacheSizeTest, RoundsHalfAwayFromZeroAndNeverBelowOnePixel)
{
    struct Case {
        const char* name;
        QSize logical;
        qreal dpr;
        QSize pixels;
    };
    // Each side is multiplied by the ratio and rounded on its own: 101 x 1.5 = 151.5 gives 152,
    // and 5 x 1.25 = 6.25 gives 6. A result of 0, as from 3 x 0.1 = 0.3, is raised to 1, because a
    // pixmap without pixels can't be painted on.
    const Case cases[] = {
        {"unit ratio", {100, 50}, 1.0, {100, 50}},
        {"retina full hd", {1920, 1080}, 2.0, {3840, 2160}},
        {"fractional ratio rounds half up", {101, 33}, 1.5, {152, 50}},
        {"quarter steps", {7, 5}, 1.25, {9, 6}},
        {"empty widget", {0, 0}, 1.0, {1, 1}},
        {"empty width at ratio 2", {0, 10}, 2.0, {1, 20}},
        {"tiny product below half", {3, 1}, 0.1, {1, 1}},
        {"exact half", {1, 3}, 0.5, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(perfCacheSize(c.logical, c.dpr), c.pixels);
    }
}

// The application's ratio is fixed at start-up: at any other ratio this test runs itself
// again in a child process started with QT_SCALE_FACTOR=2.
void expectPassesInChildAtRatioTwo(const char* testName)
{
    testing_support::expectPassesInChild(testName, {{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")},
                                                    {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
}

TEST(PerfPanelScaledTest, CacheHoldsDevicePixelsAtRatioTwo)
{
    frameworkTestApp();
    CountingPanel panel;
    // In the child the ratio is 2, so this branch is skipped and the checks below run; that also
    // keeps the child from starting another one.
    if (panel.devicePixelRatioF() != 2.0) {
        // Must match this test's suite and name exactly, since it selects what the child runs.
        expectPassesInChildAtRatioTwo("PerfPanelScaledTest.CacheHoldsDevicePixelsAtRatioTwo");
        return;
    }
    panel.hairline = true;
    panel.resize(50, 21);
    showExposed(panel);
    EXPECT_EQ(panel.regenCount(), 1);
    EXPECT_EQ(panel.lastDevicePixels, QSize(100, 42));
    EXPECT_EQ(panel.lastRect, QRect(0, 0, 50, 21));
    // Drawn at device resolution: the half-pixel column is exactly one sharp device column.
    const QImage image = panel.grab().toImage();
    // Asserted first so that the pixel positions below are known to lie inside the image.
    ASSERT_EQ(image.size(), QSize(100, 42));
    // Half a logical pixel times 2 is one device pixel, so column 0 is pure blue and column 1 pure
    // red. A cache at logical resolution would blend the two and then stretch the result.
    EXPECT_EQ(image.pixelColor(0, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(1, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(99, 41), QColor(Qt::red));
}

// Delivers one timeout of the panel's tick timer, as the event loop would; false when
// there is no running timer to deliver it.
bool deliverTick(PerfPanel& panel)
{
    // The timer is found as a QObject child of the panel, so a panel that was never given a tick
    // has none and the result is false.
    auto* timer = panel.findChild<QTimer*>();
    if (!timer || !timer->isActive())
        return false;
    QTimerEvent event(timer->timerId());
    // sendEvent() returns only after the event is handled, so the callback has run when this
    // function returns.
    QCoreApplication::sendEvent(timer, &event);
    return true;
}

class PerfPanelTickTest : public ::testing::Test {
protected:
    std::function<void()> counting(int& calls)
    {
        // The callback holds a reference, so the counter must live for as long as a tick can still
        // reach it.
        return [&calls] { ++calls; };
    }

    QApplication* app = frameworkTestApp(); // before any widget
    CountingPanel panel;
    int ticks = 0;
};

// The steps are one continuous history of a single panel, so reordering them changes the expected
// numbers. Each row gives the state after its step; for Deliver, ticking is also whether a running
// timer was there to take the timeout.
TEST_F(PerfPanelTickTest, RunsOnlyWhileVisibleAndCatchesUpOnEveryShow)
{
    enum class Step { SetTick, Show, ShowEvent, Hide, Deliver };
    struct Case {
        const char* name;
        Step step;
        bool ticking;
        int ticks;
    };
    const Case steps[] = {
        {"set on a hidden panel stays paused", Step::SetTick, false, 0},
        {"nothing to deliver while paused", Step::Deliver, false, 0},
        {"show starts with one immediate tick", Step::Show, true, 1},
        {"the timer drives the callback", Step::Deliver, true, 2},
        {"hide pauses", Step::Hide, false, 2},
        {"no tick while hidden", Step::Deliver, false, 2},
        {"show again resumes with one more tick", Step::Show, true, 3},
        {"a window-system show while running adds nothing", Step::ShowEvent, true, 3},
        {"running again", Step::Deliver, true, 4},
    };
    for (const Case& c : steps) {
        SCOPED_TRACE(c.name);
        switch (c.step) {
        case Step::SetTick: panel.setTick(500, counting(ticks)); break;
        case Step::Show: panel.show(); break;
        case Step::ShowEvent: {
            // Sent straight to the panel while it is already visible and ticking, so it must not
            // bring the extra tick that a real show does: the count stays at 3.
            QShowEvent event;
            QCoreApplication::sendEvent(&panel, &event);
            break;
        }
        case Step::Hide: panel.hide(); break;
        case Step::Deliver: EXPECT_EQ(deliverTick(panel), c.ticking); break;
        }
        EXPECT_EQ(panel.isTicking(), c.ticking);
        EXPECT_EQ(ticks, c.ticks);
    }
}

TEST_F(PerfPanelTickTest, SetTickOnVisiblePanelStartsWithoutTickingAndReplacesInPlace)
{
    panel.show();
    panel.setTick(500, counting(ticks));
    EXPECT_TRUE(panel.isTicking());
    // Unlike show(), setting a tick on a visible panel starts the timer without an immediate call.
    EXPECT_EQ(ticks, 0);

    int replacementTicks = 0;
    panel.setTick(250, counting(replacementTicks));
    // Replacing the tick must reuse the timer. A second one would leave the old interval running
    // beside the new.
    const auto timers = panel.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers.front()->interval(), 250);
    EXPECT_FALSE(timers.front()->isSingleShot());
    EXPECT_TRUE(panel.isTicking());
    EXPECT_EQ(replacementTicks, 0);

    ASSERT_TRUE(deliverTick(panel));
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(replacementTicks, 1);
}

TEST_F(PerfPanelTickTest, EmptyCallbackDoesNothing)
{
    panel.setTick(500, counting(ticks));
    // Calling an empty std::function throws, so the panel has to test for one at each timeout. The
    // timer itself still runs.
    panel.setTick(500, {});
    panel.show();
    EXPECT_TRUE(panel.isTicking());
    ASSERT_TRUE(deliverTick(panel));
    EXPECT_EQ(ticks, 0);
}

TEST_F(PerfPanelTickTest, CallbackMayReplaceItselfWhileRunning)
{
    // The running callback must outlive its own replacement: its captures stay valid.
    auto capture = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = capture;
    bool captureAliveAfterSwap = false;
    panel.show();
    // The shared pointer is moved into the callback, which becomes its only owner, so watched
    // expires at the moment the callback is destroyed.
    panel.setTick(500, [this, &watched, &captureAliveAfterSwap, capture = std::move(capture)] {
        // The captures are copied to locals before the swap, so if the running callback were
        // destroyed by it, the lines after would still read valid memory and the test would fail
        // by its expectation.
        auto* self = this;
        bool* alive = &captureAliveAfterSwap;
        const std::weak_ptr<int>* watch = &watched;
        self->panel.setTick(1000, self->counting(self->ticks));
        *alive = !watch->expired();
    });
    ASSERT_TRUE(deliverTick(panel));
    EXPECT_TRUE(captureAliveAfterSwap);
    EXPECT_TRUE(watched.expired()); // and it is released once it returns
    // The second timeout reaches the replacement, which raises ticks to 1; the first callback
    // never touched that count.
    ASSERT_TRUE(deliverTick(panel));
    EXPECT_EQ(ticks, 1);
}

TEST_F(PerfPanelTickTest, PanelWithoutTickHasNoTimer)
{
    panel.show();
    panel.hide();
    panel.show();
    // Neither showing nor hiding may create a timer; only setTick() does.
    EXPECT_EQ(panel.findChild<QTimer*>(), nullptr);
    EXPECT_FALSE(panel.isTicking());
    EXPECT_FALSE(deliverTick(panel));
}

} // namespace
} // namespace veltrane
