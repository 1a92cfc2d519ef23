// TPO tests: stored profile histories of whole New York sessions.
#pragma once

#include "ProfilesTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane::testing_support {

// A chart reply of five-minute bars over the regular hours (14:30 to 21:00 UTC in winter)
// of `days` weekdays from Monday 2026-02-23, each bar with three levels a tick apart.
// Bar prices walk over `spreadTicks` ticks above 5000, so a wide spread makes the engine
// merge ticks into rows.
inline QByteArray tpoHistoryBody(int days, int spreadTicks = 13)
{
    const QDateTime firstDay(QDate(2026, 2, 23), QTime(14, 30), Qt::UTC);
    QJsonArray ohlc;
    int dayIndex = 0;
    for (int calendar = 0; dayIndex < days; ++calendar) {
        const QDateTime open = firstDay.addDays(calendar);
        if (open.date().dayOfWeek() > 5)
            continue;
        ++dayIndex;
        for (int i = 0; i < 78; ++i) {
            const double base = 5000.0 + 0.25 * ((i * 7 + dayIndex * 3) % spreadTicks);
            QJsonArray levels;
            for (int k = 0; k < 3; ++k)
                levels.append(QJsonObject{
                    {"p", base + 0.25 * k}, {"bv", 10.0 + k + i % 4}, {"sv", 6.0 + (i % 5)}, {"tc", 3}});
            ohlc.append(QJsonObject{{"time", open.toSecsSinceEpoch() + 300 * i},
                                    {"open", base},
                                    {"high", base + 0.5},
                                    {"low", base},
                                    {"close", base + 0.25},
                                    {"volume", 60},
                                    {"levels", levels}});
        }
    }
    return QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

} // namespace veltrane::testing_support
