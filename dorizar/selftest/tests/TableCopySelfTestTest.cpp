#include "selftest/TableCopySelfTest.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Every copy and export check holds; a value naming a file gets each check line appended,
// a plain "1" names none.
TEST(TableCopySelfTestTest, ChecksHoldAndAFileValueGetsEveryLineAppended)
{
    testing_support::panelTestApp();
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("tablecopy.txt"));
    {
        QFile seed(path);
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write("earlier\n");
    }
    const CapturedStream out;
    const int failures = tableCopySelfTest(path, out.file());
    const QByteArray text = out.text();
    EXPECT_EQ(failures, 0) << text.toStdString();
    EXPECT_EQ(text.count("tablecopy: PASS "), 8) << text.toStdString();
    EXPECT_TRUE(text.endsWith("tablecopy: ALL PASS (0 failure(s))\n")) << text.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray appended = file.readAll();
    EXPECT_TRUE(appended.startsWith("earlier\ntablecopy: PASS selection-tsv-groups-rows\n")) << appended.toStdString();
    EXPECT_EQ(appended.count("tablecopy: PASS "), 8);
    EXPECT_FALSE(appended.contains("ALL PASS"));

    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const CapturedStream plain;
    tableCopySelfTest(QStringLiteral("1"), plain.file());
    QDir::setCurrent(before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("tablecopy.txt")});
}

} // namespace
} // namespace veltrane
