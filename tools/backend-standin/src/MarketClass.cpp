#include "MarketClass.h"

#include "ExchangeDays.h"
#include "MarketData.h"

#include "ui/Fnv1a64.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace veltrane::standin {
namespace {

struct Usual {
    const char* key;
    double dailyMove;
    const char* factor;
    double loading;
    bool absoluteMove = false;
    bool weekends = false;
    const char* index = nullptr;
};

// Near the realised daily moves of calm recent years, and how each moves with its market:
// index futures with the stock market, the VIX against it, currencies against the dollar
// index, bund prices against Treasury yields.
// A future, its cash index and its fund move as one.
constexpr Usual kUsual[] = {
    {"ES", 0.010, "equity", 0.97, false, false, "sp500"},
    {"SPX", 0.010, "equity", 0.97, false, false, "sp500"},
    {"SPY", 0.010, "equity", 0.97, false, false, "sp500"},
    {"NQ", 0.012, "equity", 0.90, false, false, "nasdaq100"},
    {"NDX", 0.012, "equity", 0.90, false, false, "nasdaq100"},
    {"QQQ", 0.012, "equity", 0.90, false, false, "nasdaq100"},
    {"YM", 0.009, "equity", 0.93, false, false, "dow"},
    {"DJI", 0.009, "equity", 0.93, false, false, "dow"},
    {"DIA", 0.009, "equity", 0.93, false, false, "dow"},
    {"RTY", 0.013, "equity", 0.80, false, false, "russell2000"},
    {"RUT", 0.013, "equity", 0.80, false, false, "russell2000"},
    {"IWM", 0.013, "equity", 0.80, false, false, "russell2000"},
    {"FDAX", 0.010, "equity", 0.60},   {"FESX", 0.010, "equity", 0.60},   {"AAPL", 0.016, "equity", 0.65},
    {"NVDA", 0.030, "equity", 0.60},   {"TSLA", 0.035, "equity", 0.45},   {"META", 0.020, "equity", 0.60},
    {"GOOGL", 0.017, "equity", 0.60},  {"AMZN", 0.018, "equity", 0.62},   {"VIX", 0.060, "equity", -0.80},
    {"GC", 0.009, "metals", 0.90},     {"XAU", 0.009, "metals", 0.90},     {"SI", 0.017, "metals", 0.80},     {"HG", 0.013, "metals", 0.45},
    {"CL", 0.020, "energy", 0.97},     {"WTI", 0.020, "energy", 0.97},    {"NG", 0.035, "energy", 0.30},
    {"DXY", 0.0040, "dollar", 0.95},   {"6E", 0.0045, "dollar", -0.93},   {"EUR", 0.0045, "dollar", -0.93},
    {"6B", 0.0050, "dollar", -0.80},   {"GBP", 0.0050, "dollar", -0.80},  {"JPY", 0.0060, "dollar", 0.60},
    {"5Y", 0.065, "rates", 0.95, true}, {"10Y", 0.060, "rates", 0.97, true}, {"30Y", 0.055, "rates", 0.90, true},
    {"FGBL", 0.0035, "rates", -0.50},
    // The sector funds: a calmer day than a single stock, and most of it the market's.
    {"XLK", 0.014, "equity", 0.88},    {"XLC", 0.014, "equity", 0.80},    {"XLY", 0.014, "equity", 0.85},
    {"XLF", 0.012, "equity", 0.80},    {"XLI", 0.011, "equity", 0.85},    {"XLB", 0.012, "equity", 0.78},
    {"XLE", 0.015, "equity", 0.50},    {"XLV", 0.009, "equity", 0.68},    {"XLP", 0.008, "equity", 0.55},
    {"XLU", 0.011, "equity", 0.45},    {"XLRE", 0.012, "equity", 0.65},
    {"BTC-USD", 0.030, "crypto", 0.90, false, true}, {"ETH-USD", 0.038, "crypto", 0.85, false, true},
    {"SOL-USD", 0.045, "crypto", 0.80, false, true},
    // Treasury futures and the long bond fund: prices fall as yields rise, the long end most.
    {"ZT", 0.0012, "rates", -0.90},    {"ZF", 0.0025, "rates", -0.95},    {"ZN", 0.0035, "rates", -0.95},
    {"ZB", 0.0075, "rates", -0.90},    {"UB", 0.0095, "rates", -0.88},    {"TLT", 0.0090, "rates", -0.90},
    // Brent and the refined products move with crude; gas mostly on its own weather.
    {"BZ", 0.019, "energy", 0.95},     {"HO", 0.021, "energy", 0.85},     {"RB", 0.022, "energy", 0.80},
    {"USO", 0.020, "energy", 0.95},
    {"PL", 0.016, "metals", 0.60},     {"PA", 0.022, "metals", 0.50},     {"GLD", 0.009, "metals", 0.90},
    {"SLV", 0.017, "metals", 0.80},
    // Currency futures are priced in dollars, so they fall as the dollar rises.
    {"DX", 0.0040, "dollar", 0.95},    {"6J", 0.0060, "dollar", -0.60},   {"6A", 0.0065, "dollar", -0.70},
    {"6C", 0.0040, "dollar", -0.60},   {"6S", 0.0050, "dollar", -0.75},   {"6M", 0.0070, "dollar", -0.50},
    {"6N", 0.0070, "dollar", -0.70},   {"FXE", 0.0045, "dollar", -0.93},  {"UUP", 0.0040, "dollar", 0.95},
    {"ZC", 0.015, "grains", 0.80},     {"ZS", 0.012, "grains", 0.80},     {"ZW", 0.020, "grains", 0.70},
    {"ZL", 0.016, "grains", 0.60},     {"ZM", 0.015, "grains", 0.60},     {"ZO", 0.020, "grains", 0.50},
    {"HE", 0.015, "livestock", 0.50},  {"LE", 0.008, "livestock", 0.70},  {"GF", 0.010, "livestock", 0.70},
    {"VX", 0.045, "equity", -0.75},    {"UVXY", 0.070, "equity", -0.75},  {"NKD", 0.012, "equity", 0.60},
    {"FSMI", 0.008, "equity", 0.50},   {"FTDX", 0.012, "equity", 0.60},   {"EEM", 0.012, "equity", 0.60},
    {"HYG", 0.004, "equity", 0.45},    {"IBIT", 0.030, "crypto", 0.90},
    // Stocks whose day is well away from the usual two per cent.
    {"INTC", 0.025, "equity", 0.55},   {"AVGO", 0.025, "equity", 0.65},   {"AMD", 0.030, "equity", 0.60},
    {"COIN", 0.045, "crypto", 0.60},   {"MSTR", 0.055, "crypto", 0.70},   {"MARA", 0.060, "crypto", 0.65},
    {"RIOT", 0.060, "crypto", 0.65},   {"PLTR", 0.035, "equity", 0.55},   {"KO", 0.009, "equity", 0.40},
    {"PEP", 0.009, "equity", 0.40},    {"PG", 0.009, "equity", 0.40},     {"JNJ", 0.009, "equity", 0.40},
    {"WMT", 0.011, "equity", 0.45},    {"BRK.B", 0.010, "equity", 0.70},  {"JPM", 0.014, "equity", 0.65},
    {"XOM", 0.015, "energy", 0.55},    {"CVX", 0.015, "energy", 0.55},
};

uint64_t splitMix(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

TradingHours hoursOf(const Instrument& instrument, const char* index)
{
    if (instrument.kind == InstrumentClass::Index && index)
        return TradingHours::Cash;
    switch (instrument.kind) {
    case InstrumentClass::Crypto: return TradingHours::Always;
    case InstrumentClass::Equity:
    case InstrumentClass::Fund: return TradingHours::Equity;
    case InstrumentClass::Currency: return TradingHours::Fx;
    default: return TradingHours::Globex;
    }
}

TradingHours movesOf(const Instrument& instrument)
{
    switch (instrument.kind) {
    case InstrumentClass::Crypto: return TradingHours::Always;
    case InstrumentClass::Currency: return TradingHours::Fx;
    default: return TradingHours::Globex;
    }
}

constexpr int64_t kEquityOpensMinute = 4 * 60;
constexpr int64_t kEquityClosesMinute = 20 * 60;
constexpr int64_t kRegularOpensMinute = 9 * 60 + 30;
constexpr int64_t kRegularClosesMinute = 16 * 60;
constexpr int64_t kGlobexBreakMinute = 17 * 60;
constexpr int64_t kGlobexReopensMinute = 18 * 60;
constexpr int64_t kFxWeekMinute = 17 * 60;  // the currency week opens Sunday and ends Friday here
// Longer than any market stays shut: a holiday weekend of the Globex week.
constexpr int64_t kLongestShutS = 8 * kDayS;

}  // namespace

double sessionDayS(TradingHours hours)
{
    switch (hours) {
    case TradingHours::Always: return double(kDayS);
    case TradingHours::Equity: return double((kEquityClosesMinute - kEquityOpensMinute) * 60);
    case TradingHours::Globex: return double(kDayS - 3600);
    case TradingHours::Fx: return double(kDayS);
    case TradingHours::Cash: return double((kRegularClosesMinute - kRegularOpensMinute) * 60);
    }
    return double(kDayS);
}

SessionClock::SessionClock(TradingHours hours) : hours(hours) {}

bool SessionClock::dayOpen(int64_t newYorkDay)
{
    if (newYorkDay != openDay) {
        openDay = newYorkDay;
        const QDate day = QDate(1970, 1, 1).addDays(newYorkDay);
        openDayOpen = !isExchangeClosed(day);
        openDayRegularEnd = regularCloseMinute(day);
        openDayAfterHoursEnd = afterHoursEndMinute(day);
        openDayGlobexEnd = globexDayEndMinute(day);
    }
    return openDayOpen;
}

bool SessionClock::open(int64_t timeS)
{
    if (hours == TradingHours::Always)
        return true;
    const NewYorkMinute at = newYorkMinuteAt(timeS);
    const int64_t day = at.dayIndex;
    const int64_t minute = at.minute;
    // A half day ends each session early.
    if (hours == TradingHours::Equity)
        return minute >= kEquityOpensMinute && dayOpen(day) && minute < openDayAfterHoursEnd;
    if (hours == TradingHours::Cash)
        return minute >= kRegularOpensMinute && dayOpen(day) && minute < openDayRegularEnd;
    if (hours == TradingHours::Fx) {
        // Days since a Sunday: the epoch's day 3 was one.
        const int64_t weekday = day - 3 - floorDiv(day - 3, 7) * 7;
        if (weekday == 0)
            return minute >= kFxWeekMinute;
        if (weekday == 5)
            return minute < kFxWeekMinute;
        return weekday != 6;
    }
    // The Globex evening belongs to the next day's session.
    if (minute < kGlobexBreakMinute)
        return dayOpen(day) && minute < openDayGlobexEnd;
    return minute >= kGlobexReopensMinute && dayOpen(day + 1);
}

bool SessionClock::holdsBar(int64_t openS, int64_t resolutionS)
{
    if (resolutionS > kDayS)
        return true;
    if (resolutionS == kDayS)
        return hours == TradingHours::Always || dayOpen(floorDiv(openS, kDayS));
    return open(openS) || open(openS + resolutionS - 60);
}

int64_t SessionClock::lastCloseS(int64_t timeS)
{
    if (open(timeS))
        return timeS;
    // The hours change on whole minutes: walk back to the minute that still traded.
    int64_t closeS = floorDiv(timeS, 60) * 60;
    for (const int64_t limitS = timeS - kLongestShutS; closeS > limitS && !open(closeS - 60);)
        closeS -= 60;
    return closeS;
}

int64_t SessionClock::nextOpenS(int64_t timeS)
{
    if (open(timeS))
        return timeS;
    int64_t openS = floorDiv(timeS, 60) * 60 + 60;
    for (const int64_t limitS = timeS + kLongestShutS; openS < limitS && !open(openS);)
        openS += 60;
    return openS;
}

namespace {

// The table by key: a market's class is read for every day a history walks.
const Usual* usualOf(const QString& key)
{
    static const QHash<QString, const Usual*> byKey = [] {
        QHash<QString, const Usual*> table;
        for (const Usual& usual : kUsual)
            table.insert(QString::fromLatin1(usual.key), &usual);
        return table;
    }();
    return byKey.value(key, nullptr);
}

}  // namespace

MarketClass marketClassOf(const Instrument& instrument)
{
    if (const Usual* usual = usualOf(instrument.key)) {
        return {usual->dailyMove, usual->absoluteMove, usual->weekends, usual->factor, usual->loading, usual->index,
                hoursOf(instrument, usual->index), movesOf(instrument)};
    }
    MarketClass market;
    market.hours = hoursOf(instrument, nullptr);
    market.moves = movesOf(instrument);
    return market;
}

bool keepsRegularClose(const Instrument& instrument)
{
    return instrument.kind == InstrumentClass::Equity || instrument.kind == InstrumentClass::Fund ||
           marketClassOf(instrument).index != nullptr;
}

bool keepsGlobexDay(const Instrument& instrument)
{
    const MarketClass market = marketClassOf(instrument);
    if (market.index)
        return instrument.kind == InstrumentClass::Future;
    return market.hours == TradingHours::Globex || market.hours == TradingHours::Fx;
}

namespace {

// The daily settlements of the Globex markets that settle before the day's end, in New York's
// minutes: the energy and metals pits, the Treasury and currency futures at 14:00 Chicago, the
// grains and livestock at their Chicago closes, the VIX's own close and Eurex's European
// afternoon.
struct Settlement {
    const char* key;
    int minute;
};
constexpr Settlement kSettlements[] = {
    {"CL", 14 * 60 + 30}, {"BZ", 14 * 60 + 30}, {"HO", 14 * 60 + 30}, {"RB", 14 * 60 + 30}, {"NG", 14 * 60 + 30},
    {"WTI", 14 * 60 + 30}, {"GC", 13 * 60 + 30}, {"SI", 13 * 60 + 25}, {"HG", 13 * 60}, {"PL", 13 * 60 + 5},
    {"PA", 13 * 60},       {"ZT", 15 * 60},      {"ZF", 15 * 60},      {"ZN", 15 * 60},      {"ZB", 15 * 60},
    {"UB", 15 * 60},       {"6E", 15 * 60},      {"6J", 15 * 60},      {"6B", 15 * 60},      {"6A", 15 * 60},
    {"6C", 15 * 60},       {"6S", 15 * 60},      {"6M", 15 * 60},      {"6N", 15 * 60},      {"ZC", 14 * 60 + 15},
    {"ZS", 14 * 60 + 15},  {"ZW", 14 * 60 + 15}, {"ZL", 14 * 60 + 15}, {"ZM", 14 * 60 + 15}, {"ZO", 14 * 60 + 15},
    {"HE", 14 * 60},       {"LE", 14 * 60},      {"GF", 14 * 60},      {"VX", 16 * 60},      {"VIX", 16 * 60 + 15},
    {"FDAX", 11 * 60 + 30}, {"FESX", 11 * 60 + 30}, {"FTDX", 11 * 60 + 30}, {"FSMI", 11 * 60 + 20}, {"FGBL", 11 * 60 + 15},
};

}  // namespace

int settlementMinute(const Instrument& instrument, const QDate& day)
{
    if (keepsRegularClose(instrument))
        return regularCloseMinute(day);
    if (marketClassOf(instrument).hours != TradingHours::Globex)
        return -1;
    for (const Settlement& settlement : kSettlements) {
        if (instrument.key == QLatin1String(settlement.key))
            return std::min(settlement.minute, isHalfDay(day) ? regularCloseMinute(day) : settlement.minute);
    }
    return -1;
}

int64_t settlementMs(const Instrument& instrument, const QDate& day)
{
    const int minute = settlementMinute(instrument, day);
    return minute < 0 ? INT64_MAX : newYorkMs(day, minute / 60, minute % 60);
}

QDate globexDayAt(int64_t timeS)
{
    QDate day = newYorkDate(timeS * 1000);
    if (timeS * 1000 >= newYorkMs(day, kGlobexBreakMinute / 60, 0))
        day = day.addDays(1);
    for (int ahead = 0; ahead < 10 && isExchangeClosed(day); ++ahead)
        day = day.addDays(1);
    return day;
}

bool tradingDay(const MarketClass& market, const QDate& day)
{
    return market.weekends || !isExchangeClosed(day);
}

int64_t utcDayBeginsS(const MarketClass& market, int64_t dayS)
{
    int64_t previousS = dayS - kDayS;
    for (int back = 0; back < 10 && !tradingDay(market, QDate(1970, 1, 1).addDays(floorDiv(previousS, kDayS))); ++back)
        previousS -= kDayS;
    return previousS + kDayS;
}

double commonMove(uint32_t seed, const char* factor, int64_t resolutionS, int64_t openS)
{
    // Hashed rather than drawn from a generator: any walk reaches any bar of the market.
    uint64_t key = splitMix(fnv1a64(std::string_view(factor)) ^ seed);
    key = splitMix(key ^ uint64_t(resolutionS));
    key = splitMix(key ^ uint64_t(openS));
    const double u1 = (double(key >> 11) + 0.5) / 9007199254740992.0;
    const double u2 = double(splitMix(key) >> 11) / 9007199254740992.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

double barMove(const Instrument& instrument, double price, int64_t resolutionS)
{
    const MarketClass market = marketClassOf(instrument);
    const double daily = market.absoluteMove ? market.dailyMove : market.dailyMove * price;
    // A daily or longer bar spans its trading days; a shorter one its share of a day's hours.
    const double days = resolutionS >= kDayS ? double(resolutionS) / double(kDayS) * (market.weekends ? 1.0 : 5.0 / 7.0)
                                             : double(resolutionS) / sessionDayS(market.moves);
    return daily * std::sqrt(days);
}

}  // namespace veltrane::standin
