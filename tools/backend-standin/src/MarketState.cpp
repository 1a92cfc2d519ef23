#include "MarketState.h"

#include "ExchangeDays.h"
#include "MarketClass.h"
#include "MarketData.h"

#include <QDate>
#include <QDateTime>
#include <QLatin1String>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {
namespace {

// A standard normal walk over whole periods (days or months), persistent by `persistence`
// from one period to the next: the sum of the draws of the last `span` periods, each weighed
// down by its age. Hashed draws, so any period is reached without walking up to it.
double periodWalk(uint32_t seed, const char* name, int64_t period, double persistence, int span)
{
    double sum = 0.0;
    double weight = 1.0;
    for (int k = 0; k < span; ++k) {
        sum += weight * commonMove(seed, name, -1, period - k);
        weight *= persistence;
    }
    return sum * std::sqrt(1.0 - persistence * persistence);
}

double dailyWalk(uint32_t seed, const char* name, int64_t day, double persistence = 0.98)
{
    return periodWalk(seed, name, day, persistence, 360);
}

double roundedTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

VolatilityCloses volatilityOn(uint32_t seed, int64_t day)
{
    const double vix = roundedTo(std::clamp(kUsualMarket.volatility.vix * std::exp(0.22 * dailyWalk(seed, "state/vix", day, 0.97)), 10.5, 38.0), 2);
    // The curve rises less the higher the VIX stands, and never more than a few points.
    const double rise = std::max(0.25, std::min(0.22 * (24.0 - vix), 0.14 * vix));
    return {roundedTo(vix - 0.8 * rise, 2), vix, roundedTo(vix + 0.9 * rise, 2), roundedTo(vix + 1.7 * rise, 2),
            roundedTo(vix + 2.3 * rise, 2)};
}

CurveCloses curveOn(uint32_t seed, const QDate& day)
{
    const int64_t julian = day.toJulianDay();
    // The target range moves in quarter points from month to month; the effective rate sits
    // eight basis points over its floor.
    const int64_t month = int64_t(day.year()) * 12 + day.month();
    const double floorRate = std::clamp(4.25 + 0.25 * std::round(2.2 * periodWalk(seed, "state/policy", month, 0.93, 80)), 2.5, 5.25);
    const double policy = floorRate + 0.08;
    const double bill = policy - 0.03 + 0.04 * dailyWalk(seed, "state/bill", julian, 0.9);
    const double two = policy - 0.38 + 0.30 * dailyWalk(seed, "state/2y", julian);
    const double ten = two + 0.30 + 0.30 * dailyWalk(seed, "state/2s10s", julian);
    const double five = two + 0.33 * (ten - two) + 0.04 * dailyWalk(seed, "state/5y", julian);
    const double thirty = ten + 0.20 + 0.08 * dailyWalk(seed, "state/10s30s", julian);
    const auto yield = [](double value) { return roundedTo(std::max(0.05, value), 2); };
    return {roundedTo(policy, 2), yield(bill), yield(two), yield(five), yield(ten), yield(thirty)};
}

struct CurrencyDraw {
    double CurrencyCloses::*field;
    const char* name;
    double swing;     // how far the rate strays, in log terms
    double dollarSign;  // +1: units per dollar, which rise with the dollar; -1: dollars per unit
    int decimals;
};

constexpr CurrencyDraw kCurrencyDraws[] = {
    {&CurrencyCloses::eurUsd, "state/eur", 0.040, -1, 4}, {&CurrencyCloses::gbpUsd, "state/gbp", 0.040, -1, 4},
    {&CurrencyCloses::usdJpy, "state/jpy", 0.050, 1, 2},  {&CurrencyCloses::usdChf, "state/chf", 0.040, 1, 4},
    {&CurrencyCloses::audUsd, "state/aud", 0.045, -1, 4}, {&CurrencyCloses::usdCad, "state/cad", 0.030, 1, 4},
    {&CurrencyCloses::usdCny, "state/cny", 0.020, 1, 4},  {&CurrencyCloses::usdSek, "state/sek", 0.045, 1, 4},
    {&CurrencyCloses::usdNok, "state/nok", 0.045, 1, 4},  {&CurrencyCloses::usdMxn, "state/mxn", 0.060, 1, 4},
    {&CurrencyCloses::usdZar, "state/zar", 0.060, 1, 4},  {&CurrencyCloses::usdTry, "state/try", 0.080, 1, 4},
};

// Every currency moves partly with the dollar and partly on its own.
CurrencyCloses currenciesOn(uint32_t seed, int64_t day)
{
    const double dollar = dailyWalk(seed, "state/dollar", day, 0.985);
    CurrencyCloses closes = kUsualMarket.currencies;
    for (const CurrencyDraw& draw : kCurrencyDraws) {
        const double move = 0.6 * dollar + 0.8 * dailyWalk(seed, draw.name, day, 0.985);
        closes.*draw.field = roundedTo(kUsualMarket.currencies.*draw.field * std::exp(draw.dollarSign * draw.swing * move), draw.decimals);
    }
    return closes;
}

// ICE's weights of the six currencies in the dollar index.
double dollarIndexOf(const CurrencyCloses& fx)
{
    return roundedTo(50.14348112 * std::pow(fx.eurUsd, -0.576) * std::pow(fx.usdJpy, 0.136) * std::pow(fx.gbpUsd, -0.119) *
                         std::pow(fx.usdCad, 0.091) * std::pow(fx.usdSek, 0.042) * std::pow(fx.usdChf, 0.036),
                     2);
}

// The front month moves about 2 % a day; spot at Cushing stays within cents of it and Brent
// a few dollars over.
CrudeCloses crudeOn(uint32_t seed, int64_t day)
{
    const double front = roundedTo(std::clamp(kUsualMarket.crude.frontMonth * std::exp(0.13 * dailyWalk(seed, "state/crude", day)), 52.0, 98.0), 2);
    const double spot = roundedTo(front + std::clamp(0.15 * dailyWalk(seed, "state/basis", day, 0.8), -0.4, 0.4), 2);
    const double spread = std::clamp(3.85 + 0.8 * dailyWalk(seed, "state/brent", day, 0.97), 2.5, 6.0);
    return {front, spot, roundedTo(spot + spread, 2)};
}

MarketState drawState(uint32_t seed, const QDate& day)
{
    const int64_t julian = day.toJulianDay();
    MarketState state{volatilityOn(seed, julian), curveOn(seed, day), currenciesOn(seed, julian), 0.0, crudeOn(seed, julian)};
    state.dollarIndex = dollarIndexOf(state.currencies);
    return state;
}

struct HeldSeries {
    const char* path;
    double (*close)(const MarketState&);
};

const HeldSeries kHeldSeries[] = {
    {"liquidity/vix", [](const MarketState& s) { return s.volatility.vix; }},
    {kPolicyWalk, [](const MarketState& s) { return s.curve.policy; }},
    {"rates/curve-3m", [](const MarketState& s) { return s.curve.bill3m; }},
    {"rates/curve-2y", [](const MarketState& s) { return s.curve.y2; }},
    {"rates/curve-5y", [](const MarketState& s) { return s.curve.y5; }},
    {"rates/curve-10y", [](const MarketState& s) { return s.curve.y10; }},
    {"rates/curve-30y", [](const MarketState& s) { return s.curve.y30; }},
    {"rates/spread-2s10s", [](const MarketState& s) { return s.curve.y10 - s.curve.y2; }},
    {"recession/10y2y", [](const MarketState& s) { return s.curve.y10 - s.curve.y2; }},
    {"rates/spread-3m10y", [](const MarketState& s) { return s.curve.y10 - s.curve.bill3m; }},
    {"recession/10y3m", [](const MarketState& s) { return s.curve.y10 - s.curve.bill3m; }},
    {"/api/panels/eur-usd", [](const MarketState& s) { return s.currencies.eurUsd; }},
    {"/api/panels/eur-gbp", [](const MarketState& s) { return s.currencies.eurUsd / s.currencies.gbpUsd; }},
    {"/api/panels/eur-jpy", [](const MarketState& s) { return s.currencies.eurUsd * s.currencies.usdJpy; }},
    {"/api/panels/eur-chf", [](const MarketState& s) { return s.currencies.eurUsd * s.currencies.usdChf; }},
    {"/api/panels/eur-aud", [](const MarketState& s) { return s.currencies.eurUsd / s.currencies.audUsd; }},
    {"/api/panels/eur-cad", [](const MarketState& s) { return s.currencies.eurUsd * s.currencies.usdCad; }},
    {"/api/panels/eur-cny", [](const MarketState& s) { return s.currencies.eurUsd * s.currencies.usdCny; }},
    {"/api/panels/eur-sek", [](const MarketState& s) { return s.currencies.eurUsd * s.currencies.usdSek; }},
    {"/api/panels/eur-nok", [](const MarketState& s) { return s.currencies.eurUsd * s.currencies.usdNok; }},
    {"/api/panels/eur-mxn", [](const MarketState& s) { return s.currencies.eurUsd * s.currencies.usdMxn; }},
    {"/api/panels/eur-zar", [](const MarketState& s) { return s.currencies.eurUsd * s.currencies.usdZar; }},
    {"/api/panels/eur-try", [](const MarketState& s) { return s.currencies.eurUsd * s.currencies.usdTry; }},
    {"/api/panels/wti-spot", [](const MarketState& s) { return s.crude.wtiSpot; }},
    {"/api/panels/brent-spot", [](const MarketState& s) { return s.crude.brentSpot; }},
};

const HeldSeries* heldSeries(const char* path)
{
    if (!path)
        return nullptr;
    for (const HeldSeries& held : kHeldSeries) {
        if (QLatin1String(held.path) == QLatin1String(path))
            return &held;
    }
    return nullptr;
}

struct HeldTape {
    const char* key;
    double (*opening)(const MarketState&);
};

// The VIX future between the spot VIX and its three-month point; the currency futures at
// dollars per unit.
const HeldTape kHeldTapes[] = {
    {"VIX", [](const MarketState& s) { return s.volatility.vix; }},
    {"VX", [](const MarketState& s) { return 0.5 * (s.volatility.vix + s.volatility.vix3m); }},
    {"5Y", [](const MarketState& s) { return s.curve.y5; }},
    {"10Y", [](const MarketState& s) { return s.curve.y10; }},
    {"30Y", [](const MarketState& s) { return s.curve.y30; }},
    {"EUR", [](const MarketState& s) { return s.currencies.eurUsd; }},
    {"6E", [](const MarketState& s) { return s.currencies.eurUsd; }},
    {"GBP", [](const MarketState& s) { return s.currencies.gbpUsd; }},
    {"6B", [](const MarketState& s) { return s.currencies.gbpUsd; }},
    {"JPY", [](const MarketState& s) { return s.currencies.usdJpy; }},
    {"6J", [](const MarketState& s) { return 1.0 / s.currencies.usdJpy; }},
    {"6A", [](const MarketState& s) { return s.currencies.audUsd; }},
    {"6C", [](const MarketState& s) { return 1.0 / s.currencies.usdCad; }},
    {"DXY", [](const MarketState& s) { return s.dollarIndex; }},
    {"DX", [](const MarketState& s) { return s.dollarIndex; }},
    {"CL", [](const MarketState& s) { return s.crude.frontMonth; }},
    {"WTI", [](const MarketState& s) { return s.crude.wtiSpot; }},
    {"BZ", [](const MarketState& s) { return s.crude.brentSpot; }},
};

}  // namespace

MarketState marketStateAt(uint32_t seed, int64_t nowMs)
{
    // Weekends and holidays keep the last trading day's closes.
    const QDate day = openDayBefore(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date());
    // Every reply asks again; a thread keeps the last day it drew.
    thread_local uint32_t cachedSeed = 0;
    thread_local int64_t cachedDay = 0;
    thread_local MarketState cached = kUsualMarket;
    if (cachedDay != day.toJulianDay() || cachedSeed != seed) {
        cached = drawState(seed, day);
        cachedSeed = seed;
        cachedDay = day.toJulianDay();
    }
    return cached;
}

std::optional<double> heldClose(const char* path, const char* walk, double usualLevel, const MarketState& state)
{
    if (const HeldSeries* own = heldSeries(path))
        return own->close(state);
    if (const HeldSeries* followed = heldSeries(walk))
        return usualLevel + followed->close(state) - followed->close(kUsualMarket);
    return std::nullopt;
}

std::optional<double> heldOpening(const QString& key, const MarketState& state)
{
    for (const HeldTape& held : kHeldTapes) {
        if (key == QLatin1String(held.key))
            return held.opening(state);
    }
    return std::nullopt;
}

}  // namespace veltrane::standin
