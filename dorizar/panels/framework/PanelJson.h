// Backend panel requests and answers: query paths with every outside value percent-encoded,
// and lenient reading, where an absent, mistyped or non-finite value reads its fallback so a
// malformed field never fails a whole answer.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

// "<path>?<key>=<value>" with every reserved character of the value percent-encoded, so a
// value cannot add query items.
inline QString panelQueryPath(const char* path, const char* key, const QString& value)
{
    return QString::fromLatin1(path) + QLatin1Char('?') + QLatin1String(key) + QLatin1Char('=') +
           QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// True when `key` holds a finite JSON number.
inline bool panelJsonHasNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() && std::isfinite(value.toDouble());
}

inline double panelJsonNumber(const QJsonObject& object, const char* key, double fallback = 0.0)
{
    return panelJsonHasNumber(object, key) ? object.value(QLatin1String(key)).toDouble() : fallback;
}

// Whole numbers only; a fraction reads 0 and a number beyond int's range saturates.
inline int panelJsonCount(const QJsonObject& object, const char* key)
{
    const double value = panelJsonNumber(object, key, 0.0);
    if (value != std::floor(value))
        return 0;
    return static_cast<int>(std::clamp(value, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

inline QString panelJsonText(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace veltrane
