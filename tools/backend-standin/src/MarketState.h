// The one market every reply of the stand-in reads: the closes of the last trading day, drawn
// from the seed and the day. The tapes of what it holds open there and every daily series of
// the same thing ends there: one VIX and its term structure, one policy rate and Treasury
// curve, one table of currencies whose crosses multiply out, one crude complex.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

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
};

// The whole market at one close.
struct MarketState {
    VolatilityCloses volatility;
    CurveCloses curve;
    CurrencyCloses currencies;
    double dollarIndex;  // ICE's basket of the currencies above
    CrudeCloses crude;
};

// A calm market, the one the series' shapes are written at: every day's market strays from it
// by about what a year of real markets strays, the VIX curve rising from nine days to a year.
inline constexpr MarketState kUsualMarket{
    {15.2, 16.5, 18.0, 19.3, 20.3},
    {4.33, 4.30, 3.95, 4.05, 4.25, 4.45},
    {1.08, 1.27, 151.5, 0.875, 0.656, 1.37, 7.24, 10.60, 10.78, 18.33, 18.61, 33.80},
    104.37,
    {71.0, 71.0, 74.85},
};

// The walk the policy rate, the money rates and the Treasury curve share: the effective
// fed funds rate's.
inline constexpr char kPolicyWalk[] = "/api/panels/fed-funds-rate";

// The closes of the last trading day before the UTC day of `nowMs`, for this seed. Each level
// walks from day to day as its market does (the policy rate from month to month in quarter
// points), so two days apart the market has moved by two days' moves.
MarketState marketStateAt(uint32_t seed, int64_t nowMs);

// Where a series ends when the market state holds it: its own close (a tenor of the curve, a
// fixing, the VIX), or for a series on a held walk (`walk`, else its own path) its usual level
// moved as far as that walk's close moved from its usual level. None for any other series.
std::optional<double> heldClose(const char* path, const char* walk, double usualLevel, const MarketState& state);

// Where the tape of an instrument the state holds opens (the VIX, the Treasury yields, the
// currencies and their futures, crude); none for the rest, which open at their base price.
std::optional<double> heldOpening(const QString& key, const MarketState& state);

}  // namespace veltrane::standin
