// The ladder's GPU path: the calls it makes to the GPU side (tests replace them), the child
// GL canvas once the path is on, and the crash flag's trip to the disk before GL is touched.
#pragma once

#include "ui/GpuCanvasHooks.h"

#include <QPointer>
#include <QWidget>

namespace veltrane {

struct DomGpuPath {
    GpuCanvasHooks hooks = GpuCanvasHooks::real();
    QPointer<QWidget> canvas;
    bool on = false;
    // The crash flag is on its way to the disk; GL is touched once it landed.
    bool flagPending = false;
};

} // namespace veltrane
