// The tool the chart's left button places drawings with, whether the owner lets the trader
// author drawings at all, and whether the owner refused to store the last one (the tool then
// stays). `Tool` is the chart's own tool enum, which Qt's meta-object needs inside the class.
#pragma once

namespace veltrane {

// What the preview of a tool's next click looks like: a line or a rectangle from the first
// anchor, two anchors joined and then to the pointer, or a level under the pointer.
enum class ChartPlacementShape { None, Line, Box, ThreeAnchors, Horizontal };

template <typename Tool>
struct ChartDrawingTool {
    Tool tool = Tool(0);
    bool authoring = true;
    bool notStored = false;

    ChartPlacementShape placementShape() const
    {
        switch (tool) {
        case Tool::Trendline:
        case Tool::Fib:
        case Tool::RiskReward:
            return ChartPlacementShape::Line;
        case Tool::Rect:
        case Tool::Vpvr:
            return ChartPlacementShape::Box;
        case Tool::Channel:
        case Tool::Fork:
            return ChartPlacementShape::ThreeAnchors;
        case Tool::Horizontal:
            return ChartPlacementShape::Horizontal;
        default:
            return ChartPlacementShape::None;
        }
    }
};

} // namespace veltrane
