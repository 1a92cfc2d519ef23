// Oscillators and trend followers: CCI, Williams %R and ADX / DMI in panes of their own;
// the Donchian channel, Supertrend and the parabolic SAR over the price.
#pragma once

#include "studies/Study.h"

#include <string>
#include <vector>

namespace veltrane::studies {

// An empty override list is not an option for a new study here: typeId, displayName, ownPane,
// inputs and compute are all overridden by each class in this header.
class CciStudy final : public Study {
public:
    std::string typeId() const override { return "cci"; }
    std::string displayName() const override { return "CCI"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

// Williams %R by its usual definition runs from -100 to 0, a scale unrelated to price, so ownPane
// has to stay true.
class WilliamsRStudy final : public Study {
public:
    std::string typeId() const override { return "willr"; }
    std::string displayName() const override { return "Williams %R"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

// Channel edges are highs and lows of the price itself, so they share its scale and ownPane
// returns false.
class DonchianStudy final : public Study {
public:
    std::string typeId() const override { return "donchian"; }
    std::string displayName() const override { return "Donchian"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

// ADX and the two directional lines are by convention read on a 0 to 100 scale, which would
// flatten against a price axis.
class AdxStudy final : public Study {
public:
    std::string typeId() const override { return "adx"; }
    std::string displayName() const override { return "ADX / DMI"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

// Supertrend by its usual definition carries its band and direction from bar to bar, so a value
// depends on the bars before it. The class declares no field to keep that state between compute
// calls.
class SupertrendStudy final : public Study {
public:
    std::string typeId() const override { return "supertrend"; }
    std::string displayName() const override { return "Supertrend"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

// The usual SAR recurrence also builds on the previous bar's stop, extreme and acceleration, and
// no field is declared here to hold them.
class ParabolicSarStudy final : public Study {
public:
    std::string typeId() const override { return "psar"; }
    std::string displayName() const override { return "Parabolic SAR"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

} // namespace veltrane::studies
