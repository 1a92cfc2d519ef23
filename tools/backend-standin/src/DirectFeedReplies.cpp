#include "DirectFeedReplies.h"

#include "Market.h"
#include "PanelReplies.h"
#include "TapeRandom.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace veltrane::standin {
namespace {

struct OptionVenueCoin {
    const char* currency;
    const char* tapeSymbol;
    double strikeStep;
    double baseIv;  // percent
};

constexpr OptionVenueCoin kOptionCoins[] = {
    {"BTC", "BTC", 1000.0, 52.0},
    {"ETH", "ETH", 50.0, 64.0},
};

// Days ahead of the listed expiries: dailies, weeklies, monthlies and quarterlies.
constexpr int kExpiryDaysAhead[] = {1, 2, 3, 7, 14, 21, 35, 63, 91, 182, 273};

QString deribitExpiryCode(const QDate& day)
{
    return QString::number(day.day()) + QLocale::c().toString(day, QStringLiteral("MMM")).toUpper() +
           day.toString(QStringLiteral("yy"));
}

double lastPrice(Market& market, const char* symbol)
{
    MarketTape* tape = market.tape(QString::fromLatin1(symbol));
    if (!tape)
        return 0.0;
    return sessionQuote(QString::fromLatin1(symbol), *tape, market.nowMs() / 1000).value(QStringLiteral("last")).toDouble();
}

}  // namespace

HttpReply deribitBookSummaryReply(Market& market, const HttpRequest& request)
{
    const QString currency = request.queryItem(QStringLiteral("currency"));
    const OptionVenueCoin* coin = nullptr;
    for (const OptionVenueCoin& candidate : kOptionCoins) {
        if (currency == QLatin1String(candidate.currency))
            coin = &candidate;
    }
    if (!coin || request.queryItem(QStringLiteral("kind")) != QLatin1String("option"))
        return HttpReply::json(400, {{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid params")}}}});
    market.advance();
    const double spot = lastPrice(market, coin->tapeSymbol);
    if (!(spot > 0.0))
        return HttpReply::json(200, {{QStringLiteral("result"), QJsonArray()}});
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(market.nowMs(), QTimeZone::utc());
    // Open interest holds for the day; IVs move a little with each answer.
    TapeRandom day(tapeSeed(market.seed(), currency, uint64_t(market.nowMs() / 86'400'000) ^ 0xde51));
    TapeRandom tick(tapeSeed(market.seed(), currency, uint64_t(market.nowMs() / 60'000)));
    QJsonArray rows;
    for (const int ahead : kExpiryDaysAhead) {
        const QDate expiry = now.date().addDays(ahead);
        const double years = ahead / 365.25;
        const double forward = std::round(spot * (1.0 + 0.06 * years) * 100.0) / 100.0;
        const double termIv = coin->baseIv + 6.0 * std::exp(-ahead / 10.0) - 4.0 * std::sqrt(years) + tick.normal() * 0.4;
        const double reach = 0.45 * std::max(std::sqrt(years), 0.18);
        const double low = std::ceil(forward * (1.0 - reach) / coin->strikeStep) * coin->strikeStep;
        const double high = std::floor(forward * (1.0 + reach) / coin->strikeStep) * coin->strikeStep;
        const double step = coin->strikeStep * (ahead > 40 ? 2.0 : 1.0);
        const QString code = deribitExpiryCode(expiry);
        for (double strike = low; strike <= high; strike += step) {
            const double moneyness = std::log(strike / forward);
            for (const bool call : {true, false}) {
                // Puts carry the skew and more of the open interest below the forward.
                const double skew = call ? -8.0 * moneyness : -14.0 * moneyness;
                const double iv = termIv + skew + 30.0 * moneyness * moneyness + tick.normal() * 0.3;
                const double nearness = std::exp(-std::abs(moneyness) * 6.0);
                const double side = call == (strike >= forward) ? 1.0 : 0.55;
                double oi = std::round(day.uniform() * 900.0 * nearness * side / std::sqrt(1.0 + ahead / 30.0)) /
                            (coin->strikeStep >= 1000.0 ? 10.0 : 1.0);
                if (day.uniform() < 0.08)
                    oi = 0.0;
                rows.append(QJsonObject{
                    {QStringLiteral("instrument_name"),
                     QStringLiteral("%1-%2-%3-%4").arg(currency, code, QString::number(strike, 'f', 0), QLatin1String(call ? "C" : "P"))},
                    {QStringLiteral("mark_iv"), std::round(std::max(iv, 8.0) * 100.0) / 100.0},
                    {QStringLiteral("open_interest"), oi},
                    {QStringLiteral("underlying_price"), forward},
                    {QStringLiteral("base_currency"), currency},
                    {QStringLiteral("quote_currency"), currency},
                });
            }
        }
    }
    return HttpReply::json(200, {{QStringLiteral("result"), rows}, {QStringLiteral("usIn"), qint64(market.nowMs() * 1000)}});
}

}  // namespace veltrane::standin
