// The process's choice between GL and raster painting before any self-test has run:
// environment guards first, then the capability detection.
#pragma once

#include "ui/GpuCaps.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace veltrane {

struct GpuRenderPolicy : GpuCaps {
    bool glCandidate = false;
    QString summary;
};

// The guard rule for a given environment and Qt platform name: the reason raster must be
// forced, or nothing.
std::optional<QString> rasterGuardReason(const QProcessEnvironment& environment, const QString& platformName);

// The guard rule for this process; `reason` (may be null) receives why.
bool rasterGuard(QString* reason = nullptr);

// Builds a policy: raster for the guard's reason when there is one, else from the
// capability detection under `drmRoot`. Logs the summary.
GpuRenderPolicy makeGpuRenderPolicy(const std::optional<QString>& guardReason,
                                    const QString& drmRoot = QLatin1String(kDrmClassPath));

// The process-wide policy, computed on the first call (thread-safe).
const GpuRenderPolicy& gpuRenderPolicy();

} // namespace veltrane
