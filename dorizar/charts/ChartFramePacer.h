// What a chart's frames claim of the window's paint budget: the frame interval the screen's
// rate gives, and what the next frame is expected to cost from what the chart's frames cost
// before and what the frame will have to do.
#pragma once

namespace veltrane {

class ChartPerfCounters;

// What the next frame will do, as the chart sees it before preparing it.
struct ChartFrameOutlook {
    // The scene's key moved, the layer image changed or the surface shows nothing yet.
    bool wholeScene = false;
    // The layers are recorded again before the frame paints.
    bool recordsLayers = false;
    // The chart has rendered bars on its surface before.
    bool barsRendered = false;
    // Bars in view, or loaded and not laid out yet.
    bool hasBars = false;
    // The surface's size in millions of device pixels.
    double megapixels = 0;
};

class ChartFramePacer {
public:
    static constexpr int kMinFrameMs = 6;
    static constexpr int kMaxFrameMs = 32;
    static constexpr int kDefaultFrameMs = 16;
    // What a chart that never recorded its layers claims for its first recording: claiming
    // nothing, a desk's charts all painted their first bars in one pass, 10-20 ms at start-up.
    static constexpr double kFirstRecordingFrameMs = 2.0;

    // floor(1000 / hz) clamped to 6..32 ms; 16 ms for no screen or 1 Hz or less.
    static int intervalForRate(double hz);

    // What a first render with bars has cost the charts of this process, per million
    // device pixels: the first renders of a desk land together, and a chart that never
    // rendered knows its own cost no better than its neighbours'. 0 before any; never
    // negative, and only a render that drew pixels in some time counts.
    static double firstBarsMsPerMegapixel();
    static void noteFirstBarsRender(double megapixels, double ms);
    // Tests start from a process that rendered nothing.
    static void forgetFirstBarsRenders();

    // What a chart's first render with bars is expected to cost: the process's first
    // renders scaled to its size, or the whole budget before any was measured.
    static double firstBarsRenderEstimateMs(double megapixels);
    // What rendering the scene whole costs: what this chart's whole renders cost once it
    // rendered bars, a first render's estimate before, nothing without bars.
    static double fullRenderEstimateMs(const ChartPerfCounters& perf, const ChartFrameOutlook& next);
    // What the next frame should cost: a whole scene once its key moved, a recording once
    // the layers' key did, else a usual frame.
    static double expectedNextFrameMs(const ChartPerfCounters& perf, const ChartFrameOutlook& next);
};

} // namespace veltrane
