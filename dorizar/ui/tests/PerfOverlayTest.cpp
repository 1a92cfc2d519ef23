/*
 * Drives the overlay with a hand-set clock, a settable memory figure and two paint-time windows
 * owned by the fixture, so that its lines can be compared exactly in text and colour. Ticks supply
 * the interval and heartbeats are counted, while new paint samples show in the lines without
 * another tick. The remaining tests cover showing and placing the overlay, its rendered pixels,
 * and the memory parser, sample window and font helper.
 */
#include "ui/PaintTimeWindow.h"
#include "ui/PerfOverlay.h"
#include "ui/ProcessMemory.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include "StyleTestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

class PerfOverlayTest : public ::testing::Test {
protected:
    PerfOverlayTest() { test::styleTestApp(); }

    void SetUp() override
    {
        // The theme and the environment variable belong to the whole process, so both are put back
        // before the overlay is built; the variable is read for the state at start.
        setThemeMode(0);
        qunsetenv(PerfOverlay::kShowEnvVar);
        // Replacing the host also deletes the overlay it parents, which lets a table test call
        // SetUp() again for a new one. The overlay pointer is stale until it is assigned below.
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        overlay = new PerfOverlay(QStringLiteral("3.1.4"), host.get());
        overlay->setClock([this] { return nowMs; });
        overlay->setMemoryReader([this] { return memoryBytes; });
        overlay->setPaintTimeSources(&chart, &dom);
    }

    void TearDown() override { setThemeMode(0); }

    // Two refresh ticks `gapMs` apart: the first only records the time.
    void tickTwice(int64_t gapMs)
    {
        overlay->onRefreshTick();
        nowMs += gapMs;
        overlay->onRefreshTick();
    }

    // value() yields a default entry for an index out of range, so a missing line fails the
    // comparison instead of crashing.
    QString lineText(int index) const { return overlay->lines().value(index).text; }
    QColor lineColour(int index) const { return overlay->lines().value(index).colour; }

    int64_t nowMs = 1'700'000'000'000;
    uint64_t memoryBytes = 0;
    // The overlay holds the addresses of both windows. They are declared before the host, so they
    // are destroyed after it and the overlay it owns.
    PaintTimeWindow chart;
    PaintTimeWindow dom;
    std::unique_ptr<QWidget> host;
    PerfOverlay* overlay = nullptr;
};

TEST_F(PerfOverlayTest, FirstTickAfterShowingOnlyRecordsTheTime)
{
    overlay->onRefreshTick();
    EXPECT_EQ(overlay->tickMs(), 0.0);
    EXPECT_EQ(lineText(1), "0.0 ms   0 fps");
    EXPECT_EQ(lineColour(1), QColor("#ff5a5a"));
    // The second tick has an earlier time to measure from: 250 ms gives 1000 / 250 = 4 fps.
    nowMs += 250;
    overlay->onRefreshTick();
    EXPECT_EQ(lineText(1), "250.0 ms   4 fps");
}

TEST_F(PerfOverlayTest, IntervalIsSmoothedAfterTheFirstMeasurement)
{
    tickTwice(100);
    nowMs += 200;
    overlay->onRefreshTick();
    // The new interval weighs one fifth: 80 + 40 = 120 ms, where an unsmoothed reading would say
    // 200.
    EXPECT_DOUBLE_EQ(overlay->tickMs(), 0.8 * 100 + 0.2 * 200);
}

TEST_F(PerfOverlayTest, ResponsivenessColourFollowsTheFrameRate)
{
    struct Case {
        const char* name;
        int64_t gapMs;
        const char* text;
        const char* colour;
    };
    const std::vector<Case> cases{
        {"30 fps and above", 33, "33.0 ms   30 fps", "#46c8d0"},
        {"between 15 and 30", 50, "50.0 ms   20 fps", "#ffc04a"},
        {"below 15", 250, "250.0 ms   4 fps", "#ff5a5a"},
    };
    for (const Case& c : cases) {
        // A new overlay for each row keeps the previous interval out of the smoothing; 33 ms
        // followed by 50 ms would otherwise read 36.4 ms.
        SetUp();
        tickTwice(c.gapMs);
        EXPECT_EQ(lineText(1), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(lineColour(1), QColor(c.colour)) << c.name;
    }
}

TEST_F(PerfOverlayTest, PaintLinesShowMedianAndP95OrNoPaintsYet)
{
    EXPECT_EQ(lineText(2), "chart: no paints yet");
    EXPECT_EQ(lineText(3), "DOM: no paints yet");
    EXPECT_EQ(lineColour(2), QColor(160, 160, 168));

    // 7.25 is exact in binary, so this sample also shows that a tie rounds up to 7.3 at one
    // decimal.
    chart.record(7.25);
    EXPECT_EQ(lineText(2), "chart 7.3/7.3ms p50/p95") << "one sample is both p50 and p95";
    EXPECT_EQ(lineColour(2), QColor(70, 200, 208));

    for (int i = 1; i <= 20; ++i)
        dom.record(double(i));
    // n = 20: p50 at round(9.5) = 10 (11 ms), p95 at round(18.05) = 18 (19 ms).
    EXPECT_EQ(lineText(3), "DOM   11.0/19.0ms p50/p95");
}

TEST_F(PerfOverlayTest, LadderP95AboveThirtyThreeMsTurnsAccent)
{
    struct Case {
        const char* name;
        double ms;
        bool accent;
    };
    for (const Case& c : {Case{"33.0 stays normal", 33.0, false}, Case{"33.1 is slow", 33.1, true}}) {
        // The window is emptied first so that the single new sample is the p95. The limit itself
        // still counts as normal; only a value above 33 ms changes the colour.
        dom.clear();
        dom.record(c.ms);
        const QColor expected = c.accent ? uiPalette().accent : QColor(70, 200, 208);
        EXPECT_EQ(lineColour(3), expected) << c.name;
    }
}

TEST_F(PerfOverlayTest, MemoryHeartbeatsAndEngineVersionLines)
{
    // In KiB this is 150 * 1024 + 512 = 154112, and 154112 / 1024 gives the 150.5 MB shown.
    memoryBytes = uint64_t(150) * 1024 * 1024 + 512 * 1024;
    overlay->onRefreshTick();
    overlay->onHeartbeat();
    overlay->onHeartbeat();
    EXPECT_EQ(overlay->rssKiB(), 150u * 1024 + 512);
    EXPECT_EQ(lineText(4), "150.5 MB  RSS");
    EXPECT_EQ(lineText(5), "heartbeats: 2");
    EXPECT_EQ(lineText(6), "engine v3.1.4");

    PerfOverlay engineless(std::nullopt, host.get());
    EXPECT_EQ(engineless.lines().size(), 6) << "no engine, no version line";
}

TEST_F(PerfOverlayTest, LightThemeTakesThePaletteColours)
{
    // The theme changes after the overlay was built, so its colours cannot be fixed at
    // construction.
    setThemeMode(1);
    chart.record(4);
    overlay->onRefreshTick();
    EXPECT_EQ(lineColour(0), uiPalette().textMuted);
    EXPECT_EQ(lineColour(2), uiPalette().positive);
    EXPECT_EQ(lineColour(4), uiPalette().textSecondary);
}

TEST_F(PerfOverlayTest, ToggleShowsAtTheTopRightCornerAndHides)
{
    host->show();
    EXPECT_FALSE(overlay->isVisible()) << "hidden by default";
    overlay->onToggleRequested();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->isRefreshing());
    EXPECT_EQ(overlay->pos(), QPoint(800 - PerfOverlay::kWidth - 8, 32));
    overlay->onToggleRequested();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->isRefreshing());

    // The host grows while the overlay is hidden, so the next show has to use the new right edge:
    // 1000 instead of 800, less the overlay's width and an 8 pixel margin.
    host->resize(1000, 600);
    overlay->onToggleRequested();
    EXPECT_EQ(overlay->pos(), QPoint(1000 - PerfOverlay::kWidth - 8, 32)) << "follows a resize";
}

TEST_F(PerfOverlayTest, OnlyTheValueOneOfTheEnvironmentVariableShowsItAtStart)
{
    host->show();
    struct Case {
        const char* value;
        bool shown;
    };
    for (const Case& c : {Case{"true", false}, Case{"1", true}, Case{"0", false}}) {
        qputenv(PerfOverlay::kShowEnvVar, c.value);
        PerfOverlay probe(std::nullopt, host.get());
        // Pending events are run before the check, so a show that was only queued during
        // construction is counted as well.
        QCoreApplication::processEvents();
        EXPECT_EQ(probe.isVisible(), c.shown) << c.value;
    }
    qunsetenv(PerfOverlay::kShowEnvVar);
}

TEST_F(PerfOverlayTest, RendersTheBoxAndColouredLines)
{
    // 16 ms is 62.5 fps, which takes the fast colour, and the 40 ms sample lies above the 33 ms
    // limit, so the two lines looked for below differ in colour.
    tickTwice(16);
    dom.record(40);
    QImage image(PerfOverlay::kWidth, PerfOverlay::kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    overlay->render(&image);

    // The antialiased 1 px border straddles the inset edge: teal, part covered.
    const QColor border(image.pixel(1, 58));
    EXPECT_GT(border.green(), 2 * border.red()) << "border is teal";
    EXPECT_GT(border.blue(), 2 * border.red()) << "border is teal";
    EXPECT_GT(border.green(), 60);
    const QColor fill(image.pixel(150, 110));
    // The box is translucent over the black image, so each channel is scaled by 215 / 255: red 16
    // becomes 13 and blue 22 becomes 18, give or take one for rounding.
    EXPECT_NEAR(fill.red(), 16 * 215 / 255, 1);
    EXPECT_NEAR(fill.blue(), 22 * 215 / 255, 1);

    // Looks for one pixel of exactly the given colour within a line's rows. Antialiased glyph
    // edges are blends and do not match, so at least one pixel must be fully covered.
    const auto bandHolds = [&](int top, int bottom, const QColor& colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = 8; x < 200; ++x)
                if ((image.pixel(x, y) & 0xffffff) == (colour.rgb() & 0xffffff))
                    return true;
        return false;
    };
    EXPECT_TRUE(bandHolds(18, 32, QColor("#46c8d0"))) << "60 fps line drawn fast-coloured";
    EXPECT_TRUE(bandHolds(48, 60, uiPalette().accent)) << "slow ladder line drawn in the accent";
}

TEST(ProcessMemoryTest, ReadsVmRssInKibibytes)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<uint64_t> bytes;
    };
    // The value is found by its label, not its position, and is accepted only with the kB unit.
    // The overflow row has twenty nines, beyond the largest 64-bit number, and must give no value
    // rather than a wrapped one.
    const std::vector<Case> cases{
        {"kernel layout", "Name:\tx\nVmPeak:\t  9 kB\nVmRSS:\t  123456 kB\nVmData:\t 1 kB\n", uint64_t(123456) * 1024},
        {"no line", "Name:\tx\n", std::nullopt},
        {"other unit", "VmRSS:\t12 MB\n", std::nullopt},
        {"not a number", "VmRSS:\tabc kB\n", std::nullopt},
        {"overflow", "VmRSS:\t99999999999999999999 kB\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseVmRssBytes(c.text), c.bytes) << c.name;
    EXPECT_GT(processWorkingSetBytes(), 0u) << "this process has a resident set";
}

TEST(PaintTimeWindowTest, KeepsTheLast256AndTakesRoundedPercentiles)
{
    PaintTimeWindow window;
    // 300 samples go into a window of 256, so the first 44 (0 to 43) fall out and 44 becomes the
    // oldest.
    for (int i = 0; i < 300; ++i)
        window.record(double(i));
    const std::vector<double> samples = window.stats().samples();
    ASSERT_EQ(samples.size(), 256u);
    EXPECT_EQ(samples.front(), 44.0) << "oldest kept";
    EXPECT_EQ(samples.back(), 299.0);

    EXPECT_FALSE(paintPercentiles({}).has_value());
    // n = 2: p50 index round(0.5) = 1 (half up), p95 index round(0.95) = 1.
    const auto two = paintPercentiles({5.0, 1.0});
    ASSERT_TRUE(two.has_value());
    // The input is unsorted: index 1 holds 1.0 as passed but 5.0 once sorted, so this also proves
    // that the samples are ordered first.
    EXPECT_EQ(two->p50, 5.0);
    EXPECT_EQ(two->p95, 5.0);
}

TEST(UiFontTest, FamilyListSizeAndWeight)
{
    test::styleTestApp();
    struct Case {
        const char* name;
        double points;
        bool bold;
        int weight;
    };
    const std::vector<Case> cases{
        {"fractional regular", 8.5, false, 400},
        {"whole bold", 10, true, 700},
        {"small bold", 6.75, true, 700},
    };
    for (const Case& c : cases) {
        const QFont font = uiFont(c.points, c.bold);
        EXPECT_EQ(font.families(), (QStringList{"Tahoma", "Verdana", "Segoe UI", "Arial"})) << c.name;
        EXPECT_DOUBLE_EQ(font.pointSizeF(), c.points) << c.name;
        EXPECT_EQ(int(font.weight()), c.weight) << c.name;
    }
}

TEST(UiFontTest, ResolvesToTheFirstInstalledFamilyOrTheSystemFallback)
{
    test::styleTestApp();
    const QStringList requested{"Tahoma", "Verdana", "Segoe UI", "Arial"};
    // The installed fonts differ between machines, so the expected family is worked out here in
    // the order of the request.
    const QStringList installed = QFontDatabase::families();
    QString firstInstalled;
    for (const QString& family : requested) {
        if (installed.contains(family)) {
            firstInstalled = family;
            break;
        }
    }
    // QFontInfo reports the face that was actually matched, while QFont would only repeat the
    // families asked for.
    const QFontInfo info(uiFont(9, false));
    if (!firstInstalled.isEmpty()) {
        EXPECT_EQ(info.family(), firstInstalled);
    } else {
        EXPECT_TRUE(installed.contains(info.family()))
            << "falls back to an installed face: " << info.family().toStdString();
    }
    EXPECT_FALSE(info.family().isEmpty());
}

} // namespace
} // namespace veltrane
