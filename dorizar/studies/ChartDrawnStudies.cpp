/*
 * Supplies the choice lists, defaults and legend texts of studies that calculate no values
 * themselves. A stored choice is an index into the list its input declares, and the label methods
 * turn that index back into text, so list order and label tests have to change together.
 */
#include "studies/ChartDrawnStudies.h"

#include <array>

namespace veltrane::studies {

namespace {

// The position is what gets stored: 0 is Long Call and 6 is Iron Condor. Append new names at the
// end, since an insertion would shift the meaning of indexes that studies already hold.
constexpr std::array<const char*, 7> kChartDrawnStructures = {
    "Long Call", "Long Put", "Straddle", "Strangle", "Bull Call Spread", "Bear Put Spread", "Iron Condor"};

InputSpec chartDrawnChoice(const char* key, const char* label, std::vector<std::string> choices)
{
    return {.key = key,
            .label = label,
            .defaultValue = {.kind = InputKind::Choice, .i = 0},
            .step = 1,
            .choices = std::move(choices)};
}

} // namespace

std::vector<InputSpec> structureInputs()
{
    return {chartDrawnChoice("structure", "Structure",
                             std::vector<std::string>(kChartDrawnStructures.begin(), kChartDrawnStructures.end()))};
}

void chartDrawnCompute(StudyOutput& out)
{
    out.clear();
    out.ownPane = false;
}

std::string structureName(int64_t index)
{
    // Checked while still signed, because casting -1 to size_t would give a huge index; 7 is the
    // first value too high.
    if (index < 0 || index >= int64_t(kChartDrawnStructures.size()))
        return "—";
    return kChartDrawnStructures[size_t(index)];
}

std::vector<InputSpec> ForecastConeStudy::inputs() const
{
    return {chartDrawnChoice("model", "Model", {"GARCH(1,1)", "EWMA"})};
}

std::string ForecastConeStudy::label() const
{
    // Index 1 is the second choice, EWMA; every other value reads as GARCH.
    return std::string("Forecast Cone: ") + (inputValue("model").i == 1 ? "EWMA" : "GARCH");
}

std::vector<InputSpec> RrPlannerStudy::inputs() const
{
    return {chartDrawnChoice("dir", "Direction", {"Long", "Short"}),
            {.key = "ratio",
             .label = "Reward ratio",
             .defaultValue = {.kind = InputKind::Real, .d = 2.0},
             .min = 0.5,
             .max = 10.0,
             .step = 0.5}};
}

std::string RrPlannerStudy::label() const
{
    return std::string("R:R ") + (inputValue("dir").i != 0 ? "SHORT" : "LONG");
}

std::vector<InputSpec> GreeksProfileStudy::inputs() const
{
    return {{.key = "delta", .label = "Show Delta", .defaultValue = {.kind = InputKind::Bool, .b = true}, .step = 1},
            {.key = "vega", .label = "Show Vega", .defaultValue = {.kind = InputKind::Bool, .b = false}, .step = 1}};
}

std::string OptionPayoffStudy::label() const
{
    return "Payoff: " + structureName(inputValue("structure").i);
}

std::string DeltaConeStudy::label() const
{
    return "Delta Cone: " + structureName(inputValue("structure").i);
}

std::string VegaConeStudy::label() const
{
    return "Vega Cone: " + structureName(inputValue("structure").i);
}

} // namespace veltrane::studies
