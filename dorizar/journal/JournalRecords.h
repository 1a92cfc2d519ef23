// The journal's value records: round trips and their fills, tags and tag groups, day
// notes, open-trip checkpoints and the one selection record every journal view uses.
// A missing price or ratio is a quiet NaN, never 0; times are epoch milliseconds.
#pragma once

#include "marketdata/AverageFillPrice.h"
#include "marketdata/TradeRatios.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <utility>

namespace veltrane {

inline constexpr double kJournalNaN = std::numeric_limits<double>::quiet_NaN();

// A stored number, or kJournalNaN where the value is missing or not a number.
inline double journalNumberOrNaN(const QJsonValue& value)
{
    return value.isDouble() ? value.toDouble() : kJournalNaN;
}

// Where a fill's fee came from.
enum class FeeSource : int32_t { None = 0, Reported = 1, Estimated = 2 };

// One execution inside a trade. Buys carry a positive quantity, sells a negative one.
struct JournalFill {
    int64_t unixMs = 0;
    double price = 0.0;
    int32_t qty = 0;
    double fee = 0.0;
    QString orderId;
    // The price the trader wanted; 0 when not given.
    double intentPrice = 0.0;
    // Empty for the terminal's own fills, "SIM_THEO" for simulated legs, else the import format.
    QString source;
    QString importKey;
    int32_t feeSource = 0; // a FeeSource value

    bool operator==(const JournalFill&) const = default;
};

// One round trip, open or closed. An open trip has a close time of 0 (or less) and,
// until stored, a negative id.
struct JournalTrade {
    JournalTrade() = default;
    JournalTrade(const JournalTrade&) = default;
    JournalTrade& operator=(const JournalTrade&) = default;
    JournalTrade& operator=(JournalTrade&&) = default;
    ~JournalTrade() = default;
    // Takes the fill, tag and capture lists; the source keeps its scalars and texts.
    JournalTrade(JournalTrade&& other) noexcept
        : JournalTrade(std::as_const(other))
    {
        other.entryFills.clear();
        other.exitFills.clear();
        other.tagIds.clear();
        other.screenshots.clear();
    }

    bool isOpen() const { return closeMs <= 0; }

    // Fee flags from the fills: a schedule-estimated fee, or no fee data at all.
    void refreshFeeProvenance()
    {
        feesEstimated = false;
        feesMissing = false;
        for (const QList<JournalFill>* fills : {&entryFills, &exitFills}) {
            for (const JournalFill& fill : *fills) {
                feesEstimated = feesEstimated || fill.feeSource == int32_t(FeeSource::Estimated);
                feesMissing = feesMissing || fill.feeSource == int32_t(FeeSource::None);
            }
        }
    }

    // What the filter and the statistics read of every trade comes first, in one cache line.
    int64_t id = 0;
    int64_t openMs = 0;
    int64_t closeMs = 0;
    double netPnl = 0.0;
    double rMultiple = kJournalNaN;
    int32_t direction = 0; // +1 long, -1 short; 0 only in a default record
    int32_t rating = 0;
    QString account;
    QString symbol;
    QList<JournalFill> entryFills;
    QList<JournalFill> exitFills;
    double qtyMax = 0.0;
    double multiplier = 1.0; // money per point of price per unit of quantity
    double grossPnl = 0.0;
    double fees = 0.0;
    bool feesEstimated = false;
    bool feesMissing = false;
    double plannedStop = kJournalNaN;
    double plannedTarget = kJournalNaN;
    double initialRisk = kJournalNaN;
    double mfe = 0.0;
    double mae = 0.0;
    int64_t timeToMfeMs = 0;
    int64_t timeToMaeMs = 0;
    QList<int32_t> tagIds;
    QString note;
    QStringList screenshots;
    QString contextJson;
    int64_t playbookSnapshotId = -1;
    int32_t playbookNodeId = 0;
    QString playbookLabel;
    int32_t playbookColorIndex = -1;
    int32_t gammaSign = 0;
    double gammaZeroDtePct = kJournalNaN;
    double gammaWallDistPts = kJournalNaN;
};

// The quantity-weighted average price of a trade's fills; 0 without any quantity.
inline double averageFillPrice(const QList<JournalFill>& fills)
{
    return averageFillPrice<QList<JournalFill>>(fills);
}

// "LONG" or "SHORT", as the journal's log lines name a trade's side.
inline const char* directionText(const JournalTrade& trade)
{
    return trade.direction > 0 ? "LONG" : "SHORT";
}

inline void refreshFeeFlags(JournalTrade& trade)
{
    trade.refreshFeeProvenance();
}

enum class TagKind : int32_t { Setup = 0, Mistake = 1, Emotion = 2, Context = 3 };

struct JournalTag {
    int32_t id = 0;
    QString name;
    int32_t groupId = 0;
    int32_t colorIndex = 3; // into the journal's chip palette
    int32_t score = 0;      // negative for mistakes, positive for good states
    int32_t kind = 0;       // a TagKind value
    int32_t level = 0;

    bool operator==(const JournalTag&) const = default;
};

struct JournalTagGroup {
    int32_t id = 0;
    QString name;
    bool exclusive = false; // a trade carries at most one tag of the group

    bool operator==(const JournalTagGroup&) const = default;
};

// The journal's page for one day: note, tags, morning plan and the review at the bell.
struct DayNote {
    QDate date;
    QList<int32_t> dayTagIds;
    int32_t rating = 0;
    QString note;
    QString planBias;
    QString planLevels;
    QString planRisk;
    QString planSetups;
    QString reviewMistake;
    QString reviewStrength;
    QString reviewLesson;
    bool matchedPlan = false;
};

// The checkpoint of one open round trip.
struct OpenTripRow {
    JournalTrade trade;
    QString tripKey;
    int32_t posQty = 0;
    double avgOpenPx = 0.0;
    double realizedPts = 0.0;
    QString fillsJson;
    QString entryJson;
};

// Which trades a reader wants. Empty texts and 0 mean "no condition".
struct TradeFilter {
    QList<int32_t> tagIds;
    bool matchAllTags = false;
    QString symbol;            // ignoring case
    QString account;           // ignoring case
    QString excludeAccount;    // its trades are left out, ignoring case
    QString excludeFillSource; // trades with any fill of this source are left out, ignoring case
    int32_t direction = 0;     // +1 long, -1 short, 0 both
    QDateTime from;            // earliest open time; invalid: unbounded
    QDateTime to;              // latest open time; invalid: unbounded
    int32_t minRating = 0;
    bool includeOpen = true;   // false keeps closed trades only

    bool matches(const JournalTrade& trade) const;
};

// The earliest open time of a journal period as its lists order them (0 today from local
// midnight, 1 the last 7 days, 2 the last 30 days) as of `now`; invalid for all time.
QDateTime journalPeriodStart(int period, const QDateTime& now);

// The journal's totals of a set of round trips.
struct TradeSummary {
    int32_t trades = 0;  // every trade counted, open trips included when asked for
    int32_t winners = 0; // closed, net above 0
    int32_t losers = 0;  // closed, net below 0
    double netPnl = 0.0;
    double winSum = 0.0;
    double lossSum = 0.0; // the losers' total, negated: 0 or more
    double rSum = 0.0;    // closed trades with a known R multiple
    int32_t rCount = 0;
    int64_t holdMsSum = 0;
    int32_t holdCount = 0;

    double winRate() const { return winRatePercent(winners, losers); }
    double avgR() const { return averageRMultiple(rSum, rCount); }
    // (factor, loss sum); the factor is NaN without losing trades.
    std::pair<double, double> profitFactor() const { return profitFactorOf(winSum, lossSum); }
};

// The gamma regime at a trade's entry.
struct EntryGamma {
    int32_t sign = 0;
    double zeroDtePct = kJournalNaN;
    double wallDistPts = kJournalNaN;
};

// Reads "gamma" of a trade's entry context object.
EntryGamma readEntryGamma(const QJsonObject& entry);

} // namespace veltrane

// Implicitly shared members only: a list of them grows by moving bytes, never by copying
// each record (JournalTrade's move constructor copies).
Q_DECLARE_TYPEINFO(veltrane::JournalFill, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(veltrane::JournalTrade, Q_RELOCATABLE_TYPE);
