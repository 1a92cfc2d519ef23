/*
 * Answers an option chain request by pricing a ladder of strikes around the symbol's last print
 * for one weekly expiry. The request is checked first, then the tape is fetched and the market
 * advanced, and spot, time to expiry and a daily base volatility follow from that. Those three set
 * the strike spacing, and each strike gets its own volatility from a smile before its call and put
 * are priced and written into one entry. Prices and greeks are computed from the formula, while
 * volumes and open interest are random draws seeded by the day.
 */
#include "OptionChainReplies.h"

#include "ExchangeDays.h"
#include "Market.h"

#include <QDate>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {
namespace {

constexpr qint64 kDayMs = 86'400'000;
// A year of 365 days in seconds, matching the 365 that theta is divided by.
constexpr double kYearS = 31'536'000.0;
// Never price an expiry closer than an hour away: the greeks blow up at zero time.
constexpr double kMinYears = 3600.0 / kYearS;

double roundedTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The complementary error function keeps precision far out in the lower tail, where 1 minus a
// value near 1 would lose it.
double normalCdf(double x)
{
    return 0.5 * std::erfc(-x * 0.7071067811865476);
}

double normalPdf(double x)
{
    return std::exp(-0.5 * x * x) * 0.3989422804014327;
}

// 1, 2, 2.5 or 5 times a power of ten, at least `raw`.
double niceStrikeStep(double raw)
{
    // Also catches NaN, and keeps zero and negative input away from the logarithm.
    if (!(raw > 0))
        return 1.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    // Rounds up within the decade, so 0.23 becomes 0.25 and 3.4 becomes 5; above 5 it moves to the
    // next power of ten. The step is less than or equal to twice the raw one, give or take
    // rounding.
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 2.5 ? 2.5 : fraction <= 5 ? 5 : 10;
    return nice * magnitude;
}

// The weekly expiries still trading at `nowMs`, on New York's calendar: each Friday's, the
// trading day before when the exchange is shut that Friday, listed until its regular close
// (13:00 on a half day).
QStringList weeklyExpiries(qint64 nowMs)
{
    const QDate today = newYorkDate(nowMs);
    // Adding 7 keeps the remainder non-negative: a Friday gives 0 days, a Saturday 6.
    QDate friday = today.addDays((Qt::Friday - today.dayOfWeek() + 7) % 7);
    QStringList expiries;
    // The two spare weeks make up for an expiry that has already closed. The loop steps from
    // Friday to Friday even when the listed date is an earlier day.
    for (int week = 0; expiries.size() < kChainExpiries && week < kChainExpiries + 2; ++week, friday = friday.addDays(7)) {
        const QDate expiry = isExchangeClosed(friday) ? openDayBefore(friday) : friday;
        if (nowMs < regularCloseMs(expiry))
            expiries.append(expiry.toString(Qt::ISODate));
    }
    return expiries;
}

struct OptionSide {
    double price = 0;
    double delta = 0;
    double gamma = 0;
    double theta = 0;  // per day
    double vega = 0;   // per volatility point
};

// Black-Scholes without interest or dividends. Spot, strike, sigma and years must all be positive,
// which the caller sees to for the last three. With spot and strike at 100, sigma 0.2 and a
// quarter year, d1 is 0.05, d2 is -0.05 and either side costs about 3.99.
OptionSide priceOption(bool call, double spot, double strike, double sigma, double years)
{
    const double root = sigma * std::sqrt(years);
    const double d1 = (std::log(spot / strike) + 0.5 * sigma * sigma * years) / root;
    const double d2 = d1 - root;
    OptionSide side;
    side.price = call ? spot * normalCdf(d1) - strike * normalCdf(d2)
                      : strike * normalCdf(-d2) - spot * normalCdf(-d1);
    // Subtracting two nearly equal terms can leave a tiny negative price.
    side.price = std::max(side.price, 0.0);
    side.delta = call ? normalCdf(d1) : normalCdf(d1) - 1.0;
    side.gamma = normalPdf(d1) / (spot * root);
    side.theta = -spot * normalPdf(d1) * sigma / (2.0 * std::sqrt(years)) / 365.0;
    side.vega = spot * normalPdf(d1) * std::sqrt(years) / 100.0;
    return side;
}

void writeSide(QJsonObject& entry, const char* prefix, const OptionSide& side, double ivPercent, TapeRandom& random)
{
    const QString p = QString::fromLatin1(prefix);
    // Half the spread is 1% of the price but at least half a cent: a 4.00 option quotes 3.96 to
    // 4.04.
    const double half = std::max(0.005, side.price * 0.01);
    entry.insert(p + QStringLiteral("bid"), roundedTo(std::max(0.0, side.price - half), 2));
    // The ask never drops below a cent, so a worthless option still shows 0 bid and 0.01 ask.
    entry.insert(p + QStringLiteral("ask"), std::max(0.01, roundedTo(side.price + half, 2)));
    entry.insert(p + QStringLiteral("last"), roundedTo(side.price, 2));
    // Each side takes two draws from the shared stream, so the order of calls, puts and strikes
    // decides which figures land where.
    entry.insert(p + QStringLiteral("volume"), qint64(random.below(5000)));
    entry.insert(p + QStringLiteral("oi"), qint64(100 + random.below(20000)));
    entry.insert(p + QStringLiteral("iv"), roundedTo(ivPercent, 2));
    entry.insert(p + QStringLiteral("delta"), roundedTo(side.delta, 6));
    entry.insert(p + QStringLiteral("gamma"), roundedTo(side.gamma, 8));
    entry.insert(p + QStringLiteral("theta"), roundedTo(side.theta, 6));
    entry.insert(p + QStringLiteral("vega"), roundedTo(side.vega, 6));
}

}  // namespace

HttpReply optionsChainReply(Market& market, const HttpRequest& request)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    if (symbol.isEmpty())
        return HttpReply::error(400, QStringLiteral("missing \"symbol\""));
    // Checked before the market is asked for a tape, so a rejected name never reaches it.
    if (!isAcceptableSymbol(symbol))
        return HttpReply::error(400, QStringLiteral("unusable \"symbol\""));
    const MarketTape* tape = market.tape(symbol);
    if (!tape)
        return HttpReply::error(404, QStringLiteral("no chain for %1").arg(symbol.left(32)));
    market.advance();

    const Instrument& instrument = tape->instrument();
    const double spot = instrument.priceOfRow(tape->lastPrint().row);
    const qint64 nowMs = market.nowMs();
    const QStringList expiries = weeklyExpiries(nowMs);
    // The asked expiry when it is listed; the nearest otherwise, as a real feed falls back.
    const qsizetype selected = std::max<qsizetype>(0, expiries.indexOf(request.queryItem(QStringLiteral("expiry"))));
    // An unlisted expiry gave index -1, raised to 0 above; the list must hold at least one date
    // here.
    const qint64 expiryS = regularCloseMs(QDate::fromString(expiries.at(selected), Qt::ISODate)) / 1000;
    const double years = std::max(kMinYears, double(expiryS - nowMs / 1000) / kYearS);

    // The smile and the sizes change once a day, the prices with every print.
    TapeRandom random(tapeSeed(market.seed(), instrument.key, uint64_t(nowMs / kDayMs)));
    const double baseVol = 0.14 + 0.12 * random.uniform();
    // The strikes span two to four standard deviations of the move to expiry either side.
    const double step = niceStrikeStep(spot * baseVol * std::sqrt(years) * 2.0 / kChainStrikesEachSide);
    // The middle strike is the multiple of the step nearest spot: 103.2 with a step of 2.5 gives
    // 102.5.
    const double atm = std::round(spot / step) * step;
    QJsonArray entries;
    for (int i = -kChainStrikesEachSide; i <= kChainStrikesEachSide; ++i) {
        const double strike = roundedTo(atm + i * step, 4);
        // A cheap underlying can push the low end of the ladder to zero or below, where the
        // logarithm has no value; the chain is then shorter.
        if (strike <= 0)
            continue;
        const double moneyness = std::log(strike / spot);
        // Low strikes get more volatility: at a base of 0.20, a strike 10% under spot gets about
        // 0.222 and one 10% over about 0.189. The clamp's lower bound keeps the pricing from
        // dividing by zero.
        const double sigma = std::clamp(baseVol * (1.0 - 0.8 * moneyness + 2.5 * moneyness * moneyness), 0.05, 2.0);
        QJsonObject entry{{QStringLiteral("strike"), strike}};
        writeSide(entry, "call_", priceOption(true, spot, strike, sigma, years), sigma * 100.0, random);
        writeSide(entry, "put_", priceOption(false, spot, strike, sigma, years), sigma * 100.0, random);
        entries.append(entry);
    }
    // The selected expiry goes out as an index into the list, so a client can see when its request
    // fell back to the nearest.
    return HttpReply::json(200, {{QStringLiteral("underlying"), symbol},
                                 {QStringLiteral("underlying_price"), spot},
                                 {QStringLiteral("expiries"), QJsonArray::fromStringList(expiries)},
                                 {QStringLiteral("selected_expiry"), selected},
                                 {QStringLiteral("last_updated_ms"), nowMs},
                                 {QStringLiteral("data_state"), QStringLiteral("live")},
                                 {QStringLiteral("entries"), entries}});
}

}  // namespace veltrane::standin
