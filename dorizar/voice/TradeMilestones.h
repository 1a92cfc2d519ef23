// Spoken milestones of the trading day: first green trade, R multiples, streaks, back to
// even, green on the day, out of the drawdown, a new equity high and a flat day at the cash
// close, each said once as the journal's closed trades reach it.
#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace veltrane {

// The fixed line of a milestone key; empty for any other key.
QString milestoneLine(const QString& key);
// The twelve keys, in their fixed order.
QStringList milestoneKeys();
// The twelve lines, in key order.
QStringList allMilestoneLines();

// One closed trade as the milestones see it; a value whose flag is false holds 0.
struct MilestoneTrade {
    QDate date;  // the local calendar date of the close
    double net = 0.0;
    double rMultiple = 0.0;
    double risk = 0.0;
    double stop = 0.0;
    double target = 0.0;
    double exitPrice = 0.0;
    int32_t direction = 0;
    bool hasR = false;
    bool hasStop = false;
    bool hasTarget = false;
};

// The tally of one day.
struct MilestoneDay {
    QDate date;
    int32_t trades = 0;
    int32_t wins = 0;
    int32_t streak = 0;
    double net = 0.0;
    double peak = 0.0;
    double trough = 0.0;
    double gross = 0.0;
    QSet<QString> fired;
};

class TradeMilestones : public QObject {
    Q_OBJECT
public:
    static TradeMilestones& instance();

    // What the journal holds of a closed trade: its account and the summary; none for an
    // unknown id. The shell hands the milestones its journal through this.
    struct ClosedTrade {
        QString account;
        int64_t closeMs = 0;
        MilestoneTrade trade;
    };
    using TradeLoader = std::function<std::optional<ClosedTrade>(qint64 id)>;
    void setTradeLoader(TradeLoader loader) { loader_ = std::move(loader); }

    // Set by the first window that connects the milestones, so they are attached once per process.
    bool attached() const { return wired_; }
    void setAttached(bool attached) { wired_ = attached; }

    // "SIM" and "IMPORT" (any case) are not the trader's own trading.
    static bool isCountedAccount(const QString& account);
    static bool isOncePerDay(const QString& key);
    // Adds the trade to the day and returns its milestone key, or empty.
    static QString evaluate(const MilestoneTrade& trade, MilestoneDay& day);
    // "mile_scratch_day" the first time a day of two or more trades ends near flat against
    // its gross, marking it said; empty otherwise.
    static QString scratchDayLine(MilestoneDay& day);

    void onTradeClosed(qint64 id);
    void onSessionMark(const QString& markId);
    // Speaks the key's line unless it was said within its cool-down.
    void announce(const QString& key);
    void reset();
    void evaluateAndAnnounce(const MilestoneTrade& trade) { announce(evaluate(trade, day_)); }
    QString lastKey() const { return lastKey_; }
    const MilestoneDay& day() const { return day_; }

private:
    TradeMilestones();

    bool wired_ = false;
    MilestoneDay day_;
    QHash<QString, qint64> lastSpoken_;
    QElapsedTimer clock_;
    QString lastKey_;
    TradeLoader loader_;
};

inline constexpr qint64 kMilestoneCooldownMs = 600000;

} // namespace veltrane
