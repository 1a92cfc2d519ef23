#pragma once

// What a repair of a saved dock arrangement found and changed; filled by the repair.

namespace veltrane {

struct DockStateRepairReport {
    bool parsed = false;
    bool changed = false;
    int collapsed = 0; // wrapper splitters folded, net of the unit wrappers kept
    int droppedFloats = 0;
    int containersBefore = 0;
    int containersAfter = 0;
    int widgetsBefore = 0;
    int widgetsAfter = 0;
    int depthBefore = 0;
    int depthAfter = 0;
};

} // namespace veltrane
