// One list of round trips reduced to the session figures the ladders show: counts, money
// totals, averages, ratios, the equity curve's extremes and how far the fees can be trusted.
#pragma once

#include "journal/JournalRecords.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>

namespace veltrane {

struct SymbolSessionQuery {
    QString symbol;                                 // empty: every symbol
    int64_t sinceMs = 0;                            // trades closed before it are left out
    QString excludeAccount = QStringLiteral("SIM");
    QString excludeFillSource = QStringLiteral("SIM_THEO");
    // Passed through to the record unchanged.
    bool positionOpen = false;
    bool unrealizedKnown = false;
    double unrealizedPnl = 0.0;
    int positionQty = 0;
};

enum class ProfitFactorKind : int { None = 0, NoLosses = 1, Value = 2 };

struct SymbolSessionStats {
    bool valid = false;
    QString symbol;
    int64_t sinceMs = 0;
    int trades = 0;
    int quantity = 0; // rounded |peak quantity| summed over the trades
    double gross = 0.0;
    double fees = 0.0;
    double net = 0.0;
    int winners = 0;
    int losers = 0;
    int scratches = 0;
    double grossWins = 0.0;
    double grossLosses = 0.0; // positive
    double avgWin = kJournalNaN;
    double avgLoss = kJournalNaN; // negative
    double winRatePct = kJournalNaN;
    double profitFactor = kJournalNaN;
    ProfitFactorKind profitFactorKind = ProfitFactorKind::None;
    bool hasCurve = false;
    double maxDrawdown = 0.0;
    double maxRunUp = 0.0;
    int estimatedFeeTrades = 0;
    int unverifiedFeeTrades = 0;
    bool feesAllReported = true;
    QString commissionNote;
    bool positionOpen = false;
    bool unrealizedKnown = false;
    double unrealizedPnl = 0.0;
    int positionQty = 0;

    // Field by field, a NaN equal to a NaN: the ladder repaints only when a figure changed.
    friend bool operator==(const SymbolSessionStats& a, const SymbolSessionStats& b);
};

// The running figures of trades taken oldest close first; finish() gives the record.
class TradeStatsAccumulator {
public:
    void add(const JournalTrade& trade);
    SymbolSessionStats finish(const SymbolSessionQuery& query) const;

private:
    SymbolSessionStats sums_;
    double equity_ = 0.0;
    double peak_ = 0.0;
    double trough_ = 0.0;
};

// The figures of the list, oldest close first (equal closes in list order); the caller's
// list keeps its order.
SymbolSessionStats computeTradeStats(const SymbolSessionQuery& query, const QList<JournalTrade>& trades);

class TradeStore;

// The closed trades of the query's symbol from sinceMs on, in one pass over the store's book.
SymbolSessionStats tradeStatsFor(const SymbolSessionQuery& query);

// The session figures of each symbol asked for, kept as the store announces closes: a close
// later than the figures' last is added to them, any other change of closed trades (an edit,
// a delete, its undo, an import, a close held or written at last) makes the next ask read the book again. The ladders ask at every refresh. GUI thread.
class SessionStatsBook : public QObject {
    Q_OBJECT
public:
    explicit SessionStatsBook(TradeStore& store, QObject* parent = nullptr);

    // The figures tradeStatsFor gives, the position fields taken from the query.
    SymbolSessionStats stats(const SymbolSessionQuery& query);
    // Passes over the whole book made so far.
    int64_t fullPasses() const { return fullPasses_; }

private:
    static constexpr qsizetype kMaxEntries = 256;
    struct Entry {
        TradeFilter filter;
        int64_t sinceMs = 0;
        int64_t lastCloseMs = 0;
        TradeStatsAccumulator figures;
        QSet<int64_t> ids; // the trades in the figures, so that none is added twice
    };
    static QString keyOf(const SymbolSessionQuery& query);
    Entry readBook(const SymbolSessionQuery& query);
    void onTradeClosed(qint64 id);
    void onTradeUpdated(qint64 id);
    void onBookChanged() { entries_.clear(); }

    TradeStore& store_;
    QHash<QString, Entry> entries_;
    int64_t fullPasses_ = 0;
};

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::SymbolSessionStats)
