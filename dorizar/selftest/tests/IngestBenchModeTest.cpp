/*
 * Checks the ingest benchmark's report line, its nanosecond conversion, its line writer and its
 * exit status for a payload that cannot be read. No benchmark round is timed here: the results are
 * filled in by hand, so the expected figures are exact.
 */
#include "selftest/IngestBenchMode.h"

#include "CapturedStream.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrane {
namespace {

TEST(IngestBenchModeTest, TheP95GapIsTheSortedGapAtItsIndexAndZeroWithoutGaps)
{
    struct Case {
        std::vector<int64_t> gaps;
        const char* p95;
    };
    // Filled from 20 down to 1, so the report has to sort the gaps before it picks one; unsorted,
    // index 18 would hold 2 instead of 19.
    std::vector<int64_t> twenty;
    for (int64_t gap = 20; gap >= 1; --gap)
        twenty.push_back(gap);
    // Twenty gaps: index (20·95 − 95)/100 = 18, the nineteenth smallest.
    for (const Case& c : {Case{{}, "p95TickGap=0ms"}, Case{{40}, "p95TickGap=40ms"}, Case{twenty, "p95TickGap=19ms"},
                          Case{{16, 90, 16, 17}, "p95TickGap=17ms"}}) {
        // Four gaps give index (4·95 − 95)/100 = 2, and 16, 16, 17, 90 in order has 17 there. A
        // single gap gives index 0.
        IngestBenchResult result;
        result.gapsMs = c.gaps;
        // max_element returns end() for an empty range, which must not be dereferenced.
        result.maxGapMs = c.gaps.empty() ? 0 : *std::max_element(c.gaps.begin(), c.gaps.end());
        result.ingested = 3;
        const QString line = ingestBenchReport("off-thread", 8, 1234, result);
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.startsWith(QStringLiteral("VELTRANE_INGEST_BENCH off-thread: rounds=8 bytes=1234 maxTickGap=")));
        EXPECT_TRUE(line.contains(QLatin1String(c.p95)));
        EXPECT_TRUE(line.endsWith(QStringLiteral(" ingested=3")));
    }
}

TEST(IngestBenchModeTest, DurationsAreWholeMillisecondsAndLinesAppendToTheBenchFile)
{
    EXPECT_EQ(nanosToMillis(0), 0);
    // Division truncates: one nanosecond short of 16 ms still counts as 15.
    EXPECT_EQ(nanosToMillis(15999999), 15);
    EXPECT_EQ(nanosToMillis(16000000), 16);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString bench = folder.filePath(QStringLiteral("es.json.bench.txt"));
    CapturedStream out;
    // The bench file does not exist yet, so the first call has to create it and the second must
    // add to it.
    ingestBenchWriteLine(out.file(), bench, QStringLiteral("first"));
    ingestBenchWriteLine(out.file(), bench, QStringLiteral("second"));
    EXPECT_EQ(out.text(), QByteArray("first\nsecond\n"));
    QFile file(bench);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first\nsecond\n"));
}

TEST(IngestBenchModeTest, AnUnreadablePayloadEndsTheRunWithStatusOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(runIngestBenchMode(nullptr, folder.filePath(QStringLiteral("missing.json"))), 1);
    EXPECT_EQ(runIngestBenchMode(nullptr, QString()), 1);
}

} // namespace
} // namespace veltrane
