// The built-in study classes. Each one is registered under its type id; until its
// computation is written it declares no inputs and leaves its output empty.
#pragma once

#include "studies/Study.h"
#include "studies/TrendArchitectStudy.h"

#include <memory>
#include <string>
#include <vector>

namespace veltrane::studies {

// The common body of a built-in that has not got its computation yet.
class PlaceholderStudy : public Study {
public:
    std::string typeId() const override { return typeId_; }
    std::string displayName() const override { return displayName_; }
    bool ownPane() const override { return ownPane_; }
    bool hasMembers() const override { return hasMembers_; }
    std::vector<InputSpec> inputs() const override { return {}; }
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;

protected:
    PlaceholderStudy(const char* typeId, const char* displayName, bool ownPane, bool hasMembers = false)
        : typeId_(typeId), displayName_(displayName), ownPane_(ownPane), hasMembers_(hasMembers)
    {
    }

private:
    const char* typeId_;
    const char* displayName_;
    bool ownPane_;
    bool hasMembers_;
};

class SmaStudy final : public PlaceholderStudy {
public:
    SmaStudy() : PlaceholderStudy("sma", "SMA", false) {}
};

class EmaStudy final : public PlaceholderStudy {
public:
    EmaStudy() : PlaceholderStudy("ema", "EMA", false) {}
};

class RsiStudy final : public PlaceholderStudy {
public:
    RsiStudy() : PlaceholderStudy("rsi", "RSI", true) {}
};

class DeltaStudy final : public PlaceholderStudy {
public:
    DeltaStudy() : PlaceholderStudy("delta", "Delta", true) {}
};

class CvdStudy final : public PlaceholderStudy {
public:
    CvdStudy() : PlaceholderStudy("cvd", "Cumulative Delta", true) {}
};

class ClimaxRsiStudy final : public PlaceholderStudy {
public:
    ClimaxRsiStudy() : PlaceholderStudy("climaxrsi", "Climax RSI", true) {}
};

// The option structure the payoff and the cones draw: a choice of seven.
std::vector<InputSpec> structureInputs();

class VolConeStudy final : public PlaceholderStudy {
public:
    VolConeStudy() : PlaceholderStudy("cone", "Vol Cone", false) {}
};

class ForecastConeStudy final : public PlaceholderStudy {
public:
    ForecastConeStudy() : PlaceholderStudy("algocone", "Forecast Cone", false) {}
    std::vector<InputSpec> inputs() const override;
};

class SigmaBandsStudy final : public PlaceholderStudy {
public:
    SigmaBandsStudy() : PlaceholderStudy("sigma", "Sigma Bands", false) {}
};

class RrPlannerStudy final : public PlaceholderStudy {
public:
    RrPlannerStudy() : PlaceholderStudy("rr", "R:R Planner", false) {}
    std::vector<InputSpec> inputs() const override;
};

class GreeksProfileStudy final : public PlaceholderStudy {
public:
    GreeksProfileStudy() : PlaceholderStudy("greeks", "Greeks Profile", false) {}
    std::vector<InputSpec> inputs() const override;
};

class OptionPayoffStudy final : public PlaceholderStudy {
public:
    OptionPayoffStudy() : PlaceholderStudy("payoff", "Option Payoff", false) {}
    std::vector<InputSpec> inputs() const override { return structureInputs(); }
};

class DeltaConeStudy final : public PlaceholderStudy {
public:
    DeltaConeStudy() : PlaceholderStudy("deltacone", "Delta Cone", false) {}
    std::vector<InputSpec> inputs() const override { return structureInputs(); }
};

class VegaConeStudy final : public PlaceholderStudy {
public:
    VegaConeStudy() : PlaceholderStudy("vegacone", "Vega Cone", false) {}
    std::vector<InputSpec> inputs() const override { return structureInputs(); }
};

class BollingerStudy final : public PlaceholderStudy {
public:
    BollingerStudy() : PlaceholderStudy("bb", "Bollinger Bands", false) {}
};

class KeltnerStudy final : public PlaceholderStudy {
public:
    KeltnerStudy() : PlaceholderStudy("keltner", "Keltner Channels", false) {}
};

class AtrStudy final : public PlaceholderStudy {
public:
    AtrStudy() : PlaceholderStudy("atr", "ATR", true) {}
};

class VwapStudy final : public PlaceholderStudy {
public:
    VwapStudy() : PlaceholderStudy("vwap", "VWAP", false) {}
};

class MacdStudy final : public PlaceholderStudy {
public:
    MacdStudy() : PlaceholderStudy("macd", "MACD", true) {}
};

class StochasticStudy final : public PlaceholderStudy {
public:
    StochasticStudy() : PlaceholderStudy("stoch", "Stochastic", true) {}
};

class SwingStructureStudy final : public PlaceholderStudy {
public:
    SwingStructureStudy() : PlaceholderStudy("swings", "Swing Structure", false, true) {}
};

class SrZonesStudy final : public PlaceholderStudy {
public:
    SrZonesStudy() : PlaceholderStudy("srzones", "Auto S/R Zones", false, true) {}
};

class SessionLevelsStudy final : public PlaceholderStudy {
public:
    SessionLevelsStudy() : PlaceholderStudy("sessions", "Session Levels", false, true) {}
};

class VwapBandsStudy final : public PlaceholderStudy {
public:
    VwapBandsStudy() : PlaceholderStudy("vwapbands", "Session VWAP Bands", false) {}
};


class VolumeStudy final : public PlaceholderStudy {
public:
    VolumeStudy() : PlaceholderStudy("volume", "Volume", true) {}
};

class ObvStudy final : public PlaceholderStudy {
public:
    ObvStudy() : PlaceholderStudy("obv", "OBV", true) {}
};

class MfiStudy final : public PlaceholderStudy {
public:
    MfiStudy() : PlaceholderStudy("mfi", "MFI", true) {}
};

class CciStudy final : public PlaceholderStudy {
public:
    CciStudy() : PlaceholderStudy("cci", "CCI", true) {}
};

class WilliamsRStudy final : public PlaceholderStudy {
public:
    WilliamsRStudy() : PlaceholderStudy("willr", "Williams %R", true) {}
};

class DonchianStudy final : public PlaceholderStudy {
public:
    DonchianStudy() : PlaceholderStudy("donchian", "Donchian", false) {}
};

class AdxStudy final : public PlaceholderStudy {
public:
    AdxStudy() : PlaceholderStudy("adx", "ADX / DMI", true) {}
};

class SupertrendStudy final : public PlaceholderStudy {
public:
    SupertrendStudy() : PlaceholderStudy("supertrend", "Supertrend", false) {}
};

class ParabolicSarStudy final : public PlaceholderStudy {
public:
    ParabolicSarStudy() : PlaceholderStudy("psar", "Parabolic SAR", false) {}
};

class HtfMaStudy final : public PlaceholderStudy {
public:
    HtfMaStudy() : PlaceholderStudy("htfma", "HTF MA", false) {}
};

class StudyMaStudy final : public PlaceholderStudy {
public:
    StudyMaStudy() : PlaceholderStudy("studyma", "Study MA", true) {}
};

} // namespace veltrane::studies
