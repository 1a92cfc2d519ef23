// The one market every reply of the stand-in reads: the closes of the last trading day. The
// tapes open there (the instrument table's base prices are these closes) and every daily
// series of the same thing ends there: one VIX and its term structure, one policy rate and
// Treasury curve, one table of currencies whose crosses multiply out, one crude complex.
#pragma once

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

// A calm market: the VIX curve rises from nine days to a year.
inline constexpr VolatilityCloses kVolatilityCloses{15.2, 16.5, 18.0, 19.3, 20.3};
inline constexpr CurveCloses kCurveCloses{4.33, 4.30, 3.95, 4.05, 4.25, 4.45};
inline constexpr CurrencyCloses kCurrencyCloses{1.08,  1.27,  151.5, 0.875, 0.656, 1.37,
                                                 7.24, 10.60, 10.78, 18.33, 18.61, 33.80};
inline constexpr CrudeCloses kCrudeCloses{71.0, 71.0, 74.85};

// The walk the policy rate, the money rates and the Treasury curve share: the effective
// fed funds rate's.
inline constexpr char kPolicyWalk[] = "/api/panels/fed-funds-rate";

// Whether the walk of this key (a series' path, or the walk it follows) ends at its series'
// usual level on the last day, because the market state holds that level.
bool walkEndsAtLevel(const char* walkKey);

}  // namespace veltrane::standin
