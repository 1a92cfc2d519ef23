#include "brokers/CryptoVenueJson.h"

#include "services/BoundedInflate.h"

#include <QJsonDocument>

#include <charconv>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// NaN for every non-finite value, so the book drops the price (or removes the size)
// instead of storing a level at 0.
double finiteOrNan(double value) { return std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN(); }

// Number texts are short ASCII almost always; std::from_chars reads them without the
// conversions of QString::toDouble, which takes the rest.
double textNumber(const QString& text)
{
    char buffer[64];
    const qsizetype length = text.size();
    if (length > 0 && length < qsizetype(sizeof buffer)) {
        const QChar* chars = text.constData();
        bool ascii = true;
        for (qsizetype i = 0; i < length && ascii; ++i) {
            ascii = chars[i].unicode() < 0x80;
            buffer[i] = char(chars[i].unicode());
        }
        double number = 0.0;
        const auto [end, ec] = std::from_chars(buffer, buffer + length, number);
        if (ascii && ec == std::errc() && end == buffer + length)
            return number;
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? number : 0.0;
}

// One level per element that is an array of at least `minEntries` entries; others are skipped.
template <class Read>
QList<CryptoLevel> arrayLevels(const QJsonArray& levels, qsizetype minEntries, Read read)
{
    QList<CryptoLevel> out;
    out.reserve(levels.size());
    for (const QJsonValue& element : levels) {
        if (!element.isArray())
            continue;
        const QJsonArray entry = element.toArray();
        if (entry.size() >= minEntries)
            out.append(read(entry));
    }
    return out;
}

} // namespace

double jsonNumber(const QJsonValue& value)
{
    if (value.isString())
        return finiteOrNan(textNumber(value.toString()));
    return value.isDouble() ? finiteOrNan(value.toDouble()) : 0.0;
}

QList<CryptoLevel> jsonLevels(const QJsonArray& levels)
{
    return arrayLevels(levels, 2, [](const QJsonArray& entry) {
        return CryptoLevel{jsonNumber(entry.at(0)), jsonNumber(entry.at(1))};
    });
}

QList<CryptoLevel> objectLevels(const QJsonArray& levels, QLatin1String priceKey, QLatin1String sizeKey)
{
    QList<CryptoLevel> out;
    out.reserve(levels.size());
    for (const QJsonValue& element : levels) {
        const QJsonObject level = element.toObject();
        out.append({jsonNumber(level.value(priceKey)), jsonNumber(level.value(sizeKey))});
    }
    return out;
}

QList<CryptoLevel> deribitLevels(const QJsonArray& levels)
{
    return arrayLevels(levels, 3, [](const QJsonArray& entry) {
        const bool removal = entry.at(0).toString() == QLatin1String("delete");
        return CryptoLevel{jsonNumber(entry.at(1)), removal ? 0.0 : jsonNumber(entry.at(2))};
    });
}

QString compactJson(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, so the text comes out in ascending key order.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A small frame may inflate to gigabytes; past the bound it is treated as corrupt.
QByteArray inflateFrame(const QByteArray& compressed)
{
    return inflateBounded(compressed);
}

} // namespace veltrane
