// Studies whose picture the chart draws itself from its own data (bars, last price, the
// options chain): they compute nothing and carry only the inputs the chart reads.
#pragma once

#include "studies/Study.h"

#include <string>
#include <vector>

namespace veltrane::studies {

// The option structure the payoff and the cones draw: a choice of seven.
std::vector<InputSpec> structureInputs();
// Clears the output and puts it over the price: the chart draws these studies.
void chartDrawnCompute(StudyOutput& out);
// The structure's name for a choice index, "—" outside 0..6.
std::string structureName(int64_t index);

class ChartDrawnStudy : public Study {
public:
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override { return {}; }
    void compute(const StudyContext&, uint64_t, StudyOutput& out) override { chartDrawnCompute(out); }
};

class VolConeStudy final : public ChartDrawnStudy {
public:
    std::string typeId() const override { return "cone"; }
    std::string displayName() const override { return "Vol Cone"; }
    std::string label() const override { return displayName(); }
};

class ForecastConeStudy final : public ChartDrawnStudy {
public:
    std::string typeId() const override { return "algocone"; }
    std::string displayName() const override { return "Forecast Cone"; }
    std::vector<InputSpec> inputs() const override;
    std::string label() const override;
};

class SigmaBandsStudy final : public ChartDrawnStudy {
public:
    std::string typeId() const override { return "sigma"; }
    std::string displayName() const override { return "Sigma Bands"; }
    std::string label() const override { return displayName(); }
};

class RrPlannerStudy final : public ChartDrawnStudy {
public:
    std::string typeId() const override { return "rr"; }
    std::string displayName() const override { return "R:R Planner"; }
    std::vector<InputSpec> inputs() const override;
    std::string label() const override;
};

class GreeksProfileStudy final : public ChartDrawnStudy {
public:
    std::string typeId() const override { return "greeks"; }
    std::string displayName() const override { return "Greeks Profile"; }
    std::vector<InputSpec> inputs() const override;
    std::string label() const override { return displayName(); }
};

class OptionPayoffStudy final : public ChartDrawnStudy {
public:
    std::string typeId() const override { return "payoff"; }
    std::string displayName() const override { return "Option Payoff"; }
    std::vector<InputSpec> inputs() const override { return structureInputs(); }
    std::string label() const override;
};

class DeltaConeStudy final : public ChartDrawnStudy {
public:
    std::string typeId() const override { return "deltacone"; }
    std::string displayName() const override { return "Delta Cone"; }
    std::vector<InputSpec> inputs() const override { return structureInputs(); }
    std::string label() const override;
};

class VegaConeStudy final : public ChartDrawnStudy {
public:
    std::string typeId() const override { return "vegacone"; }
    std::string displayName() const override { return "Vega Cone"; }
    std::vector<InputSpec> inputs() const override { return structureInputs(); }
    std::string label() const override;
};

} // namespace veltrane::studies
