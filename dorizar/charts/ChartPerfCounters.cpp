// The record of the chart's last frames and what is read off it: the percentile, jitter,
// rate, the log line and the PERF display.
#include "charts/ChartPerfCounters.h"

#include "services/Logger.h"
#include "ui/ArgbColor.h"
#include "ui/ChartTheme.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace veltrane {

namespace {

constexpr int kJitterMinFrames = 20;
constexpr int64_t kPerfFpsWindowMs = 1000;
constexpr float kPerfHudFontSize = 9.0f;
// The five baselines fall 14, 26, 38, 50 and 62 pixels below the box's top; a sixth, at 74, would
// need a taller box.
constexpr float kPerfHudHeight = 70.0f;
// Counted in UTF-16 units: 28 take at most 84 bytes of UTF-8, which with the 11 bytes of the
// prefix and the terminator just fill the 96 bytes of perfHudLine.
constexpr int kPerfHudRendererChars = 28;
constexpr int kPerfSummaryBytes = 768;

// Writes `value` at the ring's index and advances it, the count growing up to the size.
void pushPerfRing(std::array<double, ChartPerfCounters::kRingFrames>& ring, int& index, int& count, double value)
{
    ring[size_t(index)] = value;
    // After slot 255 the index wraps to 0, and once the count has reached 256 each push overwrites
    // the oldest value.
    index = (index + 1) % ChartPerfCounters::kRingFrames;
    count = std::min(count + 1, ChartPerfCounters::kRingFrames);
}

// Text past 95 bytes is cut; the attribute lets the compiler check the arguments against the
// format.
[[gnu::format(printf, 1, 2)]] QByteArray perfHudLine(const char* format, ...)
{
    char buffer[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return QByteArray(buffer);
}

// While this is empty the environment variable decides, so a stored false differs from no
// override.
std::optional<bool>& perfHudOverride()
{
    static std::optional<bool> forced;
    return forced;
}

} // namespace

void ChartPerfCounters::recordFrame(double ms, int64_t nowMs)
{
    lastFrameMs_ = ms;
    // The spread is measured against the mean as it stood before this frame, so it comes first.
    // With a mean of 10 ms and no spread yet, a 14 ms frame sets the spread to 4, then moves the
    // mean to 11. The first frame has no mean to stray from.
    if (expectedFrameMs > 0)
        frameSpreadMs = runningMean(frameSpreadMs, std::abs(ms - expectedFrameMs));
    expectedFrameMs = runningMean(expectedFrameMs, ms);
    pushPerfRing(frameMs_, frameIndex_, frameCount_, ms);
    // Both rings are pushed once per frame, so a slot holds the duration and the end stamp of the
    // same frame.
    pushPerfRing(frameStampMs_, stampIndex_, stampCount_, double(nowMs));
    if (fpsWindowStartMs_ == 0)
        fpsWindowStartMs_ = nowMs;
    ++fpsWindowFrames_;
    const int64_t elapsed = nowMs - fpsWindowStartMs_;
    // Dividing by the time really elapsed keeps a window that closes late from overstating the
    // rate: 30 frames over 1500 ms give 20. The closing frame is counted in the old window, and
    // its stamp opens the next.
    if (elapsed >= kPerfFpsWindowMs) {
        fps_ = double(fpsWindowFrames_) * 1000.0 / double(elapsed);
        fpsWindowStartMs_ = nowMs;
        fpsWindowFrames_ = 0;
    }
}

void ChartPerfCounters::recordRecordingFrame(double ms)
{
    if (expectedRecordingFrameMs > 0)
        recordingFrameSpreadMs = runningMean(recordingFrameSpreadMs, std::abs(ms - expectedRecordingFrameMs));
    expectedRecordingFrameMs = runningMean(expectedRecordingFrameMs, ms);
}

double ChartPerfCounters::frameTimePercentile(double p) const
{
    const int count = frameCount_;
    if (count == 0)
        return 0;
    // Sorts a copy, because the ring's slots must keep their order for later pushes. Until the
    // ring is full its frames lie in slots 0 to count - 1, so the unused zeros stay out of the
    // sort.
    std::array<double, kRingFrames> sorted = frameMs_;
    std::sort(sorted.begin(), sorted.begin() + count);
    // Takes the nearest rank without interpolating: with 20 frames, p = 95 gives 19 * 0.95 =
    // 18.05, so slot 18. The clamp keeps a p outside 0..100 on a recorded frame.
    const long at = std::clamp<long>(std::lround(double(count - 1) * p / 100.0), 0, count - 1);
    return sorted[size_t(at)];
}

double ChartPerfCounters::frameJitterMs() const
{
    const int count = stampCount_;
    if (count < kJitterMinFrames)
        return -1;
    // Oldest first: a full ring starts at its write index.
    const int oldest = count < kRingFrames ? 0 : stampIndex_;
    // One pass gathers the sum and the sum of squares of the count - 1 intervals. Equal numbers of
    // 16 and 18 ms give a mean of 17, a mean square of 290 and so a deviation of 1.
    double sum = 0;
    double sumSquares = 0;
    double previous = frameStampMs_[size_t(oldest)];
    for (int i = 1; i < count; ++i) {
        const double stamp = frameStampMs_[size_t((oldest + i) % kRingFrames)];
        const double interval = stamp - previous;
        sum += interval;
        sumSquares += interval * interval;
        previous = stamp;
    }
    const double n = double(count - 1);
    const double mean = sum / n;
    // Rounding can take the variance of near-equal intervals just below zero, where sqrt would
    // return NaN.
    return std::sqrt(std::max(0.0, sumSquares / n - mean * mean));
}

std::array<QByteArray, ChartPerfCounters::kHudLines> ChartPerfCounters::hudLines(const std::optional<QString>& glRenderer) const
{
    QByteArray backend;
    if (glRenderer) {
        const QByteArray renderer = glRenderer->left(kPerfHudRendererChars).toUtf8();
        backend = perfHudLine("PERF \xC2\xB7 GL %s", renderer.constData());
    } else {
        backend = perfHudLine("PERF \xC2\xB7 RASTER");
    }
    // The skip figure is an unsigned difference, so draws must not run ahead of paints.
    return {
        backend,
        perfHudLine("paint %.2f/%.2f/%.2f ms", frameTimePercentile(50), frameTimePercentile(95), lastFrameMs_),
        perfHudLine("fps %.0f  draw %llu skip %llu", fps_, static_cast<unsigned long long>(draws),
                    static_cast<unsigned long long>(paints - draws)),
        perfHudLine("rec %llu img %llu stdy %llu", static_cast<unsigned long long>(layerRec),
                    static_cast<unsigned long long>(imgRaster), static_cast<unsigned long long>(studyCompute)),
        perfHudLine("chrm %llu/%llu", static_cast<unsigned long long>(chromeHit),
                    static_cast<unsigned long long>(chromeMiss)),
    };
}

void ChartPerfCounters::paintHud(QPainter& painter, const std::array<QByteArray, kHudLines>& lines, float plotRight,
                                 float plotTop, const ChartTheme& theme)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kPerfHudFontSize;
    float widest = 0;
    for (const QByteArray& line : lines)
        widest = std::max(widest, measureSkText(font, line.constData(), size_t(line.size())));
    const float w = widest + 12;
    const float left = plotRight - w - 6;
    const float top = plotTop + 4;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(left, top, w, kPerfHudHeight), QColor::fromRgba(withAlpha(theme.bgPanel, 0xE6)));
    QPen border(QColor::fromRgba(theme.borderStrong), 1);
    border.setCosmetic(true);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(left, top, w, kPerfHudHeight));
    for (size_t i = 0; i < lines.size(); ++i) {
        const uint32_t argb = i == 0 ? theme.accent : theme.fgSecondary;
        drawSkText(&painter, lines[i].constData(), left + 6, top + 14 + 12 * float(i), font, QColor::fromRgba(argb));
    }
    painter.restore();
}

void ChartPerfCounters::log(const QString& symbol) const
{
    logFormat(LogLevel::Info,
              "chartv3 perf [{}] {}: paints={} draws={} blits={} layerRec={} imgRaster={} studyCompute={} "
              "updates={} idleTicks={} p50={:.2f}ms p95={:.2f}ms last={:.2f}ms fps={:.1f}",
              "tick", symbol.toStdString(), paints, draws, blits, layerRec, imgRaster, studyCompute, updates,
              idleTicks, frameTimePercentile(50), frameTimePercentile(95), lastFrameMs_, fps_);
}

// The rate here is paints over the step's duration, not the rolling fps_: 120 paints in 2000 ms
// give 60. The tallies run from the last reset, so they describe the step alone only if cleared
// when it began. A duration of zero is taken as 1 ms.
QByteArray ChartPerfCounters::summaryLine(const char* step, int64_t durationMs, uint64_t events) const
{
    using ull = unsigned long long;
    char line[kPerfSummaryBytes];
    std::snprintf(line, sizeof line,
                  "VELTRANE_PERF scenario=%s dur=%lldms events=%llu paints=%llu draws=%llu blits=%llu "
                  "layerRec=%llu imgRaster=%llu studyCompute=%llu updates=%llu idleTicks=%llu chromeHit=%llu "
                  "chromeMiss=%llu geomMs=%.1f recMs=%.1f rastMs=%.1f blitMs=%.1f sgridMs=%.1f slayerMs=%.1f "
                  "soverMs=%.1f schromeMs=%.1f sdynMs=%.1f p50=%.2fms p95=%.2fms jitter=%.2fms fps=%.1f",
                  step, static_cast<long long>(durationMs), ull(events), ull(paints), ull(draws), ull(blits),
                  ull(layerRec), ull(imgRaster), ull(studyCompute), ull(updates), ull(idleTicks), ull(chromeHit),
                  ull(chromeMiss), geomNs / 1e6, recNs / 1e6, rastNs / 1e6, blitNs / 1e6, sgridNs / 1e6,
                  slayerNs / 1e6, soverNs / 1e6, schromeNs / 1e6, sdynNs / 1e6, frameTimePercentile(50),
                  frameTimePercentile(95), frameJitterMs(), double(paints) * 1000.0 / double(std::max<int64_t>(durationMs, 1)));
    return QByteArray(line);
}

bool ChartPerfCounters::switchOn(const QByteArray& value)
{
    return value == "1";
}

bool ChartPerfCounters::hudEnabled()
{
    // The variable is read on the first call only, while the override is looked up on each call
    // and can change at any time.
    static const bool on = switchOn(qgetenv("VELTRANE_PERF"));
    return perfHudOverride().value_or(on);
}

void ChartPerfCounters::setHudForTest(std::optional<bool> on)
{
    perfHudOverride() = on;
}

bool ChartPerfCounters::scenarioRequested()
{
    // Being set is enough, whatever the value, unlike the HUD's switch.
    static const bool on = qEnvironmentVariableIsSet("VELTRANE_PERF_SCENARIO");
    return on;
}

bool ChartPerfCounters::targetIsFile(const QString& target)
{
    // A bare "perf.txt" is therefore no file target, while "./perf.txt" is.
    return target.contains(QLatin1Char('/')) || target.contains(QLatin1Char('\\'));
}

} // namespace veltrane
