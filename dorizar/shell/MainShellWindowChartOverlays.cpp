// The market context's overlays on every chart: the gamma feed's levels and ladder data,
// the economic calendar's events and the week's period levels.
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/MarketRoot.h"
#include "panels/framework/EconCalendarModel.h"
#include "panels/framework/EconCalendarWindow.h"
#include "shell/ShellChartState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellContextState.h"
#include "shell/ShellChartHelpers.h"
#include "ui/Translate.h"
#include "voice/StudyMarketFeed.h"

#include <algorithm>

namespace veltrane {

void pushMarketOverlays(MainShellWindow* win, ChartCanvasV3& chart)
{
    const QString root = canonicalMarketSymbol(chart.symbol());
    const ShellGammaState::GexFeedState feed = win->gammaState->gexFeedByRoot.value(root);
    const QList<DorizarGexLevel> levels = win->gammaState->gexLevelCache.value(root);
    chart.setGexLevels(levels);
    chart.setGexStatus(translate(win->gammaState->gexStatusText));
    chart.setGexStrikes(feed.strikes);
    chart.setGexPriors(feed.priors);
    chart.setGexTopStrikes(feed.topStrikes);
    chart.setGexSummary(feed.summary);
    // Under the chart's own symbol: a study on ESZ5 asks for ESZ5, not for the root.
    studies::StudyMarketFeed::instance().publishGamma(chart.symbol(), feed.strikes, levels, feed.summary,
                                                      contextNowMs(win));
    chart.setEconEvents(win->contextState->contextEconEvents);
    // Asked at most once per bucket per chart; the answer sets the chart's levels.
    win->fetchPeriodLevels(&chart, chart.symbol());
}

void MainShellWindow::pushEconEventsToDocks()
{
    QList<ChartEconEvent> events;
    if (marketDockState->econCalendarWindow) {
        for (const EconEvent& row : marketDockState->econCalendarWindow->model()->events()) {
            // A row without a valid time has no place on a time axis.
            if (!row.time.isValid())
                continue;
            events.append(ChartEconEvent{row.time.toMSecsSinceEpoch(), row.name,
                                         uint8_t(std::clamp(row.importance, 0, 255)), {}, {}, {}});
        }
    }
    contextState->contextEconEvents = events;
    chartState->fedCharts.removeIf([](const QPointer<ChartCanvasV3>& chart) { return chart.isNull(); });
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(chartState->fedCharts))
        chart->setEconEvents(contextState->contextEconEvents);
}

} // namespace veltrane
