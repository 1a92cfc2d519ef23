#include "ui/GpuCanvasHooks.h"

#include "ui/SkiaGlCanvas.h"

namespace veltrane {

GpuCanvasHooks GpuCanvasHooks::real()
{
    GpuCanvasHooks hooks;
    hooks.policy = [] { return gpuRenderPolicy(); };
    hooks.persistedVerdict = [] { return GpuProbe::persistedVerdict(); };
    hooks.scheduleSelfTest = [] { GpuProbe::scheduleAsyncSelfTest(); };
    hooks.createCanvas = [](SkiaGlCanvasOwner* owner, QWidget* parent) -> QWidget* {
        return new SkiaGlCanvas(owner, parent);
    };
    hooks.startGl = [](QWidget* canvas) {
        if (auto* gl = qobject_cast<SkiaGlCanvas*>(canvas))
            gl->grabFramebuffer();
    };
    hooks.hasPresented = [](QWidget* canvas) {
        const auto* gl = qobject_cast<SkiaGlCanvas*>(canvas);
        return gl != nullptr && gl->hasPresented();
    };
    return hooks;
}

} // namespace veltrane
