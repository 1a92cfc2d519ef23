// The ladder's objects as one view for whatever reads one of them whole (tests, benches):
// each is reached through the object that owns it, not through a getter per field.
#pragma once

namespace veltrane {

class DomClickTrading;
class DomFlowDetector;
class DomFlowGauges;
class DomHeaderTargets;
class DomOrderMarks;
class DomPointerState;
class DomRowGrid;
class DomStatsBox;
struct DomBookQuote;
struct DomFrameLayout;
struct DomLadderSettings;
struct DomPressTargets;
struct DomResizeTiming;

struct DomLadderParts {
    const DomRowGrid& grid;
    const DomLadderSettings& settings;
    const DomBookQuote& quote;
    const DomClickTrading& trading;
    const DomOrderMarks& orders;
    const DomStatsBox& stats;
    const DomPointerState& pointer;
    const DomPressTargets& targets;
    const DomHeaderTargets& header;
    // The geometry the last frame with a book was drawn with.
    const DomFrameLayout& frame;
    const DomFlowDetector& flowDetector;
    const DomFlowGauges& flowGauges;
    const DomResizeTiming& resize;
};

} // namespace veltrane
