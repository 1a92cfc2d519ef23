// The log viewer's reads: one tail read of a log at the rotation size (on the pool in the
// window), and a filter change of the window from the read to the lines shown.
#include "BenchQtApp.h"

#include "panels/duzatools/LogViewerWindow.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString& rotationSizedLog()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("dorizar.log"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
            return file;
        const char* tags[] = {"INFO ", "DEBUG", "WARN ", "ERROR"};
        int64_t written = 0;
        for (int i = 0; written < veltrane::kLogRotationBytes - 200; ++i) {
            const QByteArray line = QStringLiteral("2026-01-01T09:00:00.000 %1 chart ingest [ok]: ES|1m %2 bytes in 3ms\n")
                                        .arg(QLatin1String(tags[i % 4]))
                                        .arg(i)
                                        .toUtf8();
            out.write(line);
            written += line.size();
        }
        return file;
    }();
    return path;
}

void BM_LogViewerTailRead(benchmark::State& state)
{
    const QString& path = rotationSizedLog();
    for (auto _ : state) {
        const veltrane::LogReadResult result = veltrane::readLogLines(path, 0, 2, QString());
        benchmark::DoNotOptimize(result.lines.size());
    }
}
BENCHMARK(BM_LogViewerTailRead)->Unit(benchmark::kMillisecond);

void BM_LogViewerFilterChange(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::LogViewerWindow window(nullptr, rotationSizedLog());
    while (window.reading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    for (auto _ : state) {
        window.onFilterChanged();
        while (window.reading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        benchmark::DoNotOptimize(window.shownLines());
    }
}
BENCHMARK(BM_LogViewerFilterChange)->Unit(benchmark::kMillisecond);

} // namespace
