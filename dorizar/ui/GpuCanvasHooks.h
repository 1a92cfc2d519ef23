// What a GPU-presented view asks of the GPU side; tests replace the calls with fakes.
#pragma once

#include "ui/GpuProbe.h"
#include "ui/GpuRenderPolicy.h"

#include <functional>

class QObject;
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
    // Runs `watchdog` once `budgetMs` has passed, unless `view` is gone; a test keeps it and
    // runs it when it chooses. Empty: a timer on `view`.
    std::function<void(QObject* view, int budgetMs, std::function<void()> watchdog)> armWatchdog;

    static GpuCanvasHooks real();
};

} // namespace veltrane
