// Indicator alerts: the bar series an alert reads, the backend request that fills an
// intraday one, and the off-thread evaluation of its conditions over private copies of
// its bars. Everything here is a pure function; the alerts window does the bookkeeping.
#pragma once

#include "alerts/AlertVocabulary.h"
#include "studies/Study.h"

#include <veltrane/bars.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

// Bars copied into one job, newest last.
inline constexpr int kIndicatorJobMaxBars = 200;
// An intraday basis is asked for at most this often.
inline constexpr int64_t kAlertBarRefetchMs = 30000;
inline constexpr int kAlertBarFetchTimeoutMs = 9000;

struct IndicatorJob {
    QString alertId;
    QString evaluationKey;
    std::vector<AlertCondition> conditions;
    std::vector<EngineBar> bars;  // oldest first
    int sessionRollHourUtc = 0;
    double tickSize = 0;  // the alert's instrument's, from the catalogue
};

// One job whose conditions held.
struct IndicatorVerdict {
    QString alertId;
    QString evaluationKey;
    double price = 0.0;  // close of the job's last bar
};
using IndicatorVerdicts = std::vector<IndicatorVerdict>;

// Pool thread: a verdict per job that holds, in job order.
IndicatorVerdicts runIndicatorJobs(const std::vector<IndicatorJob>& jobs);
// Whether every operand could be computed and the condition chain holds; `price` gets the
// last close. A job without bars never holds.
bool evaluateIndicatorJob(const IndicatorJob& job, double* price);
// The operand of one condition over `bars` (oldest first), studies computed on the
// instrument's `tickSize`; `available` false when it cannot be computed (too few bars, a
// study that does not resolve).
double conditionFieldValue(const AlertCondition& condition, const std::vector<studies::Bar>& bars,
                           int sessionRollHourUtc, double tickSize, bool* available);

// The engine series of a basis: the symbol's own daily series for "1D" (or empty),
// else one that only the alerts fill.
uint64_t alertSeriesId(const QString& symbol, const QString& timeframe);
// The days of history asked for an intraday timeframe; 0 for any other.
int alertHistoryDays(const QString& timeframe);
// False for the daily-only symbols, whose bare ticker names another instrument intraday.
bool isIntradaySymbol(const QString& symbol);
// The rule's content as text: a verdict computed for another content is stale.
QString alertEvaluationKey(const AlertEntry& entry);

// "/api/chart?symbol=…&resolution=…&days=…", each value percent-encoded; empty when the
// symbol or timeframe holds a control byte.
QString alertChartPath(const QString& symbol, const QString& timeframe);

// The bars of a chart reply's "ohlc" array, in array order. Elements without a finite
// positive time and finite positive prices, or with an unreadable volume, are skipped and
// counted in `skipped`. A body that is not an object, or has no "ohlc" array, gives none.
std::vector<EngineBar> alertBarsFromChartReply(const QByteArray& body, int* skipped = nullptr);

// Bars as the studies read them: the close again as the alternate close, the three volume
// fields as volume, buy and sell volume.
std::vector<studies::Bar> studyBarsFromEngineBars(const std::vector<EngineBar>& bars);

} // namespace veltrane
