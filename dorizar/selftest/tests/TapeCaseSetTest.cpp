#include "selftest/TapeCaseSet.h"
#include "selftest/TapeCalloutsMode.h"

#include "CapturedStream.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TapeThresholds nqThresholds()
{
    TapeThresholds t;
    EXPECT_TRUE(tapeLaneDefaults(QStringLiteral("NQ"), &t));
    return t;
}

QString writeTape(const QTemporaryDir& dir, const char* name, const QByteArray& text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

TEST(TapeCaseSetTest, EveryCaseOfTheLanePassesInOrderAndTheReplayHearsItsFourLines)
{
    QStringList labels;
    int failedReports = 0;
    const int failures = shipWatchTapeSelfTest([&](bool passed, const QString& label, const QString& detail) {
        labels.append(label);
        if (!passed) {
            ++failedReports;
            ADD_FAILURE() << label.toStdString() << " - " << detail.toStdString();
        }
    });
    EXPECT_EQ(failures, failedReports);
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(labels.size(), 27);
    EXPECT_EQ(labels.first(), QStringLiteral("root-of-dated-and-bare-symbols"));
    EXPECT_EQ(labels.last(), QStringLiteral("recorded-minute-replay"));
}

TEST(TapeFixtureTest, AFileThatCannotBeOpenedSaysSo)
{
    TapeFixtureStats stats;
    QString error;
    EXPECT_FALSE(readTapeFixture(QStringLiteral("/no/such/tape.tsv"), nqThresholds(), &stats, &error));
    EXPECT_EQ(error, QStringLiteral("cannot open /no/such/tape.tsv"));
}

// 2026-09-30 is a Wednesday and 2026-10-03 a Saturday; 14:26 New York is 18:26 UTC.
TEST(TapeFixtureTest, ShortLinesAreSkippedSidesReadByALowerCaseBAndSaturdaysAreNight)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text;
    for (int i = 0; i < 50; ++i) // an upper-case B sells: one 50-lot seller hitting one price
        text += QByteArray::number(1790792781129000LL + i) + "\t30800\t1\tB\n";
    text += "1790792781200000\t30800.25\t1\tbuy\n";
    text += "1790792781300000\t30800.25\t1\n";                  // three fields: not a print
    text += "1791053181129000\t30800.25\t1\tb\n";               // Saturday 14:26: night
    const QString path = writeTape(dir, "tape.tsv", text);
    TapeFixtureStats stats;
    QString error;
    ASSERT_TRUE(readTapeFixture(path, nqThresholds(), &stats, &error)) << error.toStdString();
    EXPECT_EQ(stats.prints, 52);
    EXPECT_EQ(stats.cashBlocks, 1);
    EXPECT_EQ(stats.nightBlocks, 0);
    EXPECT_DOUBLE_EQ(stats.cashHours, 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(stats.nightHours, 1.0 / 60.0);
    ASSERT_FALSE(stats.spokenLines.isEmpty());
    EXPECT_EQ(stats.spokenLines.first(), QStringLiteral("2026-09-30 14:26:21 ET  Fifty lot seller hit the bid at the eight hundred."));
    EXPECT_GE(stats.cashSpoken, 1);
    EXPECT_EQ(stats.cashSpoken + stats.nightSpoken, stats.spokenLines.size());
}

TEST(TapeReplayModeTest, ARootWithoutMeasuredThresholdsOrAMissingFileEndsWithTwo)
{
    CapturedStream noRoot;
    EXPECT_EQ(runTapeReplayMode(QStringLiteral("x.tsv;CL"), noRoot.file()), 2);
    EXPECT_EQ(noRoot.text(), QByteArray("tapereplay: no measured thresholds for CL\n"));
    CapturedStream noFile;
    EXPECT_EQ(runTapeReplayMode(QStringLiteral("/no/such/tape.tsv"), noFile.file()), 2);
    EXPECT_EQ(noFile.text(), QByteArray("tapereplay: cannot open /no/such/tape.tsv\n"));
}

TEST(TapeReplayModeTest, LimitsGiveAVerdictAndAPathAloneGivesRatesOnly)
{
    const QString tape = tapeFixtureDir() + QStringLiteral("/NQ-20260930-142530-142830.tsv");
    CapturedStream plain;
    runTapeReplayMode(tape, plain.file());
    const QByteArray text = plain.text();
    EXPECT_TRUE(text.startsWith("tapereplay: NQ prints=2399 untimed=0 cash 0.1 h raw ")) << text.toStdString();
    EXPECT_TRUE(text.contains(" distinct lines, ")) << text.toStdString();
    EXPECT_FALSE(text.contains("tapereplay: PASS")) << text.toStdString();
    EXPECT_FALSE(text.contains("tapereplay: FAIL")) << text.toStdString();

    // Four spoken lines in three minutes of cash session: 80 an hour.
    CapturedStream tooQuiet;
    const int failures = runTapeReplayMode(tape + QStringLiteral(";NQ;100;200"), tooQuiet.file());
    EXPECT_GE(failures, 1);
    EXPECT_TRUE(tooQuiet.text().endsWith("tapereplay: FAIL\n")) << tooQuiet.text().toStdString();
}

} // namespace
} // namespace veltrane
