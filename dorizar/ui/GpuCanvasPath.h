// A GPU-presented view's GPU path: the calls it makes to the GPU side (tests replace them),
// the child GL canvas once the path is on, and the crash flag's trip to the disk before GL
// is touched. The canvas is watched: one deleted under the view reads as none.
#pragma once

#include "ui/GpuCanvasHooks.h"

#include <QPointer>
#include <QWidget>

namespace veltrane {

struct GpuCanvasPath {
    GpuCanvasHooks hooks = GpuCanvasHooks::real();
    QPointer<QWidget> canvas;
    bool active = false;
    // The crash flag is on its way to the disk; GL is touched once it landed.
    bool flagPending = false;
};

} // namespace veltrane
