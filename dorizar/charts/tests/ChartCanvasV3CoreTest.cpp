/*
 * Drives one ChartCanvasV3 at a time and checks its defaults, timing, painting, symbol switch,
 * choice between raster and GL, studies and symbol picker. A test gets its chart from makeChart(),
 * moves time by changing clockMs, and runs single steps with frameTick() or the poll helper, so
 * the timing cases don't sleep. settle() comes before checks on work that finishes after the call
 * that began it, such as the crash flag's write and the GL canvas that follows it. Backend tests
 * must replace the GPU hooks before show(), because showing the chart makes the backend choice.
 * Settings, log and instrument catalogue outlast a single chart, so tests clear them or compare
 * with a value read beforehand.
 */
#include "ChartOwnerFixture.h"

#include "marketdata/InstrumentCatalogue.h"
#include "GuiThreadWorkRecorder.h"
#include "XvfbCase.h"

#include "charts/ChartCanvasV3.h"

#include "services/SettingsBehind.h"
#include "studies/ChartStudyList.h"
#include "ui/GpuProbeNotifier.h"
#include "ui/UiPalette.h"

#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;
using testing_support::ScopedEnv;

class ChartCoreTest : public ChartOwnerFixture {};

TEST_F(ChartCoreTest, NewChartShowsEsAtVolWithTheDefaultView)
{
    ChartCanvasV3& c = makeChart();
    EXPECT_EQ(c.windowTitle(), QStringLiteral("Chart"));
    EXPECT_EQ(c.symbol(), QStringLiteral("ES"));
    EXPECT_EQ(c.parts().identity.timeframe, QStringLiteral("VOL"));
    EXPECT_EQ(c.parts().timeScale.view().barCount, 120);
    EXPECT_EQ(c.minimumSize(), QSize(260, 200));
    // VOL has no fixed bar length, which the chart holds as 0. The history poll reads that as "no
    // bar boundary to wait for" and falls back to a plain 2 s cadence.
    EXPECT_EQ(c.parts().identity.timeframeMs, 0);
    EXPECT_DOUBLE_EQ(c.parts().identity.tickSize, 0.25);
    EXPECT_FALSE(c.parts().gpu.active());
    EXPECT_EQ(c.parts().gpu.canvas(), nullptr);
}

// The interval is 1000 / Hz cut to whole milliseconds, then held within 6 to 32. So 60 Hz gives
// 16.67 and becomes 16, 240 Hz gives 4.17 and is raised to 6, and 20 Hz gives 50 and is lowered to
// 32. Rates of 0 and 1 are taken as unknown and give 16, not the 32 that clamping 1000 ms would
// give.
TEST(ChartFrameIntervalTest, FollowsTheScreenRateWithinSixToThirtyTwoMs)
{
    struct Case {
        const char* name;
        double hz;
        int expected;
    };
    const std::vector<Case> cases = {
        {"144 Hz floors 6.94", 144.0, 6},   {"240 Hz clamps up to 6", 240.0, 6}, {"60 Hz", 60.0, 16},
        {"30 Hz clamps 33 down", 30.0, 32}, {"20 Hz clamps 50 down", 20.0, 32}, {"1 Hz means unknown", 1.0, 16},
        {"no screen", 0.0, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartFramePacer::intervalForRate(c.hz), c.expected) << c.name;
}

// A poll is due for one of several reasons: no earlier poll, a new bar that is at least 1.5 s old,
// prints since the last poll plus a wait that grows with the bar length, or a long quiet spell.
// The cases sit in pairs on both sides of a limit, so a change of any limit by 100 ms shows up.
TEST(ChartHistoryPollTest, CadenceFollowsBarLengthAndPrints)
{
    constexpr int64_t kMinute = 60000;
    constexpr int64_t kDay = 86'400'000;
    // A poll taken 10 s into a minute, remembered with the bar index it stores.
    constexpr int64_t kLast = 1'000'000 * kMinute + 10'000;
    // The bar index is taken 1.5 s behind the clock, so a bar counts as begun only 1.5 s after its
    // boundary. Here 10 s into minute 1,000,000 less 1.5 s is still that minute, so the index is
    // 1,000,000. At 1,000,001 minutes plus 1400 ms it is unchanged, and at plus 1500 ms it moves
    // on.
    constexpr int64_t kLastBar = (kLast - 1500) / kMinute;
    struct Case {
        const char* name;
        int64_t now;
        int64_t barMs;
        int64_t lastPoll;
        int64_t lastBar;
        int32_t prints;
        bool due;
    };
    // The quiet 60 s case uses ten-minute bars on purpose. With one-minute bars the bar index
    // would also have moved on after 60 s, and the case would pass for the wrong reason. The daily
    // cases stay within one day in the same way, so there the prints alone decide.
    const std::vector<Case> cases = {
        {"first call", kLast, kMinute, 0, -1, 0, true},
        {"new minute began 1.5 s ago", 1'000'001 * kMinute + 1500, kMinute, kLast, kLastBar, 0, true},
        {"new minute began 1.4 s ago", 1'000'001 * kMinute + 1400, kMinute, kLast, kLastBar, 0, false},
        {"prints, 3 s later", kLast + 3000, kMinute, kLast, kLastBar, 5, true},
        {"prints, 2.9 s later", kLast + 2900, kMinute, kLast, kLastBar, 5, false},
        {"no prints, 3 s later", kLast + 3000, kMinute, kLast, kLastBar, 0, false},
        {"no prints, 60 s later", kLast + 60000, 10 * kMinute, kLast, (kLast - 1500) / (10 * kMinute), 0, true},
        {"daily bars with prints, 29.9 s", kLast + 29900, kDay, kLast, (kLast - 1500) / kDay, 1, false},
        {"daily bars with prints, 30 s", kLast + 30000, kDay, kLast, (kLast - 1500) / kDay, 1, true},
        {"no bar length, 1.9 s", kLast + 1900, 0, kLast, -1, 0, false},
        {"no bar length, 2 s", kLast + 2000, 0, kLast, -1, 0, true},
        {"negative bar length, 2 s", kLast + 2000, -5, kLast, -1, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chartPollDue(c.now, c.barMs, c.lastPoll, c.lastBar, c.prints), c.due) << c.name;
}

// The mapping compares exact text: "VOL" becomes "tpo", while "vol" passes through unchanged like
// any other timeframe. Stored history is looked up by this key, so a change here would also change
// which stored bars a VOL chart finds.
TEST(ChartStoreKeyTest, VolIsKeptUnderTpo)
{
    EXPECT_EQ(storeTimeframeKey(QStringLiteral("VOL")), QStringLiteral("tpo"));
    EXPECT_EQ(storeTimeframeKey(QStringLiteral("vol")), QStringLiteral("vol"));
    EXPECT_EQ(storeTimeframeKey(QStringLiteral("5m")), QStringLiteral("5m"));
}

// One tick of the chart's history poll, as its timer gives it.
void chartCorePollTick(ChartCanvasV3& c)
{
    auto* poll = c.findChild<QTimer*>(QStringLiteral("historyPoll"));
    // A fatal assertion leaves just this helper and not the test that called it, and it needs a
    // function that returns void. The caller then goes on and fails on its own request count.
    ASSERT_NE(poll, nullptr);
    // The signal is invoked by name because QTimer's timeout can't be emitted from outside the
    // class. With a direct connection its slots run before this returns, so callers can count the
    // requests on the next line.
    QMetaObject::invokeMethod(poll, "timeout", Qt::DirectConnection);
}

TEST_F(ChartCoreTest, HistoryPollAsksForTheChartAndItsCompareSymbol)
{
    ChartCanvasV3& c = makeChart();
    // Given in lower case on purpose: the request further down is expected for "NQ", so the
    // compare symbol is upper-cased on the way in. The main symbol is not, as the exact-text test
    // shows.
    c.setCompareSymbol(QStringLiteral("nq"));
    QSignalSpy requests(&c, &ChartCanvasV3::historyRequested);
    chartCorePollTick(c);
    EXPECT_EQ(requests.count(), 0) << "a hidden chart does not poll";

    c.show();
    // Showing the chart may ask for history by itself. Those requests are dropped so that the two
    // counted next come from the poll tick alone.
    requests.clear();
    chartCorePollTick(c);
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests.at(0).at(0).toString(), QStringLiteral("ES"));
    EXPECT_EQ(requests.at(1).at(0).toString(), QStringLiteral("NQ"));
    EXPECT_EQ(requests.at(1).at(1).toString(), QStringLiteral("VOL"));

    // The wait runs from the last poll that was taken. At 1999 ms nothing is asked, and one more
    // millisecond makes 2000, which brings another pair of requests: 2 + 2 = 4.
    clockMs += 1999;
    chartCorePollTick(c);
    EXPECT_EQ(requests.count(), 2) << "bars without a length poll every 2 s";
    clockMs += 1;
    chartCorePollTick(c);
    EXPECT_EQ(requests.count(), 4);
}

TEST_F(ChartCoreTest, IdleFrameTicksOnlyCount)
{
    ChartCanvasV3& c = makeChart();
    c.frameTick(); // takes the pending first frame and the live check
    // Counters are read after the first tick, because a new chart starts with a frame pending.
    // Without that tick the first pass of the loop would repaint and the idle count would come out
    // one short.
    const uint64_t updates = c.perf.updates;
    const uint64_t idle = c.perf.idleTicks;

    for (int i = 0; i < 5; ++i)
        c.frameTick();
    EXPECT_EQ(c.perf.idleTicks, idle + 5);
    EXPECT_EQ(c.perf.updates, updates);

    c.markFrameDirty();
    c.frameTick();
    // The first tick takes the dirty mark and repaints, so this second one finds nothing to do and
    // counts as idle. That makes the five from the loop plus one, hence idle + 6 below.
    c.frameTick();
    EXPECT_EQ(c.perf.updates, updates + 1) << "any number of changes make one repaint";
    EXPECT_EQ(c.perf.idleTicks, idle + 6);
    EXPECT_FALSE(c.parts().framePump.dirty());
}

TEST_F(ChartCoreTest, NewMinuteMarksTheFrame)
{
    ChartCanvasV3& c = makeChart();
    c.frameTick();
    ASSERT_FALSE(c.parts().framePump.dirty());
    const uint64_t updates = c.perf.updates;
    // Whole division drops the part of the minute already gone, and the + 1 moves to the next
    // boundary: 90,000 becomes 120,000. A clock already on a boundary moves a full minute too, so
    // the minute changes whatever the fixture's start time is.
    clockMs = (clockMs / 60000 + 1) * 60000;
    c.frameTick();
    EXPECT_EQ(c.perf.updates, updates + 1);
}

TEST_F(ChartCoreTest, DragTakesFramesAtMostEverySixteenMs)
{
    ChartCanvasV3& c = makeChart();
    c.frameTick();
    // Only the state of a running pan matters here, not any movement. The frame limit applies
    // while a gesture is on, and the first frame after its start is taken even though the clock
    // has not moved.
    c.steer().gestures.beginPan(0, 0, 0, {});
    const uint64_t updates = c.perf.updates;
    c.markFrameDirty();
    c.frameTick();
    EXPECT_EQ(c.perf.updates, updates + 1);
    c.markFrameDirty();
    clockMs += 15;
    // This tick comes too early and must leave the dirty mark in place. No new mark is made before
    // the tick one millisecond later, so that frame can come only from the change held back here.
    c.frameTick();
    EXPECT_EQ(c.perf.updates, updates + 1) << "15 ms after the last frame";
    clockMs += 1;
    c.frameTick();
    EXPECT_EQ(c.perf.updates, updates + 2);
}

TEST_F(ChartCoreTest, PaintRendersTheBackgroundThroughTheRasterSurface)
{
    ChartCanvasV3& c = makeChart();
    c.resize(400, 300);
    c.show();
    settle();
    // Read after the first show has settled, since showing may already have painted. The
    // comparison then proves that the grab itself painted.
    const uint64_t paints = c.perf.paints;
    const QImage shot = c.grab().toImage();
    EXPECT_GT(c.perf.paints, paints);
    ASSERT_FALSE(c.parts().rasterSurface.image.isNull());
    EXPECT_EQ(c.parts().rasterSurface.image.format(), QImage::Format_RGB32);
    // The raster image is sized in device pixels: a 400 by 300 widget at a ratio of 2 needs an 800
    // by 600 image. The next test covers the setting that turns this scaling off.
    EXPECT_EQ(c.parts().rasterSurface.image.size(), (QSize(400, 300) * c.devicePixelRatioF()));
    EXPECT_EQ(shot.pixelColor(200, 150).rgb(), uiPalette().appBackground.rgb());
}

TEST_F(ChartCoreTest, LogicalRasterKeepsTheWidgetSize)
{
    // Set before the chart is made, so it is in force whenever the chart reads it. The image then
    // keeps the widget's 333 by 222 and a ratio of 1.0 on a display of any scale.
    ScopedEnv logical("VELTRANE_LOGICAL_RASTER", "1");
    ChartCanvasV3& c = makeChart();
    c.resize(333, 222);
    c.show();
    settle();
    EXPECT_EQ(c.parts().rasterSurface.image.size(), QSize(333, 222));
    EXPECT_DOUBLE_EQ(c.parts().rasterSurface.image.devicePixelRatio(), 1.0);
}

// A chart on an instrument whose record comes after the chart read its kind's default
// takes the record's tick at once: its readouts in ticks move without a timeframe change.
TEST_F(ChartCoreTest, AChartTakesItsInstrumentsTickWhenTheRecordComes)
{
    // The catalogue is one shared instance, so a record left by an earlier test would give the
    // chart its real tick at once. The 0.01 default that this test starts from would then not
    // appear.
    InstrumentCatalogue::instance().forget();
    ChartCanvasV3& c = makeShownRasterChart();
    c.setSymbol(QStringLiteral("ETH-PERP"));
    c.setSessionStatsEnabled(true);
    BarSeries series;
    series.firstClose = 2000.0;
    loadBars(series);
    settleFrames(c);
    ASSERT_DOUBLE_EQ(c.parts().identity.tickSize, 0.01) << "its kind's default before the record";
    // Kept as the base for the comparison below. The range in price does not change, so a tick
    // five times larger gives a fifth of the ticks: a range of 10.00 is 1000 ticks at 0.01 and 200
    // at 0.05.
    const double rangeOnDefault = c.parts().overlays.sessionStats.stats().avgRangeTicks;
    ASSERT_GT(rangeOnDefault, 0);

    InstrumentCatalogue::instance().noteMasterRecord(QStringLiteral("ETH-PERP"), 0.05);
    settle();
    c.grab();
    EXPECT_DOUBLE_EQ(c.parts().identity.tickSize, 0.05);
    EXPECT_DOUBLE_EQ(c.studyContext().tickSize, 0.05) << "the studies read the record's tick";
    EXPECT_NEAR(c.parts().overlays.sessionStats.stats().avgRangeTicks, rangeOnDefault / 5, 1e-9)
        << "the readout follows";
    // Takes the record out again, so that a later test with the same symbol starts from the kind's
    // default.
    InstrumentCatalogue::instance().forget();
}

// -- symbol switch --

TEST_F(ChartCoreTest, SetSymbolEmitsSymbolChangedThenHistoryRequested)
{
    ChartCanvasV3& c = makeChart();
    // Both signals write into one list because two separate spies would give counts but not which
    // came first. Listeners must hear of the new symbol before history is asked for under it.
    std::vector<std::string> order;
    QObject::connect(&c, &ChartCanvasV3::symbolChanged, [&](const QString& s) {
        order.push_back("symbolChanged " + s.toStdString());
    });
    QObject::connect(&c, &ChartCanvasV3::historyRequested, [&](const QString& s, const QString& tf) {
        order.push_back("historyRequested " + s.toStdString() + " " + tf.toStdString());
    });
    c.setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(order, (std::vector<std::string>{"symbolChanged NQ", "historyRequested NQ VOL"}));
    // No bars have arrived for NQ yet, so the switch has to leave the chart in its loading state.
    EXPECT_TRUE(c.parts().workspaceBuild.loading());
    EXPECT_DOUBLE_EQ(c.parts().identity.tickSize, 0.25);
}

TEST_F(ChartCoreTest, SetSymbolComparesExactText)
{
    struct Case {
        const char* name;
        QString next;
        bool switches;
    };
    const std::vector<Case> cases = {
        {"same text", QStringLiteral("ES"), false},
        {"empty", QString(), false},
        {"lower case is another text", QStringLiteral("es"), true},
    };
    for (const Case& k : cases) {
        // A new chart for each case, so each starts on ES. On a shared chart a case placed after
        // the lower-case one would start from "es".
        ChartCanvasV3& c = makeChart();
        QSignalSpy changed(&c, &ChartCanvasV3::symbolChanged);
        QSignalSpy requested(&c, &ChartCanvasV3::historyRequested);
        c.setSymbol(k.next);
        EXPECT_EQ(changed.count(), k.switches ? 1 : 0) << k.name;
        EXPECT_EQ(requested.count(), k.switches ? 1 : 0) << k.name;
        EXPECT_EQ(c.symbol(), k.switches ? k.next : QStringLiteral("ES")) << k.name;
    }
}

TEST_F(ChartCoreTest, SetSymbolDropsACompareSymbolEqualToTheNewOne)
{
    ChartCanvasV3& c = makeChart();
    c.setSymbol(QStringLiteral("NQ"));
    c.setCompareSymbol(QStringLiteral("ES"));
    ASSERT_EQ(c.parts().compare.symbol(), QStringLiteral("ES"));
    // The symbol itself is compared by exact text, but the compare symbol is matched without
    // regard to case. So "es" is a real switch from NQ, and it still drops the compare symbol
    // "ES", which would otherwise plot the instrument against itself.
    c.setSymbol(QStringLiteral("es"));
    EXPECT_TRUE(c.parts().compare.symbol().isEmpty());

    c.setCompareSymbol(QStringLiteral("YM"));
    c.setSymbol(QStringLiteral("RTY"));
    EXPECT_EQ(c.parts().compare.symbol(), QStringLiteral("YM")) << "another compare symbol stays";
}

TEST_F(ChartCoreTest, SetSymbolResetsOverlayHeatAndView)
{
    ChartCanvasV3& c = makeChart();
    loadBars(BarSeries{});
    c.resize(800, 400);
    c.show();
    settle();
    ChartTradeOverlay overlay;
    overlay.tradeId = 7;
    overlay.shown = true;
    c.setTradeOverlay(overlay);
    c.layoutFrame();
    // Each piece of state is first moved away from its default and asserted. If the zoom still
    // showed 120 bars, or the heat store were empty, the checks after the switch would pass
    // without any reset.
    ASSERT_TRUE(c.zoomToTimeRange(BarSeries{}.timeMsOf(20), BarSeries{}.timeMsOf(30)));
    ASSERT_NE(c.parts().timeScale.view().barCount, 120);
    // One bid level is enough to put something in the heat store. The asks are given as an empty
    // array, so the snapshot has both sides.
    c.ingestDepthSnapshot(QStringLiteral("ES"),
                          QJsonObject{{QStringLiteral("bids"),
                                       QJsonArray{QJsonObject{{QStringLiteral("price"), 5000.0},
                                                              {QStringLiteral("size"), 40.0}}}},
                                      {QStringLiteral("asks"), QJsonArray{}}});
    ASSERT_GT(c.parts().heatLayer.store().size(), 0);
    const uint64_t studies = c.parts().studyBuild.generation();

    c.setSymbol(QStringLiteral("NQ"));

    EXPECT_FALSE(c.parts().overlays.trading.tradeOverlay().shown);
    EXPECT_EQ(c.parts().overlays.trading.tradeOverlay().tradeId, 0);
    EXPECT_EQ(c.parts().timeScale.view().barCount, 120);
    EXPECT_EQ(c.parts().timeScale.view().firstBar, 0u);
    EXPECT_EQ(c.parts().heatLayer.store().size(), 0);
    EXPECT_EQ(c.parts().workspaceBuild.workspace(), nullptr) << "no NQ history is stored";
    EXPECT_GT(c.parts().studyBuild.generation(), studies);
}

// invalidateLayers() drops the cached pictures and leaves the studies alone, while
// invalidateStudies() does both, since studies are drawn into those layers. That is why the layer
// count ends two higher and the study generation one higher.
TEST_F(ChartCoreTest, InvalidationDropsTheCachedLayersAndMarksTheFrame)
{
    ChartCanvasV3& c = makeChart();
    c.frameTick();
    ASSERT_FALSE(c.parts().framePump.dirty());
    const int layers = c.parts().layerPictures.invalidations;
    const uint64_t studies = c.parts().studyBuild.generation();
    c.invalidateLayers();
    EXPECT_TRUE(c.parts().framePump.dirty());
    EXPECT_EQ(c.parts().layerPictures.invalidations, layers + 1);
    EXPECT_EQ(c.parts().studyBuild.generation(), studies);
    c.invalidateStudies();
    EXPECT_EQ(c.parts().studyBuild.generation(), studies + 1);
    EXPECT_EQ(c.parts().layerPictures.invalidations, layers + 2);
}

// -- render backend --

struct FakeGpu {
    bool candidate = true;
    QString summary = QStringLiteral("fake policy says raster");
    int verdict = kGpuVerdictSafe;
    bool glStartFails = false;
    bool presented = false;
    int selfTestsScheduled = 0;
    int canvasesMade = 0;
    int canvasesMadeWithTheFlagOnDisk = 0;
    // The first frame's watchdog as the path armed it; the test runs it.
    std::function<void()> watchdog;

    // What the settings file itself holds, not a change on its way.
    static bool crashFlagOnDisk()
    {
        // Reads the raw file instead of asking QSettings, which would also return values this
        // process has set but not yet written. A file that can't be opened counts as no flag.
        QFile file(testing_support::TestSettings().fileName());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("gpu_init_crashed=true");
    }

    // The hooks hold a pointer to this object and read its fields when they are called. A test can
    // therefore change the verdict or the presented state after the chart has its hooks, but this
    // object must stay in place for as long as the chart may call them.
    ChartGpuHooks hooks()
    {
        ChartGpuHooks h;
        h.policy = [this] {
            GpuRenderPolicy policy;
            policy.glCandidate = candidate;
            policy.summary = summary;
            return policy;
        };
        h.persistedVerdict = [this] {
            GpuProbeVerdict v;
            v.verdict = verdict;
            v.detail = QStringLiteral("fake verdict");
            return v;
        };
        h.scheduleSelfTest = [this] { ++selfTestsScheduled; };
        h.createCanvas = [this](SkiaGlCanvasOwner*, QWidget* parent) {
            ++canvasesMade;
            // The file is read at the moment the chart asks for its canvas. That ties the flag to
            // the order of steps: a flag written later would leave this count at 0 even though the
            // file holds it in the end.
            canvasesMadeWithTheFlagOnDisk += crashFlagOnDisk() ? 1 : 0;
            return new QWidget(parent);
        };
        h.startGl = [this](QWidget* canvas) {
            // The chart is both the canvas's parent and its owner, so it can be reached from the
            // canvas by a cast. The loss is reported from inside the start call, so the chart has
            // to cope with dropping its GPU path before the start has returned.
            if (glStartFails)
                dynamic_cast<SkiaGlCanvasOwner*>(canvas->parentWidget())->onGpuPathLost();
        };
        h.hasPresented = [this](QWidget*) { return presented; };
        // The callback is kept and not timed, and the delay is ignored. The test runs it by hand,
        // which makes both outcomes of the first-frame check immediate and repeatable.
        h.armWatchdog = [this](QObject*, int, std::function<void()> armed) { watchdog = std::move(armed); };
        return h;
    }
};

class ChartBackendTest : public ChartOwnerFixture {
protected:
    ChartCanvasV3& makeGpuChart()
    {
        ChartCanvasV3& c = makeChart();
        // Must come before show(), which makes the backend decision through these hooks.
        c.steer().gpu.hooks = gpu.hooks();
        return c;
    }
    static bool crashFlag() { return settingValue(QLatin1String(kRenderGpuInitCrashedKey), false).toBool(); }
    static int occurrences(const std::string& line)
    {
        const std::string text = logText();
        int count = 0;
        // The search starts again one character after each hit, so every place where the line
        // begins is counted. The log keeps growing, so callers compare with a count taken earlier.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    FakeGpu gpu;
};

// The cases fix which rule wins. VELTRANE_GPU=1 overrides gpu_mode 0, the crash flag and the
// verdict, but it can't make up for a machine that is no GL candidate. Without it, gpu_mode 0 or
// the crash flag stops GL even on a safe verdict, then the policy has its say, and the verdict
// comes last. Just an unforced pending verdict schedules the self-test.
TEST_F(ChartBackendTest, DecisionTable)
{
    const std::string crashLine = "chartv3: prior GL-init crash flag set -> CPU raster";
    struct Case {
        const char* name;
        std::optional<int> gpuMode;
        bool crashed;
        std::optional<std::string> envGpu;
        bool candidate;
        int verdict;
        bool glStartFails;
        bool expectGl;
        std::string expectLine; // empty: no GPU line at all
        int expectSelfTests;
    };
    const std::vector<Case> cases = {
        {"gpu_mode 0 stays raster silently", 0, false, std::nullopt, true, kGpuVerdictSafe, false, false, "", 0},
        {"crash flag", std::nullopt, true, std::nullopt, true, kGpuVerdictSafe, false, false, crashLine, 0},
        {"VELTRANE_GPU=1 ignores the crash flag", std::nullopt, true, "1", true, kGpuVerdictUnsafe, false, true,
         "chartv3 [ES]: GPU render ON (VELTRANE_GPU=1 force)", 0},
        {"VELTRANE_GPU=1 ignores gpu_mode 0", 0, false, "1", true, kGpuVerdictPending, false, true,
         "chartv3 [ES]: GPU render ON (VELTRANE_GPU=1 force)", 0},
        {"VELTRANE_GPU=true does not force", std::nullopt, true, "true", true, kGpuVerdictSafe, false, false,
         crashLine, 0},
        {"forced but no candidate", std::nullopt, false, "1", false, kGpuVerdictSafe, false, false,
         "chartv3 [ES]: GPU not used -> CPU raster (VELTRANE_GPU=1 force)", 0},
        {"policy says raster", std::nullopt, false, std::nullopt, false, kGpuVerdictSafe, false, false,
         "chartv3 [ES]: GPU not used -> CPU raster (fake policy says raster)", 0},
        {"safe verdict", 1, false, std::nullopt, true, kGpuVerdictSafe, false, true,
         "chartv3 [ES]: GPU render ON (fake verdict)", 0},
        {"unsafe verdict", std::nullopt, false, std::nullopt, true, kGpuVerdictUnsafe, false, false,
         "chartv3 [ES]: GPU not used -> CPU raster (fake verdict)", 0},
        {"no verdict yet schedules the self-test", std::nullopt, false, std::nullopt, true, kGpuVerdictPending,
         false, false, "chartv3 [ES]: GPU not used -> CPU raster", 1},
        {"GL start fails", std::nullopt, false, std::nullopt, true, kGpuVerdictSafe, true, false,
         "chartv3 [ES]: GPU path unavailable -> reverting to CPU raster", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testing_support::TestSettings settings;
        // The cases share one settings file, so a gpu_mode left by the case before would decide
        // this one. The key is then written only when the case sets it, which keeps "not set"
        // apart from 0.
        settings.clear();
        if (k.gpuMode)
            settings.setValue(QLatin1String(kRenderGpuModeKey), *k.gpuMode);
        settings.setValue(QLatin1String(kRenderGpuInitCrashedKey), k.crashed);
        ScopedEnv env("VELTRANE_GPU", k.envGpu);
        // Assigned in place, so counters and the kept watchdog start afresh while the object's
        // address stays the same for the next chart's hooks.
        gpu = FakeGpu{};
        gpu.candidate = k.candidate;
        gpu.verdict = k.verdict;
        gpu.glStartFails = k.glStartFails;
        // The log runs on through all cases. Cutting off what was there before keeps a line of an
        // earlier case from satisfying this one, and lets the silent case prove that no GPU line
        // was added.
        const std::string before = logText();

        ChartCanvasV3& c = makeGpuChart();
        c.show();
        settle();

        const std::string written = logText().substr(before.size());
        EXPECT_EQ(c.parts().gpu.active(), k.expectGl);
        EXPECT_EQ(c.parts().gpu.canvas() != nullptr, k.expectGl);
        if (k.expectLine.empty()) {
            EXPECT_EQ(written.find("GPU"), std::string::npos) << written;
        } else {
            EXPECT_NE(written.find(k.expectLine), std::string::npos) << written;
        }
        EXPECT_EQ(gpu.selfTestsScheduled, k.expectSelfTests);
        // A failed start differs from a refusal: a canvas was made and then given up. The line
        // that reports GPU rendering must not appear, because it would claim a path that was
        // already lost.
        if (k.glStartFails) {
            EXPECT_EQ(gpu.canvasesMade, 1);
            EXPECT_EQ(written.find("GPU render ON"), std::string::npos);
        }
        if (k.expectGl) {
            // The fake presents no frame and its watchdog is not run here, so nothing has cleared
            // the flag yet.
            EXPECT_TRUE(crashFlag()) << "set before GL start, cleared by the first frame";
        }
        // The chart goes before the next case clears the settings and replaces the fake. Settling
        // afterwards lets changes queued by its closing land now and not in the middle of the next
        // case.
        chart.reset();
        settle();
    }
}

TEST_F(ChartBackendTest, CrashFlagWarnsOncePerShowAndNeverMakesACanvas)
{
    testing_support::TestSettings().setValue(QLatin1String(kRenderGpuInitCrashedKey), true);
    ChartCanvasV3& c = makeGpuChart();
    const std::string line = "chartv3: prior GL-init crash flag set -> CPU raster";
    // Each show decides afresh, and falling back to raster does not clear the flag, so the second
    // show finds it again. Two shows therefore add exactly two lines.
    const int before = occurrences(line);
    c.show();
    c.hide();
    c.show();
    EXPECT_EQ(occurrences(line), before + 2);
    EXPECT_EQ(gpu.canvasesMade, 0);
}

TEST_F(ChartBackendTest, WatchdogClearsTheCrashFlagAfterAPresentedFrame)
{
    ChartCanvasV3& c = makeGpuChart();
    c.show();
    settle();
    ASSERT_TRUE(c.parts().gpu.active());
    ASSERT_TRUE(crashFlag());
    // Set before the watchdog runs, because the watchdog asks at that moment whether a frame was
    // presented. The answer decides between clearing the flag and going back to raster.
    gpu.presented = true;
    ASSERT_TRUE(gpu.watchdog) << "armed as the path went on";
    gpu.watchdog();
    EXPECT_FALSE(crashFlag());
    EXPECT_TRUE(c.parts().gpu.active());
}

TEST_F(ChartBackendTest, NoCanvasFromTheGpuSideLeavesTheChartOnRaster)
{
    ChartCanvasV3& c = makeChart();
    ChartGpuHooks hooks = gpu.hooks();
    int starts = 0;
    // Replaces two hooks in a copy of the fake's set. The chart has to notice the null canvas
    // before it starts GL, which the start counter of 0 proves.
    hooks.createCanvas = [](SkiaGlCanvasOwner*, QWidget*) -> QWidget* { return nullptr; };
    hooks.startGl = [&starts](QWidget*) { ++starts; };
    c.steer().gpu.hooks = hooks;
    c.resize(300, 200);
    c.show();
    settle();
    EXPECT_FALSE(c.parts().gpu.active());
    EXPECT_EQ(c.parts().gpu.canvas(), nullptr);
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(crashFlag()) << "nothing was started, so the next launch may try again";
    EXPECT_TRUE(logged("chartv3 [ES]: no GL canvas -> CPU raster"));
    c.grab();
    EXPECT_FALSE(c.parts().rasterSurface.image.isNull()) << "painted on the raster path";
}

TEST_F(ChartBackendTest, WatchdogWithoutAPresentRevertsToRaster)
{
    ChartCanvasV3& c = makeGpuChart();
    c.show();
    settle();
    ASSERT_TRUE(c.parts().gpu.active());
    // Follows the widget itself, apart from what the chart reports. The chart lets go of its
    // canvas at once, but the widget is deleted only when the event loop runs, so this pointer is
    // checked after settle().
    QPointer<QWidget> canvas = c.parts().gpu.canvas();
    ASSERT_TRUE(gpu.watchdog) << "armed as the path went on";
    gpu.watchdog();
    EXPECT_TRUE(logged("chartv3 [ES]: GPU first-frame watchdog fired (no present in 1.5s) -> reverting to CPU raster"));
    EXPECT_FALSE(c.parts().gpu.active());
    EXPECT_EQ(c.parts().gpu.canvas(), nullptr);
    EXPECT_TRUE(crashFlag()) << "no frame was presented";
    settle();
    EXPECT_TRUE(canvas.isNull()) << "deleted later, outside its own call";
    const uint64_t paints = c.perf.paints;
    c.grab();
    EXPECT_GT(c.perf.paints, paints) << "painting continues on raster";
}

TEST_F(ChartBackendTest, AGlCanvasDeletedUnderTheChartReadsAsNone)
{
    ChartCanvasV3& c = makeGpuChart();
    c.resize(300, 200);
    c.show();
    settle();
    ASSERT_TRUE(c.parts().gpu.active());
    ASSERT_NE(c.parts().gpu.canvas(), nullptr);
    // Deletes the widget without telling the chart, as can happen when something else tears down
    // its child widgets. Both canvas() and active() must then follow from whether the widget still
    // exists, or the next frame would go through a dangling pointer.
    delete c.parts().gpu.canvas();
    EXPECT_EQ(c.parts().gpu.canvas(), nullptr);
    EXPECT_FALSE(c.parts().gpu.active()) << "no GPU path without its canvas";
    // The next frames go to the chart itself, not to the canvas that was.
    const uint64_t paints = c.perf.paints;
    c.markFrameDirty();
    c.frameTick();
    c.grab();
    EXPECT_GT(c.perf.paints, paints);
}

TEST_F(ChartBackendTest, ClosingAGlChartNormallyClearsTheCrashFlag)
{
    ChartCanvasV3& c = makeGpuChart();
    c.show();
    settle();
    ASSERT_TRUE(c.parts().gpu.active());
    ASSERT_TRUE(crashFlag());
    // No frame was presented and the watchdog has not run, so closing the chart is what clears the
    // flag here. Otherwise a user who closed a chart early would find GL turned off at the next
    // launch.
    chart.reset();
    EXPECT_FALSE(crashFlag());
}

TEST_F(ChartBackendTest, SafeVerdictLaterRunsTheDecisionAgain)
{
    gpu.verdict = kGpuVerdictPending;
    ChartCanvasV3& c = makeGpuChart();
    c.show();
    ASSERT_FALSE(c.parts().gpu.active());
    // The stored verdict is already safe when the signal says false. A chart that simply decided
    // again on any signal would go to GL here, so this proves that it heeds the signal's argument.
    gpu.verdict = kGpuVerdictSafe;
    emit GpuProbeNotifier::instance()->verdictReady(false);
    EXPECT_FALSE(c.parts().gpu.active()) << "an unsafe verdict changes nothing";
    emit GpuProbeNotifier::instance()->verdictReady(true);
    // Again while the crash flag is still on its way: still one adoption.
    emit GpuProbeNotifier::instance()->verdictReady(true);
    // Adoption takes two steps: the flag is handed to the settings writer, and the canvas is made
    // once it has landed. Both signals above arrive between those steps, when there is no canvas
    // yet to show that an adoption is under way.
    settle();
    EXPECT_TRUE(c.parts().gpu.active());
    emit GpuProbeNotifier::instance()->verdictReady(true);
    settle();
    EXPECT_EQ(gpu.canvasesMade, 1) << "never a second canvas";
}

// The crash flag reaches the disk before GL is touched, written by the settings writer:
// the GUI thread neither writes nor syncs the settings file for an adoption.
TEST_F(ChartBackendTest, TheCrashFlagIsOnDiskBeforeGlStartsAndTheGuiThreadNeverWritesIt)
{
    ChartCanvasV3& c = makeGpuChart();
    // Covers the whole adoption, from the decision in show() to the canvas made during settle(). A
    // settings file call made in either half would be counted.
    const int calls = testing_support::settingsFileCallsDuring([&] {
        c.show();
        settle();
    });
    ASSERT_TRUE(c.parts().gpu.active());
    EXPECT_EQ(gpu.canvasesMadeWithTheFlagOnDisk, 1);
    EXPECT_EQ(calls, 0);
}

// Hidden before the flag landed: GL is never touched, and the flag goes again.
TEST_F(ChartBackendTest, AChartHiddenBeforeTheFlagLandedStaysOnRaster)
{
    ChartCanvasV3& c = makeGpuChart();
    c.show();
    // Hidden before settle() gives the flag's write a chance to land. When it does, the chart must
    // look at its visibility again and not rely on the decision made in show(). It then withdraws
    // the flag, since GL was not started.
    c.hide();
    settle();
    EXPECT_FALSE(c.parts().gpu.active());
    EXPECT_EQ(gpu.canvasesMade, 0);
    EXPECT_FALSE(crashFlag());
}

// -- the real GL canvas on a real X server --

// The real canvas and its real start, present and probe calls, on a verdict that allows
// GL; Xvfb's software rasteriser is accepted so the GPU path can run there.
class ChartGlXvfbTest : public ChartOwnerFixture {
protected:
    // Short, so that the test which waits for the watchdog to fire ends quickly. The test of a
    // chart that does present uses the default budget.
    static constexpr int kShortBudgetMs = 120;

    ChartCanvasV3& makeGlChart(int firstFrameBudgetMs)
    {
        testing_support::TestSettings().clear();
        ChartCanvasV3& c = makeChart();
        // Starts from the real hooks and replaces the decision and the canvas factory. Starting
        // GL, asking for a presented frame and arming the watchdog stay real, and they are what
        // these tests exercise.
        ChartGpuHooks hooks = ChartGpuHooks::real();
        hooks.policy = [] {
            GpuRenderPolicy policy;
            policy.glCandidate = true;
            return policy;
        };
        hooks.persistedVerdict = [] {
            GpuProbeVerdict verdict;
            verdict.verdict = kGpuVerdictSafe;
            verdict.detail = QStringLiteral("test verdict");
            return verdict;
        };
        hooks.scheduleSelfTest = [] {};
        hooks.createCanvas = [](SkiaGlCanvasOwner* owner, QWidget* parent) -> QWidget* {
            auto* canvas = new SkiaGlCanvas(owner, parent);
            // Answering false for every renderer name keeps the canvas from turning down a
            // software one. It is set as the canvas is made, before the chart starts GL on it. The
            // parent owns the canvas.
            canvas->setSoftwareRendererCheck([](const QString&) { return false; });
            return canvas;
        };
        hooks.firstFrameBudgetMs = firstFrameBudgetMs;
        c.steer().gpu.hooks = hooks;
        c.resize(400, 300);
        return c;
    }
    // What the file holds once every change handed to the settings writer has landed.
    static bool crashFlag()
    {
        // The flag is written behind the GUI thread, so reading without this wait could return the
        // value from before the latest change.
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(kRenderGpuInitCrashedKey), false).toBool();
    }
};

TEST_F(ChartGlXvfbTest, WatchdogFallsBackToRasterWhenNoFrameReachesTheScreen)
{
    if (!testing_support::underXvfb())
        return testing_support::runThisCaseUnderXvfb();
    ChartCanvasV3& c = makeGlChart(kShortBudgetMs);
    // Shown but never mapped: the canvas renders (the GL start grabs a frame) yet nothing
    // is ever swapped onto a window.
    c.setAttribute(Qt::WA_DontShowOnScreen);
    c.show();
    if (!c.parts().gpu.active())
        GTEST_SKIP() << "no GL context on this display";
    const QPointer<QWidget> canvas = c.parts().gpu.canvas();
    // Runs the event loop so the real watchdog timer can fire. The 5 s is just an upper bound for
    // a slow machine: the wait ends as soon as the path is dropped, normally soon after the 120 ms
    // budget.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.parts().gpu.active(); }, 5000)) << "the watchdog never fired";
    EXPECT_TRUE(logged("chartv3 [ES]: GPU first-frame watchdog fired (no present in 1.5s) -> reverting to CPU raster"));
    EXPECT_EQ(c.parts().gpu.canvas(), nullptr);
    EXPECT_TRUE(crashFlag()) << "no frame was presented";
    settle();
    EXPECT_TRUE(canvas.isNull());
}

TEST_F(ChartGlXvfbTest, ExposedChartKeepsTheGpuPathPastTheWatchdog)
{
    if (!testing_support::underXvfb())
        return testing_support::runThisCaseUnderXvfb();
    // Taken from a default set of hooks, so the test follows the real budget if that is changed.
    const int budgetMs = ChartGpuHooks{}.firstFrameBudgetMs;
    ChartCanvasV3& c = makeGlChart(budgetMs);
    c.show();
    if (!c.parts().gpu.active())
        GTEST_SKIP() << "no GL context on this display";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    // The flag going away is the sign that a first frame was counted. It is awaited before the
    // canvas is asked, because being exposed does not yet mean that a frame was swapped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !crashFlag(); }, 5000)) << "the first frame never counted";
    EXPECT_TRUE(c.parts().gpu.active());
    const auto* canvas = qobject_cast<SkiaGlCanvas*>(c.parts().gpu.canvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->hasPresented());
    // Waits 200 ms beyond the budget so the watchdog has had its turn. Checking earlier would say
    // nothing about whether it leaves a working GPU path alone.
    QTest::qWait(budgetMs + 200);
    EXPECT_TRUE(c.parts().gpu.active());
    EXPECT_FALSE(logged("GPU first-frame watchdog fired"));
}

} // namespace
} // namespace veltrane

#include "studies/StudyRegistry.h"

namespace veltrane {
namespace {

class ChartStudyEditingTest : public testing_support::ChartOwnerFixture {};

TEST_F(ChartStudyEditingTest, StudiesAreListedRemovedByIdAndClearedWithoutSignals)
{
    const auto entries = studies::StudyRegistry::instance().entries();
    ASSERT_GE(entries.size(), 2u);
    const QString first = QString::fromStdString(entries[0].id);
    const QString second = QString::fromStdString(entries[1].id);
    // Hides the fixture's member of the same name for the rest of this test.
    ChartCanvasV3& chart = makeChart();
    QSignalSpy removed(&chart, &ChartCanvasV3::studyRemoved);
    chart.addStudy(first);
    chart.addStudy(second);
    // The same type is added twice on purpose. The three instances get ids 1, 2 and 3, so removal
    // must go by id: taking out 2 leaves both instances of the first type.
    chart.addStudy(first);

    const QList<ChartCanvasV3::ActiveStudy> listed = chart.activeStudies();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[1].label, QString::fromStdString(entries[1].title));
    EXPECT_EQ(listed[1].id, 2u);

    // Ids start at 1 and the last one given is 3, so 0 and 4 lie just outside on both sides.
    // Neither call may emit studyRemoved, which the count of 1 further down confirms.
    EXPECT_FALSE(chart.removeStudy(0));
    EXPECT_FALSE(chart.removeStudy(4));
    EXPECT_TRUE(chart.removeStudy(2));
    EXPECT_EQ(ChartStudyList::typeIdsOf(chart.studyList()), (QStringList{first, first}));
    ASSERT_EQ(removed.count(), 1);
    // Taking the entry out also empties the spy. The later counts of 0 therefore cover the reload
    // as well as the clearing.
    EXPECT_EQ(removed.takeFirst().at(0).toString(), second);

    // The first call finds no instance, since id 2 was removed, and adds one under id 4. The
    // second replaces that instance under id 5, so an id kept from before a reload no longer names
    // a study. An unknown type gives 0, which is no valid id.
    const quint64 added = chart.addOrReloadStudy(second);
    EXPECT_EQ(added, 4u) << "the list's next id, not one handed out before";
    const quint64 reloaded = chart.addOrReloadStudy(second);
    EXPECT_EQ(reloaded, 5u);
    EXPECT_EQ(chart.studyCount(), 3) << "a reload keeps one instance";
    EXPECT_EQ(chart.addOrReloadStudy(QStringLiteral("no-such-study")), 0u);

    chart.clearStudies();
    EXPECT_EQ(chart.studyCount(), 0);
    EXPECT_TRUE(ChartStudyList::typeIdsOf(chart.studyList()).isEmpty());
    EXPECT_EQ(removed.count(), 0) << "clearing is no removal by the user";
    chart.clearStudies();
    EXPECT_EQ(removed.count(), 0);
}

// Locking has to ask for a frame. Unlocking must not leave the scale in manual mode, or the range
// would stay where the lock had held it.
TEST_F(ChartStudyEditingTest, ThePriceScaleLockHoldsTheRangeAndMarksTheFrameOnlyOnChange)
{
    ChartCanvasV3& chart = makeChart();
    EXPECT_FALSE(chart.priceScaleLocked());
    chart.setPriceScaleLocked(true);
    EXPECT_TRUE(chart.priceScaleLocked());
    EXPECT_TRUE(chart.parts().framePump.dirty());
    chart.setPriceScaleLocked(false);
    EXPECT_FALSE(chart.priceScaleLocked());
    EXPECT_FALSE(chart.parts().priceScale.isManual()) << "unlocked, the automatic fit owns the range";
}

} // namespace
} // namespace veltrane

#include "marketdata/SymbolSearchDialog.h"

namespace veltrane {
namespace {

class ChartPickSymbolTest : public testing_support::ChartOwnerFixture {
protected:
    void TearDown() override
    {
        // The hook is static and holds references to a test's locals or to the fixture. It is
        // removed before the base fixture is torn down, so no later picker can call into objects
        // that are gone.
        SymbolSearchDialog::setExecHookForTests({});
        ChartOwnerFixture::TearDown();
    }
};

TEST_F(ChartPickSymbolTest, AnAcceptedPickIsTrimmedUpperCasedAndShown)
{
    struct Case {
        const char* name;
        int answer;
        const char* picked;
        const char* expected;
    };
    // A blank pick trims to nothing and leaves the symbol alone, even when accepted. The cancelled
    // case fills in "CL" as well, so it shows that the dialog's result is checked before its text
    // is used.
    const Case cases[] = {
        {"accepted", QDialog::Accepted, "  nq ", "NQ"},
        {"accepted but blank", QDialog::Accepted, "   ", "ES"},
        {"cancelled", QDialog::Rejected, "CL", "ES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartCanvasV3& chart = makeChart();
        chart.setSymbol(QStringLiteral("ES"));
        // Filled in by the hook, so the comparison with the chart proves two things: the picker
        // did run, and the chart was its parent.
        QWidget* parentSeen = nullptr;
        SymbolSearchDialog::setExecHookForTests([&](SymbolSearchDialog& dialog) {
            parentSeen = dialog.parentWidget();
            dialog.pickedSymbol = QString::fromLatin1(c.picked);
            return c.answer;
        });
        chart.pickSymbol();
        EXPECT_EQ(parentSeen, &chart);
        EXPECT_EQ(chart.symbol(), QString::fromLatin1(c.expected));
    }
}

TEST_F(ChartPickSymbolTest, AChartDestroyedWhileItsPickerRunsIsLeftAlone)
{
    makeChart().setSymbol(QStringLiteral("ES"));
    SymbolSearchDialog::setExecHookForTests([this](SymbolSearchDialog& dialog) {
        // Set before the resets because the dialog is a child of the chart and goes with it, so it
        // can't be touched after that.
        dialog.pickedSymbol = QStringLiteral("NQ");
        // A preset closing the chart's dock while the picker is up.
        owner.reset();
        chart.reset();
        // Accepted together with a valid symbol is the hardest answer here: a live chart would go
        // on to switch to NQ. pickSymbol() has to find out that its chart is gone before it uses
        // any member.
        return int(QDialog::Accepted);
    });
    // A QPointer turns null when the chart is destroyed, so the last check can ask about it
    // without touching freed memory.
    QPointer<ChartCanvasV3> watched = chart.get();
    watched->pickSymbol();
    EXPECT_TRUE(watched.isNull());
}

} // namespace
} // namespace veltrane
