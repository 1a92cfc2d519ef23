/*
 * Sends each scenario line to standard error and the log before trying the file, so a failed open
 * loses only the file's copy.
 */
#include "charts/ChartPerfReport.h"

#include "charts/ChartPerfCounters.h"
#include "services/Logger.h"

#include <cstdio>

namespace veltrane {

bool ChartPerfReport::toFile() const
{
    return ChartPerfCounters::targetIsFile(target_);
}

void ChartPerfReport::write(const char* line) const
{
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    logFormat(LogLevel::Info, "{}", line);
    if (!toFile())
        return;
    // Opened and closed for each line, so nothing waits in a buffer between calls.
    std::FILE* file = std::fopen(target_.toLocal8Bit().constData(), "ab");
    if (file == nullptr)
        return;
    std::fputs(line, file);
    std::fputc('\n', file);
    std::fclose(file);
}

} // namespace veltrane
