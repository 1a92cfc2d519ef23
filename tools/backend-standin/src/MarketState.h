// The one market every reply of the stand-in reads: one state per seed and trading day, from
// the first day of its history to now, each day's state the last one moved by a day's
// correlated moves of the stock market, rates, the dollar, crude and volatility. The tapes
// open at the last day's closes and every daily series and chart reads its value for a date
// from the state of that date: one VIX and its term structure, one policy rate and Treasury
// curve, one table of currencies whose crosses multiply out, one crude complex.
#pragma once

#include <QDate>
#include <QString>

#include "Instrument.h"
#include "MarketData.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace veltrane::standin {

struct VolatilityCloses {
    double vix9d;
    double vix;
    double vix3m;
    double vix6m;
    double vix1y;
};

struct CurveCloses {
    double policy;  // effective fed funds
    double bill3m;
    double y2;
    double y5;
    double y10;
    double y30;
};

// The policy rates, which move only at their banks' meetings, and the overnight rates inside
// their corridors.
struct PolicyCloses {
    double fedLow;      // the target range
    double fedHigh;
    double prime;       // the banks' prime rate: the top of the range plus three points
    double ecbDeposit;  // the ECB's deposit facility, the floor of its corridor
    double estr;        // euro overnight, a few basis points under the deposit rate
    double bankRate;    // the Bank of England's
    double euribor3m;   // euro term money: €STR and where the market expects the deposit rate
    double euribor12m;
};

// The policy rates of the other banks the terminal shows, in this order.
enum ForeignBank {
    BankOfJapan,
    BankOfCanada,
    ReserveBankOfAustralia,
    SwissNationalBank,
    PeoplesBankOfChina,
    ReserveBankOfIndia,
    BankOfMexico,
    TurkishCentralBank,
    BankIndonesia,
    SouthAfricanReserveBank,
    BankOfKorea,
    kForeignBanks
};

// The panel path of a foreign bank's policy rate.
const char* foreignBankPath(ForeignBank bank);
// Whether `bank` decides on `day`; its new rate holds from the next trading day.
bool isForeignDecisionDay(ForeignBank bank, const QDate& day);
// The sizes of its moves: its usual step, and the larger one when it is far behind.
double foreignBankStep(ForeignBank bank);

// Dollars per euro, pound and Australian dollar; units per dollar of the rest.
struct CurrencyCloses {
    double eurUsd;
    double gbpUsd;
    double usdJpy;
    double usdChf;
    double audUsd;
    double usdCad;
    double usdCny;
    double usdSek;
    double usdNok;
    double usdMxn;
    double usdZar;
    double usdTry;
};

struct CrudeCloses {
    double frontMonth;  // the CL tape
    double wtiSpot;     // Cushing, within cents of the front month
    double brentSpot;   // a few dollars over WTI
    double gasoline;    // RBOB, dollars a gallon: the front month and the crack, over 42 gallons
    double heatingOil;  // NY Harbor ULSD, dollars a gallon: the front month and its own crack
};

// What the Treasury market prices for inflation: the breakevens the real yields are the
// nominal curve less, term by term.
struct InflationCloses {
    double breakeven5y;
    double breakeven10y;
};

// The whole market at one close.
struct MarketState {
    VolatilityCloses volatility;
    CurveCloses curve;
    CurrencyCloses currencies;
    double dollarIndex;  // ICE's basket of the currencies above
    CrudeCloses crude;
    PolicyCloses policy;
    double spx;   // the S&P 500 cash index
    double gold;  // spot, dollars an ounce
    std::array<double, kForeignBanks> foreignPolicy;
    double bitcoin;  // dollars, the crypto market's factor
    InflationCloses inflation;
};

// A calm market, the one the series' shapes are written at: every day's market strays from it
// by about what a year of real markets strays, the VIX curve rising from nine days to a year.
inline constexpr MarketState kUsualMarket{
    {15.2, 16.5, 18.0, 19.3, 20.3},
    {4.33, 4.30, 3.95, 4.05, 4.25, 4.45},
    {1.08, 1.27, 151.5, 0.875, 0.656, 1.37, 7.24, 10.60, 10.78, 18.33, 18.61, 33.80},
    104.37,
    {71.0, 71.0, 74.85, 2.26, 2.40},
    {4.25, 4.50, 7.50, 2.00, 1.92, 4.00, 2.05, 2.20},
    5600.0,
    2650.0,
    {0.40, 3.25, 4.10, 0.75, 3.20, 6.25, 10.0, 45.0, 6.00, 7.75, 3.00},
    65000.0,
    {2.35, 2.30},
};

// The walk the policy rate, the money rates and the Treasury curve share: the effective
// fed funds rate's.
inline constexpr char kPolicyWalk[] = "/api/panels/fed-funds-rate";

// The first day the market's history holds; every day before it reads that day's state.
QDate firstMarketDay();
// The trading day whose closes the market shows at `nowMs`: the last one before its UTC day.
QDate marketDayAt(int64_t nowMs);
// The closes of `day`, or of the last trading day before it when it is none, for this seed.
// The same day reads the same state whatever the clock, so two days apart the market has
// moved by two days' moves.
MarketState marketStateOn(uint32_t seed, const QDate& day);
// The closes of marketDayAt(nowMs).
MarketState marketStateAt(uint32_t seed, int64_t nowMs);

// The days of the policy decisions, whose new rates hold from the next trading day.
bool isFomcDecisionDay(const QDate& day);
bool isEcbDecisionDay(const QDate& day);
bool isBoeDecisionDay(const QDate& day);

// Where a series ends when the market state holds it: its own close (a tenor of the curve, a
// fixing, the VIX), or for a series on a held walk (`walk`, else its own path) its usual level
// moved as far as that walk's close moved from its usual level. None for any other series.
std::optional<double> heldClose(const char* path, const char* walk, double usualLevel, const MarketState& state);

// Where the tape of an instrument the state holds closes on `day` (the VIX, the Treasury
// yields and notes, the currencies and their futures, crude, gold); none for the rest.
std::optional<double> heldOpening(const QString& key, const MarketState& state, const QDate& day);

// An index future over its cash index by the carry to its quarterly expiry: the bill rate
// less the dividend yield.
double futureOverCash(double cash, double billRate, double dividendYield, const QDate& day);
// The price of a note of `coupon` percent and `years` at `yieldPct`, per 100.
double notePrice(double coupon, double years, double yieldPct);

// The market a fund holds (SLV silver, GLD gold, IBIT bitcoin, USO crude); empty for the rest.
QString trackedMarketOf(const QString& key);

// The close of any instrument on `day` (the last trading day before it when it is none): what
// the state holds at its close, the rest at their base price moved as far as their market's
// factor and a slow walk of their own took them from their level on this seed.
double instrumentCloseOn(const Instrument& instrument, uint32_t seed, const QDate& day);

// The close of `day` on the daily chart: instrumentCloseOn, but what trades every day of the
// week moves on the days the exchanges are shut too.
double everyDayCloseOn(const Instrument& instrument, uint32_t seed, const QDate& day);

// The market's last close of a symbol's instrument at `nowMs`: where a reply that prices a
// symbol without its tape stands.
double lastCloseOf(const QString& symbol, uint32_t seed, int64_t nowMs);

// The daily bars of an instrument on the trading days in [from, to), oldest first: each
// closes at instrumentCloseOn, opens near the close before, with a range of its usual day and
// its usual volume (usualDayVolume) moved by a day's swing of activity, busier on a wide day.
std::vector<Bar> stateDailyBars(const Instrument& instrument, uint32_t seed, const QDate& from, const QDate& to);

}  // namespace veltrane::standin
