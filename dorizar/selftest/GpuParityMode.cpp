/*
 * Times the chart scene over repeated frames through OpenGL and, in parity mode, through Qt's
 * raster painter as well, then judges how far the two pictures differ. One chart widget serves
 * both legs, so they paint the same loaded history at the same size. The CPU leg runs first; the
 * GL leg hands back either its timings or a reason it could not run, and that reason ends the run
 * with its own exit code. Results pass through one report object that copies each line to its
 * outputs.
 */
#include "selftest/GpuParityMode.h"

#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "marketdata/SnapshotStore.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "services/Logger.h"
#include "ui/GpuGl.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QtOpenGL/QOpenGLFramebufferObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace veltrane {

namespace {

// Shared by the widget, the raster image, the framebuffer and its paint device; compareParity
// fails pictures whose sizes differ.
constexpr QSize kSceneSize(1440, 860);
constexpr int kFrames = 120;
constexpr int kGpuParitySettlePasses = 12;
// The first delta that counts as over: a channel difference of 16 is still tolerated, hence the
// ">16" in the report line.
constexpr int kOverTolerance = 17;

// Each line goes to standard error, to the application log and, for parity, to the report.
class GpuReport {
public:
    // An empty path leaves the file closed, and line() then skips it. Append mode keeps the lines
    // of earlier runs with the same prefix.
    GpuReport(std::FILE* out, const QString& reportPath) : out_(out), file_(reportPath)
    {
        if (!reportPath.isEmpty())
            file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }

    void line(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        std::fprintf(out_, "%s\n", bytes.constData());
        std::fflush(out_);
        // The text goes in as an argument, so braces in a path or renderer name are not read as
        // format fields.
        logFormat(LogLevel::Info, "{}", bytes.toStdString());
        if (file_.isOpen()) {
            file_.write(bytes + '\n');
            file_.flush();
        }
    }

private:
    std::FILE* out_;
    QFile file_;
};

QString ms(double value)
{
    return QString::number(value, 'f', 2);
}

struct GlLeg {
    QString reason; // empty when the leg ran
    QString renderer;
    std::vector<double> frameMs;
    QImage picture;
};

// The GL leg: an offscreen context, the GPU context stand-in and a framebuffer object the
// scene is painted into through Qt's GL paint engine; each frame is timed with a finish.
GlLeg runGlLeg(ChartCanvasV3& chart, bool readBack)
{
    GlLeg leg;
    // Qt's GL paint engine uses the stencil buffer for clipping and for filling complex paths.
    QSurfaceFormat format;
    format.setStencilBufferSize(8);
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create()) {
        leg.reason = QStringLiteral("QOpenGLContext::create() failed — the '%1' Qt platform exposes no OpenGL on this box")
                         .arg(QGuiApplication::platformName());
        return leg;
    }
    QOffscreenSurface surface;
    // After create() the context reports the format it really got, which may differ from the
    // request; the surface has to be compatible with that one.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid()) {
        leg.reason = QStringLiteral("QOffscreenSurface invalid");
        return leg;
    }
    if (!context.makeCurrent(&surface)) {
        leg.reason = QStringLiteral("QOpenGLContext::makeCurrent failed");
        return leg;
    }
    leg.renderer = glRendererName(context);
    // Only the variable's presence counts, so setting it to 0 also lets a software renderer
    // through.
    if (isSoftwareRenderer(leg.renderer) && !qEnvironmentVariableIsSet("VELTRANE_GPU_ALLOW_SOFTWARE")) {
        leg.reason = QStringLiteral("software GL '%1' blocklisted (set VELTRANE_GPU_ALLOW_SOFTWARE=1 for architecture "
                                    "validation only — NEVER a perf claim)")
                         .arg(leg.renderer);
        context.doneCurrent();
        return leg;
    }
    const std::shared_ptr<GrDirectContext> direct = makeGlDirectContext();
    if (!direct) {
        leg.reason = QStringLiteral("GrDirectContexts::MakeGL failed on '%1'").arg(leg.renderer);
        context.doneCurrent();
        return leg;
    }
    QOpenGLFramebufferObjectFormat fboFormat;
    // A framebuffer object does not share the surface's stencil buffer, so it needs an attachment
    // of its own.
    fboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject target(kSceneSize, fboFormat);
    if (!target.isValid() || !target.bind()) {
        leg.reason = QStringLiteral("GPU GL leg: Ganesh RenderTarget surface FAILED on '%1'").arg(leg.renderer);
        context.doneCurrent();
        return leg;
    }
    // The paint device has no storage and draws into the bound framebuffer, so the target stays
    // bound through the whole loop.
    QOpenGLPaintDevice device(kSceneSize);
    for (int frame = 0; frame < kFrames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        {
            // The inner scope ends the painter before the flush, so its remaining GL commands are
            // issued within the timed span.
            QPainter painter(&device);
            chart.renderScene(painter);
        }
        direct->flushAndSubmit();
        // glFinish blocks until the GL work is done; without it the timer could stop while frames
        // are still being drawn.
        context.functions()->glFinish();
        leg.frameMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // The copy back to memory comes after the loop, so it is in no frame time, and before
    // doneCurrent(), because it needs the context.
    if (readBack)
        leg.picture = target.toImage().convertToFormat(QImage::Format_ARGB32);
    target.release();
    direct->releaseResourcesAndAbandonContext();
    context.doneCurrent();
    return leg;
}

QImage runCpuLeg(ChartCanvasV3& chart, std::vector<double>& frameMs)
{
    QImage surface(kSceneSize, QImage::Format_ARGB32_Premultiplied);
    for (int frame = 0; frame < kFrames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&surface);
        chart.renderScene(painter);
        // Ending the painter here keeps its last work inside the timed span, as the inner scope
        // does in the GL leg.
        painter.end();
        frameMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return surface.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

ParityResult compareParity(const QImage& cpu, const QImage& gpu)
{
    ParityResult result;
    const QImage a = cpu.convertToFormat(QImage::Format_ARGB32);
    const QImage b = gpu.convertToFormat(QImage::Format_ARGB32);
    const qint64 pixels = qint64(a.width()) * a.height();
    // Two empty pictures also land here, so a comparison of nothing fails instead of passing with
    // zero differences.
    if (a.size() != b.size() || pixels == 0) {
        result.maxDelta = 255;
        result.differing = result.overTolerance = std::max<qint64>(pixels, 1);
        result.differingPct = result.overTolerancePct = 100.0;
        return result;
    }
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (rowA[x] == rowB[x])
                continue;
            // A pixel is judged by its worst channel. With (10, 20, 30) against (12, 20, 50) at
            // equal alpha, delta is 20, so the pixel counts both as differing and as over
            // tolerance.
            const int delta = std::max({std::abs(qRed(rowA[x]) - qRed(rowB[x])),
                                        std::abs(qGreen(rowA[x]) - qGreen(rowB[x])),
                                        std::abs(qBlue(rowA[x]) - qBlue(rowB[x])),
                                        std::abs(qAlpha(rowA[x]) - qAlpha(rowB[x]))});
            ++result.differing;
            if (delta >= kOverTolerance)
                ++result.overTolerance;
            result.maxDelta = std::max(result.maxDelta, delta);
        }
    }
    // At 1440 x 860 there are 1,238,400 pixels, so passed() needs fewer than 24,768 differing
    // ones.
    result.differingPct = double(result.differing) * 100.0 / double(pixels);
    result.overTolerancePct = double(result.overTolerance) * 100.0 / double(pixels);
    return result;
}

// Takes a copy, so sorting leaves the caller's frame order alone. With 120 frames the last index
// is 119: p50 gives 59.5, rounded to index 60, and p95 gives 113.05, index 113. The result is a
// measured time, with no interpolation between neighbours.
double framePercentile(std::vector<double> frameMs, double p)
{
    if (frameMs.empty())
        return 0;
    std::sort(frameMs.begin(), frameMs.end());
    const auto last = qint64(frameMs.size()) - 1;
    const qint64 index = std::clamp<qint64>(std::llround(p / 100.0 * double(last)), 0, last);
    return frameMs[size_t(index)];
}

int runGpuParityMode(bool parity, const QString& prefix, std::FILE* out)
{
    // The chart's render and layout settings come from a throw-away store.
    const TemporarySettingsSandbox settings;
    GpuReport report(out, parity ? prefix + QStringLiteral("_report.txt") : QString());
    const QString payloadPath = qEnvironmentVariable("VELTRANE_GPU_JSON");
    report.line(QStringLiteral("VELTRANE_GPU tool: platform=%1 payload=%2")
                    .arg(QGuiApplication::platformName(),
                         payloadPath.isEmpty() ? QStringLiteral("(none)") : payloadPath));
    // An unset variable or a file that cannot be opened skips the ingest without ending the run.
    if (QFile payload(payloadPath); !payloadPath.isEmpty() && payload.open(QIODevice::ReadOnly))
        SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), payload.readAll());

    EngineHandle engine;
    ChartCanvasV3 chart(&engine);
    // With this attribute show() still lays the widget out, but no window appears.
    chart.setAttribute(Qt::WA_DontShowOnScreen);
    chart.resize(kSceneSize);
    chart.show();
    runEventPasses(kGpuParitySettlePasses);

    QImage cpuPicture;
    if (parity) {
        std::vector<double> cpuMs;
        cpuPicture = runCpuLeg(chart, cpuMs);
        // A failed save is only reported; the comparison below uses the picture in memory.
        const bool saved = cpuPicture.save(prefix + QStringLiteral("_cpu.png"));
        report.line(QStringLiteral("CPU raster leg: frames=%1 p50=%2ms p95=%3ms png=%4")
                        .arg(QString::number(kFrames), ms(framePercentile(cpuMs, 50)), ms(framePercentile(cpuMs, 95)),
                             saved ? QStringLiteral("saved") : QStringLiteral("FAILED")));
    }

    const GlLeg gl = runGlLeg(chart, parity);
    // In parity mode the CPU picture and timings have been handled by now, so they are reported
    // even when GL is unavailable.
    if (!gl.reason.isEmpty()) {
        report.line(QStringLiteral("GPU GL leg UNAVAILABLE: %1").arg(gl.reason));
        report.line(QStringLiteral("(expected on the GPU-less dev VPS — run this tool on the founder's GPU machine for "
                                   "real numbers)"));
        return kGpuLegUnavailable;
    }
    report.line(QStringLiteral("GPU GL leg: renderer='%1' frames=%2 p50=%3ms p95=%4ms (scene+flush, CPU-synced)")
                    .arg(gl.renderer, QString::number(kFrames), ms(framePercentile(gl.frameMs, 50)),
                         ms(framePercentile(gl.frameMs, 95))));
    if (!parity)
        return kGpuLegRan;

    // A missing read-back shares the exit code of a failed comparison, not that of an unavailable
    // GL leg.
    if (gl.picture.isNull()) {
        report.line(QStringLiteral("GPU leg: readPixels FAILED"));
        return kGpuParityFailed;
    }
    gl.picture.save(prefix + QStringLiteral("_gpu.png"));
    const ParityResult result = compareParity(cpuPicture, gl.picture);
    report.line(QStringLiteral("parity: maxDelta=%1/channel differing=%2px (%3%) over-tolerance(>16)=%4px (%5%) -> %6")
                    .arg(QString::number(result.maxDelta), QString::number(result.differing),
                         QString::number(result.differingPct, 'f', 3), QString::number(result.overTolerance),
                         QString::number(result.overTolerancePct, 'f', 3),
                         result.passed() ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
    return result.passed() ? kGpuLegRan : kGpuParityFailed;
}

} // namespace veltrane
