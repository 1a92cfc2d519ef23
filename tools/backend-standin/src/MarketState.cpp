#include "MarketState.h"

#include "EconCalendarReplies.h"
#include "ExchangeDays.h"
#include "MarketClass.h"
#include "MarketData.h"
#include "TradedVolume.h"

#include <QDateTime>
#include <QHash>
#include <QLatin1String>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace veltrane::standin {
namespace {

constexpr int64_t kHistoryDraws = -1;  // the draws of the daily state, apart from any bar's

double draw(uint32_t seed, const char* name, int64_t julian)
{
    return commonMove(seed, name, kHistoryDraws, julian);
}

double roundedTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The five markets' daily moves and how they go together: stocks up with yields and crude,
// against the dollar and hard against volatility; the dollar up with yields, crude against it.
enum Factor { Equity, Rates, Dollar, Crude, Volatility, kFactors };

constexpr double kCorrelation[kFactors][kFactors] = {
    {1.00, 0.25, -0.20, 0.10, -0.80},
    {0.25, 1.00, 0.30, 0.15, -0.20},
    {-0.20, 0.30, 1.00, -0.25, 0.15},
    {0.10, 0.15, -0.25, 1.00, -0.10},
    {-0.80, -0.20, 0.15, -0.10, 1.00},
};

using Shocks = std::array<double, kFactors>;

std::array<Shocks, kFactors> choleskyOf(const double (&c)[kFactors][kFactors])
{
    std::array<Shocks, kFactors> l{};
    for (int i = 0; i < kFactors; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = c[i][j];
            for (int k = 0; k < j; ++k)
                sum -= l[i][k] * l[j][k];
            l[i][j] = i == j ? std::sqrt(std::max(sum, 1e-9)) : sum / l[j][j];
        }
    }
    return l;
}

Shocks factorShocks(uint32_t seed, int64_t julian)
{
    static const std::array<Shocks, kFactors> lower = choleskyOf(kCorrelation);
    static constexpr const char* kNames[kFactors] = {"state/equity", "state/rates", "state/dollar", "state/crude",
                                                     "state/vol"};
    Shocks independent{};
    for (int i = 0; i < kFactors; ++i)
        independent[i] = draw(seed, kNames[i], julian);
    Shocks shocks{};
    for (int i = 0; i < kFactors; ++i) {
        for (int k = 0; k <= i; ++k)
            shocks[i] += lower[i][k] * independent[k];
    }
    return shocks;
}

// A level that reverts to `mean` by `pull` a day and moves by `step` times its shock.
struct Reverting {
    double value;
    void move(double mean, double pull, double step, double shock) { value += pull * (mean - value) + step * shock; }
};

struct CurrencyLeg {
    double CurrencyCloses::*field;
    const char* name;
    double dollarLoading;  // how much of the dollar's move it takes
    double ownStep;        // its own daily move, in log terms
    double dollarSign;     // +1: units per dollar, which rise with the dollar; -1: dollars per unit
    int decimals;
};

constexpr CurrencyLeg kCurrencyLegs[] = {
    {&CurrencyCloses::eurUsd, "state/eur", 1.00, 0.0015, -1, 4}, {&CurrencyCloses::gbpUsd, "state/gbp", 0.85, 0.0025, -1, 4},
    {&CurrencyCloses::usdJpy, "state/jpy", 0.80, 0.0040, 1, 2},  {&CurrencyCloses::usdChf, "state/chf", 0.90, 0.0025, 1, 4},
    {&CurrencyCloses::audUsd, "state/aud", 0.90, 0.0040, -1, 4}, {&CurrencyCloses::usdCad, "state/cad", 0.50, 0.0025, 1, 4},
    {&CurrencyCloses::usdCny, "state/cny", 0.30, 0.0012, 1, 4},  {&CurrencyCloses::usdSek, "state/sek", 1.10, 0.0030, 1, 4},
    {&CurrencyCloses::usdNok, "state/nok", 1.00, 0.0040, 1, 4},  {&CurrencyCloses::usdMxn, "state/mxn", 0.60, 0.0060, 1, 4},
    {&CurrencyCloses::usdZar, "state/zar", 0.80, 0.0070, 1, 4},  {&CurrencyCloses::usdTry, "state/try", 0.50, 0.0040, 1, 4},
};
constexpr int kCurrencyCount = int(std::size(kCurrencyLegs));

// ICE's weights of the six currencies in the dollar index.
double dollarIndexOf(const CurrencyCloses& fx)
{
    return roundedTo(50.14348112 * std::pow(fx.eurUsd, -0.576) * std::pow(fx.usdJpy, 0.136) * std::pow(fx.gbpUsd, -0.119) *
                         std::pow(fx.usdCad, 0.091) * std::pow(fx.usdSek, 0.042) * std::pow(fx.usdChf, 0.036),
                     2);
}

// A bank's policy rate: at each of its decisions it moves a quarter point towards where the
// market expects it, when that lies more than `band` away, half a point when far off.
double decided(double rate, double expected, double band, double floorRate, double ceilingRate)
{
    const double gap = expected - rate;
    double step = 0.0;
    if (gap > band)
        step = 0.25;
    else if (gap < -3.0 * band)
        step = -0.50;
    else if (gap < -band)
        step = -0.25;
    return std::clamp(rate + step, floorRate, ceilingRate);
}

double quarterPoints(double rate)
{
    return std::round(rate * 4.0) / 4.0;
}

struct DecisionRule {
    int month;
    int week;  // the n-th of its weekday, 0 for the last
};

bool decidesOn(const QDate& day, int weekday, std::initializer_list<DecisionRule> rules)
{
    if (day.dayOfWeek() != weekday || isExchangeClosed(day))
        return false;
    for (const DecisionRule& rule : rules) {
        if (rule.month != day.month())
            continue;
        const QDate on = rule.week == 0 ? lastWeekdayOf(day.year(), day.month(), weekday)
                                        : nthWeekdayOf(day.year(), day.month(), weekday, rule.week);
        if (on == day)
            return true;
    }
    return false;
}

// A bank outside the three the curve follows: where its rate usually sits and how far it
// strays, the steps it moves by, its bounds and its meetings.
struct ForeignBankRule {
    const char* path;
    const char* walk;
    double swing;
    double step;
    double floorRate;
    double ceilingRate;
    int weekday;
    std::initializer_list<DecisionRule> meetings;
};

const ForeignBankRule kForeignBankRules[kForeignBanks] = {
    {"/api/panels/japan-rate", "state/boj", 0.25, 0.25, 0.0, 1.50, Qt::Friday,
     {{1, 4}, {3, 3}, {4, 0}, {6, 3}, {7, 0}, {9, 3}, {10, 0}, {12, 3}}},
    {"/api/panels/canada-rate", "state/boc", 0.8, 0.25, 0.25, 6.0, Qt::Wednesday,
     {{1, 4}, {3, 2}, {4, 3}, {6, 1}, {7, 0}, {9, 1}, {10, 0}, {12, 2}}},
    {"/api/panels/australia-rate", "state/rba", 0.4, 0.25, 0.10, 6.0, Qt::Tuesday,
     {{2, 3}, {4, 1}, {5, 3}, {7, 2}, {8, 2}, {9, 0}, {11, 1}, {12, 2}}},
    {"/api/panels/switzerland-rate", "state/snb", 0.5, 0.25, -0.75, 3.0, Qt::Thursday, {{3, 3}, {6, 3}, {9, 3}, {12, 2}}},
    {"/api/panels/china-rate", "state/pboc", 0.2, 0.10, 2.0, 5.0, Qt::Monday,
     {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}, {11, 3}, {12, 3}}},
    {"/api/panels/india-rate", "state/rbi", 0.35, 0.25, 3.0, 9.0, Qt::Friday, {{2, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}, {12, 1}}},
    {"/api/panels/mexico-rate", "state/banxico", 1.0, 0.25, 3.0, 14.0, Qt::Thursday,
     {{2, 2}, {3, 0}, {5, 2}, {6, 0}, {8, 2}, {9, 0}, {11, 2}, {12, 3}}},
    {"/api/panels/turkey-rate", "state/cbrt", 6.0, 2.50, 8.0, 60.0, Qt::Thursday,
     {{1, 3}, {3, 1}, {4, 3}, {6, 1}, {7, 0}, {9, 2}, {10, 0}, {12, 2}}},
    {"/api/panels/indonesia-rate", "state/bi", 0.35, 0.25, 3.0, 9.0, Qt::Wednesday,
     {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}, {11, 3}, {12, 3}}},
    {"/api/panels/south-africa-rate", "state/sarb", 0.5, 0.25, 3.0, 11.0, Qt::Thursday,
     {{1, 0}, {3, 0}, {5, 0}, {7, 0}, {9, 3}, {11, 3}}},
    {"/api/panels/south-korea-rate", "state/bok", 0.4, 0.25, 0.5, 5.0, Qt::Thursday,
     {{1, 3}, {2, 0}, {4, 3}, {5, 0}, {7, 2}, {8, 0}, {10, 3}, {11, 0}}},
};

// A rate on its bank's grid of moves.
double onStepGrid(double rate, double step)
{
    return std::round(rate / step) * step;
}

// The day the market state of a seed is walked forward on: every latent level and the
// closes drawn from them.
struct Latent {
    Reverting logSpx;
    Reverting logVix;
    Reverting expected;  // where the market expects the fed funds rate over two years
    Reverting front;     // the 2-year's own distance from that
    Reverting term;      // 10-year over 2-year
    Reverting belly;     // 5-year off its place between them
    Reverting longEnd;   // 30-year over 10-year
    Reverting billGap;
    Reverting ecbExpected;
    Reverting boeExpected;
    Reverting logDollar;
    std::array<Reverting, kCurrencyCount> ownFx;
    Reverting logCrude;
    Reverting cushing;
    Reverting brentSpread;
    Reverting logGold;
    Reverting crack;  // RBOB over crude, dollars a barrel
    Reverting distillateCrack;  // heating oil over crude, dollars a barrel
    Reverting breakeven5;
    Reverting breakevenSlope;  // the 10-year breakeven over the 5-year
    Reverting logBitcoin;
    double fedHigh = 0.0;
    double ecbDeposit = 0.0;
    double bankRate = 0.0;
    std::array<Reverting, kForeignBanks> foreignExpected;
    std::array<double, kForeignBanks> foreignRate{};
};

// Years from the middle of 2026, where the usual levels stand.
double yearsFromUsual(int64_t julian)
{
    return double(julian - QDate(2026, 7, 1).toJulianDay()) / 365.25;
}

constexpr double kEquityGrowth = 0.05;  // a year, in log terms
constexpr double kBitcoinGrowth = 0.08;

// Stocks and gold grow over the years: their levels revert to a trend, not to one price.
double spxAnchor(uint32_t seed, int64_t julian)
{
    return std::log(kUsualMarket.spx) + kEquityGrowth * yearsFromUsual(julian) + 0.06 * draw(seed, "state/spx-level", 0);
}

double goldAnchor(int64_t julian)
{
    return std::log(kUsualMarket.gold) + 0.06 * yearsFromUsual(julian);
}

// Bitcoin grows faster and strays further than any other market.
double bitcoinAnchor(int64_t julian)
{
    return std::log(kUsualMarket.bitcoin) + kBitcoinGrowth * yearsFromUsual(julian);
}

Latent startingLatent(uint32_t seed)
{
    Latent at{};
    const auto spread = [seed](const char* name, double sd) { return sd * draw(seed, name, 1); };
    const int64_t first = firstMarketDay().toJulianDay();
    at.logSpx.value = spxAnchor(seed, first);
    at.logVix.value = std::log(kUsualMarket.volatility.vix) + spread("state/vix0", 0.2);
    at.expected.value = std::clamp(3.4 + spread("state/expected0", 0.9), 0.4, 5.6);
    at.term.value = 0.45 + spread("state/term0", 0.25);
    at.ecbExpected.value = std::clamp(2.1 + spread("state/ecb0", 0.8), -0.4, 4.2);
    at.boeExpected.value = std::clamp(3.9 + spread("state/boe0", 0.8), 0.3, 5.5);
    at.logDollar.value = spread("state/dollar0", 0.04);
    at.logCrude.value = std::log(kUsualMarket.crude.frontMonth) + spread("state/crude0", 0.15);
    at.brentSpread.value = 3.85 + spread("state/brent0", 0.4);
    at.logGold.value = goldAnchor(first) + spread("state/gold0", 0.08);
    at.crack.value = 24.0 + spread("state/crack0", 4.0);
    at.distillateCrack.value = 30.0 + spread("state/distillate0", 5.0);
    at.breakeven5.value = 2.35 + spread("state/breakeven0", 0.15);
    at.breakevenSlope.value = -0.05 + spread("state/breakeven-slope0", 0.05);
    at.logBitcoin.value = bitcoinAnchor(first) + spread("state/bitcoin0", 0.15);
    at.fedHigh = std::clamp(quarterPoints(at.expected.value + 0.125), 0.25, 6.0);
    at.ecbDeposit = std::clamp(quarterPoints(at.ecbExpected.value), -0.5, 4.5);
    at.bankRate = std::clamp(quarterPoints(at.boeExpected.value), 0.25, 6.0);
    for (int b = 0; b < kForeignBanks; ++b) {
        const ForeignBankRule& bank = kForeignBankRules[b];
        const double usual = kUsualMarket.foreignPolicy[size_t(b)];
        at.foreignExpected[size_t(b)].value =
            std::clamp(usual + bank.swing * draw(seed, bank.walk, 1), bank.floorRate, bank.ceilingRate);
        // Its rate starts on the grid its bank moves on.
        at.foreignRate[size_t(b)] =
            std::clamp(onStepGrid(at.foreignExpected[size_t(b)].value, bank.step), bank.floorRate, bank.ceilingRate);
    }
    return at;
}

void stepLatent(Latent& at, uint32_t seed, int64_t julian, const QDate& previous)
{
    const Shocks f = factorShocks(seed, julian);
    const auto own = [&](const char* name) { return draw(seed, name, julian); };
    // A day's stock move is a sixteenth of the VIX in percent: calm and busy spells.
    const double equityStep = std::clamp(std::exp(at.logVix.value), 11.0, 45.0) / 100.0 / std::sqrt(252.0);
    at.logSpx.move(spxAnchor(seed, julian), 0.012, equityStep, f[Equity]);
    at.logVix.move(std::log(kUsualMarket.volatility.vix), 0.035, 0.062, f[Volatility]);
    at.expected.move(3.4, 0.003, 0.040, f[Rates]);
    at.expected.value = std::clamp(at.expected.value, 0.1, 6.5);
    at.front.move(0.0, 0.03, 0.012, own("state/front"));
    at.term.move(0.45, 0.004, 0.022, 0.5 * f[Rates] + std::sqrt(0.75) * own("state/term"));
    at.belly.move(0.0, 0.05, 0.008, own("state/belly"));
    at.longEnd.move(0.20, 0.02, 0.012, own("state/longend"));
    at.billGap.move(0.0, 0.1, 0.01, own("state/bill"));
    at.ecbExpected.move(2.1, 0.003, 0.035, 0.6 * f[Rates] + 0.8 * own("state/ecb"));
    at.boeExpected.move(3.9, 0.003, 0.035, 0.6 * f[Rates] + 0.8 * own("state/boe"));
    at.logDollar.move(0.0, 0.010, 0.0042, f[Dollar]);
    for (int i = 0; i < kCurrencyCount; ++i)
        at.ownFx[size_t(i)].move(0.0, 0.006, kCurrencyLegs[i].ownStep, own(kCurrencyLegs[i].name));
    at.logCrude.move(std::log(kUsualMarket.crude.frontMonth), 0.004, 0.019, f[Crude]);
    at.cushing.move(0.0, 0.2, 0.06, own("state/cushing"));
    at.brentSpread.move(3.85, 0.03, 0.12, own("state/brent"));
    at.logGold.move(goldAnchor(julian), 0.006, 0.009, -0.35 * f[Dollar] + std::sqrt(1 - 0.35 * 0.35) * own("state/gold"));
    // The gasoline crack's seasons and refinery news are its own; bitcoin leans on stocks.
    at.crack.move(24.0, 0.01, 0.9, own("state/crack"));
    at.distillateCrack.move(30.0, 0.01, 0.8, own("state/distillate"));
    // Breakevens rise with crude and drift back to where the Fed's target holds them.
    at.breakeven5.move(2.35, 0.01, 0.025, 0.35 * f[Crude] + std::sqrt(1 - 0.35 * 0.35) * own("state/breakeven"));
    at.breakevenSlope.move(-0.05, 0.02, 0.006, own("state/breakeven-slope"));
    at.logBitcoin.move(bitcoinAnchor(julian), 0.01, 0.032, 0.3 * f[Equity] + std::sqrt(1 - 0.09) * own("state/bitcoin"));
    // A decision holds from the trading day after it.
    if (isFomcDecisionDay(previous))
        at.fedHigh = decided(at.fedHigh, at.expected.value + 0.125, 0.30, 0.25, 6.0);
    if (isEcbDecisionDay(previous))
        at.ecbDeposit = decided(at.ecbDeposit, at.ecbExpected.value, 0.30, -0.5, 4.5);
    if (isBoeDecisionDay(previous))
        at.bankRate = decided(at.bankRate, at.boeExpected.value, 0.30, 0.25, 6.0);
    for (int b = 0; b < kForeignBanks; ++b) {
        const ForeignBankRule& bank = kForeignBankRules[b];
        Reverting& expected = at.foreignExpected[size_t(b)];
        // A stationary spread of its swing; each bank half with the world's rates, half its own.
        expected.move(kUsualMarket.foreignPolicy[size_t(b)], 0.003, bank.swing * 0.0775,
                      0.5 * f[Rates] + std::sqrt(0.75) * own(bank.walk));
        if (decidesOn(previous, bank.weekday, bank.meetings)) {
            double& rate = at.foreignRate[size_t(b)];
            const double gap = expected.value - rate;
            const double band = 1.2 * bank.step;
            const double moves = std::abs(gap) > 3.0 * band ? 2.0 : std::abs(gap) > band ? 1.0 : 0.0;
            rate = std::clamp(rate + std::copysign(moves * bank.step, gap), bank.floorRate, bank.ceilingRate);
        }
    }
}

// The VIX curve pulled towards its long-run level the further out it reaches, so the long end
// moves least, over a term premium that fades as fear rises: it rises from nine days to a year
// in a calm market, flattens as the VIX climbs and inverts once spot stands well above the
// long run.
VolatilityCloses volatilityOf(double vix)
{
    constexpr double kLongRun = 20.5;
    const double premium = 1.2 * std::clamp((24.0 - vix) / 12.0, 0.0, 1.0);
    const auto point = [vix, premium](double weight, double share) {
        return kLongRun + (vix - kLongRun) * weight + premium * share;
    };
    return {roundedTo(point(1.15, -0.6), 2), roundedTo(vix, 2), roundedTo(point(0.80, 0.7), 2),
            roundedTo(point(0.65, 0.9), 2), roundedTo(point(0.55, 1.0), 2)};
}

MarketState stateOf(const Latent& at)
{
    MarketState s{};
    s.volatility = volatilityOf(std::clamp(std::exp(at.logVix.value), 11.0, 45.0));
    const double fedLow = at.fedHigh - 0.25;
    const double effr = fedLow + 0.08;
    const double mid = fedLow + 0.125;
    const auto yield = [](double value) { return roundedTo(std::max(0.05, value), 2); };
    const double two = at.expected.value - 0.05 + at.front.value;
    const double ten = two + at.term.value;
    s.curve = {roundedTo(effr, 2),
               yield(mid + 0.35 * (at.expected.value - mid) - 0.05 + at.billGap.value),
               yield(two),
               yield(two + 0.45 * (ten - two) + at.belly.value),
               yield(ten),
               yield(ten + at.longEnd.value)};
    for (int i = 0; i < kCurrencyCount; ++i) {
        const CurrencyLeg& leg = kCurrencyLegs[i];
        const double move = leg.dollarLoading * at.logDollar.value + at.ownFx[size_t(i)].value;
        s.currencies.*leg.field = roundedTo(kUsualMarket.currencies.*leg.field * std::exp(leg.dollarSign * move), leg.decimals);
    }
    s.dollarIndex = dollarIndexOf(s.currencies);
    const double front = roundedTo(std::clamp(std::exp(at.logCrude.value), 40.0, 125.0), 2);
    const double spot = roundedTo(front + std::clamp(at.cushing.value, -0.4, 0.4), 2);
    s.crude = {front, spot, roundedTo(spot + std::clamp(at.brentSpread.value, 1.8, 6.5), 2),
               roundedTo((front + std::clamp(at.crack.value, 2.0, 55.0)) / 42.0, 4),
               roundedTo((front + std::clamp(at.distillateCrack.value, 8.0, 70.0)) / 42.0, 4)};
    const double ecb = at.ecbDeposit;
    const double estr = roundedTo(ecb - 0.085, 3);
    // Term money over the overnight rate by a premium and the moves the market expects.
    const double ecbAhead = at.ecbExpected.value - ecb;
    s.policy = {fedLow, at.fedHigh, at.fedHigh + 3.0, ecb, estr, at.bankRate,
                roundedTo(estr + 0.10 + 0.25 * ecbAhead, 3), roundedTo(estr + 0.20 + 0.60 * ecbAhead, 3)};
    for (int b = 0; b < kForeignBanks; ++b)
        s.foreignPolicy[size_t(b)] = roundedTo(at.foreignRate[size_t(b)], 2);
    s.spx = roundedTo(std::exp(at.logSpx.value), 2);
    s.gold = roundedTo(std::exp(at.logGold.value), 1);
    s.bitcoin = roundedTo(std::exp(at.logBitcoin.value), 1);
    const double breakeven5 = std::clamp(at.breakeven5.value, 1.2, 3.4);
    s.inflation = {roundedTo(breakeven5, 3), roundedTo(breakeven5 + std::clamp(at.breakevenSlope.value, -0.3, 0.2), 3)};
    return s;
}

// One seed's states, one per trading day from the first day on, walked forward as far as
// anyone has asked.
class StatePath {
public:
    explicit StatePath(uint32_t seed) : seed(seed), latent(startingLatent(seed))
    {
        days.push_back(firstMarketDay().toJulianDay());
        states.push_back(stateOf(latent));
    }

    MarketState on(const QDate& day)
    {
        const int64_t julian = day.toJulianDay();
        if (julian <= days.front())
            return states.front();
        extendTo(day);
        const auto at = std::upper_bound(days.begin(), days.end(), julian) - 1;
        return states[size_t(at - days.begin())];
    }

    // The closes of `day` and of the trading day before it.
    int64_t indexOf(const QDate& day)
    {
        const int64_t julian = day.toJulianDay();
        if (julian <= days.front())
            return 0;
        extendTo(day);
        return int64_t(std::upper_bound(days.begin(), days.end(), julian) - days.begin()) - 1;
    }
    int64_t julianAt(int64_t index) const { return days[size_t(index)]; }

    // The slow walk of an instrument's own, one value a trading day, in units of its daily
    // move: it strays about sixteen days' moves from its level.
    const std::vector<double>& ownWalk(const QString& key, int64_t upTo)
    {
        std::vector<double>& walk = own[key];
        while (int64_t(walk.size()) <= upTo) {
            const double last = walk.empty() ? 15.8 * draw(seed, "state/own0", int64_t(qHash(key) & 0xffffff)) : walk.back();
            const int64_t julian = days[walk.size()];
            walk.push_back(0.998 * last + commonMove(seed, key.toLatin1().constData(), kHistoryDraws, julian));
        }
        return walk;
    }

private:
    void extendTo(const QDate& day)
    {
        const int64_t julian = day.toJulianDay();
        QDate last = QDate::fromJulianDay(days.back());
        while (days.back() < julian) {
            QDate next = last.addDays(1);
            while (isExchangeClosed(next))
                next = next.addDays(1);
            if (next.toJulianDay() > julian)
                return;
            stepLatent(latent, seed, next.toJulianDay(), last);
            days.push_back(next.toJulianDay());
            states.push_back(stateOf(latent));
            last = next;
        }
    }

    uint32_t seed;
    Latent latent;
    std::vector<int64_t> days;
    std::vector<MarketState> states;
    QHash<QString, std::vector<double>> own;
};

std::mutex& pathsMutex()
{
    static std::mutex mutex;
    return mutex;
}

StatePath& pathOf(uint32_t seed)
{
    static std::map<uint32_t, std::unique_ptr<StatePath>> paths;
    std::unique_ptr<StatePath>& path = paths[seed];
    if (!path)
        path = std::make_unique<StatePath>(seed);
    return *path;
}

struct HeldSeries {
    const char* path;
    double (*close)(const MarketState&);
};

const HeldSeries kHeldSeries[] = {
    {"liquidity/vix", [](const MarketState& s) { return s.volatility.vix; }},
    {kPolicyWalk, [](const MarketState& s) { return s.curve.policy; }},
    {"/api/panels/sofr", [](const MarketState& s) { return std::min(s.policy.fedHigh, s.curve.policy - 0.01); }},
    {"/api/panels/iorb", [](const MarketState& s) { return s.policy.fedHigh - 0.10; }},
    {"/api/panels/rrp-award-rate", [](const MarketState& s) { return s.policy.fedLow; }},
    {"/api/panels/corporate-yield", [](const MarketState& s) { return s.policy.prime; }},
    {"/api/panels/euro-area-rate", [](const MarketState& s) { return s.policy.ecbDeposit; }},
    {"ecb/deposit-facility", [](const MarketState& s) { return s.policy.ecbDeposit; }},
    {"ecb/estr", [](const MarketState& s) { return s.policy.estr; }},
    {"/api/panels/uk-rate", [](const MarketState& s) { return s.policy.bankRate; }},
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
    {"ecb/euribor-3m", [](const MarketState& s) { return s.policy.euribor3m; }},
    {"ecb/euribor-12m", [](const MarketState& s) { return s.policy.euribor12m; }},
    {"/api/panels/japan-rate", [](const MarketState& s) { return s.foreignPolicy[BankOfJapan]; }},
    {"/api/panels/canada-rate", [](const MarketState& s) { return s.foreignPolicy[BankOfCanada]; }},
    {"/api/panels/australia-rate", [](const MarketState& s) { return s.foreignPolicy[ReserveBankOfAustralia]; }},
    {"/api/panels/switzerland-rate", [](const MarketState& s) { return s.foreignPolicy[SwissNationalBank]; }},
    {"/api/panels/china-rate", [](const MarketState& s) { return s.foreignPolicy[PeoplesBankOfChina]; }},
    {"/api/panels/india-rate", [](const MarketState& s) { return s.foreignPolicy[ReserveBankOfIndia]; }},
    {"/api/panels/mexico-rate", [](const MarketState& s) { return s.foreignPolicy[BankOfMexico]; }},
    {"/api/panels/turkey-rate", [](const MarketState& s) { return s.foreignPolicy[TurkishCentralBank]; }},
    {"/api/panels/indonesia-rate", [](const MarketState& s) { return s.foreignPolicy[BankIndonesia]; }},
    {"/api/panels/south-africa-rate", [](const MarketState& s) { return s.foreignPolicy[SouthAfricanReserveBank]; }},
    {"/api/panels/south-korea-rate", [](const MarketState& s) { return s.foreignPolicy[BankOfKorea]; }},
    {"/api/panels/wti-spot", [](const MarketState& s) { return s.crude.wtiSpot; }},
    {"/api/panels/brent-spot", [](const MarketState& s) { return s.crude.brentSpot; }},
    {"/api/panels/gasoline-crack", [](const MarketState& s) { return s.crude.gasoline * 42.0 - s.crude.frontMonth; }},
    {"/api/panels/breakeven-5y", [](const MarketState& s) { return s.inflation.breakeven5y; }},
    {"/api/panels/real-yield-10y", [](const MarketState& s) { return s.curve.y10 - s.inflation.breakeven10y; }},
    // The five-year rate five years on that the 5- and 10-year breakevens imply.
    {"/api/panels/inflation-5y5y", [](const MarketState& s) { return 2.0 * s.inflation.breakeven10y - s.inflation.breakeven5y; }},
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

// The third Friday of the quarter's last month on or after `day`: where an index future expires.
QDate quarterlyExpiry(const QDate& day)
{
    for (int k = 0; k < 5; ++k) {
        const QDate month = QDate(day.year(), day.month(), 1).addMonths(k);
        if (month.month() % 3 != 0)
            continue;
        const QDate expiry = nthWeekdayOf(month.year(), month.month(), Qt::Friday, 3);
        if (expiry >= day)
            return expiry;
    }
    return day;
}

struct IndexLevel {
    const char* key;
    double usual;      // where it stands when the S&P stands at its usual level
    double beta;       // how far it moves for a move of the S&P
    const char* own;   // the walk of its own, shared by the index, its future and its fund
    double ownStep;    // that walk's daily move
    bool future;
};

// The stock indices, their futures and funds, on the S&P's path.
constexpr IndexLevel kIndexLevels[] = {
    {"SPX", kUsualMarket.spx, 1.0, nullptr, 0.0, false},
    {"ES", kUsualMarket.spx, 1.0, nullptr, 0.0, true},
    {"SPY", kUsualMarket.spx / 10.02, 1.0, nullptr, 0.0, false},
    {"NDX", 19650.0, 1.18, "state/nasdaq100", 0.0055, false},
    {"NQ", 19650.0, 1.18, "state/nasdaq100", 0.0055, true},
    {"QQQ", 19650.0 / 40.9, 1.18, "state/nasdaq100", 0.0055, false},
    {"DJI", 42100.0, 0.88, "state/dow", 0.0040, false},
    {"YM", 42100.0, 0.88, "state/dow", 0.0040, true},
    {"DIA", 421.0, 0.88, "state/dow", 0.0040, false},
    {"RUT", 2210.0, 1.15, "state/russell2000", 0.0075, false},
    {"RTY", 2210.0, 1.15, "state/russell2000", 0.0075, true},
    {"IWM", 219.0, 1.15, "state/russell2000", 0.0075, false},
    // The world's markets, each partly on the S&P's path and partly its own.
    {"WORLD-FTSE", 8250.0, 0.55, "state/ftse", 0.0070, false},
    {"WORLD-CAC", 7550.0, 0.70, "state/cac", 0.0075, false},
    {"WORLD-SMI", 11900.0, 0.50, "state/smi", 0.0065, false},
    {"WORLD-N225", 38500.0, 0.75, "state/nikkei", 0.0100, false},
    {"WORLD-HSI", 17800.0, 0.60, "state/hangseng", 0.0120, false},
    {"WORLD-SHCOMP", 3050.0, 0.35, "state/shanghai", 0.0110, false},
    {"WORLD-KOSPI", 2650.0, 0.70, "state/kospi", 0.0100, false},
    {"WORLD-NIFTY", 23200.0, 0.50, "state/nifty", 0.0080, false},
};

const IndexLevel* indexLevelOf(const QString& key)
{
    for (const IndexLevel& index : kIndexLevels) {
        if (key == QLatin1String(index.key))
            return &index;
    }
    return nullptr;
}

struct HeldTape {
    const char* key;
    double (*opening)(const MarketState&, const QDate&);
};

// A currency future over spot, in dollars per unit, by the carry of dollar rates over the
// currency's own to its quarterly expiry.
double currencyFuture(double spot, const MarketState& s, double foreignRate, const QDate& day)
{
    return futureOverCash(spot, s.curve.bill3m, foreignRate, day);
}

// The VIX future between the spot VIX and its three-month point; the currency futures at
// dollars per unit; the note futures priced off their yields.
const HeldTape kHeldTapes[] = {
    {"VIX", [](const MarketState& s, const QDate&) { return s.volatility.vix; }},
    {"VX", [](const MarketState& s, const QDate&) { return 0.5 * (s.volatility.vix + s.volatility.vix3m); }},
    {"5Y", [](const MarketState& s, const QDate&) { return s.curve.y5; }},
    {"10Y", [](const MarketState& s, const QDate&) { return s.curve.y10; }},
    {"30Y", [](const MarketState& s, const QDate&) { return s.curve.y30; }},
    {"ZF", [](const MarketState& s, const QDate&) { return notePrice(6.0, 5.0, s.curve.y5); }},
    {"ZN", [](const MarketState& s, const QDate&) { return notePrice(6.0, 10.0, s.curve.y10); }},
    {"ZB", [](const MarketState& s, const QDate&) { return notePrice(6.0, 25.0, s.curve.y30); }},
    {"EUR", [](const MarketState& s, const QDate&) { return s.currencies.eurUsd; }},
    {"6E", [](const MarketState& s, const QDate& d) { return currencyFuture(s.currencies.eurUsd, s, s.policy.estr, d); }},
    {"GBP", [](const MarketState& s, const QDate&) { return s.currencies.gbpUsd; }},
    {"6B", [](const MarketState& s, const QDate& d) { return currencyFuture(s.currencies.gbpUsd, s, s.policy.bankRate, d); }},
    {"JPY", [](const MarketState& s, const QDate&) { return s.currencies.usdJpy; }},
    {"6J", [](const MarketState& s, const QDate& d) { return currencyFuture(1.0 / s.currencies.usdJpy, s, 0.25, d); }},
    {"6A", [](const MarketState& s, const QDate&) { return s.currencies.audUsd; }},
    {"6C", [](const MarketState& s, const QDate&) { return 1.0 / s.currencies.usdCad; }},
    {"DXY", [](const MarketState& s, const QDate&) { return s.dollarIndex; }},
    {"DX", [](const MarketState& s, const QDate&) { return s.dollarIndex; }},
    {"CL", [](const MarketState& s, const QDate&) { return s.crude.frontMonth; }},
    {"WTI", [](const MarketState& s, const QDate&) { return s.crude.wtiSpot; }},
    {"BZ", [](const MarketState& s, const QDate&) { return s.crude.brentSpot; }},
    {"RB", [](const MarketState& s, const QDate&) { return s.crude.gasoline; }},
    {"HO", [](const MarketState& s, const QDate&) { return s.crude.heatingOil; }},
    {"BTC-USD", [](const MarketState& s, const QDate&) { return s.bitcoin; }},
    {"GC", [](const MarketState& s, const QDate&) { return s.gold + 18.0; }},
    {"XAU", [](const MarketState& s, const QDate&) { return s.gold; }},
};

// The factor an instrument outside the state moves with, as a log move from its usual level
// in units of a day's move of that factor.
double factorLevel(const char* factor, const MarketState& s, uint32_t seed, const QDate& day)
{
    const QLatin1String name(factor ? factor : "");
    if (name == QLatin1String("equity"))
        return std::log(s.spx) - spxAnchor(seed, day.toJulianDay()) + kEquityGrowth * yearsFromUsual(day.toJulianDay());
    if (name == QLatin1String("dollar"))
        return std::log(s.dollarIndex / kUsualMarket.dollarIndex);
    if (name == QLatin1String("energy"))
        return std::log(s.crude.frontMonth / kUsualMarket.crude.frontMonth);
    if (name == QLatin1String("metals"))
        return std::log(s.gold) - goldAnchor(day.toJulianDay()) + 0.06 * yearsFromUsual(day.toJulianDay());
    if (name == QLatin1String("rates"))
        return (s.curve.y10 - kUsualMarket.curve.y10) / 10.0;
    if (name == QLatin1String("crypto"))
        return std::log(s.bitcoin) - bitcoinAnchor(day.toJulianDay()) + kBitcoinGrowth * yearsFromUsual(day.toJulianDay());
    return 0.0;
}

// A day's usual move of each factor's level above.
double factorDailyMove(const char* factor)
{
    const QLatin1String name(factor ? factor : "");
    if (name == QLatin1String("dollar"))
        return 0.0045;
    if (name == QLatin1String("energy"))
        return 0.019;
    if (name == QLatin1String("metals"))
        return 0.009;
    if (name == QLatin1String("rates"))
        return 0.006;
    if (name == QLatin1String("crypto"))
        return 0.032;
    return 0.010;
}

}  // namespace

QDate firstMarketDay()
{
    return QDate(2014, 1, 2);
}

QDate marketDayAt(int64_t nowMs)
{
    // Weekends and holidays keep the last trading day's closes.
    return openDayBefore(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date());
}

MarketState marketStateOn(uint32_t seed, const QDate& day)
{
    const std::lock_guard lock(pathsMutex());
    return pathOf(seed).on(day);
}

MarketState marketStateAt(uint32_t seed, int64_t nowMs)
{
    return marketStateOn(seed, marketDayAt(nowMs));
}

bool isFomcDecisionDay(const QDate& day)
{
    // The calendar's own meetings.
    static const std::set<int64_t> decisions = [] {
        std::set<int64_t> days;
        for (const EconCalendarEntry& entry : econReleasesBetween(QDate(2013, 12, 1), QDate(2040, 12, 31))) {
            if (entry.name == QLatin1String("FOMC Rate Decision"))
                days.insert(entry.day.toJulianDay());
        }
        return days;
    }();
    return decisions.count(day.toJulianDay()) > 0;
}

bool isEcbDecisionDay(const QDate& day)
{
    return decidesOn(day, Qt::Thursday, {{1, 0}, {3, 1}, {4, 3}, {6, 1}, {7, 0}, {9, 2}, {10, 0}, {12, 2}});
}

bool isBoeDecisionDay(const QDate& day)
{
    return decidesOn(day, Qt::Thursday, {{2, 1}, {3, 3}, {5, 1}, {6, 3}, {8, 1}, {9, 3}, {11, 1}, {12, 3}});
}

const char* foreignBankPath(ForeignBank bank)
{
    return kForeignBankRules[bank].path;
}

bool isForeignDecisionDay(ForeignBank bank, const QDate& day)
{
    return decidesOn(day, kForeignBankRules[bank].weekday, kForeignBankRules[bank].meetings);
}

double foreignBankStep(ForeignBank bank)
{
    return kForeignBankRules[bank].step;
}

std::optional<double> heldClose(const char* path, const char* walk, double usualLevel, const MarketState& state)
{
    if (const HeldSeries* own = heldSeries(path))
        return own->close(state);
    if (const HeldSeries* followed = heldSeries(walk))
        return usualLevel + followed->close(state) - followed->close(kUsualMarket);
    return std::nullopt;
}

std::optional<double> heldOpening(const QString& key, const MarketState& state, const QDate& day)
{
    for (const HeldTape& held : kHeldTapes) {
        if (key == QLatin1String(held.key))
            return held.opening(state, day);
    }
    return std::nullopt;
}

double futureOverCash(double cash, double billRate, double dividendYield, const QDate& day)
{
    const double years = double(day.daysTo(quarterlyExpiry(day))) / 365.0;
    return cash * (1.0 + (billRate - dividendYield) / 100.0 * years);
}

double notePrice(double coupon, double years, double yieldPct)
{
    const double y = yieldPct / 200.0;
    const int periods = int(std::lround(years * 2.0));
    const double discount = std::pow(1.0 + y, -periods);
    const double annuity = y > 1e-9 ? (1.0 - discount) / y : double(periods);
    return coupon / 2.0 * annuity + 100.0 * discount;
}

namespace {

// The funds that hold their market: each stands at its market's close times its share of it.
struct Tracker {
    const char* fund;
    const char* market;
};

constexpr Tracker kTrackers[] = {{"SLV", "SI"}, {"GLD", "XAU"}, {"IBIT", "BTC-USD"}, {"USO", "CL"}};

const Tracker* trackerOf(const QString& key)
{
    for (const Tracker& tracker : kTrackers) {
        if (key == QLatin1String(tracker.fund))
            return &tracker;
    }
    return nullptr;
}

}  // namespace

QString trackedMarketOf(const QString& key)
{
    const Tracker* tracker = trackerOf(key);
    return tracker ? QString::fromLatin1(tracker->market) : QString();
}

double instrumentCloseOn(const Instrument& instrument, uint32_t seed, const QDate& day)
{
    if (const Tracker* tracker = trackerOf(instrument.key)) {
        const Instrument market = instrumentFor(QString::fromLatin1(tracker->market));
        return instrumentCloseOn(market, seed, day) * instrumentFor(instrument.key).basePrice / market.basePrice;
    }
    const MarketState state = marketStateOn(seed, day);
    if (const std::optional<double> held = heldOpening(instrument.key, state, day))
        return *held;
    const MarketClass market = marketClassOf(instrument);
    const IndexLevel* index = indexLevelOf(instrument.key);
    double own = 0.0;
    {
        const std::lock_guard lock(pathsMutex());
        StatePath& path = pathOf(seed);
        const int64_t at = path.indexOf(day);
        const QString walk = index ? QString::fromLatin1(index->own ? index->own : "") : instrument.key;
        if (!walk.isEmpty())
            own = path.ownWalk(walk, at)[size_t(at)];
    }
    if (index) {
        const double cash = index->usual * std::pow(state.spx / kUsualMarket.spx, index->beta) * std::exp(index->ownStep * own);
        return index->future ? futureOverCash(cash, state.curve.bill3m, 1.35, day) : cash;
    }
    // Its market's move scaled to its own day, and the rest its own: no two seeds share a level.
    const double loading = std::abs(market.loading);
    const double sign = market.loading < 0 ? -1.0 : 1.0;
    const double scale = market.dailyMove / factorDailyMove(market.factor);
    const double moved = market.absoluteMove ? 0.0
                                             : sign * loading * scale * factorLevel(market.factor, state, seed, day) +
                                                   std::sqrt(1.0 - loading * loading) * market.dailyMove * own;
    // From the catalogue's level, not the tape's opening.
    return instrumentFor(instrument.key).basePrice * std::exp(moved);
}

double lastCloseOf(const QString& symbol, uint32_t seed, int64_t nowMs)
{
    return instrumentCloseOn(instrumentFor(symbol), seed, marketDayAt(nowMs));
}

double everyDayCloseOn(const Instrument& instrument, uint32_t seed, const QDate& day)
{
    const MarketClass market = marketClassOf(instrument);
    if (!market.weekends || !isExchangeClosed(day))
        return instrumentCloseOn(instrument, seed, day);
    // The days the exchanges are shut move on their own from the last session's close; the
    // next session closes at the state's again, their moves in its gap.
    QDate last = day;
    for (int back = 0; back < 10 && isExchangeClosed(last); ++back)
        last = last.addDays(-1);
    double logMove = 0.0;
    for (QDate d = last.addDays(1); d <= day; d = d.addDays(1))
        logMove += market.dailyMove * commonMove(seed, "state/shut-day", int64_t(qHash(instrument.key) & 0xffff), d.toJulianDay());
    return instrumentCloseOn(instrument, seed, last) * std::exp(logMove);
}

std::vector<Bar> stateDailyBars(const Instrument& instrument, uint32_t seed, const QDate& from, const QDate& to)
{
    std::vector<Bar> bars;
    const MarketClass market = marketClassOf(instrument);
    const double tick = instrument.tick;
    const auto row = [tick](double price) { return std::max<int64_t>(1, int64_t(std::llround(price / tick))); };
    // What trades every day of the week has a bar every day.
    const auto shut = [&market](const QDate& d) { return !tradingDay(market, d); };
    QDate day = std::max(from, firstMarketDay().addDays(1));
    while (day.isValid() && day < to && shut(day))
        day = day.addDays(1);
    if (!day.isValid() || day >= to)
        return bars;
    double previous = everyDayCloseOn(instrument, seed, market.weekends ? day.addDays(-1) : openDayBefore(day));
    const QString tracked = trackedMarketOf(instrument.key);
    const QString barKey = market.index ? QString::fromLatin1(market.index) : tracked.isEmpty() ? instrument.key : tracked;
    for (; day < to; day = day.addDays(1)) {
        if (shut(day))
            continue;
        const double close = everyDayCloseOn(instrument, seed, day);
        const uint64_t salt = uint64_t(day.toJulianDay());
        // An index family, or a fund and the market it holds, draws one day's range.
        const auto shock = [&](const char* name) { return commonMove(seed, name, -3 - int64_t(qHash(barKey) & 0xffff), int64_t(salt)); };
        const double usual = market.absoluteMove ? market.dailyMove : market.dailyMove * close;
        // The night's gap is a share of the day's move; the range reaches past open and close.
        const double open = previous + 0.25 * usual * shock("bar/gap");
        const double high = std::max(open, close) + 0.35 * usual * std::abs(shock("bar/high"));
        const double low = std::min(open, close) - 0.35 * usual * std::abs(shock("bar/low"));
        Bar bar;
        bar.timeS = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        bar.open = row(open);
        bar.close = row(close);
        bar.high = std::max({row(high), bar.open, bar.close});
        bar.low = std::min({row(low), bar.open, bar.close});
        // Busier on a wide day.
        const double width = usual > 0 ? std::abs(close - previous) / usual : 0.0;
        bar.volume = std::round(usualDayVolume(instrument) * dayVolumeShare(instrument, day) * std::exp(0.2 * shock("bar/volume")) *
                                (0.8 + 0.2 * width));
        const double span = double(bar.high - bar.low);
        const double position = span > 0 ? double(bar.close - bar.low) / span : 0.5;
        bar.buyVolume = std::round(bar.volume * (0.15 + 0.7 * position));
        bar.sellVolume = bar.volume - bar.buyVolume;
        bars.push_back(bar);
        previous = close;
    }
    return bars;
}

}  // namespace veltrane::standin
