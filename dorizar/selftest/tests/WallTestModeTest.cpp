#include "selftest/WallTestMode.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Every wall check holds against the real manager; a value naming a file receives every
// line with a final line feed, "1" names none.
TEST(WallTestModeTest, AllChecksHoldAndTheLogFileGetsEveryLine)
{
    testing_support::panelTestApp();
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("walltest.txt");
    const CapturedStream out;
    EXPECT_EQ(runWallTestMode(path, out.file()), 0) << out.text().toStdString();
    EXPECT_EQ(out.text().count("walltest: PASS "), 84);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    EXPECT_EQ(log, out.text());
    EXPECT_TRUE(log.endsWith("walltest: ALL PASS (0 failure(s))\n"));

    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const CapturedStream plain;
    runWallTestMode(QStringLiteral("1"), plain.file());
    QDir::setCurrent(before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"walltest.txt"});
}

} // namespace
} // namespace veltrane
