// Funded-evaluation rehearsal: the account rules, the run over them and its session schedule.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace veltrane {

// Default-constructed, the 50K preset.
struct EvalAccountRules {
    QString name = QStringLiteral("50K");
    double startingBalance = 50000.0;
    double profitTarget = 3000.0;
    double dailyLossLimit = 1000.0;  // 0 or less: no limit
    bool dailyLossFailsRun = false;  // false: the daily rule only ends the session
    double trailingDrawdown = 2000.0;  // 0 or less: no trailing floor
    bool trailingIntraday = true;      // false: the high-water mark moves only at session ends
    int maxContracts = 5;
    int minZorevavDays = 2;
    int sessions = 5;
};

// "50K", "100K", "150K".
QList<EvalAccountRules> evalAccountPresets();

enum class EvalStatus { Running = 0, Passed = 1, Failed = 2, Ended = 3 };

struct EvalDaySummary {
    QString label;
    double dayPnl = 0.0;
    double endEquity = 0.0;
    double floor = 0.0;
    double lowEquity = 0.0;
    int fills = 0;
    bool hitDailyLimit = false;
};

struct EvalLogEntry {
    int64_t tMs = 0;
    int session = 0;
    QString text;
    uint8_t kind = 0;  // 0 note, 1 rule break
    bool sessionHeader = false;
};

// One evaluation run over several sessions. Plain value code; the driver picks the clock.
class EvalRun {
public:
    EvalRun(const EvalAccountRules& rules, double pointValue);

    void beginSession(const QString& label, int64_t tMs);
    void endSession(int64_t tMs);
    void onFill(bool isBuy, int qty, double price, int64_t tMs);
    void onPrice(double price, int64_t tMs);
    void checkRules(int64_t tMs);
    bool allowsOrder(bool isBuy, int qty, int workingBuys, int workingSells, QString* reason = nullptr) const;
    // The self-tests' names: a new last price, and whether an order may go (else why not).
    void onMark(double price, int64_t tMs) { onPrice(price, tMs); }
    bool orderBlockReason(bool isBuy, int qty, int workingBuys, int workingSells, QString* reason = nullptr) const
    {
        return allowsOrder(isBuy, qty, workingBuys, workingSells, reason);
    }
    void endRun(const QString& text, int64_t tMs);
    void logEvent(int64_t tMs, const QString& text, int kind);

    const EvalAccountRules& rules() const { return rules_; }
    double pointValue() const { return pointValue_; }
    bool flattenRequested() const { return flattenRequested_; }
    void clearFlattenRequest() { flattenRequested_ = false; }
    double balance() const { return rules_.startingBalance + realizedPnl_; }
    double openPnl() const;
    double equity() const { return balance() + openPnl(); }
    double dayPnl() const { return dayRealizedPnl_ + openPnl(); }
    bool hasTrailingDrawdown() const { return rules_.trailingDrawdown > 0; }
    double drawdownFloor() const;
    int position() const { return position_; }
    double avgPrice() const { return avgPrice_; }
    double realizedPnl() const { return realizedPnl_; }
    int sessionNumber() const { return sessionNumber_; }
    bool inSession() const { return inSession_; }
    bool dayStopped() const { return dayStopped_; }
    bool targetReached() const;
    int daysTraded() const { return daysTraded_; }
    EvalStatus status() const { return status_; }
    const QString& resultText() const { return resultText_; }
    const EvalDaySummary& currentDay() const { return currentDay_; }
    const QList<EvalDaySummary>& days() const { return days_; }
    const QList<EvalLogEntry>& log() const { return log_; }

private:
    void fail(const QString& text, int64_t tMs);

    EvalAccountRules rules_;
    double pointValue_;
    int position_ = 0;
    double avgPrice_ = 0.0;
    double lastPrice_ = 0.0;
    double realizedPnl_ = 0.0;
    double dayRealizedPnl_ = 0.0;
    double highWater_;
    int sessionNumber_ = 0;
    bool inSession_ = false;
    bool dayStopped_ = false;
    bool flattenRequested_ = false;
    bool targetNoted_ = false;
    int daysTraded_ = 0;
    EvalStatus status_ = EvalStatus::Running;
    QString resultText_;
    EvalDaySummary currentDay_;
    QList<EvalDaySummary> days_;
    QList<EvalLogEntry> log_;
};

// "$1,235", "-$1,000"; whole dollars.
QString formatEvalMoney(double value);
// "+$3,000" above half a dollar, else as formatEvalMoney.
QString formatEvalSignedMoney(double value);
// The evaluation report's head and its rules' counts, each in the language's number form.
QString evalReportHeadText(const QString& rulesName, const QString& symbol, int sessions);
QString evalMaxContractsText(int contracts);
QString evalMinDaysText(int days);

// One replayable session, ms since the epoch.
struct SessionWindow {
    qint64 startMs = 0;
    qint64 endMs = 0;
};

// Which part of each session a schedule covers.
enum class SessionSpan { FullCash = 0, FirstTwoHours = 1, FirstHour = 2 };

// Weekdays from `firstDay` on, 09:30 New York to the span's end, only sessions that ended
// by `nowMs`, at most `maxSessions`. `labels` gets one "yyyy-MM-dd" per session.
QList<SessionWindow> buildSchedule(const QDate& firstDay, SessionSpan span, int maxSessions, qint64 nowMs,
                                   QStringList* labels);

} // namespace veltrane
