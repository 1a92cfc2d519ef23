/*
 * Parses a chart reply, reads a bar's time in whichever form it was sent, and cuts a bar down to
 * the members that are kept. The two byte searches let a caller judge a body without paying for a
 * parse; they match anywhere in the text, nested objects included.
 */
#include "marketdata/ChartHistoryReply.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace veltrane {

namespace {

int64_t truncateSaturating(double value)
{
    if (!std::isfinite(value))
        return 0;
    // This is 2 to the power 63, the first double past the int64_t range. Casting a value that
    // large is undefined behaviour, so it has to be clamped before the cast.
    constexpr double kLimit = 9.2233720368547758e18;
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

} // namespace

std::optional<QJsonObject> parseReplyObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

int64_t chartBarTime(const QJsonObject& bar)
{
    const QJsonValue time = bar.value(kBarTime);
    if (time.isDouble())
        return truncateSaturating(time.toDouble());
    if (!time.isString())
        return 0;
    const QString text = time.toString().trimmed();
    bool ok = false;
    // The integer reading comes first because a double holds whole numbers exactly only up to
    // 2^53. "1700000000.9" fails here and becomes 1700000000 through the double.
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = text.toDouble(&ok);
    return ok ? truncateSaturating(real) : 0;
}

QJsonObject reducedBar(const QJsonObject& bar)
{
    static const QLatin1StringView kKept[] = {kBarTime, QLatin1StringView("open"), QLatin1StringView("high"),
                                              QLatin1StringView("low"), QLatin1StringView("close"),
                                              QLatin1StringView("volume")};
    QJsonObject reduced;
    for (const QLatin1StringView key : kKept) {
        const auto it = bar.constFind(key);
        if (it != bar.constEnd())
            reduced.insert(key, it.value());
    }
    return reduced;
}

bool replyMarkedDelayed(const QByteArray& body)
{
    return body.contains(QByteArrayView("\"delayed\":true"));
}

bool replyCarriesBarMode(const QByteArray& body, const QString& mode)
{
    const QByteArray pattern = QByteArray("\"bar_mode\":\"") + mode.toUtf8() + '"';
    return body.contains(pattern);
}

} // namespace veltrane
