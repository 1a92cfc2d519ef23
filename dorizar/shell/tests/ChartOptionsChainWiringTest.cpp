// The main chart's options chain as the terminal reaches it: an option study picked from
// Custom Studies, or restored with the saved studies, fetches the chain of the chart's
// underlying from the backend stand-in.
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "charts/SessionTemplates.h"
#include "marketdata/SnapshotStore.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"
#include "StandinOnLoopback.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Upper limit in milliseconds. The wait ends as soon as the points arrive, so the full 60 seconds
// pass only when they never do.
constexpr int kChainWaitMs = 60000;

// Depth-first search for an exact text. An action that opens a submenu is searched inside and
// never matched by its own text, and a null menu gives null.
QAction* findStudyAction(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu ? menu->actions() : QList<QAction*>{}) {
        if (action->menu()) {
            if (QAction* found = findStudyAction(action->menu(), text))
                return found;
        } else if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

class ChartOptionsChainWiringTest : public testing_support::SkippedStartupShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        SnapshotStore::instance().clear();
        ASSERT_TRUE(startStandin());
    }

    void TearDown() override
    {
        SkippedStartupShellFixture::TearDown();
        stopStandin();
        SnapshotStore::instance().clear();
    }

    // The chart's underlying was asked for and its chain turned into points.
    void expectChainOf(const ChartCanvasV3& chart)
    {
        const QString underlying = optionsUnderlyingFor(chart.symbol());
        // qWaitFor keeps the event loop running, so replies can be delivered meanwhile. On a
        // timeout the chart's own status text explains the failure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chart.parts().optionsChain.points.isEmpty(); }, kChainWaitMs))
            << chart.parts().optionsChain.status.toStdString();
        const QList<standin::HttpRequest> asked = backend->recorder().requests(QStringLiteral("/api/panels/options-chain"));
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.last().queryItem(QStringLiteral("symbol")), underlying);
        // With 40 points for SPY the status would read "40 strikes (SPY)".
        EXPECT_EQ(chart.parts().optionsChain.status,
                  QStringLiteral("%1 strikes (%2)").arg(chart.parts().optionsChain.points.size()).arg(underlying));
        EXPECT_TRUE(chart.parts().optionsChain.refreshActive());
    }

};

TEST_F(ChartOptionsChainWiringTest, GreeksProfileFromCustomStudiesFetchesTheChartsChain)
{
    QAction* greeks = findStudyAction(shell->addStudyMenu, QStringLiteral("Greeks Profile"));
    ASSERT_NE(greeks, nullptr);

    greeks->trigger();

    ASSERT_NE(shell->chartCanvas, nullptr);
    expectChainOf(*shell->chartCanvas);
}

TEST_F(ChartOptionsChainWiringTest, ASavedOptionStudyFetchesAgainAtTheNextStart)
{
    // Stored before the chart is opened, so that opening it finds the study to restore.
    testing_support::TestSettings().setValue(QStringLiteral("studies/chartV3"), QByteArray(R"([{"type":"deltacone","pane":0,"inputs":{}}])"));

    shell->onAddChartCanvasV3Panel();

    ASSERT_NE(shell->chartCanvas, nullptr);
    ASSERT_TRUE(shell->chartCanvas->hasStudy(QStringLiteral("deltacone")));
    expectChainOf(*shell->chartCanvas);
}

} // namespace
} // namespace veltrane
