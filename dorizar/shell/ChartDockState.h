#pragma once

namespace veltrane {

// How a dock sits, as the self-test reads it of the main chart dock; the defaults are the
// reading when there is no dock.
struct ChartDockState {
    bool dockNull = true;
    bool areaNull = true;
    bool closed = true;
    bool floating = false;
    bool autoHide = false;
    bool dockVisible = false;
    bool currentTab = false;
    bool areaVisible = false;
};

} // namespace veltrane
