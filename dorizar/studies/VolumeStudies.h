// Studies of the bars' volume and its buy/sell split: up and down volume, on-balance
// volume, bar delta, cumulative delta, an RSI of the cumulative delta, and the VWAP
// restarted at each trading day.
#pragma once

#include "studies/Study.h"

#include <string>
#include <vector>

namespace veltrane::studies {

// The trading day of a bar time (seconds, or milliseconds above 1e12) for a day that
// rolls at `boundaryHour` UTC.
int64_t sessionDayIndex(int64_t time, int32_t boundaryHour);

// A Wilder RSI of x that steps over NaN points; a line that never moves reads 50.
std::vector<double> rsiOfSeries(const std::vector<double>& x, int64_t period);

// Buy minus sell volume summed bar by bar, restarting at each trading day when `reset`
// is on; NaN at bars whose volume has no buy/sell split.
std::vector<double> cumulativeDeltaLine(const Bar* bars, uint64_t count, bool reset, int32_t boundaryHour);

class VolumeStudy final : public Study {
public:
    std::string typeId() const override { return "volume"; }
    std::string displayName() const override { return "Volume"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override { return {}; }
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

class ObvStudy final : public Study {
public:
    std::string typeId() const override { return "obv"; }
    std::string displayName() const override { return "OBV"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override { return {}; }
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

class DeltaStudy final : public Study {
public:
    std::string typeId() const override { return "delta"; }
    std::string displayName() const override { return "Delta"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override { return {}; }
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override { return "Delta"; }
};

class CvdStudy final : public Study {
public:
    std::string typeId() const override { return "cvd"; }
    std::string displayName() const override { return "Cumulative Delta"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override;
};

class ClimaxRsiStudy final : public Study {
public:
    std::string typeId() const override { return "climaxrsi"; }
    std::string displayName() const override { return "Climax RSI"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override;
};

class VwapStudy final : public Study {
public:
    std::string typeId() const override { return "vwap"; }
    std::string displayName() const override { return "VWAP"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override;
};

} // namespace veltrane::studies
