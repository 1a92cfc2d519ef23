#include "selftest/TombstoneTestMode.h"

#include "CapturedStream.h"

#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The layout must be one the docking library reads: well-formed, with the retired chart
// sharing its area with the tape.
TEST(TombstoneTestModeTest, TheSeededLayoutIsWellFormedAndPutsTheRetiredChartBesideTheTape)
{
    QXmlStreamReader xml(tombstoneDockState());
    QList<QStringList> areas;
    QString sizes;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("Area"))
            areas.append(QStringList());
        else if (xml.name() == QLatin1String("Widget") && !areas.isEmpty())
            areas.last().append(xml.attributes().value(QLatin1String("Name")).toString());
        else if (xml.name() == QLatin1String("Sizes"))
            sizes = xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_EQ(areas.size(), 2);
    EXPECT_EQ(areas[0], QStringList{QStringLiteral("audit-log-panel")});
    EXPECT_EQ(areas[1], (QStringList{QStringLiteral("chart-canvas-skia-spike"), QStringLiteral("time-and-sales-panel")}));
    EXPECT_EQ(sizes, QStringLiteral("300 900 "));
}

RestoredShellReadout chartInClassicSlot()
{
    RestoredShellReadout shell;
    shell.visibleChartDocks = 1;
    shell.chartArea = QStringList{QStringLiteral("chart-v3"), QStringLiteral("time-and-sales-panel")};
    return shell;
}

TEST(TombstoneTestModeTest, AShellWithTheChartInClassicsSlotPassesEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runTombstoneChecks(chartInClassicSlot(), out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("tombstonetest: PASS "), 4) << text.constData();
    EXPECT_TRUE(text.contains("tombstonetest: PASS shell functional after restore (visibleChartDocks=1)\n"));
}

// A restore that went wrong in one way: the check that reads it fails with its line, and the
// failures are the result.
TEST(TombstoneTestModeTest, ARestoreThatGoesWrongFailsTheCheckThatReadsIt)
{
    struct Case {
        const char* name;
        void (*breakRestore)(RestoredShellReadout&);
        const char* failure;
    };
    const Case cases[] = {
        {"no chart shown", [](RestoredShellReadout& s) { s.visibleChartDocks = 0; },
         "tombstonetest: FAIL shell functional after restore (visibleChartDocks=0)\n"},
        {"the retired dock kept", [](RestoredShellReadout& s) { s.retiredDockOpen = true; },
         "tombstonetest: FAIL no Chart Classic dock after restoring a layout that had one\n"},
        {"the chart in an area of its own",
         [](RestoredShellReadout& s) { s.chartArea = QStringList{QStringLiteral("chart-v3")}; },
         "tombstonetest: FAIL Chart V3 took Classic's slot (area: chart-v3)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoredShellReadout shell = chartInClassicSlot();
        c.breakRestore(shell);
        CapturedStream out;
        EXPECT_EQ(runTombstoneChecks(shell, out.file()), 1);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_EQ(text.count("tombstonetest: FAIL "), 1) << text.constData();
    }
}

} // namespace
} // namespace veltrane
