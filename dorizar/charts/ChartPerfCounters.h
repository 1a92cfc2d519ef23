// What a chart's painting has cost: counts of paints, draws and recordings, running means
// of the frame times, the time of each step and a ring of the last frames for the
// percentiles, the jitter and the HUD.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QPainter;

namespace veltrane {

struct ChartTheme;

// The chart's painting work since construction or the last resetPerfCounters, which
// clears the whole block. The tallies and time accumulators (nanoseconds) are added to by
// the painting; the record of the last frames is the counters' own: its write index stays
// in the ring, its count never passes the ring's size, and the rate is that of the last
// whole second of frames.
class ChartPerfCounters {
public:
    static constexpr int kRingFrames = 256;
    static constexpr int kHudLines = 5;

    uint64_t paints = 0;
    uint64_t draws = 0;
    uint64_t blits = 0;
    uint64_t layerRec = 0;
    uint64_t imgRaster = 0;
    // Heat layers recorded and rasterised on the GUI thread.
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

    // What the next frame is expected to cost, learnt from `ms`: the first frame alone,
    // then a quarter of each new one.
    static double runningMean(double mean, double ms) { return mean <= 0 ? ms : 0.75 * mean + 0.25 * ms; }

    // A frame that took `ms` and ended at nowMs (wall clock).
    void recordFrame(double ms, int64_t nowMs);
    // A frame that recorded the layers again took `ms`, the recording included.
    void recordRecordingFrame(double ms);

    double lastFrameMs() const { return lastFrameMs_; }
    // Frames per second over the last whole second of frames; 0 before one has passed.
    double fps() const { return fps_; }
    // Frames in the ring, at most kRingFrames.
    int frameCount() const { return frameCount_; }
    // Where the next frame goes: the oldest frame once the ring is full.
    int ringIndex() const { return frameIndex_; }
    // The frame time in a slot of the ring, the slot taken round it.
    double frameMsAt(int slot) const { return frameMs_[size_t(((slot % kRingFrames) + kRingFrames) % kRingFrames)]; }

    // The p-th percentile of the ring's frame times; 0 without recorded frames.
    double frameTimePercentile(double p) const;
    // The standard deviation of the intervals between the ring's frames; -1 under 20.
    double frameJitterMs() const;

    // The PERF display's lines; without a renderer the raster path draws.
    std::array<QByteArray, kHudLines> hudLines(const std::optional<QString>& glRenderer) const;
    // The display at the plot's top right corner.
    static void paintHud(QPainter& painter, const std::array<QByteArray, kHudLines>& lines, float plotRight,
                         float plotTop, const ChartTheme& theme);
    // The periodic log line.
    void log(const QString& symbol) const;
    // The scenario's line for a step of durationMs that sent `events` input events.
    QByteArray summaryLine(const char* step, int64_t durationMs, uint64_t events) const;

    // VELTRANE_PERF is "1", read once per process: the HUD is drawn and the log line written.
    static bool hudEnabled();
    // The switch's rule on one value of the variable.
    static bool switchOn(const QByteArray& value);
    // Tests draw the HUD without the variable; nullopt goes back to it.
    static void setHudForTest(std::optional<bool> on);
    // Whether this process runs the scripted performance scenario (VELTRANE_PERF_SCENARIO).
    static bool scenarioRequested();
    // A scenario target with a slash or backslash is a file the lines are appended to.
    static bool targetIsFile(const QString& target);

private:
    std::array<double, kRingFrames> frameMs_{};
    int frameCount_ = 0;
    int frameIndex_ = 0;
    // Wall-clock ms since the epoch at which those frames ended.
    std::array<double, kRingFrames> frameStampMs_{};
    int stampCount_ = 0;
    int stampIndex_ = 0;
    double lastFrameMs_ = 0;
    int64_t fpsWindowStartMs_ = 0;
    int fpsWindowFrames_ = 0;
    double fps_ = 0;
};

} // namespace veltrane
