#include "TradedVolume.h"

#include "ExchangeDays.h"
#include "MarketClass.h"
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

// Near a usual day of recent years: contracts for a future, shares for a stock or a fund,
// coins for crypto.
struct UsualVolume {
    const char* key;
    double perDay;
};
constexpr UsualVolume kUsualVolumes[] = {
    {"ES", 1.6e6},  {"NQ", 6.0e5},  {"YM", 1.5e5},  {"RTY", 1.5e5}, {"FDAX", 1.0e5}, {"FESX", 8.0e5}, {"FGBL", 6.0e5},
    {"CL", 3.5e5},  {"BZ", 2.0e5},  {"HO", 1.2e5},  {"RB", 1.2e5},  {"NG", 1.5e5},   {"GC", 2.0e5},   {"SI", 7.0e4},
    {"HG", 6.0e4},  {"PL", 2.0e4},  {"PA", 5.0e3},  {"ZT", 4.0e5},  {"ZF", 7.0e5},   {"ZN", 1.5e6},   {"ZB", 3.5e5},
    {"UB", 1.5e5},  {"6E", 2.0e5},  {"6J", 1.5e5},  {"6B", 8.0e4},  {"6A", 9.0e4},   {"6C", 7.0e4},   {"6S", 3.0e4},
    {"6M", 5.0e4},  {"6N", 2.0e4},  {"DX", 2.0e4},  {"ZC", 2.5e5},  {"ZS", 1.5e5},   {"ZW", 1.0e5},   {"ZL", 8.0e4},
    {"ZM", 8.0e4},  {"ZO", 1.0e3},  {"HE", 5.0e4},  {"LE", 4.0e4},  {"GF", 1.0e4},   {"VX", 1.5e5},   {"NKD", 1.0e4},
    {"FSMI", 2.0e4}, {"FTDX", 5.0e3},
    {"AAPL", 5.5e7}, {"TSLA", 1.0e8}, {"NVDA", 2.5e8}, {"META", 1.5e7}, {"GOOGL", 2.5e7}, {"AMZN", 4.0e7},
    {"MSFT", 2.0e7}, {"AMD", 5.0e7},  {"INTC", 6.0e7}, {"PLTR", 8.0e7}, {"SPY", 6.0e7},   {"QQQ", 4.0e7},
    {"IWM", 3.0e7},  {"DIA", 3.0e6},  {"TLT", 3.0e7},  {"GLD", 8.0e6},  {"SLV", 2.0e7},   {"USO", 4.0e6},
    {"UVXY", 2.0e7}, {"EEM", 3.0e7},  {"HYG", 3.0e7},  {"IBIT", 4.0e7},
    {"BTC-USD", 3.0e4}, {"ETH-USD", 4.0e5}, {"SOL-USD", 3.0e6},
};

// A print-counting market's usual prints a minute.
constexpr double kPrintsPerMinute = 30.0;

// A day the market keeps its whole hours on, to measure a usual day by: a Wednesday.
const QDate kUsualDay(2027, 1, 6);

double unitOf(const QString& key)
{
    return double(fnv1a64(std::string_view(key.toUtf8().constData())) >> 11) / 9007199254740992.0;
}

// Busy at the open, quieter through the middle of the day and busiest into the close.
double uShape(int minute, int open, int close, double openLift, double closeLift)
{
    return 1.0 + openLift * std::exp(-double(minute - open) / 20.0) + closeLift * std::exp(-double(close - 1 - minute) / 15.0);
}

// Where a pit's busy hours begin, in New York's minutes: Eurex's European morning, the energy
// pit at 09:00, the grains and livestock at 09:30, the rest at 08:20.
int pitOpensMinute(int settles)
{
    if (settles < 12 * 60)
        return 3 * 60;
    if (settles == 14 * 60 + 30)
        return 9 * 60;
    if (settles == 14 * 60 + 15 || settles == 14 * 60)
        return 9 * 60 + 30;
    return 8 * 60 + 20;
}

// How busy a minute is against the middle of a usual regular session (one), by the instrument
// and New York's minute of day; `close` is the day's regular close, `settles` its settlement.
double busyness(const Instrument& instrument, const MarketClass& market, int minute, int close, int settles, int utcMinute)
{
    if (market.hours == TradingHours::Always)
        return 1.0 + 0.35 * std::cos(2.0 * std::numbers::pi * (double(utcMinute) / 60.0 - 15.0) / 24.0);
    if (countsPrints(instrument)) {
        if (market.hours == TradingHours::Cash)
            return 1.0;
        // The currencies' day: the roll thin, Asia steady, London busy, busiest while New York
        // overlaps it.
        if (minute >= 17 * 60 && minute < 19 * 60)
            return 0.3;
        if (minute >= 19 * 60 || minute < 3 * 60)
            return 0.5;
        if (minute < 8 * 60)
            return 1.0;
        return minute < 12 * 60 ? 1.4 : 0.8;
    }
    if (instrument.kind == InstrumentClass::Equity || instrument.kind == InstrumentClass::Fund) {
        if (minute < 9 * 60 + 30)
            return 0.012 + 0.06 * std::exp(-double(9 * 60 + 30 - minute) / 40.0);
        if (minute < close)
            return uShape(minute, 9 * 60 + 30, close, 3.0, 4.0);
        return 0.02 + 0.25 * std::exp(-double(minute - close) / 10.0);
    }
    // The futures: thin through the evening, waking with Europe, their session busiest.
    const int opens = market.index ? 9 * 60 + 30 : settles > 0 ? pitOpensMinute(settles) : 9 * 60 + 30;
    const int ends = market.index || settles < 0 ? close : settles;
    if (minute >= opens && minute < ends)
        return market.index ? uShape(minute, opens, ends, 2.0, 3.0) : uShape(minute, opens, ends, 1.5, 2.5);
    if (minute >= ends && minute < 17 * 60)
        return market.index && minute < ends + 15 ? 0.5 : 0.1;
    if (market.index && minute >= 8 * 60 + 30 && minute < opens)
        return 0.35;
    if (minute >= 3 * 60 && minute < opens)
        return 0.13;
    return 0.04;
}

double busynessAt(const Instrument& instrument, const MarketClass& market, int64_t timeS)
{
    const NewYorkMinute at = newYorkMinuteAt(timeS);
    // A day's closes, kept: every print asks.
    thread_local QDate closesDay;
    thread_local QString closesKey;
    thread_local int close = 0;
    thread_local int settles = -1;
    if (at.day != closesDay || instrument.key != closesKey) {
        closesDay = at.day;
        closesKey = instrument.key;
        close = regularCloseMinute(at.day);
        settles = settlementMinute(instrument, at.day);
    }
    return busyness(instrument, market, at.minute, close, settles, at.utcMinute);
}

// The busyness of a usual day's traded minutes added up.
double usualDayBusyness(const Instrument& instrument)
{
    thread_local QHash<QString, double> known;
    const auto it = known.constFind(instrument.key);
    if (it != known.constEnd())
        return *it;
    const MarketClass market = marketClassOf(instrument);
    SessionClock hours(market.hours);
    const int64_t fromS = newYorkMs(kUsualDay, 0, 0) / 1000;
    double sum = 0.0;
    for (int64_t atS = fromS; atS < fromS + kDayS; atS += 60) {
        if (hours.open(atS))
            sum += busynessAt(instrument, market, atS);
    }
    sum = std::max(sum, 1.0);
    known.insert(instrument.key, sum);
    return sum;
}

}  // namespace

bool countsPrints(const Instrument& instrument)
{
    switch (instrument.kind) {
    case InstrumentClass::Index:
    case InstrumentClass::Yield:
    case InstrumentClass::Spot:
    case InstrumentClass::Currency: return true;
    default: return false;
    }
}

double usualDayVolume(const Instrument& instrument)
{
    if (countsPrints(instrument))
        return kPrintsPerMinute * sessionDayS(marketClassOf(instrument).hours) / 60.0;
    static const QHash<QString, double> byKey = [] {
        QHash<QString, double> table;
        for (const UsualVolume& usual : kUsualVolumes)
            table.insert(QString::fromLatin1(usual.key), usual.perDay);
        return table;
    }();
    if (const auto it = byKey.constFind(instrument.key); it != byKey.constEnd())
        return *it;
    // The rest by kind, each its own share of it.
    const double own = std::exp(2.3 * (unitOf(instrument.key) - 0.5));
    switch (instrument.kind) {
    case InstrumentClass::Future: return std::round(5.0e4 * own);
    case InstrumentClass::Fund: return std::round(5.0e6 * own);
    case InstrumentClass::Crypto: return std::round(1.0e6 * own);
    default: return std::round(8.0e6 * own);
    }
}

double dayVolumeShare(const Instrument& instrument, const QDate& day)
{
    if (marketClassOf(instrument).weekends)
        return day.dayOfWeek() >= Qt::Saturday ? 0.6 : 1.0;
    return isHalfDay(day) ? 0.5 : 1.0;
}

double usualMinuteVolume(const Instrument& instrument, int64_t timeS)
{
    const MarketClass market = marketClassOf(instrument);
    const QDate day = market.weekends ? QDate(1970, 1, 1).addDays(floorDiv(timeS, kDayS)) : newYorkMinuteAt(timeS).day;
    return usualDayVolume(instrument) * dayVolumeShare(instrument, day) * busynessAt(instrument, market, timeS) /
           usualDayBusyness(instrument);
}

std::vector<double> shareDayVolume(const Instrument& instrument, uint32_t seed, const std::vector<int64_t>& minutesS,
                                   double total, int64_t floor)
{
    std::vector<double> out(minutesS.size(), 0.0);
    if (minutesS.empty())
        return out;
    const MarketClass market = marketClassOf(instrument);
    const int64_t whole = std::max<int64_t>(0, int64_t(std::llround(total)));
    const int64_t count = int64_t(minutesS.size());
    const int64_t least = std::min(floor, whole / count);
    const int64_t rest = whole - least * count;
    // Each minute busy as its hour is, and a little more or less on its own.
    const int64_t own = int64_t(qHash(instrument.key) & 0xffff);
    std::vector<double> weights(minutesS.size());
    double sum = 0.0;
    for (size_t i = 0; i < minutesS.size(); ++i) {
        weights[i] = busynessAt(instrument, market, minutesS[i]) * std::exp(0.3 * commonMove(seed, "volume/minute", own, minutesS[i]));
        sum += weights[i];
    }
    // Rounded on the running total, so the minutes add up to the day.
    double running = 0.0;
    int64_t given = 0;
    for (size_t i = 0; i < minutesS.size(); ++i) {
        running += weights[i];
        const int64_t upTo = i + 1 == minutesS.size() ? rest : std::min<int64_t>(rest, std::llround(double(rest) * running / sum));
        out[i] = double(least + upTo - given);
        given = upTo;
    }
    return out;
}

}  // namespace veltrane::standin
