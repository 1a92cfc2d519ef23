/*
 * Decides between GL and raster painting: a guard from the environment or the Qt platform forces
 * raster and skips the hardware detection, otherwise the detected hardware decides. The guard is
 * worked out anew on each rasterGuard call, while the process-wide policy keeps its first result.
 */
#include "ui/GpuRenderPolicy.h"

#include "services/Logger.h"

#include <QGuiApplication>

namespace veltrane {

namespace {

QString applicationPlatformName()
{
    // Without a QGuiApplication the name is empty, and only the environment can then trigger the
    // offscreen guard.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::platformName()
                                                                        : QString();
}

std::optional<QString> currentRasterGuard()
{
    return rasterGuardReason(QProcessEnvironment::systemEnvironment(), applicationPlatformName());
}

} // namespace

std::optional<QString> rasterGuardReason(const QProcessEnvironment& environment, const QString& platformName)
{
    // Presence counts, not the value: setting it to 0 forces raster too.
    if (environment.contains(QStringLiteral("VELTRANE_FORCE_RASTER")))
        return QStringLiteral("VELTRANE_FORCE_RASTER=1 kill-switch");
    const QString requestedPlatform = environment.value(QStringLiteral("QT_QPA_PLATFORM")).toLower();
    // A substring match, so a list such as xcb;offscreen counts as well.
    if (requestedPlatform.contains(QLatin1String("offscreen")) || platformName == QLatin1String("offscreen"))
        return QStringLiteral("offscreen Qt platform (render harness)");
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("VELTRANE_")) && name.endsWith(QLatin1String("SHOT")))
            return QStringLiteral("%1 harness env set").arg(name);
    }
    return std::nullopt;
}

bool rasterGuard(QString* reason)
{
    const std::optional<QString> guard = currentRasterGuard();
    if (guard && reason)
        *reason = *guard;
    return guard.has_value();
}

GpuRenderPolicy makeGpuRenderPolicy(const std::optional<QString>& guardReason, const QString& drmRoot)
{
    GpuRenderPolicy policy;
    if (guardReason) {
        policy.reason = *guardReason;
        policy.summary = QStringLiteral("raster (guard: %1)").arg(*guardReason);
    } else {
        // Fills only the GpuCaps part; glCandidate and summary are set below.
        static_cast<GpuCaps&>(policy) = detectGpuCapabilities(drmRoot);
        policy.glCandidate = policy.hardwareGpu;
        policy.summary = (policy.glCandidate ? QStringLiteral("gl candidate (%1)") : QStringLiteral("raster (%1)"))
                             .arg(policy.reason);
    }
    logFormat(LogLevel::Info, "gpu policy: {}", policy.summary.toStdString());
    return policy;
}

const GpuRenderPolicy& gpuRenderPolicy()
{
    // Later changes to the environment don't alter it.
    static const GpuRenderPolicy policy = makeGpuRenderPolicy(currentRasterGuard());
    return policy;
}

} // namespace veltrane
