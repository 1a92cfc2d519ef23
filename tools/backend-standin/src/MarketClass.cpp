#include "MarketClass.h"

#include "MarketData.h"

#include <QDate>

#include <cmath>

namespace veltrane::standin {
namespace {

struct Usual {
  const char *key;
  double dailyMove;
  bool absoluteMove = false;
  bool weekends = false;
};

// Near the realised daily moves of calm recent years.
constexpr Usual kUsual[] = {
    {"ES", 0.010},
    {"NQ", 0.012},
    {"YM", 0.009},
    {"RTY", 0.013},
    {"GC", 0.009},
    {"SI", 0.017},
    {"HG", 0.013},
    {"CL", 0.020},
    {"WTI", 0.020},
    {"NG", 0.035},
    {"6E", 0.0045},
    {"6B", 0.0050},
    {"EUR", 0.0045},
    {"GBP", 0.0050},
    {"JPY", 0.0060},
    {"DXY", 0.0040},
    {"VIX", 0.060},
    {"5Y", 0.065, true},
    {"10Y", 0.060, true},
    {"30Y", 0.055, true},
    {"FDAX", 0.010},
    {"FESX", 0.010},
    {"FGBL", 0.0035},
    {"SPX", 0.010},
    {"NDX", 0.012},
    {"RUT", 0.013},
    {"SPY", 0.010},
    {"QQQ", 0.012},
    {"NVDA", 0.030},
    {"TSLA", 0.035},
    {"BTC-USD", 0.030, false, true},
    {"ETH-USD", 0.038, false, true},
    {"SOL-USD", 0.045, false, true},
};

bool holiday(const QDate &day) {
  return (day.month() == 1 && day.day() == 1) ||
         (day.month() == 12 && day.day() == 25);
}

} // namespace

MarketClass marketClassOf(const Instrument &instrument) {
  for (const Usual &usual : kUsual) {
    if (instrument.key == QLatin1String(usual.key))
      return {usual.dailyMove, usual.absoluteMove, usual.weekends};
  }
  return {};
}

bool tradingDay(const MarketClass &market, const QDate &day) {
  return market.weekends || (day.dayOfWeek() <= 5 && !holiday(day));
}

double barMove(const Instrument &instrument, double price,
               int64_t resolutionS) {
  const MarketClass market = marketClassOf(instrument);
  const double daily =
      market.absoluteMove ? market.dailyMove : market.dailyMove * price;
  // A daily or longer bar spans its trading days; a shorter one its share of a
  // day.
  const double days = resolutionS >= kDayS
                          ? double(resolutionS) / double(kDayS) *
                                (market.weekends ? 1.0 : 5.0 / 7.0)
                          : double(resolutionS) / double(kDayS);
  return daily * std::sqrt(days);
}

} // namespace veltrane::standin
