/*
 * Builds the paths of the stage and renderer files, in the caller's folder or, when that is empty,
 * in the run-file folder; stage lines are appended only to the file in the latter.
 */
#include "ui/GpuProbeFiles.h"

#include "services/RunFiles.h"

namespace veltrane {

namespace {

QString probeFilePath(const QString& runFolder, const char* name)
{
    const QString fileName = QLatin1String(name);
    return runFolder.isEmpty() ? runFilePath(fileName) : runFolder + QLatin1Char('/') + fileName;
}

} // namespace

QString gpuProbeStageFilePath(const QString& runFolder)
{
    return probeFilePath(runFolder, kGpuProbeStageFileName);
}

QString gpuProbeRendererFilePath(const QString& runFolder)
{
    return probeFilePath(runFolder, kGpuProbeRendererFileName);
}

bool appendGpuProbeStage(const QByteArray& stage)
{
    return appendRunFileLine(gpuProbeStageFilePath(), stage);
}

} // namespace veltrane
