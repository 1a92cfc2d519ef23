// What a chart's painting has cost: counts of paints, draws and recordings, running means
// of the frame times, the time of each step and a ring of the last frames for the
// percentiles, the jitter and the HUD.
#pragma once

#include <array>
#include <cstdint>

namespace veltrane {

// The chart's painting work since construction or the last resetPerfCounters, which
// clears the whole block. The time accumulators hold nanoseconds.
struct ChartPerfCounters {
    static constexpr int kRingFrames = 256;

    uint64_t paints = 0;
    uint64_t draws = 0;
    uint64_t blits = 0;
    uint64_t layerRec = 0;
    uint64_t imgRaster = 0;
    uint64_t heatGuiRasters = 0;
    // Frames that kept the frame before while the pool made the layer's image.
    uint64_t layerWaits = 0;
    uint64_t studyCompute = 0;
    uint64_t updates = 0;
    // Live frames the paint pacer held back for a later window.
    uint64_t pacedWaits = 0;
    // Granted frames that found their pass spent and showed the frame before.
    uint64_t passYields = 0;
    uint64_t idleTicks = 0;
    uint64_t chromeHit = 0;
    uint64_t chromeMiss = 0;
    // Running means of the frame times, of all frames and of those that drew the whole
    // scene: what the next frame is expected to cost. frameSpreadMs is the running mean
    // of how far frames strayed from expectedFrameMs.
    double expectedFrameMs = 0;
    double frameSpreadMs = 0;
    double expectedFullRenderMs = 0;
    // And of the frames that recorded the layers again, the recording included, with
    // the running mean of how far they strayed from it.
    double expectedRecordingFrameMs = 0;
    double recordingFrameSpreadMs = 0;
    double geomNs = 0;
    double recNs = 0;
    double rastNs = 0;
    double blitNs = 0;
    double sgridNs = 0;
    double slayerNs = 0;
    double soverNs = 0;
    double schromeNs = 0;
    double sdynNs = 0;
    std::array<double, kRingFrames> frameMs{};
    int frameCount = 0;
    int frameIndex = 0;
    // Wall-clock ms since the epoch at which those frames ended.
    std::array<double, kRingFrames> frameStampMs{};
    int stampCount = 0;
    int stampIndex = 0;
    double lastFrameMs = 0;
    int64_t fpsWindowStartMs = 0;
    int fpsWindowFrames = 0;
    double fps = 0;

    // The p-th percentile of the ring's frame times; 0 without recorded frames.
    double frameTimePercentile(double p) const;
    // The standard deviation of the intervals between the ring's frames; -1 under 20.
    double frameJitterMs() const;
};

} // namespace veltrane
