// The indicator side of the alerts window: the bar series of each basis, their backend
// fetch and ingest, the off-thread jobs and the verdicts that come back.
#include "alerts/AlertsWindow.h"

#include "charts/SessionTemplates.h"
#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/Logger.h"

#include <QSet>

namespace veltrane {
namespace {

// Evaluates rules with non-price conditions against bar series in a background build. A pass has a
// fixed order: prepareIndicatorBars loads the bars of the watched bases into passBasisBars_,
// addIndicatorJob pairs a rule with them, and submitIndicatorJobs hands the jobs over and empties
// the pass state. Results come back through onIndicatorBuilt to applyIndicatorVerdicts, which
// checks each rule again before firing it. Fetching is separate: ensureAlertBars requests bars and
// ingestAlertBars stores the reply in the engine, where a pass reads it.
QString indicatorBasisKey(const AlertEntry& entry)
{
    return alertBarKey(entry.symbol, entry.timeframe);
}

bool indicatorRowWatching(const AlertEntry& entry)
{
    return entry.book_metric == 0 && entry.armed && !entry.fired && !entry.symbol.isEmpty() &&
           entry.hasNonPriceCondition();
}

} // namespace

void AlertsWindow::prepareIndicatorBars(int64_t)
{
    passBasisBars_.clear();
    passJobs_.clear();
    if (!engine_)
        return;
    bool anySymbol = false;
    QStringList bases;
    for (const AlertEntry& entry : model_->entries()) {
        // Plain price rules count here as well. When only those are armed, bases stays empty, and
        // the empty map further down clears the counts left by earlier indicator rules.
        anySymbol = anySymbol || (entry.book_metric == 0 && entry.armed && !entry.fired && !entry.symbol.isEmpty());
        if (indicatorRowWatching(entry)) {
            const QString key = indicatorBasisKey(entry);
            // Rules on the same symbol and timeframe share one basis, so its bars are read once
            // per pass.
            if (!bases.contains(key))
                bases.append(key);
        }
    }
    // With no price or indicator rule to watch, the counts shown stay as they were.
    if (!anySymbol)
        return;
    QHash<QString, int> counts;
    for (const QString& key : std::as_const(bases)) {
        const QStringList parts = key.split(u'|');
        // A key that does not split into exactly a symbol and a timeframe, as when the symbol
        // itself holds a '|', gets neither a count nor bars.
        if (parts.size() != 2)
            continue;
        const QString& symbol = parts[0];
        const QString& timeframe = parts[1];
        // 1D passes for any symbol although ensureAlertBars does not request it; its bars are
        // whatever the engine already holds.
        const bool served = alertTimeframes().contains(timeframe) &&
                            (timeframe == QLatin1String("1D") || isIntradaySymbol(symbol));
        if (!served) {
            // -1 marks a basis that is not served, distinct from 0 for a served one that has no
            // bars yet.
            counts.insert(key, -1);
            continue;
        }
        ensureAlertBars(symbol, timeframe);
        std::vector<EngineBar> bars;
        try {
            bars = engine_->getRecentBars(kIndicatorJobMaxBars, alertSeriesId(symbol, timeframe));
        } catch (const EngineError&) {
            // A failed read counts as zero bars, so the rules on this basis get no job in this
            // pass.
            bars.clear();
        }
        counts.insert(key, int(bars.size()));
        if (!bars.empty())
            passBasisBars_.insert(key, std::move(bars));
    }
    if (counts != model_->barCounts())
        model_->setBarCounts(counts);
}

// Rows of a basis without bars get no job.
void AlertsWindow::addIndicatorJob(int row)
{
    const AlertEntry* entry = model_->entryAt(row);
    if (!entry || !entry->hasNonPriceCondition())
        return;
    const auto found = passBasisBars_.constFind(indicatorBasisKey(*entry));
    if (found == passBasisBars_.constEnd())
        return;
    IndicatorJob job;
    job.alertId = entry->id;
    // Kept with the job so that applyIndicatorVerdicts can tell whether the rule was edited while
    // the build ran.
    job.evaluationKey = alertEvaluationKey(*entry);
    job.conditions = entry->conditions;
    // The job holds its own bars and conditions, so the build does not depend on the pass state,
    // which submitIndicatorJobs clears.
    job.bars = *found;
    job.sessionRollHourUtc = sessionTemplateFor(entry->symbol)->rollHour;
    job.tickSize = InstrumentCatalogue::instance().tickFor(entry->symbol);
    passJobs_.push_back(std::move(job));
}

// While a build is in flight this pass's jobs are dropped; the next pass builds them again.
void AlertsWindow::submitIndicatorJobs()
{
    std::vector<IndicatorJob> jobs = std::move(passJobs_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before the next
    // pass.
    passJobs_.clear();
    passBasisBars_.clear();
    if (jobs.empty() || indicatorSlot.isPending())
        return;
    indicatorSlot.submit(WorkspaceBuildService::instance(),
                         [jobs = std::move(jobs)] { return std::make_shared<IndicatorVerdicts>(runIndicatorJobs(jobs)); });
}

void AlertsWindow::onIndicatorBuilt(qulonglong token, std::shared_ptr<void> result)
{
    indicatorSlot.deliver(token, result, [this](std::shared_ptr<IndicatorVerdicts> verdicts) {
        if (verdicts)
            applyIndicatorVerdicts(*verdicts);
    });
}

void AlertsWindow::ensureAlertBars(const QString& symbol, const QString& timeframe)
{
    if (!engine_ || symbol.isEmpty() || timeframe == QLatin1String("1D") || !isIntradaySymbol(symbol) ||
        alertHistoryDays(timeframe) == 0)
        return;
    const QString key = alertBarKey(symbol, timeframe);
    const int64_t now = depthClockMs();
    if (now - barFetchTimes.value(key, 0) < kAlertBarRefetchMs)
        return;
    // Noted before the path check and before any reply, so a refused or failed request waits out
    // the interval too, and the warning below cannot repeat on every pass.
    barFetchTimes.insert(key, now);
    const QString path = alertChartPath(symbol, timeframe);
    if (path.isEmpty()) {
        logFormat(LogLevel::Warn, "Alerts: bars for {} {} not requested — the symbol or timeframe holds a control byte",
                  symbol.toStdString(), timeframe.toStdString());
        return;
    }
    PanelDataFetcher* fetcher = barFetchers.value(key);
    if (!fetcher) {
        fetcher = new PanelDataFetcher(this);
        // Connected once, when the fetcher is created: connecting on each request would ingest one
        // reply several times. The captured symbol and timeframe lead the reply to its own series.
        connect(fetcher, &PanelDataFetcher::fetched, this,
                [this, symbol, timeframe](const QByteArray& body) { ingestAlertBars(symbol, timeframe, body); });
        barFetchers.insert(key, fetcher);
    }
    fetcher->fetch(path, kAlertBarFetchTimeoutMs);
}

void AlertsWindow::ingestAlertBars(const QString& symbol, const QString& timeframe, const QByteArray& body)
{
    if (!engine_)
        return;
    int skipped = 0;
    const std::vector<EngineBar> bars = alertBarsFromChartReply(body, &skipped);
    if (skipped > 0)
        logFormat(LogLevel::Warn, "Alerts: skipped {} unusable bars in the {} {} reply (alert basis)", skipped,
                  timeframe.toStdString(), symbol.toStdString());
    // A reply without usable bars leaves the stored series as it was.
    if (bars.empty())
        return;
    try {
        engine_->ingestBars(alertSeriesId(symbol, timeframe), bars);
    } catch (const EngineError&) {
        return;
    }
    logFormat(LogLevel::Info, "Alerts: ingested {} {} bars for {} (alert basis)", bars.size(), timeframe.toStdString(),
              symbol.toStdString());
}

void AlertsWindow::applyIndicatorVerdicts(const IndicatorVerdicts& verdicts)
{
    const int64_t now = depthClockMs();
    for (const IndicatorVerdict& verdict : verdicts) {
        // Looked up by id, because rows can move or disappear while the build runs.
        const int row = model_->rowOfId(verdict.alertId);
        if (row < 0)
            continue;
        const AlertEntry entry = model_->entries().at(size_t(row));
        // The rule may have been disarmed, fired or snoozed since its job was made.
        if (!entry.armed || entry.fired || entry.next_eligible_ms > now)
            continue;
        // The verdict belongs to the conditions as they were when the job was made; firing it for
        // an edited rule would report something the user no longer asks for.
        if (alertEvaluationKey(entry) != verdict.evaluationKey) {
            logFormat(LogLevel::Info, "Alert verdict DROPPED — rule changed mid-evaluation, symbol={} basis={}",
                      entry.symbol.toStdString(), alertBasisLabel(entry).toStdString());
            continue;
        }
        logFormat(LogLevel::Info, "Alert FIRED — symbol={} op={} threshold={} price={} basis={}", entry.symbol.toStdString(),
                  alertOpSymbol(entry.op).toStdString(), entry.threshold, verdict.price,
                  alertBasisLabel(entry).toStdString());
        fireAlert(row, verdict.price, {});
    }
}

} // namespace veltrane
