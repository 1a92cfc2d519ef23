// Seconds of one bar of a time-based timeframe id. Header-only until the commands
// area has a library of its own; the chart history fetcher reads it too.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

// 0 for bar-mode, range and volume ids.
inline int64_t timeframeSeconds(const QString& id)
{
    if (id.compare(QLatin1String("1D"), Qt::CaseInsensitive) == 0)
        return 86400;
    if (id.compare(QLatin1String("1W"), Qt::CaseInsensitive) == 0)
        return 604800;
    if (id.compare(QLatin1String("1MN"), Qt::CaseInsensitive) == 0)
        return 2592000;
    if (id.size() < 2)
        return 0;
    const QChar unit = id.back();
    const int64_t unitMinutes = unit == u'm' ? 1 : unit == u'h' ? 60 : 0;
    if (unitMinutes == 0)
        return 0;
    const QStringView digits = QStringView(id).chopped(1);
    for (const QChar c : digits) {
        if (!c.isDigit() || c.unicode() > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 count = digits.toLongLong(&ok);
    if (!ok || count <= 0 || count > 1440)
        return 0;
    const int64_t minutes = count * unitMinutes;
    return minutes >= 1 && minutes <= 1440 ? minutes * 60 : 0;
}

} // namespace veltrane
