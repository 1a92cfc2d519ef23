// The chart's own performance counters: frame times, the periodic log line and the PERF
// display over the plot; the ring's percentile and jitter are the counters' own.
#include "charts/ChartCanvasV3.h"

#include "services/Logger.h"
#include "ui/ArgbColor.h"
#include "ui/PaintTimeWindow.h"
#include "ui/SkiaGlCanvas.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace veltrane {

namespace {

constexpr float kPerfHudFontSize = 9.0f;
constexpr float kPerfHudHeight = 70.0f;
constexpr int kPerfHudRendererChars = 28;
constexpr int64_t kPerfFpsWindowMs = 1000;

std::optional<bool>& perfHudOverride()
{
    static std::optional<bool> forced;
    return forced;
}

// Writes `value` at the ring's index and advances it, the count growing up to the size.
void pushPerfRing(std::array<double, ChartCanvasV3::kPerfRingFrames>& ring, int& index, int& count, double value)
{
    ring[size_t(index)] = value;
    index = (index + 1) % ChartCanvasV3::kPerfRingFrames;
    count = std::min(count + 1, ChartCanvasV3::kPerfRingFrames);
}

[[gnu::format(printf, 1, 2)]] QByteArray perfHudLine(const char* format, ...)
{
    char buffer[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return QByteArray(buffer);
}

} // namespace

bool ChartCanvasV3::perfSwitchOn(const QByteArray& value)
{
    return value == "1";
}

bool ChartCanvasV3::perfHudEnabled()
{
    static const bool on = perfSwitchOn(qgetenv("VELTRANE_PERF"));
    return perfHudOverride().value_or(on);
}

void ChartCanvasV3::setPerfHudForTest(std::optional<bool> on)
{
    perfHudOverride() = on;
}

bool ChartCanvasV3::perfScenarioRequested()
{
    static const bool on = qEnvironmentVariableIsSet("VELTRANE_PERF_SCENARIO");
    return on;
}

bool ChartCanvasV3::perfTargetIsFile(const QString& target)
{
    return target.contains(QLatin1Char('/')) || target.contains(QLatin1Char('\\'));
}

void ChartCanvasV3::recordFrameTime(double ms)
{
    perf.lastFrameMs = ms;
    if (perf.expectedFrameMs > 0)
        perf.frameSpreadMs = runningFrameMean(perf.frameSpreadMs, std::abs(ms - perf.expectedFrameMs));
    perf.expectedFrameMs = runningFrameMean(perf.expectedFrameMs, ms);
    pushPerfRing(perf.frameMs, perf.frameIndex, perf.frameCount, ms);
    const int64_t now = nowMs();
    pushPerfRing(perf.frameStampMs, perf.stampIndex, perf.stampCount, double(now));
    if (perf.fpsWindowStartMs == 0)
        perf.fpsWindowStartMs = now;
    ++perf.fpsWindowFrames;
    const int64_t elapsed = now - perf.fpsWindowStartMs;
    if (elapsed >= kPerfFpsWindowMs) {
        perf.fps = double(perf.fpsWindowFrames) * 1000.0 / double(elapsed);
        perf.fpsWindowStartMs = now;
        perf.fpsWindowFrames = 0;
    }
    chartPaintTimes().record(ms);
}

void ChartCanvasV3::recordRecordingFrameTime(double ms)
{
    if (perf.expectedRecordingFrameMs > 0)
        perf.recordingFrameSpreadMs
            = runningFrameMean(perf.recordingFrameSpreadMs, std::abs(ms - perf.expectedRecordingFrameMs));
    perf.expectedRecordingFrameMs = runningFrameMean(perf.expectedRecordingFrameMs, ms);
}

namespace {

double& firstBarsMsPerMegapixel()
{
    static double rate = 0;
    return rate;
}

} // namespace

double ChartCanvasV3::firstBarsRenderMsPerMegapixel()
{
    return firstBarsMsPerMegapixel();
}

void ChartCanvasV3::noteFirstBarsRender(double megapixels, double ms)
{
    if (!(megapixels > 0) || !(ms > 0))
        return;
    const double rate = ms / megapixels;
    double& known = firstBarsMsPerMegapixel();
    // Up at once, down over a few renders: a claim under what renders cost lets several
    // into one pass, one over it only spreads them over more windows.
    known = known <= 0 || rate > known ? rate : 0.75 * known + 0.25 * rate;
}

void ChartCanvasV3::forgetFirstBarsRendersForTest()
{
    firstBarsMsPerMegapixel() = 0;
}

void ChartCanvasV3::resetPerfCounters()
{
    perf = PerfCounters{};
}

double ChartCanvasV3::frameTimePercentile(double p) const
{
    return perf.frameTimePercentile(p);
}

double ChartCanvasV3::frameJitterMs() const
{
    return perf.frameJitterMs();
}

bool ChartCanvasV3::isReadyForMeasurement() const
{
    return loadedBars() > 0 && visibleBarCount() > 0 && perf.paints > 0;
}

void ChartCanvasV3::logPerfCounters()
{
    logFormat(LogLevel::Info,
              "chartv3 perf [{}] {}: paints={} draws={} blits={} layerRec={} imgRaster={} studyCompute={} "
              "updates={} idleTicks={} p50={:.2f}ms p95={:.2f}ms last={:.2f}ms fps={:.1f}",
              "tick", identity_.symbol.toStdString(), perf.paints, perf.draws, perf.blits, perf.layerRec, perf.imgRaster,
              perf.studyCompute, perf.updates, perf.idleTicks, frameTimePercentile(50), frameTimePercentile(95),
              perf.lastFrameMs, perf.fps);
}

std::array<QByteArray, 5> ChartCanvasV3::perfHudLines() const
{
    const auto* gl = qobject_cast<const SkiaGlCanvas*>(gl_.canvas());
    QByteArray backend;
    if (gl_.active() && gl != nullptr && gl->isActive()) {
        const QByteArray renderer = gl->renderer().left(kPerfHudRendererChars).toUtf8();
        backend = perfHudLine("PERF \xC2\xB7 GL %s", renderer.constData());
    } else {
        backend = perfHudLine("PERF \xC2\xB7 RASTER");
    }
    return {
        backend,
        perfHudLine("paint %.2f/%.2f/%.2f ms", frameTimePercentile(50), frameTimePercentile(95), perf.lastFrameMs),
        perfHudLine("fps %.0f  draw %llu skip %llu", perf.fps, static_cast<unsigned long long>(perf.draws),
                    static_cast<unsigned long long>(perf.paints - perf.draws)),
        perfHudLine("rec %llu img %llu stdy %llu", static_cast<unsigned long long>(perf.layerRec),
                    static_cast<unsigned long long>(perf.imgRaster),
                    static_cast<unsigned long long>(perf.studyCompute)),
        perfHudLine("chrm %llu/%llu", static_cast<unsigned long long>(perf.chromeHit),
                    static_cast<unsigned long long>(perf.chromeMiss)),
    };
}

void ChartCanvasV3::dropChromeCache()
{
    chrome_.keySeen = uint64_t(-1);
    chrome_.image = SparseLayerImage();
    markFrameDirty();
}

void ChartCanvasV3::drawPerfHud(QPainter& painter)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kPerfHudFontSize;
    const std::array<QByteArray, 5> lines = perfHudLines();
    float widest = 0;
    for (const QByteArray& line : lines)
        widest = std::max(widest, measureSkText(font, line.constData(), size_t(line.size())));
    const float w = widest + 12;
    const float left = plot_.left + plot_.width - w - 6;
    const float top = plot_.top + 4;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(left, top, w, kPerfHudHeight), QColor::fromRgba(withAlpha(look_.theme.bgPanel, 0xE6)));
    QPen border(QColor::fromRgba(look_.theme.borderStrong), 1);
    border.setCosmetic(true);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(left, top, w, kPerfHudHeight));
    for (size_t i = 0; i < lines.size(); ++i) {
        const uint32_t argb = i == 0 ? look_.theme.accent : look_.theme.fgSecondary;
        drawSkText(&painter, lines[i].constData(), left + 6, top + 14 + 12 * float(i), font, QColor::fromRgba(argb));
    }
    painter.restore();
}

} // namespace veltrane
