// How an instrument's market behaves: the days and hours it trades, the size of its usual day
// and the market it moves with. The chart history and the live tape both read it, so the bars
// before a tape began move like the tape's own. Daily bars fall on trading days only, intraday
// bars and the live tape's prints inside the market's hours.
#pragma once

#include "Instrument.h"

#include <climits>
#include <cstdint>

class QDate;

namespace veltrane::standin {

// When a market trades, on the New York clock: crypto around the clock; stocks and funds from
// the pre-market at 04:00 to the end of after-hours at 20:00 on exchange days; the rest on the
// Globex week, from Sunday 18:00 to Friday 17:00 with the daily break from 17:00 to 18:00, the
// evening before an exchange holiday and the holiday itself closed; currencies from Sunday
// 17:00 to Friday 17:00 without a break; a cash stock index only in the regular session, 09:30
// to 16:00 on exchange days, the hours its stocks are priced in.
enum class TradingHours { Always, Equity, Globex, Fx, Cash };

struct MarketClass {
    // The usual close-to-close move, one standard deviation, as a share of the price; for a
    // yield quoted in percent, in percentage points.
    double dailyMove = 0.02;
    bool absoluteMove = false;
    bool weekends = false;  // trades every day of the week (crypto)
    // The market the instrument moves with and how closely: its bars' moves are this share
    // of the market's common move (negative: against it) and the rest its own.
    const char* factor = "equity";
    double loading = 0.55;
    // The index an instrument tracks (a future, its cash index and its fund): they share the
    // rest of their move too, so they move as one; none: the rest is its own.
    const char* index = nullptr;
    TradingHours hours = TradingHours::Equity;  // when it has bars
    // When its price moves: while the index futures trade (crypto: always), so a stock opens
    // its pre-market where the night's futures took its market, and an index's future and its
    // fund walk one path.
    TradingHours moves = TradingHours::Globex;
};

// Whether a market trades at a moment. It keeps the New York day it last looked at, so asking
// minute after minute stays cheap.
class SessionClock {
public:
    explicit SessionClock(TradingHours hours);
    bool open(int64_t timeS);
    // Whether any part of a bar of `resolutionS` opening at `openS` is inside the hours: its
    // first or its last minute. A daily bar needs a trading day; longer bars always hold.
    bool holdsBar(int64_t openS, int64_t resolutionS);
    // When shut at timeS, the moment the market last closed; timeS itself while it trades.
    int64_t lastCloseS(int64_t timeS);
    // When shut at timeS, the moment the market next opens; timeS itself while it trades.
    int64_t nextOpenS(int64_t timeS);

private:
    bool dayOpen(int64_t newYorkDay);

    TradingHours hours;
    int64_t openDay = INT64_MIN;    // the New York day whose exchange day is kept
    bool openDayOpen = false;
    // That day's ends (a half day's earlier), in minutes of its New York day.
    int openDayRegularEnd = 0;
    int openDayAfterHoursEnd = 0;
    int openDayGlobexEnd = 0;
};

MarketClass marketClassOf(const Instrument& instrument);

// The seconds a market trades on one of its days.
double sessionDayS(TradingHours hours);

// Stocks, funds and what tracks a US stock index (a future, its cash index) keep the New York
// session: their day runs from the last regular close, in quotes and in daily bars alike.
bool keepsRegularClose(const Instrument& instrument);

// What trades the Globex week or the currency week keeps the Globex day (an index's cash index
// and its fund the regular session's instead): from 17:00 New York the day before to 17:00, so
// the evening after the break (the currencies' roll) is the next day's and nothing rolls at
// 00:00 UTC. An index future settles at the regular close and is measured from the day
// before's; the rest settle at 17:00, the end of their day.
bool keepsGlobexDay(const Instrument& instrument);
// Where a day of what keeps the New York session or the Globex day settles, in minutes of New
// York's day: the regular close for an index future and what keeps the New York session; a
// Globex market with a settlement of its own at that hour (crude 14:30, gold 13:30, the
// Treasuries 15:00 ...), on a half day by its 13:00 close; -1 for the rest, which settle at the
// end of their day.
int settlementMinute(const Instrument& instrument, const QDate& day);
// The same as a moment; INT64_MAX for the rest.
int64_t settlementMs(const Instrument& instrument, const QDate& day);

// The Globex day a moment the market trades at belongs to (New York's date, the next trading
// day from 17:00 on); a shut moment is asked as its last session's end.
QDate globexDayAt(int64_t timeS);

// A day with a daily bar: a day the New York exchanges open, or any day for a market that
// trades every day.
bool tradingDay(const MarketClass& market, const QDate& day);

// Where the UTC day opening at `dayS` begins for what trades the UTC day through: at the end
// of its last trading day before it, so Monday's day holds the Sunday evening.
int64_t utcDayBeginsS(const MarketClass& market, int64_t dayS);

// The common move of a market in one bar: a standard normal draw, the same for every
// instrument that moves with it.
double commonMove(uint32_t seed, const char* factor, int64_t resolutionS, int64_t openS);

// One standard deviation of a bar's close-to-close move, in price units, for a bar of
// `resolutionS` seconds at `price`.
double barMove(const Instrument& instrument, double price, int64_t resolutionS);

}  // namespace veltrane::standin
