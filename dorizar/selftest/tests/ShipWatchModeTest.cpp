/*
 * Tests the ship watch mode from its building blocks up to whole runs. The fixtures that feed its
 * checks are pinned to exact numbers first, since every later verdict rests on them. Then the mode
 * runs with the real code, where all checks must pass, and with deliberately wrong cross-market
 * readers, where a known number must fail. That second half shows the checks can fail at all.
 */
#include "selftest/ShipWatchMode.h"

#include "CapturedStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ShipWatchFixtureTest, TheGeneratorFollowsItsRecurrenceInTheHalfOpenRange)
{
    FixtureRandom random(20260906);
    // Unsigned 32-bit on purpose: the multiplication wraps modulo 2^32, and the recurrence depends
    // on that wrap.
    quint32 x = 20260906u;
    for (int i = 0; i < 1000; ++i) {
        x = x * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value from 0 up to but not including 1, which is
        // then stretched to -1..1. The largest result is 16777215 / 16777216 * 2 - 1, about
        // 0.9999999, so 1.0 is never reached.
        const double expected = double(x >> 8) / 16777216.0 * 2.0 - 1.0;
        const double got = random.next();
        ASSERT_DOUBLE_EQ(got, expected) << i;
        ASSERT_GE(got, -1.0);
        ASSERT_LT(got, 1.0);
    }
}

TEST(ShipWatchFixtureTest, MinuteSeriesCompoundTheReturnsAMinuteApart)
{
    // Two returns make three points, as the starting price is a point of its own. Keys are in
    // seconds, 60 apart, and each return applies to the previous price: 100, then 101, then 101 *
    // 0.98 = 98.98.
    const MinuteSeries series = minuteSeriesFixture(100.0, {0.01, -0.02});
    ASSERT_EQ(series.size(), 3);
    EXPECT_DOUBLE_EQ(series.value(1800000000), 100.0);
    EXPECT_DOUBLE_EQ(series.value(1800000060), 101.0);
    EXPECT_DOUBLE_EQ(series.value(1800000120), 101.0 * 0.98);
}

TEST(ShipWatchFixtureTest, TheImbalanceBookHasEightLevelsASideAroundTheTouch)
{
    const DepthBook book = imbalanceBookFixture(60, 10, true);
    ASSERT_EQ(book.bids.size(), 8u);
    ASSERT_EQ(book.asks.size(), 8u);
    // Best price first, in steps of 0.25: seven steps down from 5000.00 is 4998.25, and seven up
    // from 5000.25 is 5002.00.
    EXPECT_DOUBLE_EQ(book.bids.front().price, 5000.0);
    EXPECT_DOUBLE_EQ(book.bids.back().price, 4998.25);
    EXPECT_DOUBLE_EQ(book.asks.front().price, 5000.25);
    EXPECT_DOUBLE_EQ(book.asks.back().price, 5002.0);
    EXPECT_EQ(book.bids[5].size, 60);
    EXPECT_EQ(book.asks[5].size, 10);
    // The flag is set although the best bid is below the best ask, so it does not follow from
    // these prices.
    EXPECT_TRUE(book.crossed);
}

TEST(ShipWatchModeTest, TheRealLanesPassEveryCheckAndTheMirrorKeepsEarlierContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mirror = dir.filePath(QStringLiteral("shipwatch.txt"));
    {
        // Kept in its own scope so that the file is flushed and closed before the mode opens the
        // same path.
        QFile file(mirror);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier\n");
    }
    CapturedStream out;
    EXPECT_EQ(runShipWatchMode(mirror, out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("shipwatchtest: PASS "), 151);
    EXPECT_TRUE(text.startsWith("shipwatchtest: PASS warmup-silent\n"));
    EXPECT_TRUE(text.endsWith("shipwatchtest: PASS cross-lines-pass-rail\nshipwatchtest: ALL PASS (0 failure(s))\n"));
    QFile file(mirror);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The check lines, not the summary.
    EXPECT_EQ(file.readAll(), "earlier\n" + text.left(text.lastIndexOf("shipwatchtest: ALL PASS")));
}

TEST(ShipWatchModeTest, AOneCharacterValueWritesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A mode that took "1" for a file name would create it in the current directory, so the test
    // moves into an empty one and looks there. It moves back before the temporary folder is
    // removed.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    CapturedStream out;
    runShipWatchMode(QStringLiteral("1"), out.file());
    QDir::setCurrent(working);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(HonestyRailLineTest, AnAdvisingLineIsRefusedAndAPlainOneGoesThroughUnchanged)
{
    EXPECT_TRUE(unchangedByHonestyRail(QStringLiteral("the S and P crossed above the call wall.")));
    EXPECT_TRUE(passesHonestyRail(QStringLiteral("the S and P crossed above the call wall.")));
    EXPECT_FALSE(passesHonestyRail(QStringLiteral("You should buy the S and P here.")));
    EXPECT_FALSE(unchangedByHonestyRail(QStringLiteral("That one is guaranteed.")));
}

// Cross-market readers that misread the partners: the check of the case each misreads fails
// with its own line, and the failures are the result.
TEST(ShipWatchModeTest, ACrossMarketReaderThatMisreadsThePartnersFailsTheChecksThatReadIt)
{
    // A reader is passed in place of the real one, and failures is the number of checks that
    // should notice the difference.
    struct Case {
        const char* name;
        CrossMarketReader read;
        const char* failure;
        int failures;
    };
    // Each reader wraps the real computeCrossMarketRead and spoils one thing. With only the first
    // partner, a move shared by the whole market looks like a signal, so a check that expects
    // silence gets kind=1.
    const Case cases[] = {
        {"reads the first partner only",
         [](const MinuteSeries* focus, const QList<PartnerSeries>& partners) {
             return computeCrossMarketRead(focus, partners.mid(0, 1));
         },
         "shipwatchtest: FAIL cross-broad-move-silent - kind=1 partner=ES\n", 1},
        {"reads the focus only up to the partners' last minute",
         [](const MinuteSeries* focus, const QList<PartnerSeries>& partners) {
             // Works on a copy, since the caller's series is const. Minutes later than a partner's
             // last one are dropped from the end: with a partner ending at 1800000300, a focus
             // running to 1800000600 loses its last five minutes. The stale partner then looks
             // current. The empty test comes first because lastKey() needs at least one entry.
             MinuteSeries common = *focus;
             for (const PartnerSeries& p : partners) {
                 while (!common.isEmpty() && common.lastKey() > p.series->lastKey())
                     common.erase(std::prev(common.end()));
             }
             return computeCrossMarketRead(&common, partners);
         },
         "shipwatchtest: FAIL cross-stale-partner-silent - kind=1 partner=ES\n", 1},
        {"never sees a market come loose",
         [](const MinuteSeries* focus, const QList<PartnerSeries>& partners) {
             const CrossMarketRead read = computeCrossMarketRead(focus, partners);
             // A decoupled result is replaced by a default one, which the failing line shows as
             // kind=0; two checks depend on it.
             return read.kind == CrossMarketRead::Decoupled ? CrossMarketRead{} : read;
         },
         "shipwatchtest: FAIL cross-decouple-fires - kind=0", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out;
        EXPECT_EQ(runShipWatchMode(QString(), c.read, out.file()), c.failures);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_TRUE(text.endsWith("shipwatchtest: FAILED (" + QByteArray::number(c.failures) + " failure(s))\n"))
            << text.constData();
    }
}

} // namespace
} // namespace veltrane
