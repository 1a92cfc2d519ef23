// The scripted performance scenario, run end to end on a shown chart: its report lines
// in order, where they go, and that it runs once per process.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::ScopedEnv;

// The tests set this variable through ScopedEnv, and its value does two jobs: it asks for the run,
// and when it contains a slash or a backslash it also names the file that receives the report
// lines.
constexpr char kScenarioVariable[] = "VELTRANE_PERF_SCENARIO";

class ChartPerfScenarioTest : public ChartOwnerFixture {
protected:
    // Every read of the steady clock moves it 40 ms on, so the timed steps end after a
    // few dozen rounds each.
    void runFast(ChartCanvasV3& c)
    {
        // The lambda moves the fixture's own steadyMs, so simulated time passes only when the
        // clock is read. At 40 ms a read, 2400 ms are used up after 60 reads and 3000 ms after 75,
        // with no real waiting.
        c.steer().clocks.setSteady([this] { return steadyMs += 40; });
        c.runPerfScenario();
    }

    // Empty parts are skipped so that the newline after the last line adds no entry to the count.
    // A file that cannot be opened gives an empty list, which the size checks then report as a
    // failure.
    static QStringList fileLines(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};
using ChartPerfScenarioDeathTest = ChartPerfScenarioTest;

// Death tests run first and in a fresh process, before any scenario has run here.
TEST_F(ChartPerfScenarioDeathTest, AChartWithoutDataAbortsTheRun)
{
    // The threadsafe style starts the test binary again for the child, which runs this test from
    // its beginning up to EXPECT_EXIT. The chart and the variable are therefore set up anew in
    // that process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No bars are loaded into this chart, and that is the condition under test.
    ChartCanvasV3& c = makeShownRasterChart();
    const QString target = temp_.filePath(QStringLiteral("abort.txt"));
    ScopedEnv scenario(kScenarioVariable, target.toStdString());
    EXPECT_EXIT(
        {
            c.runPerfScenario();
            std::fflush(stderr);
            // Only the abort line: the target file was never written.
            std::_Exit(QFileInfo::exists(target) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "VELTRANE_PERF_SCENARIO: no chart data \xE2\x80\x94 aborting");
}

TEST_F(ChartPerfScenarioDeathTest, TheVariableStartsTheRunOnTheFirstChartOnceItIsShown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString target = temp_.filePath(QStringLiteral("shown.txt"));
    ScopedEnv scenario(kScenarioVariable, target.toStdString());
    // The whole chart is built inside the child, after the variable is set. It gets bars and 20
    // rounds of events while hidden, and the file must not exist yet; after show() it gets up to
    // 20 more. Exit code 0 needs both halves to hold, and the pattern also demands the closing
    // line on standard error. The flush comes first because _Exit does not promise to write out
    // buffered output.
    EXPECT_EXIT(
        {
            testing_support::TestSettings().setValue(QLatin1String(kRenderGpuModeKey), 0);
            ChartCanvasV3& c = makeChart();
            c.steer().clocks.setSteady([this] { return steadyMs += 40; });
            c.resize(572, 400);
            loadBars(BarSeries{});
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const bool ranHidden = QFileInfo::exists(target);
            c.show();
            for (int i = 0; i < 20 && !QFileInfo::exists(target); ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::fflush(stderr);
            std::_Exit(!ranHidden && fileLines(target).size() == 12 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "VELTRANE_PERF_SCENARIO: complete");
}

TEST_F(ChartPerfScenarioTest, AValueWithASlashOrBackslashIsAFileTarget)
{
    struct Case {
        const char* value;
        bool file;
    };
    const Case cases[] = {{"1", false},          {"yes", false},          {"", false},
                          {"/tmp/perf.txt", true}, {"C:\\perf\\run.txt", true}, {"runs/today.txt", true}};
    for (const Case& k : cases)
        EXPECT_EQ(ChartPerfCounters::targetIsFile(QString::fromLatin1(k.value)), k.file) << k.value;
}

// The scenario runs once per process, so one run has to serve all the checks on its output and on
// the state it leaves behind. Bars are loaded and the variable is set before it starts.
TEST_F(ChartPerfScenarioTest, TheRunReportsEveryStepOnceToStandardErrorTheLogAndTheFile)
{
    ChartCanvasV3& c = makeShownRasterChart();
    loadBars(BarSeries{});
    settleFrames(c);
    const QString target = temp_.filePath(QStringLiteral("perf-run.txt"));
    ScopedEnv scenario(kScenarioVariable, target.toStdString());
    const QSize size = c.size();

    ::testing::internal::CaptureStderr();
    runFast(c);
    const std::string err = ::testing::internal::GetCapturedStderr();

    const QStringList lines = fileLines(target);
    // Twelve lines are one calibration, one chrome clip result, nine steps and the completion
    // line. The assertion stops the test here because the code below indexes up to lines[11].
    ASSERT_EQ(lines.size(), 12) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^VELTRANE_PERF calib=\\d+\\.\\d\\dms$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    const QRegularExpression chromeLine(QStringLiteral("^VELTRANE_PERF chromeclip identical=([01]) hitpath=[01]$"));
    const QRegularExpressionMatch chrome = chromeLine.match(lines[1]);
    ASSERT_TRUE(chrome.hasMatch()) << lines[1].toStdString();
    const bool clipsSaved = QFileInfo::exists(temp_.filePath(QStringLiteral("chromeclip_a.png")))
        && QFileInfo::exists(temp_.filePath(QStringLiteral("chromeclip_b.png")));
    // With identical=0 both images must exist; with identical=1 the pair must not be there.
    EXPECT_EQ(clipsSaved, chrome.captured(1) == QLatin1String("0")) << "the two grabs are kept only when they differ";

    struct Step {
        const char* name;
        int durationMs;
    };
    // The table is in report order: steps[i] is checked against lines[2 + i], after the
    // calibration and chrome clip lines.
    const Step steps[] = {{"idle", 3000},       {"crosshair", 2500}, {"wheel_zoom", 2400},
                          {"ctrl_wheel_price_zoom", 2400}, {"price_gutter_drag", 2400}, {"pan_drag", 2400},
                          {"resize_drag", 2400}, {"tick_storm", 2500}, {"tick_storm_position", 2500}};
    // The pattern is anchored at both ends, so a field that is added, dropped or moved fails the
    // match. The groups are name, duration, events, paints and rate; jitter is the one value that
    // may be negative.
    const QRegularExpression summary(QStringLiteral(
        "^VELTRANE_PERF scenario=(\\w+) dur=(\\d+)ms events=(\\d+) paints=(\\d+) draws=\\d+ blits=\\d+ layerRec=\\d+ "
        "imgRaster=\\d+ studyCompute=\\d+ updates=\\d+ idleTicks=\\d+ chromeHit=\\d+ chromeMiss=\\d+ "
        "geomMs=[\\d.]+ recMs=[\\d.]+ rastMs=[\\d.]+ blitMs=[\\d.]+ sgridMs=[\\d.]+ slayerMs=[\\d.]+ "
        "soverMs=[\\d.]+ schromeMs=[\\d.]+ sdynMs=[\\d.]+ p50=[\\d.]+ms p95=[\\d.]+ms jitter=-?[\\d.]+ms "
        "fps=([\\d.]+)$"));
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(steps[i].name);
        const QRegularExpressionMatch m = summary.match(lines[2 + i]);
        ASSERT_TRUE(m.hasMatch()) << lines[2 + i].toStdString();
        EXPECT_EQ(m.captured(1), QLatin1String(steps[i].name));
        EXPECT_EQ(m.captured(2).toInt(), steps[i].durationMs);
        const qulonglong events = m.captured(3).toULongLong();
        if (i == 0)
            EXPECT_EQ(events, 0u) << "the idle step sends nothing";
        else
            EXPECT_GT(events, 0u);
        // The rate is the step's own paints over its nominal duration.
        EXPECT_NEAR(m.captured(5).toDouble(), m.captured(4).toDouble() * 1000.0 / steps[i].durationMs, 0.051);
    }
    EXPECT_EQ(lines[11], QLatin1String("VELTRANE_PERF_SCENARIO: complete"));

    for (const QString& line : lines)
        EXPECT_NE(err.find(line.toStdString() + "\n"), std::string::npos)
            << "on standard error: " << line.toStdString();
    EXPECT_TRUE(logged("VELTRANE_PERF scenario=tick_storm_position"));

    EXPECT_EQ(c.size(), size) << "the resize step gives the size back";
    EXPECT_EQ(c.parts().overlays.trading.position(), PaperPosition{}) << "the storm's position is cleared";
    EXPECT_GT(c.parts().liveFeed.lastPrice, 0.0) << "the storms' prints reached the chart";

    // A chart opened later in the same process does not run it again.
    ChartCanvasV3 second;
    // This chart has no bars, and the variable is still set because the ScopedEnv above is alive.
    // A run that started again would at least print the abort line, so silence here shows that it
    // never began.
    second.resize(400, 300);
    ::testing::internal::CaptureStderr();
    second.runPerfScenario();
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("VELTRANE_PERF"), std::string::npos);
    EXPECT_EQ(fileLines(target).size(), 12);
}

} // namespace
} // namespace veltrane
