#include "selftest/ChartOpenMode.h"

#include "CapturedStream.h"
#include "selftest/CheckReporter.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using Probe = ChartDockState;

Probe surfacedProbe()
{
    Probe probe;
    probe.dockNull = false;
    probe.areaNull = false;
    probe.closed = false;
    probe.dockVisible = true;
    probe.currentTab = true;
    probe.areaVisible = true;
    return probe;
}

struct ProbeCase {
    const char* name;
    void (*change)(Probe&);
    bool surfaced;
    bool alive;
};

// Floating and the dock's own visibility never decide; a tab behind another is alive
// but not surfaced.
TEST(ChartOpenProbeTest, SurfacedAndAliveReadOnlyTheFlagsThatCount)
{
    const ProbeCase cases[] = {
        {"as launched", [](Probe&) {}, true, true},
        {"floating", [](Probe& p) { p.floating = true; }, true, true},
        {"dock not visible", [](Probe& p) { p.dockVisible = false; }, true, true},
        {"behind another tab", [](Probe& p) { p.currentTab = false; }, false, true},
        {"closed", [](Probe& p) { p.closed = true; }, false, false},
        {"auto-hidden", [](Probe& p) { p.autoHide = true; }, false, false},
        {"area hidden", [](Probe& p) { p.areaVisible = false; }, false, false},
        {"dropped from its area", [](Probe& p) { p.areaNull = true; }, false, false},
        {"no dock", [](Probe& p) { p.dockNull = true; }, false, false},
    };
    for (const ProbeCase& c : cases) {
        Probe probe = surfacedProbe();
        c.change(probe);
        EXPECT_EQ(chartDockSurfaced(probe), c.surfaced) << c.name;
        EXPECT_EQ(chartDockAlive(probe), c.alive) << c.name;
    }
    EXPECT_FALSE(chartDockSurfaced(Probe{})) << "the reading without a dock";
}

// The parser's cases hold, and each prints its own line with what it got and wanted.
TEST(ChartOpenParserChecksTest, EveryCasePassesAndPrintsItsLine)
{
    CapturedStream out;
    CheckReporter report(QStringLiteral("chartopentest"), out.file());
    runChartOpenParserChecks(report);
    const QString text = QString::fromUtf8(out.text());
    EXPECT_EQ(report.failures(), 0) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("chartopentest: PASS ")), 35);
    EXPECT_TRUE(text.contains(QStringLiteral(
        "chartopentest: PASS parseChartOpenIntent(\"open the ES chart, 24h session\") -> open=1 sym='ES' tf='' "
        "(want open=1 sym='ES' tf='')")));
    EXPECT_TRUE(text.contains(QStringLiteral("chartopentest: PASS timeframeMinutes(\"2000m\")=0/custom=0 (want 0/0)")));
}

// Parsers that read a phrase otherwise: that phrase's case fails with its line.
TEST(ChartOpenParserChecksTest, AParserThatReadsAPhraseOtherwiseFailsItsCase)
{
    struct Case {
        const char* name;
        ChartOpenParser parse;
        const char* failure;
    };
    const Case cases[] = {
        {"a DOM taken for a chart",
         [](const QString& text) {
             ChartOpenIntent intent = parseChartOpenIntent(text);
             intent.open = intent.open || text.startsWith(QLatin1String("open"));
             return intent;
         },
         "chartopentest: FAIL parseChartOpenIntent(\"open the DOM\") -> open=1"},
        {"thirty minutes read as three",
         [](const QString& text) {
             ChartOpenIntent intent = parseChartOpenIntent(text);
             if (intent.timeframe == QLatin1String("30m"))
                 intent.timeframe = QStringLiteral("3m");
             return intent;
         },
         "chartopentest: FAIL parseChartOpenIntent(\"open a 30 minute ES chart\") -> open=1 sym='ES' tf='3m'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out;
        CheckReporter report(QStringLiteral("chartopentest"), out.file());
        runChartOpenParserChecks(report, c.parse);
        EXPECT_GT(report.failures(), 0);
        EXPECT_TRUE(out.text().contains(c.failure)) << out.text().toStdString();
    }
}

} // namespace
} // namespace veltrane
