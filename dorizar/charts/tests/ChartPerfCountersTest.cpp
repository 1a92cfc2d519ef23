// The chart's performance counters: what a painted frame adds, the frame-time record and
// its percentiles, jitter and rate, the log line and the PERF display.
#include "ChartOwnerFixture.h"
#include "OverlayPaintProbe.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartPerfReport.h"
#include "ui/ArgbColor.h"
#include "ui/PaintTimeWindow.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

class ChartPerfCountersTest : public ChartOwnerFixture {
protected:
    void TearDown() override
    {
        // The HUD override is static and outlives the chart, so it is cleared here; otherwise a
        // test that switched the HUD on would leave it on for the tests after it.
        ChartPerfCounters::setHudForTest(std::nullopt);
        ChartOwnerFixture::TearDown();
    }

    ChartCanvasV3& shownChart()
    {
        ChartCanvasV3& c = makeShownRasterChart();
        loadBars(BarSeries{});
        settleFrames(c);
        return c;
    }

    // Frames of the given times, the wall clock moving `stepMs` before each.
    void recordFrames(ChartCanvasV3& c, const std::vector<double>& times, int64_t stepMs)
    {
        for (double t : times) {
            clockMs += stepMs;
            c.recordFrameTime(t);
        }
    }

    // Where the HUD's first line starts, as drawPerfHud lays it out.
    static QPointF perfHudFirstBaseline(const ChartCanvasV3& c)
    {
        SkFont font;
        font.typeface = monoTypeface();
        font.size = 9.0f;
        float widest = 0;
        // The box is as wide as its widest line plus 12 px, which leaves 6 px on either side of
        // that line. For a plot from 0 to 800 and a widest line of 100, the box starts at 800 -
        // 112 - 6 = 682 and the text at 688. The widths depend on the counters, so this has to be
        // called with the same values that were drawn.
        for (const QByteArray& line : c.perf.hudLines(std::nullopt))
            widest = std::max(widest, measureSkText(font, line.constData(), size_t(line.size())));
        const ChartPlotGeometry& p = c.parts().plotGeometry;
        const float left = p.left + p.width - (widest + 12) - 6;
        return {left + 6, p.top + 4 + 14};
    }
};

TEST_F(ChartPerfCountersTest, APaintedFrameAddsItsCounts)
{
    ChartCanvasV3& c = shownChart();
    struct Case {
        const char* name;
        std::function<void(ChartCanvasV3&)> change;
        uint64_t draws;
        uint64_t layerRec;
    };
    const std::vector<Case> cases = {
        {"an unchanged frame is painted and copied, not rendered", [](ChartCanvasV3&) {}, 0, 0},
        {"a layer toggle renders the scene and records the layers",
         [](ChartCanvasV3& chart) {
             chart.setVolumeProfileEnabled(!chart.parts().overlaySwitches.isVolumeProfileEnabled());
         }, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Settling first works off pending changes and the reset zeroes the block, so the counts
        // after the grab belong to this row's change and its one paint.
        settleFrames(c);
        c.resetPerfCounters();
        k.change(c);
        c.grab();
        EXPECT_EQ(c.perf.paints, 1u);
        EXPECT_EQ(c.perf.draws, k.draws);
        EXPECT_EQ(c.perf.blits, 1u);
        EXPECT_EQ(c.perf.layerRec, k.layerRec);
        EXPECT_EQ(c.perf.frameCount(), 1) << "every paint records its time";
        EXPECT_GT(c.perf.blitNs, 0.0);
        EXPECT_GT(c.perf.geomNs, 0.0) << "the view update of the frame is timed";
        if (k.draws > 0) {
            EXPECT_GT(c.perf.sgridNs, 0.0);
            EXPECT_GT(c.perf.slayerNs, 0.0);
            EXPECT_GT(c.perf.soverNs, 0.0);
            EXPECT_GT(c.perf.schromeNs, 0.0);
            EXPECT_GT(c.perf.sdynNs, 0.0);
            EXPECT_GT(c.perf.recNs, 0.0);
        }
    }
}

TEST_F(ChartPerfCountersTest, TheFrameTimerCountsTicksThatRepaintAndTicksThatIdle)
{
    ChartCanvasV3& c = shownChart();
    // The first tick of the chart finds it live and repaints the running bar's clock.
    c.frameTick();
    // Painting serves the repaint the first tick asked for, and the reset then drops both from the
    // counts, so the next tick starts with nothing to do.
    c.grab();
    c.resetPerfCounters();
    c.frameTick();
    EXPECT_EQ(c.perf.idleTicks, 1u) << "a painted chart has nothing to repaint";
    EXPECT_EQ(c.perf.updates, 0u);
    c.markFrameDirty();
    c.frameTick();
    EXPECT_EQ(c.perf.updates, 1u);
    EXPECT_EQ(c.perf.idleTicks, 1u);
}

TEST_F(ChartPerfCountersTest, ResetClearsTheBlockButKeepsTheLogTime)
{
    ChartCanvasV3& c = shownChart();
    // The log time lives on the chart beside the counter block, and the two-second log interval is
    // measured from it, so a reset must not move it.
    c.lastPerfLogMs = 1234;
    c.grab();
    ASSERT_GT(c.perf.paints, 0u);
    c.resetPerfCounters();
    EXPECT_EQ(c.perf.paints, 0u);
    EXPECT_EQ(c.perf.frameCount(), 0);
    EXPECT_EQ(c.perf.lastFrameMs(), 0.0);
    EXPECT_EQ(c.frameTimePercentile(50), 0.0);
    EXPECT_EQ(c.lastPerfLogMs, 1234);
}

TEST_F(ChartPerfCountersTest, RecordedFramesAlsoReachTheProcessWideRecord)
{
    ChartCanvasV3& c = makeChart();
    // The process-wide record can hold frames of other charts and tests as well, so the growth by
    // one is checked and not a total.
    const uint64_t before = chartPaintTimes().stats().frames;
    c.recordFrameTime(7.5);
    const FrameTimeStats after = chartPaintTimes().stats();
    EXPECT_EQ(after.frames, before + 1);
    EXPECT_DOUBLE_EQ(after.lastMs, 7.5);
    EXPECT_DOUBLE_EQ(c.perf.lastFrameMs(), 7.5);
}

TEST_F(ChartPerfCountersTest, PercentilesOfTheKeptFrames)
{
    std::vector<double> all256(256);
    std::iota(all256.begin(), all256.end(), 1.0);
    // Shuffling shows that the percentile sorts the times itself; the fixed seed keeps the order
    // the same on each run.
    std::shuffle(all256.begin(), all256.end(), std::mt19937(7));
    std::vector<double> over(300);
    // 300 frames: only the last 256 (45..300) are kept.
    std::iota(over.begin(), over.end(), 1.0);
    struct Case {
        const char* name;
        std::vector<double> times;
        double p50;
        double p95;
    };
    // The expected indexes fit rounding p/100 times (count - 1) to the nearest: for 256 frames
    // 127.5 gives 128 and 242.25 gives 242. The times start at 1, so index 128 holds 129 and index
    // 242 holds 243. After 300 frames the oldest kept is 300 - 256 + 1 = 45, which moves both
    // results up by 44.
    const std::vector<Case> cases = {
        {"no frames", {}, 0.0, 0.0},
        {"one frame is both percentiles", {4.25}, 4.25, 4.25},
        {"256 frames: p95 at index 242 of the sorted times", all256, 129.0, 243.0},
        {"the ring keeps the last 256", over, 45.0 + 128.0, 45.0 + 242.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = makeChart();
        recordFrames(c, k.times, 16);
        EXPECT_DOUBLE_EQ(c.frameTimePercentile(50), k.p50);
        EXPECT_DOUBLE_EQ(c.frameTimePercentile(95), k.p95);
    }
}

TEST_F(ChartPerfCountersTest, JitterIsTheSpreadOfFrameIntervals)
{
    struct Case {
        const char* name;
        std::vector<int64_t> steps;
        double jitter;
    };
    const std::vector<Case> cases = {
        {"19 frames are too few", std::vector<int64_t>(19, 16), -1.0},
        {"20 even frames have none", std::vector<int64_t>(20, 16), 0.0},
        // Intervals 10, 20, 10, ... : mean 15, spread 5.
        {"alternating intervals", [] {
             // The first step only places the first frame in time, so 21 frames leave 20
             // intervals, ten of 20 ms and ten of 10 ms. The mean is then exactly 15 and each
             // interval lies 5 from it.
             std::vector<int64_t> steps;
             for (int i = 0; i < 21; ++i)
                 steps.push_back(i % 2 == 0 ? 10 : 20);
             return steps;
         }(), 5.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = makeChart();
        for (int64_t step : k.steps)
            recordFrames(c, {1.0}, step);
        EXPECT_NEAR(c.perf.frameJitterMs(), k.jitter, 1e-9);
    }
}

TEST_F(ChartPerfCountersTest, FpsStaysZeroUntilASecondOfPaintingHasPassed)
{
    ChartCanvasV3& c = makeChart();
    c.resetPerfCounters();
    // Ten frames 100 ms apart: the window has not yet lasted a second.
    recordFrames(c, std::vector<double>(10, 2.0), 100);
    EXPECT_EQ(c.perf.fps(), 0.0);
    // The ten frames so far span nine gaps, 900 ms. The eleventh closes the window at 1000 ms and
    // is counted in it, hence 11 and not 10.
    recordFrames(c, {2.0}, 100);
    EXPECT_DOUBLE_EQ(c.perf.fps(), 11.0) << "11 frames over the 1000 ms since the window began";
    recordFrames(c, std::vector<double>(3, 2.0), 100);
    EXPECT_DOUBLE_EQ(c.perf.fps(), 11.0) << "kept until the next window completes";
}

TEST_F(ChartPerfCountersTest, ReadyForMeasurementOnceBarsAreShownAndPainted)
{
    ChartCanvasV3& c = makeShownRasterChart();
    EXPECT_FALSE(c.isReadyForMeasurement()) << "no bars";
    loadBars(BarSeries{});
    c.prepareFrame();
    c.resetPerfCounters();
    EXPECT_FALSE(c.isReadyForMeasurement()) << "not painted since";
    c.grab();
    EXPECT_TRUE(c.isReadyForMeasurement());
}

TEST_F(ChartPerfCountersTest, TheHudLinesCarryTheCounters)
{
    ChartCanvasV3& c = makeChart();
    // These calls record times without painting, so the paint and draw counts below can be set by
    // hand. Three frames span 32 ms, too short for a rate, so fps prints 0, and skip is 12 - 5 =
    // 7.
    recordFrames(c, {1.0, 2.0, 3.0}, 16);
    c.perf.paints = 12;
    c.perf.draws = 5;
    c.perf.layerRec = 3;
    c.perf.imgRaster = 4;
    c.perf.studyCompute = 2;
    c.perf.chromeHit = 9;
    c.perf.chromeMiss = 1;
    const std::array<QByteArray, 5> lines = c.perf.hudLines(std::nullopt);
    EXPECT_EQ(lines[0], QByteArray("PERF \xC2\xB7 RASTER"));
    EXPECT_EQ(lines[1], QByteArray("paint 2.00/3.00/3.00 ms"));
    EXPECT_EQ(lines[2], QByteArray("fps 0  draw 5 skip 7")) << "skip: the paints that rendered no full scene";
    EXPECT_EQ(lines[3], QByteArray("rec 3 img 4 stdy 2"));
    EXPECT_EQ(lines[4], QByteArray("chrm 9/1"));
}

TEST_F(ChartPerfCountersTest, TheHudShowsItsFiveLinesInItsBox)
{
    ChartCanvasV3& c = shownChart();
    recordFrames(c, {1.0, 2.0, 3.0}, 16);
    QImage image(c.size(), QImage::Format_RGB32);
    image.fill(QColor::fromRgba(c.parts().look.theme.bg));
    const std::array<QByteArray, 5> lines = c.perf.hudLines(std::nullopt);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        c.drawPerfHud(painter);
    }
    const QPointF at = perfHudFirstBaseline(c);
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].constData());
        const uint32_t argb = i == 0 ? c.parts().look.theme.accent : c.parts().look.theme.fgSecondary;
        EXPECT_TRUE(testing_support::showsOverlayText(image, QString::fromUtf8(lines[i]), float(at.x()),
                                                      float(at.y()) + 12 * float(i), 9.0f, argb));
    }
    // The panel colour lies over the background at alpha 0xE6, about 90 %. The probe sits 3 px
    // left of where the text starts, inside the 6 px inset, so it meets the fill and not a glyph.
    const QColor box
        = testing_support::blendOver(c.parts().look.theme.bg, withAlpha(c.parts().look.theme.bgPanel, 0xE6));
    EXPECT_TRUE(testing_support::colourNear(image.pixelColor(int(at.x()) - 3, int(at.y()) + 4), box, 2))
        << "filled in the panel colour";
    const ChartPlotGeometry& p = c.parts().plotGeometry;
    EXPECT_EQ(image.pixel(int(p.left + p.width) - 3, int(p.top) + 30), QColor::fromRgba(c.parts().look.theme.bg).rgb())
        << "the box ends 6 px inside the plot's right edge";
}

TEST_F(ChartPerfCountersTest, ThePaintPathsDrawTheHudOnlyWhenSwitchedOn)
{
    struct Case {
        const char* name;
        bool on;
        std::function<void(ChartCanvasV3&)> change;
        uint64_t draws;
    };
    const std::vector<Case> cases = {
        {"a full render, switched off", false,
         [](ChartCanvasV3& chart) {
             chart.setVolumeProfileEnabled(!chart.parts().overlaySwitches.isVolumeProfileEnabled());
         }, 1},
        {"a full render, switched on", true,
         [](ChartCanvasV3& chart) {
             chart.setVolumeProfileEnabled(!chart.parts().overlaySwitches.isVolumeProfileEnabled());
         }, 1},
        {"the live pass on the base snapshot, switched on", true,
         [](ChartCanvasV3& chart) { chart.setCrosshairFraction(0.4); }, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartPerfCounters::setHudForTest(k.on);
        ChartCanvasV3& c = shownChart();
        const uint64_t draws = c.perf.draws;
        k.change(c);
        const QImage shot = c.grab().toImage();
        ASSERT_EQ(c.perf.draws - draws, k.draws);
        // The box's right edge: a 1-pixel line in borderStrong 6 px inside the plot, 70 px tall.
        const ChartPlotGeometry& p = c.parts().plotGeometry;
        const float right = p.left + p.width - 6;
        // The strip is 3 px wide and 56 px tall, from 10 to 66 px below the plot top, so it stays
        // clear of the box's corners. A 1-pixel edge fills about 56 of its pixels; asking for 50
        // leaves some slack, and a frame without the box must stay below that.
        const int edge = testing_support::countColour(shot, QColor::fromRgba(c.parts().look.theme.borderStrong),
                                                      right - 1.5f, p.top + 10, right + 1.5f, p.top + 66, 2);
        EXPECT_EQ(edge >= 50, k.on) << edge;
    }
}

TEST_F(ChartPerfCountersTest, OnlyTheValueOneSwitchesTheHudAndLogOn)
{
    struct Case {
        const char* value;
        bool on;
    };
    // The whole value has to match: a leading space, a second digit or a word leaves the switch
    // off, and so does an empty value.
    const Case cases[] = {{"1", true}, {"0", false}, {"true", false}, {"", false}, {" 1", false}, {"11", false}};
    for (const Case& k : cases)
        EXPECT_EQ(ChartPerfCounters::switchOn(QByteArray(k.value)), k.on) << '"' << k.value << '"';
}

TEST_F(ChartPerfCountersTest, TheFrameTimerLogsTheCountersEveryTwoSecondsWhenSwitchedOn)
{
    ChartCanvasV3& c = shownChart();
    const std::string line = "chartv3 perf [tick] " + c.symbol().toStdString() + ": paints=";
    ChartPerfCounters::setHudForTest(false);
    // Five seconds are more than the log interval, so the switch alone holds the line back here.
    // The tick after switching on runs at the same clock time and does log.
    clockMs += 5000;
    c.frameTick();
    EXPECT_FALSE(logged(line)) << "switched off: no line";

    ChartPerfCounters::setHudForTest(true);
    c.frameTick();
    ASSERT_TRUE(logged(line));
    const std::size_t first = logText().find(line);
    EXPECT_NE(logText().find(" fps=", first), std::string::npos);
    EXPECT_EQ(c.lastPerfLogMs, clockMs);
    const uint64_t paints = c.perf.paints;

    // The steps of 1999 ms and then 1 ms pin the boundary: a gap of exactly 2000 ms logs.
    clockMs += 1999;
    c.frameTick();
    EXPECT_EQ(logText().find(line, first + 1), std::string::npos) << "not within two seconds";
    clockMs += 1;
    c.frameTick();
    EXPECT_NE(logText().find(line, first + 1), std::string::npos);
    EXPECT_GE(c.perf.paints, paints) << "logging resets nothing";
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

TEST(ChartPerfCountersRing, TheRingKeepsTheLastFramesAndItsIndexInBounds)
{
    struct Case {
        const char* name;
        int frames;
        int count;
        int index;
    } cases[] = {
        {"empty", 0, 0, 0},
        {"partly filled", 3, 3, 3},
        {"just full", ChartPerfCounters::kRingFrames, ChartPerfCounters::kRingFrames, 0},
        {"wrapped", ChartPerfCounters::kRingFrames + 5, ChartPerfCounters::kRingFrames, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartPerfCounters perf;
        for (int i = 1; i <= c.frames; ++i)
            perf.recordFrame(double(i), 1000 + 16 * i);
        EXPECT_EQ(perf.frameCount(), c.count);
        EXPECT_EQ(perf.ringIndex(), c.index);
        if (c.frames == 0)
            continue;
        // When the ring is just full the index is back at 0, so this asks for slot -1, and
        // frameMsAt has to wrap that round to the last slot.
        EXPECT_EQ(perf.frameMsAt(perf.ringIndex() - 1), double(c.frames)) << "the slot before the index is the last";
        EXPECT_EQ(perf.lastFrameMs(), double(c.frames));
        // Frame i took i ms, so a time names its frame. In the wrapped case the oldest kept is 5 +
        // 1 = 6, because frames 1 to 5 have been overwritten.
        const int oldest = c.frames - c.count + 1;
        EXPECT_EQ(perf.frameTimePercentile(0), double(oldest)) << "older frames are gone";
        EXPECT_EQ(perf.frameTimePercentile(100), double(c.frames));
    }
}

TEST(ChartPerfCountersRing, TheRateIsThatOfTheLastWholeSecond)
{
    ChartPerfCounters perf;
    const int64_t start = 1'772'721'000'000;
    perf.recordFrame(5, start);
    for (int i = 1; i <= 9; ++i)
        perf.recordFrame(5, start + 100 * i);
    EXPECT_EQ(perf.fps(), 0.0) << "no whole second yet";
    perf.recordFrame(5, start + 1000);
    EXPECT_DOUBLE_EQ(perf.fps(), 11.0);
    // The frame at 1000 ms closed the first window and opened the next without being counted in
    // it. The second window then holds just the frames at 1500 and 2000 ms, so its rate is 2 over
    // one second.
    perf.recordFrame(5, start + 1500);
    EXPECT_DOUBLE_EQ(perf.fps(), 11.0) << "kept while the next second fills";
    perf.recordFrame(5, start + 2000);
    EXPECT_DOUBLE_EQ(perf.fps(), 2.0);
}

TEST(ChartPerfCountersRing, ExpectedCostsLearnFromEachFrame)
{
    ChartPerfCounters perf;
    perf.recordFrame(8, 1);
    EXPECT_DOUBLE_EQ(perf.expectedFrameMs, 8.0) << "the first frame alone";
    EXPECT_DOUBLE_EQ(perf.frameSpreadMs, 0.0);
    // The expectation moves a quarter of the way: 8 + (16 - 8) / 4 = 10. The spread is taken
    // against the 8 held before the update, so it is 16 - 8 = 8 and not 6.
    perf.recordFrame(16, 2);
    EXPECT_DOUBLE_EQ(perf.expectedFrameMs, 10.0) << "a quarter of the new frame";
    EXPECT_DOUBLE_EQ(perf.frameSpreadMs, 8.0) << "how far it strayed from the expectation before";

    perf.recordRecordingFrame(20);
    // A cheaper frame counts by its absolute distance: the expectation becomes 20 + (4 - 20) / 4 =
    // 16, and the spread is 16, not -16.
    perf.recordRecordingFrame(4);
    EXPECT_DOUBLE_EQ(perf.expectedRecordingFrameMs, 16.0);
    EXPECT_DOUBLE_EQ(perf.recordingFrameSpreadMs, 16.0);
    EXPECT_DOUBLE_EQ(perf.expectedFrameMs, 10.0) << "recordings learn apart";
}

TEST(ChartPerfCountersRing, TheHudNamesTheGlRendererCut)
{
    ChartPerfCounters perf;
    EXPECT_EQ(perf.hudLines(std::nullopt)[0], QByteArray("PERF \xC2\xB7 RASTER"));
    EXPECT_EQ(perf.hudLines(QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"))[0],
              QByteArray("PERF \xC2\xB7 GL Mesa Intel(R) UHD Graphics 6"))
        << "28 characters of the renderer";
    // A null QString still fills the optional, so it selects the GL title; nullopt is what means
    // raster.
    EXPECT_EQ(perf.hudLines(QString())[0], QByteArray("PERF \xC2\xB7 GL ")) << "the GL path with no name";
}

TEST(ChartPerfCountersRing, TheScenarioLineCarriesEveryCounter)
{
    ChartPerfCounters perf;
    perf.paints = 50;
    perf.draws = 7;
    perf.chromeHit = 3;
    perf.rastNs = 2.5e6;
    for (int i = 1; i <= 3; ++i)
        perf.recordFrame(double(i), 1000 + 16 * i);
    const QByteArray line = perf.summaryLine("pan_drag", 2500, 42);
    // The rate here is paints over the step's length, 50 * 1000 / 2500 = 20, and not the windowed
    // fps. Jitter is -1.00 because three frames are too few. The spaces around a field stop a
    // match inside a longer name or number, such as 50 within 500.
    for (const char* field : {"VELTRANE_PERF scenario=pan_drag ", " dur=2500ms ", " events=42 ", " paints=50 ",
                              " draws=7 ", " chromeHit=3 ", " rastMs=2.5 ", " p50=2.00ms ", " p95=3.00ms ",
                              " jitter=-1.00ms ", " fps=20.0"})
        EXPECT_TRUE(line.contains(field)) << field << " in " << line.constData();
    // With the length raised to 1 ms there is no division by zero: 50 * 1000 / 1 = 50000.
    EXPECT_TRUE(perf.summaryLine("idle", 0, 0).endsWith(" fps=50000.0")) << "a step of no length counts as 1 ms";
}

TEST(ChartPerfCountersRing, TheReportAppendsItsLinesToAFileTargetOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("perf.txt"));
    const ChartPerfReport toFile(file);
    EXPECT_TRUE(toFile.toFile());
    toFile.write("VELTRANE_PERF calib=1.00ms");
    toFile.write("VELTRANE_PERF scenario=idle");
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("VELTRANE_PERF calib=1.00ms\nVELTRANE_PERF scenario=idle\n"));

    const QString before = QDir::currentPath();
    // If the target "1" were taken as a relative path, its file would land in the current
    // directory. Making the temporary folder current lets the listing below reveal such a file.
    // The old directory is put back first, so later tests do not run inside a folder that is about
    // to be removed.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const ChartPerfReport plain(QStringLiteral("1"));
    EXPECT_FALSE(plain.toFile());
    plain.write("VELTRANE_PERF scenario=idle");
    QDir::setCurrent(before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("perf.txt")})
        << "no file for a target that names none";
}

} // namespace
} // namespace veltrane
