/*
 * Turns one session quote of the VIX tape into a chart document or a one-line CSV, chosen by the
 * request's path. vixReply() is the way in: it matches the path, calls advance() on the market,
 * builds the quote and hands it to chartReply() or csvQuoteReply(). The chart reads its past
 * closes from marketStateOn() by seed and day, and takes the live price and the previous close
 * from the quote. Both replies pass their prices through cents(), so they show the same last
 * value.
 */
#include "VixReplies.h"

#include "ExchangeDays.h"
#include "Market.h"
#include "MarketState.h"
#include "PanelReplies.h"

#include <QDateTime>
#include <QTimeZone>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane::standin {
namespace {

constexpr int kChartDays = 5;

double cents(double value)
{
    // Halves go away from zero: 16.238 becomes 1623.8, then 1624, then 16.24.
    return std::round(value * 100.0) / 100.0;
}

// The chart service's daily bars: one for each of the last trading days, stamped at New
// York's open, each closing where the market state closed it; today's, once its session has
// opened, at the live price.
HttpReply chartReply(const QJsonObject& quote, uint32_t seed, int64_t nowMs)
{
    const double last = quote.value(QStringLiteral("last")).toDouble();
    const QDate marketDay = marketDayAt(nowMs);
    const QDate today = newYorkDate(nowMs);
    std::vector<QDate> days;
    // Today gets a bar of its own on an open day, from 09:30 New York on, while marketDay still
    // lies behind it. Without that last test the loop below could add the same date twice.
    if (!isExchangeClosed(today) && today > marketDay && nowMs >= newYorkMs(today, 9, 30))
        days.push_back(today);
    // Walks back over open days, newest first, until five are held: marketDay and four before it,
    // or three before it when today is already in.
    for (QDate day = marketDay; int(days.size()) < kChartDays; day = openDayBefore(day))
        days.push_back(day);
    std::reverse(days.begin(), days.end());
    const auto closeOn = [seed](const QDate& day) { return cents(marketStateOn(seed, day).volatility.vix); };
    QJsonArray timestamps;
    QJsonArray closes;
    for (const QDate& day : days) {
        timestamps.append(qint64(newYorkMs(day, 9, 30) / 1000));
        // Only today's bar can lie after marketDay, so it alone takes the live price.
        closes.append(day > marketDay ? cents(last) : closeOn(day));
    }
    const QJsonObject meta{{QStringLiteral("symbol"), QStringLiteral("^VIX")},
                           {QStringLiteral("regularMarketPrice"), cents(last)},
                           {QStringLiteral("regularMarketTime"), qint64(nowMs / 1000)},
                           {QStringLiteral("previousClose"), cents(quote.value(QStringLiteral("prev_close")).toDouble())},
                           {QStringLiteral("chartPreviousClose"), closeOn(openDayBefore(days.front()))}};
    const QJsonObject result{
        {QStringLiteral("meta"), meta},
        {QStringLiteral("timestamp"), timestamps},
        {QStringLiteral("indicators"),
         QJsonObject{{QStringLiteral("quote"), QJsonArray{QJsonObject{{QStringLiteral("close"), closes}}}}}}};
    return HttpReply::json(
        200, {{QStringLiteral("chart"), QJsonObject{{QStringLiteral("result"), QJsonArray{result}},
                                                    {QStringLiteral("error"), QJsonValue()}}}});
}

HttpReply csvQuoteReply(const QJsonObject& quote, int64_t nowS)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(nowS, Qt::UTC);
    // A key the quote lacks prints as 0.00.
    const auto number = [&quote](const char* key) { return QString::number(cents(quote.value(QLatin1String(key)).toDouble()), 'f', 2); };
    HttpReply reply;
    reply.headers.emplaceBack("Content-Type", "text/csv");
    reply.body = QStringLiteral("Symbol,Date,Time,Open,High,Low,Close,Volume\n^VIX,%1,%2,%3,%4,%5,%6,0\n")
                     .arg(at.date().toString(Qt::ISODate), at.time().toString(QStringLiteral("HH:mm:ss")),
                          number("open"), number("high"), number("low"), number("last"))
                     .toUtf8();
    return reply;
}

}  // namespace

std::optional<HttpReply> vixReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    const bool chart = path == QLatin1String("/v8/finance/chart/^VIX");
    const bool csv = path == QLatin1String("/q/l/") || path == QLatin1String("/q/l");
    if (!chart && !csv)
        return std::nullopt;
    const QString symbol = QStringLiteral("VIX");
    market.tape(symbol);
    market.advance();
    // The pointer is fetched again after advance(), and only this second one is tested and read.
    const MarketTape* tape = market.tape(symbol);
    if (!tape)
        return HttpReply::error(404, QStringLiteral("no VIX tape"));
    const int64_t nowS = market.nowMs() / 1000;
    const QJsonObject quote = sessionQuote(symbol, *tape, nowS);
    return chart ? chartReply(quote, market.seed(), market.nowMs()) : csvQuoteReply(quote, nowS);
}

QStringList vixPaths()
{
    // These literals must match the ones vixReply() compares with.
    return {QStringLiteral("/v8/finance/chart/^VIX"), QStringLiteral("/q/l/")};
}

}  // namespace veltrane::standin
