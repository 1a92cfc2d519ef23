#include "alerts/BookRuleState.h"

#include "marketdata/PriceFormat.h"
#include "ui/dense/DenseFormats.h"

#include <cmath>

namespace veltrane {
namespace {

enum BookRuleMetricCode {
    kBookRuleRegimeFlip = 1,
    kBookRuleCallWallMove = 2,
    kBookRulePutWallMove = 3,
    kBookRuleZeroGammaMove = 4,
    kBookRuleZeroDteShare = 5,
};

const char kBookNotABookAlert[] = "not a book alert";
const char kBookNoAsOf[] = "the gamma payload carries no as-of stamp — holding";
const char kBookAheadOfClock[] = "the gamma payload is stamped ahead of this machine's clock — holding";
const char kBookSameCycle[] = "same gamma cycle as the last reading — not a second cycle";
const char kBookNoRegime[] = "the payload does not state a gamma regime — holding";
const char kBookNoLevel[] = "the payload does not publish that level this cycle — holding";
const char kBookNoZeroDte[] = "the payload carries no 0DTE share — holding";
const char kBookBaselineTaken[] = "baseline taken — watching from here";
const char kBookNoThreshold[] = "no movement threshold set — nothing to detect";
const char kBookNoChange[] = "no confirmed change";
const char kBookConfirming[] = "confirming: %1 of %2 cycles";

bool bookRuleIsLevelMetric(int metric)
{
    return metric == kBookRuleCallWallMove || metric == kBookRulePutWallMove || metric == kBookRuleZeroGammaMove;
}

int bookReadingRegime(const GammaReading& reading)
{
    if (reading.regime.compare(QLatin1String("positive"), Qt::CaseInsensitive) == 0)
        return 1;
    if (reading.regime.compare(QLatin1String("negative"), Qt::CaseInsensitive) == 0)
        return -1;
    if (reading.hasNetGamma && reading.netGamma != 0.0)
        return reading.netGamma > 0 ? 1 : -1;
    return 0;
}

double bookReadingLevel(int metric, const GammaReading& reading)
{
    switch (metric) {
    case kBookRuleCallWallMove:
        return reading.callWall;
    case kBookRulePutWallMove:
        return reading.putWall;
    case kBookRuleZeroGammaMove:
        return reading.zeroGamma;
    default:
        return 0.0;
    }
}

const char* bookLevelName(int metric)
{
    switch (metric) {
    case kBookRuleCallWallMove:
        return "CALL WALL";
    case kBookRulePutWallMove:
        return "PUT WALL";
    default:
        return "ZERO γ";
    }
}

BookRuleResult bookHeld(const char* status, int count)
{
    return BookRuleResult{false, {}, QString::fromUtf8(status), count};
}

// The reading's value W, or a hold text when the payload cannot give it.
const char* bookReadingUnusable(int metric, const GammaReading& reading, int regime, double* value)
{
    *value = 0.0;
    if (metric == kBookRuleRegimeFlip)
        return regime == 0 ? kBookNoRegime : nullptr;
    if (bookRuleIsLevelMetric(metric)) {
        *value = bookReadingLevel(metric, reading);
        return *value > 0 ? nullptr : kBookNoLevel;
    }
    if (metric == kBookRuleZeroDteShare) {
        *value = reading.zeroDteShare;
        return *value < 0 ? kBookNoZeroDte : nullptr;
    }
    return kBookNoLevel;
}

void rebaseBookRule(BookRuleState& state, double value, int regime, const GammaReading& reading)
{
    state.baselineTaken = true;
    state.baseline = value;
    state.baselineRegime = regime;
    state.baselineRegimeLabel = gammaRegimeLabel(regime);
    state.baselineNetGamma = reading.netGamma;
    state.baselineHasNetGamma = reading.hasNetGamma;
    state.confirmingCount = 0;
    state.pendingDirection = 0;
}

QString bookFiredDetail(const AlertEntry& entry, const BookRuleState& state, double value, int regime,
                        const GammaReading& reading)
{
    const int metric = entry.book_metric;
    if (metric == kBookRuleRegimeFlip) {
        QString detail = QStringLiteral("net γ %1 -> %2").arg(state.baselineRegimeLabel, gammaRegimeLabel(regime));
        const QString before = compactSignedNumber(state.baselineHasNetGamma, state.baselineNetGamma);
        const QString after = compactSignedNumber(reading.hasNetGamma, reading.netGamma);
        if (!before.isEmpty() && !after.isEmpty())
            detail += QStringLiteral("  (Σγ %1 -> %2)").arg(before, after);
        return detail;
    }
    if (bookRuleIsLevelMetric(metric)) {
        const double move = value - state.baseline;
        const auto price = [&](double p) { return formatPriceForSymbol(p, entry.symbol); };
        return QStringLiteral("%1 %2 -> %3  (%4%5 pts, %6 required)")
            .arg(QString::fromUtf8(bookLevelName(metric)), price(state.baseline), price(value),
                 move > 0 ? QStringLiteral("+") : QStringLiteral("-"), price(std::abs(move)), price(entry.threshold));
    }
    return QStringLiteral("0DTE share %1% -> %2%  (crossed %3%)")
        .arg(QString::number(state.baseline, 'f', 1), QString::number(value, 'f', 1),
             QString::number(entry.threshold, 'f', 1));
}

} // namespace

QString gammaRegimeLabel(int regime)
{
    if (regime >= 1)
        return QStringLiteral("POSITIVE");
    if (regime < 0)
        return QStringLiteral("NEGATIVE");
    return QStringLiteral("UNKNOWN");
}

QString compactSignedNumber(bool present, double value)
{
    if (!present)
        return {};
    const QString sign = value >= 0 ? QStringLiteral("+") : QStringLiteral("-");
    const double a = std::abs(value);
    const auto scaled = [](double v, char unit) {
        return dense::stripTrailingZero(QString::asprintf("%s%.1f%c", "", v, unit));
    };
    if (a >= 1e9)
        return sign + scaled(a / 1e9, 'B');
    if (a >= 1e6)
        return sign + scaled(a / 1e6, 'M');
    if (a >= 1000)
        return sign + scaled(a / 1000, 'K');
    return sign + QString::asprintf("%s%.0f", "", a);
}

QString gammaStaleText(int64_t ageMs)
{
    if (ageMs < 60000)
        return QStringLiteral("gamma data is %1 s old — holding").arg(ageMs / 1000);
    return QStringLiteral("gamma data is %1 min old — holding").arg(ageMs / 60000);
}

int bookRuleConfirmCount(const BookRuleMemory& memory, const AlertEntry& entry)
{
    const auto found = memory.constFind(entry.id);
    return found == memory.constEnd() ? 0 : found->confirmingCount;
}

void pruneBookRuleStates(BookRuleMemory& memory, const QSet<QString>& liveIds)
{
    for (auto it = memory.begin(); it != memory.end();) {
        if (liveIds.contains(it.key()))
            ++it;
        else
            it = memory.erase(it);
    }
}

BookRuleResult evaluateBookRule(BookRuleMemory& memory, const AlertEntry& entry, const GammaReading& reading)
{
    const int metric = entry.book_metric;
    if (metric == 0)
        return bookHeld(kBookNotABookAlert, 0);
    if (reading.asOfMs < 1)
        return bookHeld(kBookNoAsOf, bookRuleConfirmCount(memory, entry));
    const int64_t ageMs = reading.receivedMs - reading.asOfMs;
    if (ageMs < 0)
        return bookHeld(kBookAheadOfClock, bookRuleConfirmCount(memory, entry));
    if (ageMs > kBookRuleStaleMs)
        return BookRuleResult{false, {}, gammaStaleText(ageMs), bookRuleConfirmCount(memory, entry)};

    BookRuleState& state = memory[entry.id];
    // An older reading arriving late is not a second cycle either.
    if (reading.asOfMs <= state.lastAsOfMs)
        return bookHeld(kBookSameCycle, state.confirmingCount);
    const int regime = metric == kBookRuleRegimeFlip ? bookReadingRegime(reading) : 0;
    double value = 0.0;
    if (const char* unusable = bookReadingUnusable(metric, reading, regime, &value))
        return bookHeld(unusable, state.confirmingCount);
    state.lastAsOfMs = reading.asOfMs;

    if (!state.baselineTaken) {
        rebaseBookRule(state, value, regime, reading);
        return bookHeld(kBookBaselineTaken, 0);
    }
    if (bookRuleIsLevelMetric(metric) && !(entry.threshold > 0))
        return bookHeld(kBookNoThreshold, 0);

    bool flagged = false;
    int direction = 0;
    if (metric == kBookRuleRegimeFlip) {
        flagged = state.baselineRegime != 0 && regime != state.baselineRegime;
        direction = regime;
    } else if (bookRuleIsLevelMetric(metric)) {
        flagged = std::abs(value - state.baseline) >= entry.threshold;
        direction = value - state.baseline > 0 ? 1 : -1;
    } else {
        const bool downward = entry.op == 1;
        flagged = downward ? (value <= entry.threshold && state.baseline > entry.threshold)
                           : (value >= entry.threshold && state.baseline < entry.threshold);
        direction = downward ? -1 : 1;
    }

    if (!flagged) {
        state.confirmingCount = 0;
        state.pendingDirection = 0;
        if (metric == kBookRuleZeroDteShare) {
            state.baseline = value;
        } else if (metric == kBookRuleRegimeFlip) {
            state.baselineRegime = regime;
            state.baselineRegimeLabel = gammaRegimeLabel(regime);
            state.baselineNetGamma = reading.netGamma;
            state.baselineHasNetGamma = reading.hasNetGamma;
        }
        return bookHeld(kBookNoChange, 0);
    }
    if (direction != state.pendingDirection) {
        state.confirmingCount = 1;
        state.pendingDirection = direction;
    } else {
        ++state.confirmingCount;
    }
    if (state.confirmingCount < kBookRuleConfirmCycles) {
        return BookRuleResult{false, {}, QString::fromUtf8(kBookConfirming).arg(QString::number(state.confirmingCount),
                                                                                QString::number(kBookRuleConfirmCycles)),
                              state.confirmingCount};
    }
    const QString detail = bookFiredDetail(entry, state, value, regime, reading);
    rebaseBookRule(state, value, regime, reading);
    return BookRuleResult{true, detail, {}, 0};
}

} // namespace veltrane
