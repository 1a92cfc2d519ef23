// The trade journal's store as the shell reaches it: fills built into round trips,
// its trade signals, planned stop/target hand-over and the one-time import of old
// entries. It holds everything in memory until the journal database is built.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace veltrane {

// One execution inside a journal trade. Buys carry a positive quantity, sells a negative one.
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
    // 0 no fee data, 1 reported by the broker, 2 estimated from the commission schedule.
    int32_t feeSource = 0;
};

// One round trip, open or closed. Missing prices and ratios are NaN, never 0; an open
// trip has a close time of 0 (or less) and, until stored, a negative id.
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
                feesEstimated = feesEstimated || fill.feeSource == 2;
                feesMissing = feesMissing || fill.feeSource == 0;
            }
        }
    }

    int64_t id = 0;
    QString account;
    QString symbol;
    // The book the fills came from within the account; empty for the account's own.
    QString book;
    // +1 long, -1 short; 0 only in a default record.
    int32_t direction = 0;
    QList<JournalFill> entryFills;
    QList<JournalFill> exitFills;
    double qtyMax = 0.0;
    // Money per point of price per unit of quantity.
    double multiplier = 1.0;
    double grossPnl = 0.0;
    double fees = 0.0;
    double netPnl = 0.0;
    bool feesEstimated = false;
    bool feesMissing = false;
    int64_t openMs = 0;
    int64_t closeMs = 0;
    double plannedStop = std::numeric_limits<double>::quiet_NaN();
    double plannedTarget = std::numeric_limits<double>::quiet_NaN();
    double initialRisk = std::numeric_limits<double>::quiet_NaN();
    double rMultiple = std::numeric_limits<double>::quiet_NaN();
    // Best and worst open P&L in money reached during the trip, and when, from the open.
    double mfe = 0.0;
    double mae = 0.0;
    int64_t timeToMfeMs = 0;
    int64_t timeToMaeMs = 0;
    QList<int32_t> tagIds;
    int32_t rating = 0;
    QString note;
    QStringList screenshots;
    QString contextJson;
    int64_t playbookSnapshotId = -1;
    int32_t playbookNodeId = 0;
    QString playbookLabel;
    int32_t playbookColorIndex = -1;
    int32_t gammaSign = 0;
    double gammaZeroDtePct = std::numeric_limits<double>::quiet_NaN();
    double gammaWallDistPts = std::numeric_limits<double>::quiet_NaN();
};

// Which trades a reader wants. Empty texts and 0 mean "no condition".
struct TradeFilter {
    QList<int32_t> tagIds;
    bool matchAllTags = false;
    QString symbol;           // ignoring case
    QString account;
    QString excludedAccount;  // its trades are dropped, ignoring case
    QString excludedFillSource; // trades with any fill of this source are dropped, ignoring case
    int32_t direction = 0;    // +1 long, -1 short, 0 both
    QDateTime from;           // invalid: unbounded
    QDateTime to;
    int32_t minRating = 0;
    bool includeOpen = true;  // false keeps closed trades only
};

class TradeStore : public QObject {
    Q_OBJECT
public:
    struct PlannedStopTarget {
        QString symbol;
        double stop = 0.0;
        double target = 0.0;
        QString account;
        QString book;
    };

    // One journal per process; every window's handlers listen to the same store.
    static TradeStore& instance()
    {
        static TradeStore* store = new TradeStore;
        return *store;
    }

    // Applies one fill to the open round trip of its account, symbol and book: it opens,
    // adds to, reduces, closes or reverses the trip. Refused (false): a quantity below 1,
    // a price not above 0, an empty symbol, an unreadable fee, a side that is neither a
    // buy nor a sell, and a repeated (source, import key) pair when the key is set.
    bool recordFill(const QString& symbol, const QString& side, int qty, double price, double fee,
                    const QString& orderId, double intentPrice, const QString& account, int64_t timeMs,
                    const QString& source, const QString& importKey, int feeSource, const QString& book);

    // Planned stop and target of the symbol's open trip, or of its next one.
    void setPlannedStopTarget(const QString& symbol, double stop, double target, const QString& account,
                              const QString& book);
    const QList<PlannedStopTarget>& plannedStopTargets() const { return planned_; }

    // Copies the open or closed trade with that id into `out`; false when the id is unknown.
    bool tradeById(qint64 id, JournalTrade& out) const
    {
        const auto it = trades_.constFind(id);
        if (it == trades_.constEnd())
            return false;
        out = *it;
        return true;
    }
    // Until fills are recorded here, trades come in whole; a trade replaces one of its id.
    void storeTrade(const JournalTrade& trade) { trades_.insert(trade.id, trade); }
    // Tests start from an empty journal.
    void clearTradesForTests()
    {
        trades_.clear();
        importKeys_.clear();
        pendingPlans_.clear();
        planned_.clear();
    }

    // Matching trades: open trips first (when included), then closed trades newest first.
    // Tags, dates and the minimum rating are not applied by this in-memory store.
    QList<JournalTrade> trades(const TradeFilter& filter) const
    {
        QList<JournalTrade> open;
        QList<JournalTrade> closed;
        for (const JournalTrade& trade : trades_) {
            if (!matches(trade, filter))
                continue;
            if (!trade.isOpen()) {
                closed.append(trade);
            } else if (filter.includeOpen) {
                open.append(trade);
                open.last().refreshFeeProvenance();
            }
        }
        const auto newestOpenFirst = [](const JournalTrade& a, const JournalTrade& b) {
            return a.openMs != b.openMs ? a.openMs > b.openMs : a.id < b.id;
        };
        const auto newestClosedFirst = [](const JournalTrade& a, const JournalTrade& b) {
            return a.closeMs != b.closeMs ? a.closeMs > b.closeMs : a.id > b.id;
        };
        std::sort(open.begin(), open.end(), newestOpenFirst);
        std::sort(closed.begin(), closed.end(), newestClosedFirst);
        return open + closed;
    }

    // Moves the old journal entries over once; later calls find nothing to do.
    void importLegacyEntries()
    {
        ++importCalls_;
        legacyImported_ = true;
    }
    bool legacyEntriesImported() const { return legacyImported_; }
    int legacyImportCalls() const { return importCalls_; }

signals:
    void tradeClosed(qint64 tradeId);
    void tradeOpened(qint64 tradeId);
    void tradeUpdated(qint64 tradeId);
    void tradeIdChanged(qint64 oldId, qint64 newId);

private:
    TradeStore() = default;

    static bool hasFillFromSource(const JournalTrade& trade, const QString& source)
    {
        for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
            for (const JournalFill& fill : *fills) {
                if (fill.source.compare(source, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
        return false;
    }

    static bool matches(const JournalTrade& trade, const TradeFilter& filter)
    {
        if (!filter.symbol.isEmpty() && trade.symbol.compare(filter.symbol, Qt::CaseInsensitive) != 0)
            return false;
        if (!filter.account.isEmpty() && trade.account != filter.account)
            return false;
        if (!filter.excludedAccount.isEmpty()
            && trade.account.compare(filter.excludedAccount, Qt::CaseInsensitive) == 0)
            return false;
        if (filter.direction != 0 && trade.direction != filter.direction)
            return false;
        return filter.excludedFillSource.isEmpty() || !hasFillFromSource(trade, filter.excludedFillSource);
    }

    JournalTrade* openTrip(const QString& account, const QString& symbol, const QString& book);
    void openTripWith(const QString& account, const QString& symbol, const QString& book, const JournalFill& fill,
                      int direction);
    void closeTrip(JournalTrade& trip, int64_t timeMs);
    static QString planKey(const QString& account, const QString& symbol, const QString& book);

    QList<PlannedStopTarget> planned_;
    QHash<qint64, JournalTrade> trades_;
    QSet<QString> importKeys_;
    // Plans waiting for the next trip of their account, symbol and book.
    QHash<QString, PlannedStopTarget> pendingPlans_;
    int64_t nextTradeId_ = 1;
    bool legacyImported_ = false;
    int importCalls_ = 0;
};

} // namespace veltrane
