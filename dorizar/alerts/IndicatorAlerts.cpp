/*
 * Carries an alert from its bars to a verdict. For an intraday basis alertChartPath builds the
 * request and alertBarsFromChartReply turns the reply into engine bars; runIndicatorJobs then
 * takes jobs holding such bars, converts them once per job and computes the operand of each
 * condition through conditionFieldValue. The last bar counts as the newest, so the order of the
 * bars matters throughout. An operand that cannot be computed is reported by a flag beside its
 * value, and alertEvaluationKey gives the text that ties a verdict to the rule content it was
 * computed for.
 */
#include "alerts/IndicatorAlerts.h"

#include "alerts/AlertableStudyOutputs.h"
#include "alerts/AlertsWindow.h"
#include "marketdata/CryptoBackendSymbol.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "ui/Fnv1a64.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {
namespace {

constexpr int kIndicatorRsiPeriod = 14;
constexpr int kIndicatorVwapBars = 5;
constexpr char kAlertChartPath[] = "/api/chart";

// RSI with Wilder's smoothing. It only ever writes false to `available`, so the caller sets it to
// true first, as conditionFieldValue does.
double indicatorRsi(const std::vector<studies::Bar>& bars, bool* available)
{
    const size_t n = bars.size();
    // Fourteen price changes need fifteen closes.
    if (n < size_t(kIndicatorRsiPeriod) + 1) {
        *available = false;
        return 0.0;
    }
    double gain = 0.0;
    double loss = 0.0;
    // The first fourteen changes give plain averages as the seed. Later changes are blended in
    // with weight 1/14, so the result depends on how far back the bars reach, not just on the last
    // fifteen.
    for (size_t i = 1; i <= size_t(kIndicatorRsiPeriod); ++i) {
        const double d = bars[i].close - bars[i - 1].close;
        gain += std::max(d, 0.0);
        loss += std::max(-d, 0.0);
    }
    gain /= kIndicatorRsiPeriod;
    loss /= kIndicatorRsiPeriod;
    for (size_t i = size_t(kIndicatorRsiPeriod) + 1; i < n; ++i) {
        const double d = bars[i].close - bars[i - 1].close;
        gain = ((kIndicatorRsiPeriod - 1) * gain + std::max(d, 0.0)) / kIndicatorRsiPeriod;
        loss = ((kIndicatorRsiPeriod - 1) * loss + std::max(-d, 0.0)) / kIndicatorRsiPeriod;
    }
    // An average gain of 2 and loss of 0.5 give 100 - 100 / (1 + 4) = 80. Without any loss the
    // ratio would divide by zero, so the result is set to 100.
    return loss <= 0.0 ? 100.0 : 100.0 - 100.0 / (1.0 + gain / loss);
}

// Averages the typical price of the last five bars, weighted by volume. A bar with high 12, low 9
// and close 12 enters as 11 times its volume.
double indicatorVwap(const std::vector<studies::Bar>& bars, bool* available)
{
    if (bars.size() < size_t(kIndicatorVwapBars)) {
        *available = false;
        return 0.0;
    }
    double weighted = 0.0;
    double volume = 0.0;
    for (size_t i = bars.size() - kIndicatorVwapBars; i < bars.size(); ++i) {
        const studies::Bar& bar = bars[i];
        weighted += (bar.high + bar.low + bar.close) / 3.0 * bar.volume;
        volume += bar.volume;
    }
    return volume <= 0.0 ? 0.0 : weighted / volume;
}

// A finite number from a JSON value; missing reads 0, anything else that is not a
// finite number reads as unusable.
bool alertChartNumber(const QJsonObject& object, const char* key, double* out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        *out = 0.0;
        return true;
    }
    // Numbers sent as text are refused, not converted.
    if (!value.isDouble())
        return false;
    *out = value.toDouble();
    return std::isfinite(*out);
}

int64_t alertChartSeconds(double time)
{
    // The largest int64_t has no exact double and rounds up to 2^63, so the test needs >=: a time
    // of exactly 2^63 would otherwise reach the cast, which is undefined for it.
    constexpr double kMax = double(std::numeric_limits<int64_t>::max());
    return time >= kMax ? std::numeric_limits<int64_t>::max() : int64_t(std::trunc(time));
}

bool alertChartBar(const QJsonValue& element, EngineBar* bar)
{
    if (!element.isObject())
        return false;
    const QJsonObject object = element.toObject();
    double time = 0, open = 0, high = 0, low = 0, close = 0, volume = 0;
    if (!alertChartNumber(object, "time", &time) || !alertChartNumber(object, "open", &open) ||
        !alertChartNumber(object, "high", &high) || !alertChartNumber(object, "low", &low) ||
        !alertChartNumber(object, "close", &close) || !alertChartNumber(object, "volume", &volume))
        return false;
    // This is where a missing key is sorted out: alertChartNumber read it as 0, which rejects a
    // bar without a time or a price but accepts one without a volume. Times below 1 would truncate
    // to 0 or less.
    if (time < 1.0 || open <= 0 || high <= 0 || low <= 0 || close <= 0 || volume < 0)
        return false;
    *bar = EngineBar{alertChartSeconds(time), open, high, low, close, volume, 0.0, 0.0};
    return true;
}

} // namespace

std::vector<studies::Bar> studyBarsFromEngineBars(const std::vector<EngineBar>& bars)
{
    std::vector<studies::Bar> out;
    out.reserve(bars.size());
    for (const EngineBar& bar : bars) {
        studies::Bar converted;
        converted.time = bar.time;
        converted.open = bar.open;
        converted.high = bar.high;
        converted.low = bar.low;
        converted.close = bar.close;
        converted.altClose = bar.close;
        converted.volume = bar.volume;
        converted.buyVolume = bar.aux1;
        converted.sellVolume = bar.aux2;
        out.push_back(converted);
    }
    return out;
}

double conditionFieldValue(const AlertCondition& condition, const std::vector<studies::Bar>& bars,
                           int sessionRollHourUtc, double tickSize, bool* available)
{
    bool scratch = true;
    // A caller may pass null when it does not care; the helpers still get a valid flag to write
    // to.
    bool* ok = available ? available : &scratch;
    *ok = true;
    switch (condition.field) {
    case AlertCondition::Price:
        return bars.empty() ? 0.0 : bars.back().close;
    case AlertCondition::Rsi14:
        return indicatorRsi(bars, ok);
    case AlertCondition::Vwap5:
        return indicatorVwap(bars, ok);
    case AlertCondition::Volume:
        return bars.empty() ? 0.0 : bars.back().volume;
    case AlertCondition::Study:
        // Only studies use the session roll hour and the tick size; the other fields read the bars
        // alone.
        return resolveStudyOutput(bars, condition.studyTypeId, condition.studyOutput, ok, sessionRollHourUtc, tickSize);
    default:
        return 0.0;
    }
}

bool evaluateIndicatorJob(const IndicatorJob& job, double* price)
{
    if (job.bars.empty())
        return false;
    // Set before the conditions are looked at, so the caller gets the last close even when the
    // rule does not hold.
    if (price)
        *price = job.bars.back().close;
    const std::vector<studies::Bar> bars = studyBarsFromEngineBars(job.bars);
    // Every operand is computed, whatever the running result; any that is missing keeps
    // the whole rule from holding.
    bool allAvailable = true;
    const bool chain = alertConditionChainHolds(job.conditions, [&](const AlertCondition& condition) {
        bool available = true;
        const double value = conditionFieldValue(condition, bars, job.sessionRollHourUtc, job.tickSize, &available);
        allAvailable = allAvailable && available;
        return value;
    });
    // A job without conditions holds as soon as it has bars. With an OR chain, one true condition
    // is not enough if another operand is unavailable.
    return (job.conditions.empty() || chain) && allAvailable;
}

IndicatorVerdicts runIndicatorJobs(const std::vector<IndicatorJob>& jobs)
{
    IndicatorVerdicts verdicts;
    for (const IndicatorJob& job : jobs) {
        double price = 0.0;
        // The key is copied from the job unchanged, so the receiver can compare it with the rule's
        // current key and drop a verdict for content that has changed since.
        if (evaluateIndicatorJob(job, &price))
            verdicts.push_back(IndicatorVerdict{job.alertId, job.evaluationKey, price});
    }
    return verdicts;
}

uint64_t alertSeriesId(const QString& symbol, const QString& timeframe)
{
    // Daily alerts share the symbol's own series. Other timeframes hash a tagged text whose parts
    // are split by a control character, so "1" with "5mES" and "15m" with "ES" get different ids.
    if (timeframe.isEmpty() || timeframe == QLatin1String("1D"))
        return fnv1a64(symbol);
    const QChar separator(0x1F);
    return fnv1a64(separator + QStringLiteral("ALRT") + separator + timeframe + separator + symbol);
}

// An intraday timeframe that is offered to alerts needs a row here; without one alertChartPath
// asks for days=0.
int alertHistoryDays(const QString& timeframe)
{
    static const struct {
        const char* timeframe;
        int days;
    } kDays[] = {{"1m", 3}, {"5m", 10}, {"15m", 25}, {"30m", 46}, {"1h", 130}, {"4h", 400}};
    for (const auto& row : kDays) {
        if (timeframe == QLatin1String(row.timeframe))
            return row.days;
    }
    return 0;
}

bool isIntradaySymbol(const QString& symbol)
{
    const QString s = symbol.trimmed().toUpper();
    for (const char* dailyOnly : {"DXY", "10Y", "GLD", "WTI"}) {
        if (s == QLatin1String(dailyOnly))
            return false;
    }
    return true;
}

// ES on 5m with op 0 and threshold 5000 starts as "2:ES|2:5m|0|5000". Note, cooldown, armed state
// and study label are not part of the key, so changing them leaves a running verdict valid.
QString alertEvaluationKey(const AlertEntry& entry)
{
    // The length in front keeps a symbol that itself contains a separator from looking like two
    // fields.
    const auto lengthPrefixed = [](const QString& text) { return QString::number(text.size()) + u':' + text; };
    // Seventeen significant digits tell any two different doubles apart, so even the smallest
    // threshold edit changes the key.
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    QString key = lengthPrefixed(entry.symbol) + u'|' + lengthPrefixed(entry.timeframe) + u'|' +
                  QString::number(entry.op) + u'|' + number(entry.threshold);
    for (const AlertCondition& c : entry.conditions) {
        key += u';' + QString::number(c.field) + u',' + QString::number(c.op) + u',' + number(c.value) + u',' +
               QString::number(c.comb) + u',' + QString::number(c.studyOutput) + u',' +
               lengthPrefixed(c.studyTypeId) + u'|';
    }
    return key;
}

QString alertChartPath(const QString& symbol, const QString& timeframe)
{
    if (hasControlChar(symbol) || hasControlChar(timeframe))
        return {};
    QUrlQuery query;
    // QUrlQuery leaves a plus sign as it is, and servers often read that as a space, so the values
    // go in already encoded.
    query.addQueryItem(QStringLiteral("symbol"), encodedQueryValue(cryptoBackendSymbol(symbol)));
    query.addQueryItem(QStringLiteral("resolution"), encodedQueryValue(timeframe));
    query.addQueryItem(QStringLiteral("days"), QString::number(alertHistoryDays(timeframe)));
    return QLatin1String(kAlertChartPath) + u'?' + query.query(QUrl::FullyEncoded);
}

std::vector<EngineBar> alertBarsFromChartReply(const QByteArray& body, int* skipped)
{
    // Zeroed before the early returns, so the count is defined for an unreadable body too. An
    // empty result with a count of 0 can mean a bad body or an empty array.
    if (skipped)
        *skipped = 0;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    const QJsonValue ohlc = document.object().value(QStringLiteral("ohlc"));
    if (!ohlc.isArray())
        return {};
    const QJsonArray elements = ohlc.toArray();
    std::vector<EngineBar> bars;
    bars.reserve(size_t(elements.size()));
    int unusable = 0;
    // Bars are neither sorted nor freed of duplicates; the evaluation takes the last one as the
    // newest, so it relies on the reply being oldest first.
    for (const QJsonValue& element : elements) {
        EngineBar bar{};
        if (alertChartBar(element, &bar))
            bars.push_back(bar);
        else
            ++unusable;
    }
    if (skipped)
        *skipped = unusable;
    return bars;
}

} // namespace veltrane
