// The two files through which the GPU self-test child reports besides its exit code:
// the stage trail (one stage name a line) and the GL renderer name. Both live in the
// per-user run-file folder, never in the shared temp folder.
#pragma once

#include <QByteArray>
#include <QString>

namespace veltrane {

inline constexpr auto kGpuProbeStageFileName = "veltrane_gpu_probe_stage.txt";
inline constexpr auto kGpuProbeRendererFileName = "veltrane_gpu_probe_renderer.txt";

// The file in `runFolder`, or in the run-file folder when `runFolder` is empty.
// Empty when there is no safe folder.
QString gpuProbeStageFilePath(const QString& runFolder = QString());
QString gpuProbeRendererFilePath(const QString& runFolder = QString());

// Appends one stage line to the stage file in the run-file folder, flushed at once so
// that the trail survives a child that dies in the driver. Safe before the application
// object exists.
bool appendGpuProbeStage(const QByteArray& stage);

} // namespace veltrane
