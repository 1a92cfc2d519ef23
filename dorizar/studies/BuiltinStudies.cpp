/*
 * Fills the study registry with the catalogue of built-in studies. Each row of a local table binds
 * a type id, a title and a category to a class, and a helper template turns the row into a
 * registry entry whose factory makes a fresh object of that class. A loop then hands the entries
 * to registerStudy in table order. No study is constructed here, only the means to make one later.
 */
#include "studies/BuiltinStudies.h"

#include "studies/StudyRegistry.h"

#include <memory>

namespace veltrane::studies {

namespace {

// Carries the class as a template argument, so the factory needs no captured state. StudyClass
// must derive from Study and be constructible without arguments, or the instantiation does not
// compile.
template <typename StudyClass>
StudyRegistry::Entry builtin(const char* id, const char* title, const char* category)
{
    return {.id = id,
            .title = title,
            .category = category,
            .factory = []() -> std::unique_ptr<Study> { return std::make_unique<StudyClass>(); },
            .plugin = false};
}

} // namespace

// The catalogue lives next to its classes; `instance` runs this once.
void StudyRegistry::registerBuiltins()
{
    // The first string is the key that ChartStudyList::add passes to create, and
    // ChartStudyList::reload compares the same key with the object's own typeId(). The two must
    // agree: if the "cone" row were renamed while VolConeStudy still answers "cone", a reload
    // under the new name would find no entry to rebuild.
    const StudyRegistry::Entry catalogue[] = {
        builtin<SmaStudy>("sma", "SMA — Simple MA", "Trend"),
        builtin<EmaStudy>("ema", "EMA — Exponential MA", "Trend"),
        builtin<RsiStudy>("rsi", "RSI (Wilder)", "Momentum"),
        builtin<DeltaStudy>("delta", "Bar Delta", "Order Flow"),
        builtin<CvdStudy>("cvd", "Cumulative Delta", "Order Flow"),
        builtin<ClimaxRsiStudy>("climaxrsi", "Climax RSI", "Order Flow"),
        builtin<VolConeStudy>("cone", "Vol Cone", "Volatility"),
        builtin<ForecastConeStudy>("algocone", "Forecast Cone", "Volatility"),
        builtin<SigmaBandsStudy>("sigma", "Sigma Bands", "Volatility"),
        builtin<RrPlannerStudy>("rr", "R:R Planner", "Trade"),
        builtin<GreeksProfileStudy>("greeks", "Greeks Profile", "Options"),
        builtin<OptionPayoffStudy>("payoff", "Option Payoff", "Options"),
        builtin<DeltaConeStudy>("deltacone", "Delta Cone", "Options"),
        builtin<VegaConeStudy>("vegacone", "Vega Cone", "Options"),
        builtin<BollingerStudy>("bb", "Bollinger Bands", "Volatility"),
        builtin<KeltnerStudy>("keltner", "Keltner Channels", "Volatility"),
        builtin<AtrStudy>("atr", "ATR", "Volatility"),
        builtin<VwapStudy>("vwap", "VWAP", "Trend"),
        builtin<MacdStudy>("macd", "MACD", "Momentum"),
        builtin<StochasticStudy>("stoch", "Stochastic", "Momentum"),
        builtin<SwingStructureStudy>("swings", "Swing Structure", "Auto TA"),
        builtin<SrZonesStudy>("srzones", "Auto S/R Zones", "Auto TA"),
        builtin<SessionLevelsStudy>("sessions", "Session Levels", "Auto TA"),
        builtin<VwapBandsStudy>("vwapbands", "Session VWAP Bands", "Auto TA"),
        builtin<TrendArchitectStudy>("trendarchitect", "Redav Uravizara", "Trend"),
        builtin<VolumeStudy>("volume", "Volume", "Volume"),
        builtin<ObvStudy>("obv", "OBV", "Volume"),
        builtin<MfiStudy>("mfi", "MFI", "Momentum"),
        builtin<CciStudy>("cci", "CCI", "Momentum"),
        builtin<WilliamsRStudy>("willr", "Williams %R", "Momentum"),
        builtin<DonchianStudy>("donchian", "Donchian Channels", "Volatility"),
        builtin<AdxStudy>("adx", "ADX / DMI", "Trend"),
        builtin<SupertrendStudy>("supertrend", "Supertrend", "Trend"),
        builtin<ParabolicSarStudy>("psar", "Parabolic SAR", "Trend"),
        builtin<HtfMaStudy>("htfma", "HTF Moving Average", "Derived"),
        builtin<StudyMaStudy>("studyma", "MA of Another Study", "Derived"),
    };
    for (const StudyRegistry::Entry& entry : catalogue)
        registerStudy(entry, false);
}

} // namespace veltrane::studies
