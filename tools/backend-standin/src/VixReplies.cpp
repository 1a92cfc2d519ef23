#include "VixReplies.h"

#include "Market.h"
#include "PanelReplies.h"

#include <QDateTime>
#include <QTimeZone>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace veltrane::standin {
namespace {

constexpr int kChartDays = 5;
constexpr int64_t kDaySeconds = 86'400;

double cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Earlier daily closes drift back from the previous close, a fixed pattern per day.
double earlierClose(double previousClose, int daysBack)
{
    return cents(previousClose * (1.0 + 0.018 * std::sin(daysBack * 1.7)));
}

HttpReply chartReply(const QJsonObject& quote, int64_t nowS)
{
    const double last = quote.value(QStringLiteral("last")).toDouble();
    const double previous = quote.value(QStringLiteral("prev_close")).toDouble();
    QJsonArray timestamps;
    QJsonArray closes;
    const int64_t todayOpen = nowS / kDaySeconds * kDaySeconds + 13 * 3600 + 30 * 60;
    for (int back = kChartDays - 1; back >= 0; --back) {
        timestamps.append(qint64(todayOpen - back * kDaySeconds));
        closes.append(back == 0 ? cents(last) : back == 1 ? cents(previous) : earlierClose(previous, back));
    }
    const QJsonObject meta{{QStringLiteral("symbol"), QStringLiteral("^VIX")},
                           {QStringLiteral("regularMarketPrice"), cents(last)},
                           {QStringLiteral("regularMarketTime"), qint64(nowS)},
                           {QStringLiteral("previousClose"), cents(previous)},
                           {QStringLiteral("chartPreviousClose"), earlierClose(previous, kChartDays)}};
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
    const MarketTape* tape = market.tape(symbol);
    if (!tape)
        return HttpReply::error(404, QStringLiteral("no VIX tape"));
    const int64_t nowS = market.nowMs() / 1000;
    const QJsonObject quote = sessionQuote(symbol, *tape, nowS);
    return chart ? chartReply(quote, nowS) : csvQuoteReply(quote, nowS);
}

}  // namespace veltrane::standin
