// Funded-evaluation rehearsal: the account rules, the run over them and its session schedule.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace veltrane {

struct EvalAccountRules {
    QString name;
    double startingBalance = 50000.0;
    double profitTarget = 3000.0;
    double dailyLossLimit = 1000.0;
    bool failOnRuleBreak = true;
    double trailingDrawdown = 2000.0;
    bool trailAtDayEnd = false;
    int maxContracts = 5;
    int minTradingDays = 0;
    int sessions = 5;
};

class EvalRun {
public:
    EvalRun(const EvalAccountRules& rules, double pointValue)
        : rules_(rules), pointValue_(pointValue > 0 ? pointValue : 1.0)
    {
    }
    const EvalAccountRules& rules() const { return rules_; }
    double pointValue() const { return pointValue_; }

private:
    EvalAccountRules rules_;
    double pointValue_;
};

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
