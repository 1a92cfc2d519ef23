#include "selftest/DomFollowSelfTest.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The three scroll modes and the stalled-depth band hold on the ladder as built; the report
// file receives the same lines, padded, with the count last.
TEST(DomFollowSelfTestTest, EveryModeHoldsAndTheReportFileMirrorsTheLines)
{
    testing_support::panelTestApp();
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("domfollow.txt"));
    const CapturedStream out;
    const int failures = domFollowSelfTest(path, out.file());
    const QByteArray text = out.text();
    EXPECT_EQ(failures, 0) << text.toStdString();
    EXPECT_EQ(text.count("domfollow: PASS "), 5) << text.toStdString();
    EXPECT_TRUE(text.contains("domfollow: PASS CENTER pins price to centre          offset=")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("domfollow: 0 failure(s)\n")) << text.toStdString();

    QFile report(path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().split('\n');
    ASSERT_EQ(lines.size(), 7);  // five checks, the count, and the final line feed
    EXPECT_TRUE(lines[0].startsWith("PASS CENTER pins price to centre          offset=0.50 rows")) << lines[0].toStdString();
    EXPECT_EQ(lines[5], "0 failure(s)");
    EXPECT_TRUE(lines[6].isEmpty());
}

// A one-character value is only the switch: no file named by it appears.
TEST(DomFollowSelfTestTest, AOneCharacterValueWritesNoFile)
{
    testing_support::panelTestApp();
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const CapturedStream out;
    domFollowSelfTest(QStringLiteral("1"), out.file());
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace veltrane
