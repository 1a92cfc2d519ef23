// Older history pages and failed date jumps of the charts, against the backend stand-in:
// every chart shares the shell's one history fetcher and hears only its own pages.
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "ui/ToastManager.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"
#include "StandinOnLoopback.h"

#include <DockWidget.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Upper bound of one minute; the wait ends as soon as the answer arrives, so only a missing answer
// costs the full time.
constexpr int kPageWaitMs = 60000;
// Far older than any bar the stand-in can walk back to, so the page adds nothing.
constexpr qint64 kBeforeAnyBarSec = 100'000'000;

// One base supplies the shell, the other the loopback backend. Tests drive the charts by emitting
// their signals and then read the chart's history state, the recorded requests or the recorded
// toasts. GoogleTest builds a new fixture object for each test, so both toast lists start empty.
class ChartHistoryWiringTest : public testing_support::SkippedStartupShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        ASSERT_TRUE(startStandin());
        // The recorder captures this fixture while the manager is a singleton that outlives it, so
        // TearDown has to replace the recorder before the object goes away.
        ToastManager::instance().setRecorder([this](int level, const QString& text) {
            toastLevels.append(level);
            toasts.append(text);
        });
    }

    void TearDown() override
    {
        ToastManager::instance().setRecorder({});
        SkippedStartupShellFixture::TearDown();
        stopStandin();
        // The stand-in's bars must not stand in for a later test's backend.
        SnapshotStore::instance().clear();
    }

    // Returns null when the panel call leaves the shell without a chart, so callers assert on the
    // result before using it.
    ChartCanvasV3* mainChart(const QString& symbol, const QString& timeframe)
    {
        shell->onAddChartCanvasV3Panel();
        ChartCanvasV3* chart = shell->chartCanvas;
        if (chart) {
            chart->setSymbol(symbol);
            chart->setTimeframe(timeframe);
        }
        return chart;
    }

    ChartCanvasV3* extraChart(const QString& symbol, const QString& timeframe)
    {
        ads::CDockWidget* dock = shell->openExtraChartDock(symbol, QString());
        // Null covers both a dock that was not opened and a dock whose widget is some other type.
        auto* chart = dock ? qobject_cast<ChartCanvasV3*>(dock->widget()) : nullptr;
        if (chart) {
            chart->setSymbol(symbol);
            chart->setTimeframe(timeframe);
        }
        return chart;
    }

    // Asks the fetcher for a page through the chart's own signal and waits for the answer.
    void requestPageOf(ChartCanvasV3* chart, const QString& symbol, const QString& timeframe)
    {
        // The spy must exist before the emit, because an answer may come synchronously.
        // QSignalSpy::wait only notices signals that arrive after it starts, hence the count check
        // first.
        QSignalSpy done(shell->chartFetcher, &LiveChartFetcher::olderHistoryDone);
        emit chart->olderHistoryRequested(symbol, timeframe, kBeforeAnyBarSec);
        ASSERT_TRUE(done.count() > 0 || done.wait(kPageWaitMs)) << "the page was answered";
        // A fatal assertion leaves only this helper, not the calling test, and it requires the
        // helper to return void.
        ASSERT_EQ(done.last().at(2).toInt(), 0) << "nothing before the oldest walk";
    }

    QList<standin::HttpRequest> pageRequests()
    {
        QList<standin::HttpRequest> pages;
        // Only requests with a "to" bound count as older pages; other chart requests to the same
        // path are left out.
        for (const standin::HttpRequest& request : backend->recorder().requests(QStringLiteral("/api/chart")))
            if (!request.queryItem(QStringLiteral("to")).isEmpty())
                pages.append(request);
        return pages;
    }

    QStringList toasts;
    QList<int> toastLevels;
};

TEST_F(ChartHistoryWiringTest, AnOlderPageReachesOnlyTheChartOfItsTimeframe)
{
    ChartCanvasV3* fiveMinute = mainChart(QStringLiteral("ESZ5"), QStringLiteral("5m"));
    ChartCanvasV3* quarterHour = extraChart(QStringLiteral("ESZ5"), QStringLiteral("15m"));
    ASSERT_NE(fiveMinute, nullptr);
    ASSERT_NE(quarterHour, nullptr);
    // Both charts must start unexhausted, or the later checks would not show that a page changed
    // anything.
    ASSERT_FALSE(fiveMinute->parts().history.isExhausted());
    ASSERT_FALSE(quarterHour->parts().history.isExhausted());

    requestPageOf(fiveMinute, QStringLiteral("ESZ5"), QStringLiteral("5m"));
    const QList<standin::HttpRequest> pages = pageRequests();
    // Exactly one request for two open charts; the assertion also protects the first() calls below
    // from an empty list.
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().queryItem(QStringLiteral("resolution")), QStringLiteral("5m"));
    EXPECT_EQ(pages.first().queryItem(QStringLiteral("to")), QString::number(kBeforeAnyBarSec));
    EXPECT_TRUE(fiveMinute->parts().history.isExhausted()) << "the empty page told the asking chart";
    // Both charts show ESZ5, so the timeframe alone, 5m against 15m, has to keep this page away.
    EXPECT_FALSE(quarterHour->parts().history.isExhausted()) << "another timeframe's page is not this chart's";

    // Shows that the second chart does react to its own page, so its silence above was not just a
    // missing connection.
    requestPageOf(quarterHour, QStringLiteral("ESZ5"), QStringLiteral("15m"));
    EXPECT_TRUE(quarterHour->parts().history.isExhausted());
}

TEST_F(ChartHistoryWiringTest, ALowerCaseChartSymbolTakesThePageFetchedForItsUpperCaseForm)
{
    ChartCanvasV3* chart = extraChart(QStringLiteral("ESZ5"), QStringLiteral("5m"));
    ASSERT_NE(chart, nullptr);
    chart->setSymbol(QStringLiteral("esz5"));
    // The chart itself must keep the lower-case spelling, otherwise the test would compare two
    // identical symbols.
    ASSERT_EQ(chart->symbol(), QStringLiteral("esz5"));
    ASSERT_FALSE(chart->parts().history.isExhausted());

    // The helper's spy is local to it, so this second one keeps the signal's arguments for the
    // check of the symbol.
    QSignalSpy done(shell->chartFetcher, &LiveChartFetcher::olderHistoryDone);
    requestPageOf(chart, QStringLiteral("esz5"), QStringLiteral("5m"));
    // The answer names ESZ5 while the chart holds esz5, so the chart is marked exhausted only if
    // the two spellings are matched.
    EXPECT_EQ(done.last().at(0).toString(), QStringLiteral("ESZ5"));
    EXPECT_TRUE(chart->parts().history.isExhausted());
}

TEST_F(ChartHistoryWiringTest, AFailedJumpOfAnyChartIsOneInfoToastWithItsReason)
{
    ChartCanvasV3* main = mainChart(QStringLiteral("ES"), QStringLiteral("5m"));
    ChartCanvasV3* extra = extraChart(QStringLiteral("NQ"), QStringLiteral("5m"));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(extra, nullptr);

    // The failure signals are emitted directly, without a real jump, and the toasts are read
    // straight after with no waiting.
    emit main->jumpToDateFailed(QStringLiteral("No bars that old."));
    emit extra->jumpToDateFailed(QStringLiteral("That date is after the last bar."));
    // Comparing whole lists checks order and number as well as text: a second toast for either
    // failure would make three entries and fail.
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("Jump to date — No bars that old."),
                                   QStringLiteral("Jump to date — That date is after the last bar.")}));
    EXPECT_EQ(toastLevels, (QList<int>{ToastManager::Info, ToastManager::Info}));
}

} // namespace
} // namespace veltrane
