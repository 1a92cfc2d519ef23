// The tool the chart's left button places drawings with, whether the owner lets the trader
// author drawings at all, and whether the owner refused to store the last one (the tool then
// stays). `Tool` is the chart's own tool enum, which Qt's meta-object needs inside the class.
#pragma once

namespace veltrane {

template <typename Tool>
struct ChartDrawingTool {
    Tool tool = Tool(0);
    bool authoring = true;
    bool notStored = false;
};

} // namespace veltrane
