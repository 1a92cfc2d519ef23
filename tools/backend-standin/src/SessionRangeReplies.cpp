/*
 * Answers a session-range request by checking the symbol and date, bringing the market up to date
 * and scanning one-minute bars of the symbol's tape over three New York time windows. Each window
 * is cut off at the market's clock and reduced to one JSON object, with prices converted from tape
 * rows only at the end. The market must be advanced before its clock and tape are read, so that
 * all three ranges share one "now".
 */
#include "SessionRangeReplies.h"

#include "ChartReplies.h"
#include "ExchangeDays.h"
#include "Market.h"
#include "MarketTape.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

namespace veltrane::standin {
namespace {

// Going through the time zone keeps the wall-clock hour fixed across daylight saving: 09:30 is
// 13:30 UTC in summer and 14:30 in winter.
qint64 newYorkSeconds(const QDate& date, int hour, int minute)
{
    return QDateTime(date, QTime(hour, minute), QTimeZone("America/New_York")).toSecsSinceEpoch();
}

// High, low and close of the one-minute bars opening in [fromS, toS) that have traded by now.
QJsonObject rangeOf(const MarketTape& tape, qint64 fromS, qint64 toS, qint64 nowS, bool withClose)
{
    // A window still running ends at now, and one that has not begun turns empty or negative and
    // yields an empty object.
    toS = std::min(toS, nowS);
    if (toS <= fromS)
        return {};
    // Zero marks "no bar seen yet", so the first non-empty bar sets both extremes instead of being
    // compared with 0.
    int64_t high = 0;
    int64_t low = 0;
    int64_t close = 0;
    for (const Bar& bar : timeBars(tape, 60, fromS, toS, false)) {
        if (bar.isEmpty())
            continue;
        high = high == 0 ? bar.high : std::max(high, bar.high);
        low = low == 0 ? bar.low : std::min(low, bar.low);
        close = bar.close;
    }
    if (high == 0)
        return {};
    const Instrument& instrument = tape.instrument();
    QJsonObject range{{QStringLiteral("high"), instrument.priceOfRow(high)},
                      {QStringLiteral("low"), instrument.priceOfRow(low)}};
    if (withClose)
        range.insert(QStringLiteral("close"), instrument.priceOfRow(close));
    return range;
}

}  // namespace

HttpReply sessionRangeReply(Market& market, const HttpRequest& request)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    const QString dateText = request.queryItem(QStringLiteral("date"));
    const QDate date = QDate::fromString(dateText, Qt::ISODate);
    if (symbol.isEmpty() || !date.isValid())
        return HttpReply::error(400, QStringLiteral("\"symbol\" and a \"date\" yyyy-MM-dd are required"));
    MarketTape* tape = market.tape(symbol);
    if (!tape)
        return HttpReply::error(400, QStringLiteral("unknown symbol: %1").arg(symbol.left(32)));
    market.advance();
    const qint64 nowS = market.nowMs() / 1000;
    // The overnight session opens the evening before; yesterday is the last open day before.
    const qint64 eveningS = newYorkSeconds(date.addDays(-1), 18, 0);
    const QDate before = openDayBefore(date);
    return HttpReply::json(
        200, {{QStringLiteral("symbol"), symbol},
              {QStringLiteral("date"), date.toString(Qt::ISODate)},
              {QStringLiteral("overnight"), rangeOf(*tape, eveningS, newYorkSeconds(date, 9, 30), nowS, false)},
              {QStringLiteral("asia"), rangeOf(*tape, eveningS, newYorkSeconds(date, 3, 0), nowS, false)},
              {QStringLiteral("yesterday"),
               rangeOf(*tape, newYorkSeconds(before, 9, 30), regularCloseMs(before) / 1000, nowS, true)}});
}

}  // namespace veltrane::standin
