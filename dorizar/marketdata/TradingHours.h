// The hours an instrument trades by, as the catalogue gives them: plain data, read by the
// session clocks above the market data core.
#pragma once

#include <array>

namespace veltrane {

// Crypto trades around the clock, a stock the US cash day, most futures the CME Globex week
// (Sunday 17:00 to Friday 16:00 Chicago with the daily 16:00–17:00 break); the rest keep
// their exchange's own windows.
enum class HoursRule { AroundTheClock, UsEquity, CmeGlobex, Windows };

enum class ExchangeZone { NewYork, Chicago, Frankfurt };
enum class HolidayCalendar { UnitedStates, Eurex };

// Minutes of a trading day on its exchange's wall clock from that day's midnight, the first
// included, the last not; a window that opens the evening before starts below 0.
struct TradingWindow {
    int from = 0;
    int to = 0;
};

struct TradingHours {
    HoursRule rule = HoursRule::UsEquity;
    ExchangeZone zone = ExchangeZone::NewYork;
    HolidayCalendar holidays = HolidayCalendar::UnitedStates;
    // Only with HoursRule::Windows: a trading day's windows, Monday to Friday, in order;
    // between two windows the market is on its break.
    std::array<TradingWindow, 2> windows{};
    int windowCount = 0;
    // The day session (RTH); from its end up to `postEnd` the market reads POST.
    TradingWindow regular{};
    int postEnd = 0;
    // Before the day session it reads PRE rather than GLOBEX.
    bool earlyReadsPre = false;
};

} // namespace veltrane
