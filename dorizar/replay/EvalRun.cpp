#include "replay/EvalRun.h"

#include <QTimeZone>

namespace veltrane {

namespace {

QTime sessionEnd(SessionSpan span)
{
    switch (span) {
    case SessionSpan::FirstTwoHours:
        return {11, 30};
    case SessionSpan::FirstHour:
        return {10, 30};
    case SessionSpan::FullCash:
        break;
    }
    return {16, 0};
}

} // namespace

QList<SessionWindow> buildSchedule(const QDate& firstDay, SessionSpan span, int maxSessions, qint64 nowMs,
                                   QStringList* labels)
{
    QList<SessionWindow> sessions;
    if (!firstDay.isValid() || maxSessions <= 0)
        return sessions;
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, newYork).date();
    for (QDate day = firstDay; day <= today && sessions.size() < maxSessions; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        const qint64 start = QDateTime(day, QTime(9, 30), newYork).toMSecsSinceEpoch();
        const qint64 end = QDateTime(day, sessionEnd(span), newYork).toMSecsSinceEpoch();
        if (end > nowMs)
            break;
        sessions.append({start, end});
        if (labels)
            labels->append(day.toString(Qt::ISODate));
    }
    return sessions;
}

} // namespace veltrane
