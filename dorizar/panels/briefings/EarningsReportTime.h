// The short code of an earnings report's time of day as the backend's calendar gives it
// ("BEFOREOPEN", "AFTERCLOSE", "DURINGDAY", exact case); `otherwise` for anything else.
#pragma once

#include <QString>

namespace veltrane {

inline QString earningsReportTimeCode(const QString& timeOfDay, const QString& otherwise)
{
    if (timeOfDay == QLatin1String("BEFOREOPEN"))
        return QStringLiteral("BMO");
    if (timeOfDay == QLatin1String("AFTERCLOSE"))
        return QStringLiteral("AMC");
    if (timeOfDay == QLatin1String("DURINGDAY"))
        return QStringLiteral("DAY");
    return otherwise;
}

} // namespace veltrane
