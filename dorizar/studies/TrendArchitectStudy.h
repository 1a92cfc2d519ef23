// Redav Uravizara: condenses the bar history into one read-out of trend, momentum and
// regime at the newest bar. It draws no lines; its side panel reads `panelState`.
#pragma once

#include "studies/Study.h"
#include "studies/TrendPanelState.h"

#include <string>
#include <vector>

namespace veltrane::studies {

class TrendArchitectStudy final : public Study {
public:
    std::string typeId() const override { return "trendarchitect"; }
    std::string displayName() const override { return "Redav Uravizara"; }
    bool ownPane() const override { return false; }
    bool hasMembers() const override { return true; }
    bool membersReady() const override { return state_.ready; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override { return displayName(); }

    const TrendPanelState& panelState() const { return state_; }

private:
    TrendPanelState state_;
};

} // namespace veltrane::studies
