// The built-in study classes. Each one is registered under its type id; until its
// computation is written it declares no inputs and leaves its output empty.
#pragma once

#include "studies/DerivedAverageStudies.h"
#include "studies/MovingAverageStudies.h"
#include "studies/OscillatorTrendStudies.h"
#include "studies/Study.h"
#include "studies/TrendArchitectStudy.h"
#include "studies/VolatilityStudies.h"
#include "studies/VolumeStudies.h"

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


} // namespace veltrane::studies
