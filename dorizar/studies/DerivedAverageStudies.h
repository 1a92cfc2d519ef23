// Averages of what the compute engine derives for a study: the bars of a higher
// timeframe, or the line of another study on the same chart.
#pragma once

#include "studies/Study.h"

#include <string>
#include <vector>

namespace veltrane::studies {

class HtfMaStudy final : public Study {
public:
    std::string typeId() const override { return "htfma"; }
    std::string displayName() const override { return "HTF MA"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override;
    int32_t htfMultiple() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override;
};

class StudyMaStudy final : public Study {
public:
    std::string typeId() const override { return "studyma"; }
    std::string displayName() const override { return "Study MA"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override;
    std::vector<SourceRef> sourceRefs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override;
};

} // namespace veltrane::studies
