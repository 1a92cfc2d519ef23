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

// Stores that do not keep what the managers wrote: the checks that read it back fail with
// their lines, and the failures are the result.
TEST(WallTestModeTest, AStoreThatDoesNotKeepItsLayoutsFailsTheChecksThatReadThemBack)
{
    testing_support::panelTestApp();
    struct Case {
        const char* name;
        WallStoreOpener openStore;
        const char* failure;
        int failures;
    };
    const Case cases[] = {
        {"a fresh file at every open",
         [opened = std::make_shared<int>(0)](const QString& path) {
             return openWallStore(QStringLiteral("%1.%2").arg(path, QString::number(++*opened)));
         },
         "walltest: FAIL reload lists the saved layout\n", 32},
        {"a file that cannot be written",
         [](const QString& path) {
             QFile blocker(path + QStringLiteral(".blocker"));
             blocker.open(QIODevice::WriteOnly);
             return openWallStore(path + QStringLiteral(".blocker/wall.ini"));
         },
         // The store holds what was set for the run: the checks that read back pass, and each
         // write that reports its failure fails.
         "walltest: FAIL captureLayout\n", 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        const int failures = runWallTestMode(QStringLiteral("1"), c.openStore, out.file());
        const QByteArray text = out.text();
        EXPECT_EQ(failures, c.failures) << text.constData();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_TRUE(text.endsWith("walltest: FAILED (" + QByteArray::number(failures) + " failure(s))\n"))
            << text.constData();
    }
}

} // namespace
} // namespace veltrane
