// GPU adoption and its fall-back, the first-frame watchdog, the repaint cadence and the
// raster surface's life across resizes.
#include "DomTestSupport.h"
#include "GuiThreadWorkRecorder.h"

#include "dom/DomPalette.h"

#include "services/tests/LogTestSupport.h"
#include "ui/GpuProbeNotifier.h"
#include "ui/PaintPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrane::testing_support {
namespace {

// The GPU side as a test sees it: a fixed policy and verdict, plain widgets as canvases.
struct FakeGpu {
    bool candidate = true;
    int verdict = kGpuVerdictPending;
    QString detail = QStringLiteral("probe detail");
    bool presented = false;
    int scheduled = 0;
    int created = 0;
    // Canvases created while the settings file already held the crash flag. It falls behind
    // created if GL is reached before the flag is written.
    int createdWithTheFlagOnDisk = 0;

    // The lambdas read the fake's fields when they are called, not when the hooks are handed over.
    // A test can therefore change the verdict or presented afterwards and the window sees it, and
    // the fake has to outlive the window.
    GpuCanvasHooks hooks()
    {
        GpuCanvasHooks h;
        h.policy = [this] {
            GpuRenderPolicy p;
            p.glCandidate = candidate;
            p.summary = QStringLiteral("policy says raster");
            return p;
        };
        h.persistedVerdict = [this] {
            GpuProbeVerdict v;
            v.verdict = verdict;
            v.detail = detail;
            return v;
        };
        // Counts the request and runs no probe. A test that needs a verdict delivers it itself.
        h.scheduleSelfTest = [this] { ++scheduled; };
        h.createCanvas = [this](SkiaGlCanvasOwner*, QWidget* parent) -> QWidget* {
            ++created;
            // What the settings file itself holds, not a change on its way.
            QFile file(testing_support::TestSettings().fileName());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("dom_gpu_init_crashed=true"))
                ++createdWithTheFlagOnDisk;
            return new QWidget(parent);
        };
        // No GL is started, so adoption can be tested on a machine without a usable GPU.
        h.startGl = [](QWidget*) {};
        h.hasPresented = [this](QWidget*) { return presented; };
        return h;
    }
};

class DomPresentationTest : public DomFixture {
protected:
    // A shown ladder whose GPU calls are the fake's; showing it runs the adoption.
    std::unique_ptr<DomV2Window> shownWindow()
    {
        // The hooks go in before show(), because by then adoption already asks them for the policy
        // and the verdict.
        auto window = makeWindow();
        window->setGpuHooks(gpu.hooks());
        window->resize(700, 700);
        window->show();
        landAdoption();
        return window;
    }

    // The crash flag of an adoption reached the disk, and the adoption went on.
    static void landAdoption()
    {
        // Two steps: wait for the settings writer, then deliver the queued call that carries the
        // adoption on. Without the second the canvas would not exist yet. Restricting it to
        // MetaCall events of the application object keeps paints and timers from running here.
        waitForSettingsBehind();
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }

    // A shown ladder with a book, its first frame painted and the events of showing it done.
    std::unique_ptr<DomV2Window> paintedLadderWithBook()
    {
        // The book goes in before the window is shown, so the first frame already has rows to
        // draw.
        auto window = makeWindow();
        window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 20, 10, 1));
        window->resize(700, 700);
        window->show();
        if (QTest::qWaitForWindowExposed(window.get()) && waitForSurfaceImages(*window))
            window->repaint();
        // Flushes what showing has queued, so that tests counting paints start from a quiet
        // window.
        QCoreApplication::processEvents();
        return window;
    }

    static int countOf(const std::string& text, const std::string& what)
    {
        // The search resumes one character after each hit, so overlapping matches count as well.
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // A member of the fixture, so it outlives the windows, which are local to the tests.
    FakeGpu gpu;
};

// One combination of setting, crash flag, environment, policy and verdict, with what adoption
// should make of it. The defaults describe a GPU candidate whose probe has not finished.
struct AdoptionCase {
    const char* name;
    std::optional<bool> wanted; // "render/dom_gpu"; empty: unset
    bool crashed = false;       // "render/dom_gpu_init_crashed"
    bool forced = false;        // VELTRANE_GPU=1
    bool candidate = true;
    int verdict = kGpuVerdictPending;
    bool expectCanvas = false;
    const char* expectLine = nullptr; // nullptr: no "dom v2" line at all
    bool expectScheduled = false;
};

// The rows fix which input wins. The policy comes first: even the forced mode needs a candidate.
// Forcing then overrides a stored false, the crash flag and an unsafe verdict. Without it the
// crash flag beats a safe verdict. An unset preference adopts on a safe verdict and otherwise
// stays silent, whereas an explicit wish for the GPU logs why it was not met.
const AdoptionCase kAdoptionCases[] = {
    {"WantedButUnsafeVerdictStaysRaster", true, false, false, true, kGpuVerdictUnsafe, false,
     "dom v2 [ES]: GPU not used -> CPU raster (probe detail)", false},
    {"UnsetAndUnsafeStopsSilently", std::nullopt, false, false, true, kGpuVerdictUnsafe, false, nullptr, false},
    {"UnsetAndPendingSchedulesSelfTestSilently", std::nullopt, false, false, true, kGpuVerdictPending, false,
     nullptr, true},
    {"UnsetAndSafeAdopts", std::nullopt, false, false, true, kGpuVerdictSafe, true,
     "dom v2 [ES]: GPU render ON (probe detail)", false},
    {"StoredCrashFlagKeepsRaster", true, true, false, true, kGpuVerdictSafe, false,
     "dom v2: prior GL-init crash flag set -> CPU raster", false},
    {"ForcedOverridesCrashFlag", false, true, true, true, kGpuVerdictUnsafe, true,
     "dom v2 [ES]: GPU render ON (VELTRANE_GPU=1 force)", false},
    {"ForcedStillNeedsPolicy", std::nullopt, true, true, false, kGpuVerdictSafe, false,
     "dom v2 [ES]: GPU not used -> CPU raster (VELTRANE_GPU=1 force)", false},
    {"NotCandidateGivesPolicyReason", true, false, false, false, kGpuVerdictSafe, false,
     "dom v2 [ES]: GPU not used -> CPU raster (policy says raster)", false},
};

class DomGpuAdoptionTest : public DomPresentationTest, public ::testing::WithParamInterface<AdoptionCase> {};

TEST_P(DomGpuAdoptionTest, FollowsSettingsVerdictAndPolicy)
{
    const AdoptionCase& c = GetParam();
    // Environment, stored settings and fake are all in place before shownWindow(), since adoption
    // runs while the window is being shown.
    ScopedEnv force("VELTRANE_GPU", c.forced ? std::optional<std::string>("1") : std::nullopt);
    // An unset preference is a case of its own, not the same as false, so nothing is stored for
    // it.
    if (c.wanted)
        store(QString::fromLatin1(DomV2Window::kGpuSettingKey), *c.wanted);
    store(QString::fromLatin1(DomV2Window::kGpuInitCrashedKey), c.crashed);
    gpu.candidate = c.candidate;
    gpu.verdict = c.verdict;

    auto window = shownWindow();

    EXPECT_EQ(window->parts().gpu.canvas() != nullptr, c.expectCanvas);
    EXPECT_EQ(window->parts().gpu.active(), c.expectCanvas);
    EXPECT_EQ(gpu.created, c.expectCanvas ? 1 : 0);
    if (c.expectLine) {
        EXPECT_TRUE(logged(c.expectLine)) << logText();
    } else {
        // Looks for the bare prefix, so a line with different wording would also break the silence
        // that is expected.
        EXPECT_EQ(countOf(logText(), "dom v2"), 0) << logText();
    }
    if (c.expectScheduled) {
        EXPECT_GE(gpu.scheduled, 1);
    }
    if (c.expectCanvas) {
        // Set before the canvas exists, so a driver crash leaves it behind.
        EXPECT_TRUE(stored(QString::fromLatin1(DomV2Window::kGpuInitCrashedKey)).toBool());
        // The canvas covers the ladder surface and stops above the order bar, whose buttons stay
        // ordinary widgets.
        EXPECT_EQ(window->parts().gpu.canvas()->geometry(), QRect(0, 0, 700, window->parts().surface.height));
    }
}

// The row's name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DomGpuAdoptionTest, ::testing::ValuesIn(kAdoptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The crash flag reaches the disk before GL is touched, written by the settings writer:
// the GUI thread neither writes nor syncs the settings file for an adoption, nor for the
// menu's GPU switch.
TEST_F(DomPresentationTest, TheCrashFlagIsOnDiskBeforeGlStartsAndTheGuiThreadNeverWritesIt)
{
    gpu.verdict = kGpuVerdictSafe;
    std::unique_ptr<DomV2Window> window;
    // Counts the settings file calls made on the GUI thread while the window is shown and adopted.
    // Zero means the flag went through the writer.
    EXPECT_EQ(settingsFileCallsDuring([&] { window = shownWindow(); }), 0);
    ASSERT_TRUE(window->parts().gpu.active());
    EXPECT_EQ(gpu.createdWithTheFlagOnDisk, 1);

    // Hidden before the flag landed: GL is never touched and the flag goes again.
    auto hidden = makeWindow();
    hidden->setGpuHooks(gpu.hooks());
    hidden->resize(700, 700);
    hidden->show();
    hidden->hide();
    // Lets the postponed half of the adoption run after hide(). It has to notice that the window
    // is hidden and stop before creating a canvas.
    landAdoption();
    EXPECT_FALSE(hidden->parts().gpu.active());
    // Still the one canvas of the first window.
    EXPECT_EQ(gpu.created, 1);
}

TEST_F(DomPresentationTest, HiddenWindowOnlySchedulesTheSelfTest)
{
    gpu.verdict = kGpuVerdictSafe;
    auto window = makeWindow();
    window->setGpuHooks(gpu.hooks());
    // The hooks ask the fake anew, so the retry sees a pending verdict although it was safe when
    // they were set.
    gpu.verdict = kGpuVerdictPending;
    window->retryGpuAdoption();
    EXPECT_EQ(gpu.scheduled, 1);
    EXPECT_EQ(window->parts().gpu.canvas(), nullptr);

    // The probe finishes later: the verdict is safe and the default now wants GL.
    gpu.verdict = kGpuVerdictSafe;
    window->resize(700, 700);
    window->show();
    // Showing has already begun an adoption with the safe verdict, and this second trigger arrives
    // while the flag is still on its way to the disk. The count of one below shows that the two do
    // not create two canvases.
    window->onGpuVerdictReady(true);
    landAdoption();
    EXPECT_TRUE(window->parts().gpu.active());
    EXPECT_EQ(gpu.created, 1);
}

TEST_F(DomPresentationTest, ProbeVerdictsReachTheLadderAndOnlyASafeOneAdopts)
{
    gpu.verdict = kGpuVerdictPending;
    auto window = shownWindow();
    ASSERT_EQ(window->parts().gpu.canvas(), nullptr);
    // The stored verdict is already safe when the signal says false. The ladder can therefore stay
    // on raster only by heeding the signal's argument.
    gpu.verdict = kGpuVerdictSafe;

    emit GpuProbeNotifier::instance()->verdictReady(false);
    EXPECT_EQ(window->parts().gpu.canvas(), nullptr) << "an unsafe verdict leaves the ladder on raster";
    EXPECT_EQ(gpu.created, 0);

    emit GpuProbeNotifier::instance()->verdictReady(true);
    landAdoption();
    EXPECT_TRUE(window->parts().gpu.active());
    EXPECT_EQ(gpu.created, 1);
    EXPECT_TRUE(stored(QString::fromLatin1(DomV2Window::kGpuInitCrashedKey)).toBool())
        << "marked before the first frame";
}

TEST_F(DomPresentationTest, WatchdogClearsCrashFlagOncePresented)
{
    gpu.verdict = kGpuVerdictSafe;
    auto window = shownWindow();
    ASSERT_TRUE(window->parts().gpu.active());
    // Calling the watchdog directly spares the test the 1.5 s wait. A presented frame shows that
    // the driver survived, so the crash flag can go.
    gpu.presented = true;
    window->gpuFirstFrameWatchdog(window->parts().gpu.canvas());
    EXPECT_FALSE(stored(QString::fromLatin1(DomV2Window::kGpuInitCrashedKey)).toBool());
    EXPECT_TRUE(window->parts().gpu.active());
}

TEST_F(DomPresentationTest, WatchdogWithoutPresentFallsBackToRaster)
{
    gpu.verdict = kGpuVerdictSafe;
    auto window = shownWindow();
    ASSERT_TRUE(window->parts().gpu.active());
    // presented is still false here, which is what a driver that never shows a frame looks like.
    window->gpuFirstFrameWatchdog(window->parts().gpu.canvas());
    EXPECT_FALSE(window->parts().gpu.active());
    EXPECT_EQ(window->parts().gpu.canvas(), nullptr);
    EXPECT_TRUE(logged("dom v2 [ES]: GPU first-frame watchdog fired (no present in 1.5s) -> reverting to CPU raster"));
    EXPECT_TRUE(logged("dom v2 [ES]: GPU path unavailable -> reverting to CPU raster"));
    // The flag stays: this driver never showed a frame.
    EXPECT_TRUE(stored(QString::fromLatin1(DomV2Window::kGpuInitCrashedKey)).toBool());
}

TEST_F(DomPresentationTest, WatchdogIgnoresACanvasThatIsNoLongerTheWindows)
{
    gpu.verdict = kGpuVerdictSafe;
    auto window = shownWindow();
    // Stands for a canvas that was replaced before its watchdog fired. Nothing has been presented,
    // so if the pointer were not compared the live canvas would be dropped.
    QWidget stranger;
    window->gpuFirstFrameWatchdog(&stranger);
    EXPECT_TRUE(window->parts().gpu.active());
    EXPECT_FALSE(logged("watchdog fired"));
}

TEST_F(DomPresentationTest, ClosingOnGpuClearsTheCrashFlag)
{
    gpu.verdict = kGpuVerdictSafe;
    auto window = shownWindow();
    ASSERT_TRUE(stored(QString::fromLatin1(DomV2Window::kGpuInitCrashedKey)).toBool());
    // Destroying the window is an orderly end of the GPU path, so the flag must not keep the next
    // start on raster.
    window.reset();
    EXPECT_FALSE(stored(QString::fromLatin1(DomV2Window::kGpuInitCrashedKey)).toBool());
}

TEST_F(DomPresentationTest, ACanvasDeletedUnderTheLadderReturnsItToARasterSurface)
{
    gpu.verdict = kGpuVerdictSafe;
    auto window = shownWindow();
    ASSERT_TRUE(window->parts().gpu.active());
    // Deleted from outside, without the window being asked. active() has to be false at once,
    // while the rebuild as a raster surface follows in a call posted to the window.
    delete window->parts().gpu.canvas();
    EXPECT_FALSE(window->parts().gpu.active()) << "no GPU path without its canvas";
    // Delivers that posted call, and nothing else that is waiting for the window.
    QCoreApplication::sendPostedEvents(window.get(), QEvent::MetaCall);
    EXPECT_EQ(window->parts().gpu.canvas(), nullptr);
    EXPECT_TRUE(window->surfaceMatchesSize());
    EXPECT_EQ(window->parts().surface.image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(countOf(logText(), "GPU path unavailable"), 1);
}

TEST_F(DomPresentationTest, PathLostReturnsToARasterSurface)
{
    gpu.verdict = kGpuVerdictSafe;
    auto window = shownWindow();
    ASSERT_TRUE(window->parts().gpu.active());
    window->onGpuPathLost();
    EXPECT_FALSE(window->parts().gpu.active());
    EXPECT_EQ(window->parts().gpu.canvas(), nullptr);
    // The cached static layer goes with the GPU path, so the next frame draws it again instead of
    // reusing it.
    EXPECT_FALSE(window->parts().staticLayer.valid);
    EXPECT_TRUE(window->surfaceMatchesSize());
    EXPECT_EQ(window->parts().surface.image.format(), QImage::Format_ARGB32_Premultiplied);

    // A second report has nothing left to drop and logs nothing.
    const int lines = countOf(logText(), "GPU path unavailable");
    window->onGpuPathLost();
    EXPECT_EQ(countOf(logText(), "GPU path unavailable"), lines);
}

// -- pacing --

struct PacingCase {
    // Describes the state of a ladder by the age of its data and pending requests. An expected
    // interval of 0 means that no repaint is due by cadence.
    const char* name;
    int64_t bookAgeMs;  // < 0: no book
    int64_t printAgeMs; // < 0: no print
    bool flash = false;
    bool repaintSoon = false;
    bool paintedFirst = false; // lets the renderer lay out rows, so an idle view is settled
    int expectInterval;
};

// A recent print sets the pace first: 33 ms at half a second, 100 ms at two and a half, no effect
// at 31 s. An ageing book asks for slow frames, 500 ms at 10 s and 1000 ms at 40 s. A click flash
// needs 33 ms. A requested repaint takes 33 ms, or 16 ms once the view is laid out and settled.
const PacingCase kPacingCases[] = {
    {"PrintTwoAndAHalfSecondsAgo", 2500, 2500, false, false, false, 100},
    {"FreshPrint", 500, 500, false, false, false, 33},
    {"PrintThirtyOneSecondsAgoFreshBook", 1000, 31000, false, false, false, 0},
    {"BookTenSecondsOld", 10000, -1, false, false, false, 500},
    {"BookFortySecondsOld", 40000, -1, false, false, false, 1000},
    {"ClickFlashRunning", 1000, -1, true, false, false, 33},
    {"RepaintSoonWhileUnsettled", 1000, -1, false, true, false, 33},
    {"RepaintSoonWhileSettled", 1000, -1, false, true, true, 16},
    {"IdleFreshBook", 1000, -1, false, false, true, 0},
};

class DomPacingTest : public DomPresentationTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(DomPacingTest, ChoosesTheCadence)
{
    const PacingCase& c = GetParam();
    auto window = makeWindow();
    window->setGpuHooks(gpu.hooks());
    const int64_t start = kDomNowMs;
    if (c.bookAgeMs >= 0) {
        // Ages are made by setting the clock back before the data comes in, as the ladder stamps
        // it with the current time. The clock then returns to start for the measurement.
        setNow(start - c.bookAgeMs);
        window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 20, 10, 1));
        ASSERT_TRUE(window->parts().quote.hasBook);
    }
    if (c.printAgeMs >= 0) {
        setNow(start - c.printAgeMs);
        window->ingestTrade(QStringLiteral("ES"), 5000.25, 2, true);
    }
    setNow(start);
    if (c.paintedFirst) {
        // The renderer lays out the rows; an unscrolled view is then settled.
        window->resize(700, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitForSurfaceImages(*window));
        window->repaint();
        ASSERT_GT(window->parts().grid.rowHeight(), 0);
    }
    // What ingest asked for is drawn first, and the frame took its snapshot.
    window->paceFrame();
    // Without these two calls the repaint requested by the ingest would still be pending, and its
    // interval would hide the one under test.
    window->snapshotForPaint(start);
    if (c.flash) {
        // An armed hotkey's limit at the best bid flashes like a click.
        window->toggleArmedFromChip();
        ASSERT_TRUE(window->hotkeyBuyBid());
    }
    // Requested after the pending frame was used up, so this request is the one that the interval
    // reflects.
    if (c.repaintSoon)
        window->requestRepaintSoon();
    EXPECT_EQ(window->paceIntervalMs(), c.expectInterval);
}

INSTANTIATE_TEST_SUITE_P(Cases, DomPacingTest, ::testing::ValuesIn(kPacingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DomPresentationTest, IdleLadderNeverRepaints)
{
    auto window = makeWindow();
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 20, 10, 1));
    window->snapshotForPaint(kDomNowMs);
    window->paceFrame(); // the book's own repaint
    // Runs for four seconds, during which the book ages but stays younger than the 10 s at which
    // the pacing table expects slow repaints. Both the interval and paceFrame() are checked, since
    // either could wake an idle ladder.
    for (int64_t t = 100; t <= 4000; t += 100) {
        setNow(kDomNowMs + t);
        window->snapshotForPaint(kDomNowMs + t);
        ASSERT_EQ(window->paceIntervalMs(), 0) << "at +" << t << " ms";
        ASSERT_FALSE(window->paceFrame()) << "at +" << t << " ms";
    }
}

TEST_F(DomPresentationTest, RefusedClickKeepsTheFramesComingWhileItsBannerShows)
{
    auto window = makeWindow();
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 20, 10, 1));
    window->snapshotForPaint(kDomNowMs);
    window->paceFrame(); // the book's own repaint
    ASSERT_FALSE(window->hotkeyMarket(true)) << "a safe ladder refuses";
    setNow(kDomNowMs + 100);
    ASSERT_TRUE(window->paceFrame()); // the repaint the refusal asked for
    // By now the frame at +100 ms has used up the repaint request. An idle ladder with the same
    // book would answer 0 here, so the 33 ms come from the banner.
    setNow(kDomNowMs + 500);
    EXPECT_EQ(window->paceIntervalMs(), 33);
}

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Passes the event on, so the watched widget still paints as usual.
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(DomPresentationTest, PacedFramesLeaveTheOrderBarsButtonsUnpainted)
{
    auto window = paintedLadderWithBook();
    ASSERT_TRUE(window->parts().surface.painted);

    PaintCounter counter;
    const QList<QPushButton*> buttons = window->parts().orderBar.buttons();
    for (QPushButton* button : buttons)
        button->installEventFilter(&counter);

    for (int frame = 1; frame <= 3; ++frame) {
        // Each round moves the clock 100 ms on and brings a trade, so a frame is due every time.
        // The paint counter must rise too, otherwise untouched buttons would prove nothing.
        setNow(kDomNowMs + frame * 100);
        window->ingestTrade(QStringLiteral("ES"), 5000.25, 2, true);
        const uint64_t before = window->parts().frames.paints;
        ASSERT_TRUE(window->paceFrame()) << "frame " << frame;
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_GT(window->parts().frames.paints, before) << "frame " << frame;
    }
    EXPECT_EQ(counter.paints, 0);

    // Where a button is hidden the ladder's own pixels show, so a frame repaints them.
    const QRegion region = window->liveFrameRegion();
    for (QPushButton* button : buttons) {
        const QPoint centre = button->geometry().center();
        EXPECT_EQ(region.contains(centre), !button->isVisibleTo(window.get())) << button->text().toStdString();
    }
    // Hiding a button must add its area to the region at once, or its last picture would stay on
    // the screen.
    window->parts().orderBar.buttons().constLast()->hide();
    EXPECT_TRUE(
        window->liveFrameRegion().contains(window->parts().orderBar.buttons().constLast()->geometry().center()));
}

// Levels, the basket and the session's stats arrive with the data: each paints at the
// ladder's next paced frame, where the pacer counts it, not at once beside the charts'.
struct DataRepaintCase {
    const char* name;
    // Called twice per test with identical values: the first call has to ask for a frame, the
    // second must not. A plain function pointer is enough because the lambdas capture nothing.
    void (*set)(DomV2Window&);
};

const DataRepaintCase kDataRepaintCases[] = {
    {"GexLevels",
     [](DomV2Window& w) { w.setGexLevels({DorizarGexLevel{5001.00, QStringLiteral("Call wall"), DorizarGexLevel::CallWall}}); }},
    {"BasketLegs",
     [](DomV2Window& w) { w.setMag7State({Mag7Leg{QStringLiteral("AAPL"), QStringLiteral("A"), 0.4, 1.0, 0}}, 1.0, {}, 0.1); }},
    {"SessionStats",
     [](DomV2Window& w) {
         SymbolSessionStats stats;
         stats.valid = true;
         stats.trades = 3;
         w.setSessionStats(stats);
     }},
};

class DomDataRepaintTest : public DomPresentationTest, public ::testing::WithParamInterface<DataRepaintCase> {};

TEST_P(DomDataRepaintTest, PaintsAtTheNextPacedFrameAndTheSameValuesPaintNothing)
{
    auto window = paintedLadderWithBook();
    ASSERT_TRUE(window->parts().surface.painted);
    // A paced frame at +100 ms, painted before the count starts: the first frame already
    // showed the book, so the tick is asked for.
    setNow(kDomNowMs + 100);
    // Waits for this frame by comparing with the earlier count, so a paint that arrives late
    // cannot be counted as one caused by the new data.
    const uint64_t frames = window->parts().frames.paints;
    window->requestRepaintSoon();
    ASSERT_TRUE(window->paceFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->parts().frames.paints > frames; }, 2000));
    QCoreApplication::processEvents();
    PaintCounter counter;
    window->installEventFilter(&counter);

    // The setter may mark a frame as wanted but must not paint, even when the event loop gets
    // several turns.
    GetParam().set(*window);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "painted outside its paced frame";
    // The request is held in this flag until the next paced frame takes it, 100 ms after the last
    // one.
    ASSERT_TRUE(window->parts().frames.repaintSoon);
    setNow(kDomNowMs + 200);
    ASSERT_TRUE(window->paceFrame());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);

    GetParam().set(*window);
    // The frame above cleared the flag, so finding it set would mean that equal values were taken
    // for a change.
    EXPECT_FALSE(window->parts().frames.repaintSoon) << "the same values asked for a frame";
}

INSTANTIATE_TEST_SUITE_P(Cases, DomDataRepaintTest, ::testing::ValuesIn(kDataRepaintCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DomPresentationTest, StaleBookRepaintsOnlyAtItsCadence)
{
    auto window = makeWindow();
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 20, 10, 1));
    // Ten seconds after the book the ladder is on the 500 ms cadence for stale books.
    const int64_t t0 = kDomNowMs + 10000;
    setNow(t0);
    window->snapshotForPaint(t0);
    ASSERT_TRUE(window->paceFrame());
    EXPECT_EQ(window->parts().surface.lastPaintTickMs, t0);
    int repaints = 0;
    // Ticks come every 16 ms, so the first one at least 500 ms after a paint is 512 ms after it.
    // That gives repaints at +512, +1024 and +1536; the next would fall at +2048, past the end of
    // the loop.
    for (int64_t t = 16; t <= 2000; t += 16) {
        setNow(t0 + t);
        window->snapshotForPaint(t0 + t);
        repaints += window->paceFrame() ? 1 : 0;
    }
    EXPECT_EQ(repaints, 3); // at about +500, +1000 and +1500 ms
}

TEST_F(DomPresentationTest, RepaintSoonIsConsumedByOneFrame)
{
    auto window = makeWindow();
    window->requestRepaintSoon();
    EXPECT_TRUE(window->paceFrame());
    EXPECT_FALSE(window->parts().frames.repaintSoon);
    // The second tick finds no request and no book, so there is nothing to draw.
    EXPECT_FALSE(window->paceFrame());
}

TEST_F(DomPresentationTest, FarPriceRecentresTheAnchor)
{
    auto window = makeWindow();
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 20, 10, 1));
    const double anchor = window->parts().grid.anchorPrice();
    ASSERT_GT(anchor, 0);
    const uint64_t before = window->recentreCount();

    // 20 rows away is within the 28-row limit of a 60-row ladder.
    window->ingestTrade(QStringLiteral("ES"), anchor + 20 * 0.25, 1, true);
    window->enforcePriceOnLadder();
    EXPECT_EQ(window->parts().grid.anchorPrice(), anchor);

    // 40 rows, or 10 points at a tick of 0.25, is beyond the limit. The anchor moves to the traded
    // price itself and the scroll offset goes back to 0.
    window->ingestTrade(QStringLiteral("ES"), anchor + 40 * 0.25, 1, true);
    window->enforcePriceOnLadder();
    EXPECT_EQ(window->parts().grid.anchorPrice(), anchor + 40 * 0.25);
    EXPECT_EQ(window->parts().grid.scrollTicks(), 0);
    EXPECT_EQ(window->recentreCount(), before + 1);
}

// -- surface and order bar --

TEST_F(DomPresentationTest, SurfaceLeavesRoomForTheOrderBar)
{
    auto window = makeWindow();
    window->resize(700, 700);
    window->show();
    // The surface takes its new size as soon as the window is shown, while the images are made
    // separately. Hence it matches here though nothing has been painted, and the image is measured
    // after the wait.
    EXPECT_TRUE(window->surfaceMatchesSize());
    EXPECT_FALSE(window->parts().surface.painted);
    ASSERT_TRUE(waitForSurfaceImages(*window));
    EXPECT_EQ(window->parts().surface.image.size(), QSize(700, 700 - DomV2Window::kOrderBarHeight));
}

TEST_F(DomPresentationTest, ALadderFrameCountsAgainstTheWindowsPaintBudgetTheChartsShare)
{
    auto window = makeWindow();
    window->resize(700, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(waitForSurfaceImages(*window));
    // The clock stands still during the repaint, so the pacer's window cannot roll over and lose
    // the cost before it is read. PaintPacer is one instance for the whole process, so
    // setClock({}) takes this lambda out again at the end.
    int64_t nowUs = 9'000'000;
    PaintPacer& pacer = PaintPacer::instance();
    pacer.setClock([&nowUs] { return nowUs; });
    pacer.spend(0); // opens a window at the steered time
    // Starting from zero, whatever is spent afterwards comes from the ladder's own repaint.
    ASSERT_EQ(pacer.spentInWindowMs(), 0.0);
    window->repaint();
    ASSERT_TRUE(window->parts().surface.painted);
    EXPECT_GT(pacer.spentInWindowMs(), 0.0);
    pacer.setClock({});
}

// The ladder's frames cost now less, now more: it claims enough for the larger ones in the
// pass it joins, or the charts fill that pass to the budget and the ladder overruns it.
TEST_F(DomPresentationTest, ALadderFrameClaimsWhatItsLargerFramesCost)
{
    struct Case {
        const char* name;
        std::vector<double> framesMs;
        double largestMs;
    };
    // An average would claim 2.5 ms for the varying frames and fall short whenever a 4 ms frame
    // comes. The claim has to lie between the largest frame and 1 ms above it, so 4 to 5 ms here.
    const std::vector<Case> cases = {
        {"steady", {2.0, 2.0, 2.0, 2.0}, 2.0},
        {"varying", {1.0, 4.0, 1.0, 4.0}, 4.0},
    };
    for (const Case& k : cases) {
        DomFrameCost cost;
        for (const double ms : k.framesMs)
            cost.note(ms);
        EXPECT_GE(cost.claimMs(), k.largestMs) << k.name;
        EXPECT_LE(cost.claimMs(), k.largestMs + 1.0) << k.name << ": no more than the larger frames need";
    }
}

TEST_F(DomPresentationTest, APacedFrameThatWouldOverflowTheChartsPendingPassPaintsInTheNextOne)
{
    auto window = paintedLadderWithBook();
    ASSERT_TRUE(window->parts().surface.painted);

    int64_t nowUs = 9'000'000;
    PaintPacer& pacer = PaintPacer::instance();
    pacer.setClock([&nowUs] { return nowUs; });
    // Serves as nothing more than an identity for the claim. Taking the full budget without
    // painting leaves no room in the current pass.
    QObject chart;
    ASSERT_TRUE(pacer.claim(&chart, PaintPacer::kBudgetMs, [] {})); // granted, not yet painted

    setNow(kDomNowMs + 100);
    window->ingestTrade(QStringLiteral("ES"), 5000.25, 2, true);
    // paceFrame() still returns true: the frame is accepted, but it waits in the pacer as one that
    // leads the next pass.
    ASSERT_TRUE(window->paceFrame());
    EXPECT_EQ(pacer.leadingCount(), 1) << "it would have joined the charts' full pass";
    // The ladder may paint for other reasons meanwhile (its own timers); the paced frame
    // stays held while the charts' pass is unpainted.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(pacer.leadingCount(), 1);

    // Reporting the chart as painted ends the full pass and lets the waiting frame go. The paint
    // count is taken after that, so the condition below needs a fresh ladder paint as well as an
    // empty queue.
    pacer.painted(&chart);
    const uint64_t held = window->parts().frames.paints;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return pacer.leadingCount() == 0 && window->parts().frames.paints > held; }, 2000));
    pacer.setClock({});
}

TEST_F(DomPresentationTest, FirstShowPaintsTheLadderOnce)
{
    auto window = makeWindow();
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 20, 10, 1));
    window->resize(700, 700);
    window->show();
    ASSERT_TRUE(waitForSurfaceImages(*window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->parts().frames.paints > 0; }, 2000));
    // Exactly one paint, even though the exposure and the landing images could both ask for one.
    ASSERT_EQ(window->parts().frames.paints, 1u);
    // The pacing tick of the same pass: the book it would show is the one just painted.
    setNow(kDomNowMs + 5);
    EXPECT_FALSE(window->paceFrame());
    // Gives a paint queued by mistake the chance to happen before the count is checked again.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(window->parts().frames.paints, 1u);
}

// A pool the test holds up: what the ladder asks of it waits until release().
class HeldPool {
public:
    HeldPool()
    {
        // With a single thread occupied by a job that waits at the gate, whatever is started
        // afterwards stays in the queue.
        pool.setMaxThreadCount(1);
        pool.start([this] { gate.acquire(); });
    }
    ~HeldPool() { release(); }
    void release()
    {
        // Lets the gate open once, so a test may call release() itself and the destructor can call
        // it again without effect.
        if (!released_)
            gate.release();
        released_ = true;
    }
    QThreadPool pool;

private:
    QSemaphore gate;
    bool released_ = false;
};

TEST_F(DomPresentationTest, AResizedLaddersImagesAreMadeOnThePoolAndTheOldFrameStaysUntilTheyLand)
{
    HeldPool held;
    auto window = paintedLadderWithBook();
    ASSERT_TRUE(window->parts().surface.painted);
    // The pool is swapped after the first frame, so that frame does not get stuck and the resize
    // below does.
    window->setSurfaceImagePool(&held.pool);
    // With no burst window the resize rebuilds at once instead of being put off as part of a
    // series.
    window->setResizeBurstMs(0);
    // Copying a QImage shares its data, so an equal cacheKey later shows that the surface still
    // holds this very image.
    const QImage before = window->parts().surface.image;
    const uint64_t frames = window->parts().frames.paints;

    window->resize(760, 740);
    ASSERT_TRUE(window->parts().surface.images.pending());
    EXPECT_TRUE(window->surfaceMatchesSize()) << "the new size holds for input meanwhile";
    window->repaint();
    EXPECT_EQ(window->parts().frames.paints, frames) << "no frame before the pool's images land";
    EXPECT_EQ(window->parts().surface.image.cacheKey(), before.cacheKey()) << "the old frame is what is shown";

    held.release();
    ASSERT_TRUE(waitForSurfaceImages(*window));
    EXPECT_EQ(window->parts().surface.image.size(), QSize(760, 740 - DomV2Window::kOrderBarHeight));
    // The ladder is not held back past the images: they ask for its frame as they land.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->parts().frames.paints > frames; }, 2000));
}

TEST_F(DomPresentationTest, AFirstShownLadderShowsItsBackgroundUntilItsImagesLand)
{
    HeldPool held;
    auto window = makeWindow();
    window->setSurfaceImagePool(&held.pool);
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 20, 10, 1));
    window->resize(700, 700);
    window->show();
    ASSERT_TRUE(window->parts().surface.images.pending());
    // grab() makes the window paint itself while the images are still held back. It must show the
    // plain background without counting as a ladder frame.
    const QImage shown = window->grab().toImage();
    EXPECT_EQ(window->parts().frames.paints, 0u);
    EXPECT_EQ(shown.pixel(350, 300), DomPalette::frameBg);

    held.release();
    ASSERT_TRUE(waitForSurfaceImages(*window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->parts().frames.paints > 0; }, 2000));
}

// Every thread of the global pool busy with jobs that do not end until release(). Their
// semaphores outlive this object, and it goes only once every job has ended: a job still
// waking in a freed semaphore would hold its pool thread for ever, and Qt's own raster
// fills, which run on that pool, would wait for it.
class BusyGlobalPool {
public:
    BusyGlobalPool()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        threads_ = pool->maxThreadCount();
        for (int i = 0; i < threads_; ++i) {
            // Each job holds its own shared reference to the semaphores, which keeps them alive
            // until the last job has left them.
            pool->start([gates = gates_] {
                gates->started.release();
                gates->gate.acquire();
                gates->ended.release();
            });
        }
        // Returns once all jobs are running, so from here on no thread of the pool is free.
        gates_->started.acquire(threads_);
    }
    ~BusyGlobalPool()
    {
        const int jobs = threads_;
        release();
        // Waits until each job has reported its end, so none is still at the gate when the object
        // goes.
        gates_->ended.acquire(jobs);
    }
    void release()
    {
        // Releases what has not been released yet: with 8 threads the first call gives 8 permits
        // and a later one 0.
        gates_->gate.release(threads_ - released_);
        released_ = threads_;
    }

private:
    struct Gates {
        QSemaphore started;
        QSemaphore gate;
        QSemaphore ended;
    };
    std::shared_ptr<Gates> gates_ = std::make_shared<Gates>();
    int threads_ = 0;
    int released_ = 0;
};

TEST_F(DomPresentationTest, ALaddersImagesLandWhileTheGlobalPoolIsBusy)
{
    BusyGlobalPool busy;
    auto window = makeWindow();
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 20, 10, 1));
    window->resize(700, 700);
    window->show();
    ASSERT_TRUE(window->parts().surface.images.pending());
    QSignalSpy landed(window.get(), &DomV2Window::surfaceImagesLanded);
    // The result is kept so that the pool can be freed before it is checked. The images must land
    // while all global threads are still blocked, which needs a route other than that pool's
    // queue.
    const bool painted = QTest::qWaitFor([&] { return window->parts().frames.paints > 0; }, 5000);
    busy.release();
    EXPECT_TRUE(painted) << "the book waited behind the global pool's long jobs";
    EXPECT_EQ(landed.count(), 1);
}

TEST_F(DomPresentationTest, ImagesOnTheirWayWhenTheGpuTakesOverDoNotHoldTheRasterFallbackBack)
{
    HeldPool held;
    // The verdict is still pending, so the window starts on raster and the resize below asks the
    // held pool for raster images.
    auto window = shownWindow();
    window->setSurfaceImagePool(&held.pool);
    window->resize(720, 700);
    ASSERT_TRUE(window->parts().surface.images.pending());
    gpu.verdict = kGpuVerdictSafe;
    window->onGpuVerdictReady(true);
    landAdoption();
    ASSERT_TRUE(window->parts().gpu.active());
    // Rebuilt on the GPU path at once; the images asked for before come too late.
    window->resize(760, 740);
    held.release();
    // Makes the outdated images finish and lets the event loop deliver them, so that the window
    // has to deal with the late result.
    held.pool.waitForDone();
    QCoreApplication::processEvents();

    window->onGpuPathLost();
    // A request from before the GPU took over must not count as outstanding, since the raster
    // ladder paints no frame while it waits for images.
    EXPECT_FALSE(window->parts().surface.images.pending());
    const uint64_t frames = window->parts().frames.paints;
    window->repaint();
    EXPECT_GT(window->parts().frames.paints, frames) << "the raster ladder paints its frame again";
}

TEST_F(DomPresentationTest, QuickSecondResizeIsDeferredThenSettles)
{
    auto window = makeWindow();
    // A burst window of a minute makes the second resize count as quick on a slow machine too.
    window->setResizeBurstMs(60000);
    window->resize(700, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(waitForSurfaceImages(*window));
    window->repaint();
    ASSERT_TRUE(window->parts().surface.painted);

    window->resize(720, 720);
    EXPECT_TRUE(window->parts().resize.rebuildPending());
    EXPECT_FALSE(window->surfaceMatchesSize());
    // The surface keeps its old size of 700 less the 24 px order bar. Only once the resizing
    // settles does it become 720 by 696.
    EXPECT_EQ(window->parts().surface.image.size(), QSize(700, 676));

    QElapsedTimer waited;
    waited.start();
    // The rebuild has to come within 1.5 s, long before the minute is over, so it depends on the
    // size settling and not on the burst window running out.
    while (!window->surfaceMatchesSize() && waited.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(window->surfaceMatchesSize());
    ASSERT_TRUE(waitForSurfaceImages(*window));
    EXPECT_EQ(window->parts().surface.image.size(), QSize(720, 696));
}

TEST_F(DomPresentationTest, OrderBarButtonsSitInTheBottomStrip)
{
    auto window = makeWindow();
    window->resize(700, 700);
    window->show();
    const auto buttons = window->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    int hedgeCount = 0;
    for (QPushButton* button : buttons) {
        // The bar's 24 px start at y 676. Buttons from 679 to 697 leave 3 px free above and below.
        EXPECT_EQ(button->geometry().top(), 700 - 21) << button->text().toStdString();
        EXPECT_EQ(button->geometry().height(), 18);
        // At least its 64 px, wider when its label needs it.
        if (button->text().startsWith(QStringLiteral("Hedge")) && button->geometry().width() >= 64)
            ++hedgeCount;
    }
    // From x 6: 56 + 4 + 56 + 10 + 40 + 4 + 40 + 10 + 52 + 4 + 52 + 4 → reverse at 338, 60 wide.
    std::vector<int> lefts;
    for (QPushButton* button : buttons)
        lefts.push_back(button->geometry().left());
    // findChildren() promises no order by position, so the left edges are sorted before they are
    // compared. The comparison also fixes the number of buttons at eight.
    std::sort(lefts.begin(), lefts.end());
    const std::vector<int> expected{6, 66, 132, 176, 226, 282, 338, 402};
    EXPECT_EQ(lefts, expected);
    EXPECT_EQ(hedgeCount, 1);
}

} // namespace
} // namespace veltrane::testing_support
