// The bug report's log tail from a full log (the logger rotates at its size limit). The
// dialog used to read the whole file on the GUI thread; now a worker reads only its end.
#include "services/BugReportDialog.h"
#include "services/Logger.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace {

const QString& bugReportBenchLog()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("dorizar.log"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        const QByteArray line = "2026-12-28 09:41:07.123 INFO  [marketdata] depth book ES refreshed: 40 levels, 3 ms\n";
        const qint64 target = veltrane::kLogRotationBytes;
        for (qint64 written = 0; written < target; written += line.size())
            out.write(line);
        return file;
    }();
    return path;
}

// Before, on the GUI thread: the whole file read and split to keep its last 30 lines.
void BM_BugReportLogTailGuiThreadBefore(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(bugReportBenchLog());
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        benchmark::DoNotOptimize(
            lines.mid(std::max<qsizetype>(0, lines.size() - veltrane::kBugReportLogTailLines)).join(QLatin1Char('\n')));
    }
}
BENCHMARK(BM_BugReportLogTailGuiThreadBefore)->Unit(benchmark::kMillisecond);

// Now, on a worker (nothing of it on the GUI thread): only the file's end is read.
void BM_BugReportLogTailWorkerNow(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::readLogTailOf(bugReportBenchLog()));
}
BENCHMARK(BM_BugReportLogTailWorkerNow)->Unit(benchmark::kMicrosecond);

} // namespace
