#include "ui/GpuCanvasPath.h"

#include "ui/SkiaGlCanvas.h"

#include <QTimer>

#include <utility>

namespace veltrane {

GpuCanvasPath::~GpuCanvasPath()
{
    // The view's children go after its members: a canvas deleted then reports to no one.
    QObject::disconnect(lostOnDelete_);
}

void GpuCanvasPath::take(QWidget* canvas, QObject* view, SkiaGlCanvasOwner* owner)
{
    QObject::disconnect(lostOnDelete_);
    canvas_ = canvas;
    state_ = canvas ? State::Starting : State::Off;
    if (canvas)
        lostOnDelete_ = QObject::connect(canvas, &QObject::destroyed, view, [owner] { owner->onGpuPathLost(); },
                                         Qt::QueuedConnection);
}

bool GpuCanvasPath::activate()
{
    if (state_ != State::Starting || canvas_.isNull())
        return false;
    state_ = State::Active;
    return true;
}

QWidget* GpuCanvasPath::release()
{
    QObject::disconnect(lostOnDelete_);
    state_ = State::Off;
    return std::exchange(canvas_, nullptr).data();
}

GpuCanvasPath::FirstFrame GpuCanvasPath::firstFrame() const
{
    if (canvas() == nullptr)
        return FirstFrame::Gone;
    if (hooks.hasPresented(canvas()))
        return FirstFrame::Presented;
    return active() ? FirstFrame::Missed : FirstFrame::Gone;
}

void GpuCanvasPath::armWatchdog(QObject* view, std::function<void()> watchdog) const
{
    if (hooks.armWatchdog)
        hooks.armWatchdog(view, hooks.firstFrameBudgetMs, std::move(watchdog));
    else
        QTimer::singleShot(hooks.firstFrameBudgetMs, view, std::move(watchdog));
}

} // namespace veltrane
