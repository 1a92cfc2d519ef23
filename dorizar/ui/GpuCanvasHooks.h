// What a GPU-presented view asks of the GPU side; tests replace the calls with fakes.
#pragma once

#include "ui/GpuProbe.h"
#include "ui/GpuRenderPolicy.h"

#include <functional>

class QWidget;

namespace veltrane {

class SkiaGlCanvasOwner;

struct GpuCanvasHooks {
    std::function<GpuRenderPolicy()> policy;
    std::function<GpuProbeVerdict()> persistedVerdict;
    std::function<void()> scheduleSelfTest;
    std::function<QWidget*(SkiaGlCanvasOwner* owner, QWidget* parent)> createCanvas;
    // Forces the GL start; a failure calls the owner's onGpuPathLost before it returns.
    std::function<void(QWidget* canvas)> startGl;
    // True once a frame reached the screen; a grab or a hidden window never counts.
    std::function<bool(QWidget* canvas)> hasPresented;
    // How long a switched-on GPU path may take to present its first frame.
    int firstFrameBudgetMs = 1500;

    static GpuCanvasHooks real();
};

} // namespace veltrane
