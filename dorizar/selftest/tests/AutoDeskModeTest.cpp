// The duza mode in the test process: every check passes on the shipped rules, the report
// file gets the same lines, and a selector of "1" leaves no file behind.
#include "selftest/AutoDeskSelfTest.h"

#include "CapturedStream.h"
#include "ModeSandboxGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Keeps the PASS and FAIL lines in their order. The closing "autodesk: ALL PASS" line matches
// neither prefix, so it is left out of both the count and the comparison with the file.
QList<QByteArray> checkLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("autodesk: PASS ") || line.startsWith("autodesk: FAIL "))
            lines.append(line);
    }
    return lines;
}

TEST(AutoDeskModeTest, EveryCheckPassesAndTheReportFileGetsTheSameLines)
{
    const ModeSandboxGuard guard;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("autodesk.txt"));
    CapturedStream out;
    EXPECT_EQ(autoDeskSelfTest(QCoreApplication::instance(), report, out.file()), 0) << out.text().constData();
    const QByteArray text = out.text();
    const QList<QByteArray> lines = checkLines(text);
    // Pins the number of checks, so one that silently stops running is noticed. Adding or removing
    // a check means changing this number here and in the test below.
    EXPECT_EQ(lines.size(), 130);
    EXPECT_FALSE(text.contains("autodesk: FAIL ")) << text.constData();
    EXPECT_TRUE(text.endsWith("autodesk: ALL PASS (0 failure(s))\n"));

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(checkLines(file.readAll()), lines) << "the file holds the check lines, in order, without the summary";
}

TEST(AutoDeskModeTest, APlainSelectorOrAnUnopenableReportWritesNoFile)
{
    const ModeSandboxGuard guard;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    // If "1" were taken for a relative file name, the file would appear in the current folder.
    // Moving into the empty temporary folder lets the last expectation catch that.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    CapturedStream plain;
    const int plainFailures = autoDeskSelfTest(QCoreApplication::instance(), QStringLiteral("1"), plain.file());
    CapturedStream missing;
    const QString unopenable = dir.filePath(QStringLiteral("no-such-folder/autodesk.txt"));
    const int missingFailures = autoDeskSelfTest(QCoreApplication::instance(), unopenable, missing.file());
    // Restored before the expectations and before the temporary folder is deleted, so later tests
    // do not run in a folder that is gone.
    QDir::setCurrent(before);
    EXPECT_EQ(plainFailures, 0);
    EXPECT_EQ(missingFailures, 0) << "a report file that cannot be opened is passed over";
    // All the checks still have to run and reach the stream when the report cannot be opened.
    EXPECT_EQ(checkLines(missing.text()).size(), 130);
    // One look covers both runs: no file named "1" and no folder made for the report path.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
} // namespace veltrane
