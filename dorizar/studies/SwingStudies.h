// Market structure from confirmed pivots: swing labels with breaks of structure, and
// support/resistance zones clustered from the pivot prices. Both keep their results in
// members the chart reads after each compute; neither draws a line of its own.
#pragma once

#include "studies/Study.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::studies {

struct SwingPivot {
    int64_t bar = 0;
    int64_t confirmBar = 0; // bar + k: the first bar at which the pivot is known
    double price = 0;
    bool isHigh = false;
    // 0 none, 1 HH, 2 HL, 3 LH, 4 LL, 5 EQH, 6 EQL
    uint8_t label = 0;
};

struct StructureBreak {
    int64_t bar = 0;
    int64_t pivotBar = 0;
    double level = 0;
    bool upward = false;
};

struct SrZone {
    double low = 0;
    double high = 0;
    int32_t touches = 0;
};

// Input "k" of any study, clamped to 2..50.
int32_t pivotBarsInput(const Study& study);
// Confirmed pivots over a symmetric window of k bars; a forming last bar takes no part.
std::vector<SwingPivot> detectPivots(const StudyContext& context, int32_t k);
// The structure label's text ("HH" ...), empty for 0.
const char* swingLabelText(uint8_t label);

class SwingStructureStudy final : public Study {
public:
    std::string typeId() const override { return "swings"; }
    std::string displayName() const override { return "Swing Structure"; }
    bool ownPane() const override { return false; }
    bool hasMembers() const override { return true; }
    bool membersReady() const override { return !pivots.empty(); }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override;

    std::vector<SwingPivot> pivots;
    std::vector<StructureBreak> breaks;
};

class SrZonesStudy final : public Study {
public:
    std::string typeId() const override { return "srzones"; }
    std::string displayName() const override { return "Auto S/R Zones"; }
    bool ownPane() const override { return false; }
    bool hasMembers() const override { return true; }
    bool membersReady() const override { return !zones.empty(); }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override;

    // "max_zones" clamped to 1..16: how many zones the chart draws.
    int32_t maxZones() const;
    // "merge" clamped to 0.02..1.0 (percent of price).
    double mergePercent() const;

    std::vector<SrZone> zones; // rank order
};

} // namespace veltrane::studies
