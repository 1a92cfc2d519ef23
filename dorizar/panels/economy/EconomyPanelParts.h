// What the economic panels share beyond their frames: how they read the numbers and texts
// of an answer (a value that is not a JSON number reads as 0 and says so through its
// presence flag; a value that is not a string reads as an empty text) and the painter's
// font at a size and weight.
#pragma once

#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPainter>
#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

namespace veltrane {

inline double jsonNumber(const QJsonValue& value, bool* present = nullptr)
{
    const bool isNumber = value.isDouble();
    if (present)
        *present = isNumber;
    return isNumber ? value.toDouble() : 0.0;
}

inline QString jsonText(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

// The objects of an answer's array that carry a non-empty text under `key`, in array order,
// each made into a row by `read` (the object and that text); the others are dropped.
template <class Row, class Read>
std::vector<Row> readNamedRows(const QJsonValue& array, const char* key, Read&& read)
{
    std::vector<Row> rows;
    for (const QJsonValue& element : array.toArray()) {
        const QJsonObject object = element.toObject();
        const QString name = jsonText(object.value(QLatin1String(key)));
        if (!name.isEmpty())
            rows.push_back(read(object, name));
    }
    return rows;
}

// A time in ms read as a double, truncated toward zero and saturated to 64 bits; NaN reads 0.
inline qint64 saturatedMs(double ms)
{
    if (std::isnan(ms))
        return 0;
    constexpr double kEdge = 9.2e18;
    if (ms >= kEdge)
        return INT64_MAX;
    if (ms <= -kEdge)
        return INT64_MIN;
    return static_cast<qint64>(ms);
}

// The painter's current font with only its point size and weight changed.
inline QFont sizedFont(const QPainter& painter, double points, int weight)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The same, set on the painter together with the pen.
inline void useFont(QPainter& painter, double points, int weight, const QColor& pen)
{
    painter.setFont(sizedFont(painter, points, weight));
    painter.setPen(pen);
}

} // namespace veltrane
