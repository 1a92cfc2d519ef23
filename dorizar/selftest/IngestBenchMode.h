#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

class QApplication;

namespace veltrane {

// How long the GUI thread stalls while a chart payload is stored, on the GUI thread and
// through the off-thread ingest worker. `payloadPath` is the history JSON; the lines go to
// standard error and are appended to "<payloadPath>.bench.txt". 0; 1 when the payload
// cannot be read.
int runIngestBenchMode(QApplication* app, const QString& payloadPath);

struct IngestBenchResult {
    std::vector<int64_t> gapsMs; // between consecutive ticks of the 16-ms timer
    int64_t maxGapMs = 0;
    int ingested = 0;            // historyArrived signals counted
};

// A measured duration in whole milliseconds.
int64_t nanosToMillis(int64_t nanos);

// The result line of one path ("gui-sync" or "off-thread"); the p95 gap is the sorted gap
// at index (count·95 − 95)/100, 0 without gaps.
QString ingestBenchReport(const char* pathName, int rounds, qint64 bytes, const IngestBenchResult& result);

// Prints `line` on `out` and appends it with a newline to `benchFile`.
void ingestBenchWriteLine(std::FILE* out, const QString& benchFile, const QString& line);

} // namespace veltrane
