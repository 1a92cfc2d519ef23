// A GPU-presented view's GPU path: the calls it makes to the GPU side (tests replace them),
// the child GL canvas once the path is on, and the crash flag's trip to the disk before GL
// is touched. The path is active only while its canvas lives: a canvas deleted under the
// view reads as none, and reports the path lost to the view so it paints on raster again.
#pragma once

#include "ui/GpuCanvasHooks.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace veltrane {

class SkiaGlCanvasOwner;

class GpuCanvasPath {
public:
    GpuCanvasPath() = default;
    GpuCanvasPath(const GpuCanvasPath&) = delete;
    GpuCanvasPath& operator=(const GpuCanvasPath&) = delete;
    ~GpuCanvasPath();

    GpuCanvasHooks hooks = GpuCanvasHooks::real();
    // The crash flag is on its way to the disk; GL is touched once it landed.
    bool flagPending = false;

    // Frames go to a live canvas.
    bool active() const { return state_ == State::Active && !canvas_.isNull(); }
    // The canvas GL starts on or frames go to; null when off or once deleted.
    QWidget* canvas() const { return canvas_.data(); }
    // A canvas was taken and not released, alive or deleted since: what a loss has to undo.
    bool taken() const { return state_ != State::Off; }

    // Takes `canvas` for GL to start on. Should it be deleted under the view, `owner` hears
    // the path lost, queued on `view`.
    void take(QWidget* canvas, QObject* view, SkiaGlCanvasOwner* owner);
    // Frames go to the taken canvas from now; false when none is taken or it is gone.
    bool activate();
    // Ends the path and gives back its canvas if it still lives, for the view to drop.
    QWidget* release();

    // What the first frame's watchdog finds: the path gone or lost meanwhile, a frame
    // presented (GL started safely), or the path still on with nothing presented.
    enum class FirstFrame { Gone, Presented, Missed };
    FirstFrame firstFrame() const;
    // `watchdog` runs through the hooks once the first frame's budget has passed, on `view`.
    void armWatchdog(QObject* view, std::function<void()> watchdog) const;

private:
    enum class State { Off, Starting, Active };
    QPointer<QWidget> canvas_;
    State state_ = State::Off;
    QMetaObject::Connection lostOnDelete_;
};

} // namespace veltrane
