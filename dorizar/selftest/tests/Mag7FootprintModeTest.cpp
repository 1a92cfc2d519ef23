/*
 * Runs the footprint mode on the real tracker and checks when its value names a file to mirror the
 * check lines into, then tests how a single leg's pressure is read.
 */
#include "selftest/Mag7FootprintMode.h"

#include "CapturedStream.h"
#include "marketdata/Mag7Tracker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace veltrane {
namespace {

TEST(Mag7FootprintModeTest, TheRealTrackerPassesAndAPathValueMirrorsEveryCheckLine)
{
    QTemporaryDir folder;
    const QString mirror = folder.filePath("mag7.txt");
    CapturedStream out;
    EXPECT_EQ(runMag7FootprintMode(mirror, out.file()), 0) << out.text().toStdString();
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("mag7fptest: PASS "), 12);
    EXPECT_TRUE(text.endsWith("mag7fptest: ALL PASS (0 failure(s))\n"));
    QFile file(mirror);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray mirrored = file.readAll();
    // The mirror holds the 12 check lines without the summary, which makes it a prefix of the
    // printed text.
    EXPECT_EQ(mirrored.count('\n'), 12);
    EXPECT_TRUE(text.startsWith(mirrored));
}

TEST(Mag7FootprintModeTest, APlainValueOnlySelectsTheMode)
{
    QTemporaryDir folder;
    const QString current = QDir::currentPath();
    // An empty current folder would show any file the mode made from the bare name.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    CapturedStream out;
    EXPECT_EQ(runMag7FootprintMode(QStringLiteral("mag7.txt"), out.file()), 0);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    // The temporary folder is deleted when the test ends, so the process has to leave it first.
    QDir::setCurrent(current);
}

TEST(Mag7PressureOfTest, ALegMissingFromTheBasketReadsMinusNinetyNine)
{
    Mag7Tracker tracker;
    EXPECT_EQ(mag7PressureOf(tracker, QStringLiteral("AAPL")), 0);
    // A known leg with no data reads 0, so -99 keeps "not in the basket" apart from "neutral".
    EXPECT_EQ(mag7PressureOf(tracker, QStringLiteral("IBM")), -99);
}

} // namespace
} // namespace veltrane
