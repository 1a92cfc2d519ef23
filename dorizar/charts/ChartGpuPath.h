// The chart's GPU path: the calls it makes to the GPU side (tests replace them), the child
// GL canvas once the path is on, and the crash flag's trip to the disk before GL is touched.
#pragma once

#include "ui/GpuCanvasHooks.h"

class QWidget;

namespace veltrane {

struct ChartGpuPath {
    GpuCanvasHooks hooks = GpuCanvasHooks::real();
    QWidget* canvas = nullptr;
    bool active = false;
    // The crash flag is on its way to the disk; GL is touched once it landed.
    bool flagPending = false;
};

} // namespace veltrane
