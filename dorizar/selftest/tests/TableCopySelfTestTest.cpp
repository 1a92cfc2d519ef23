#include "selftest/TableCopySelfTest.h"

#include "panels/framework/ModelToDelimitedText.h"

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

// Writers that leave a cell as it is where the format needs it quoted: the export case of
// that cell fails with its line.
TEST(TableCopySelfTestTest, AWriterThatLeavesACellBareFailsItsCase)
{
    testing_support::panelTestApp();
    const auto unquoted = [](const QString& text, const QString& from, const QString& to) {
        QString bare = text;
        return bare.replace(from, to);
    };
    struct Case {
        const char* name;
        ModelTextWriter writer;
        const char* failure;
    };
    const Case cases[] = {
        {"a comma cell bare",
         [&](const QAbstractItemModel* model, QChar separator, bool header, const std::function<bool(int)>& hidden) {
             return unquoted(modelToDelimitedText(model, separator, header, hidden), QStringLiteral("\"GC, spot\""),
                             QStringLiteral("GC, spot"));
         },
         "tablecopy: FAIL csv-quotes-comma-cell\n"},
        {"quotes not doubled",
         [&](const QAbstractItemModel* model, QChar separator, bool header, const std::function<bool(int)>& hidden) {
             return unquoted(modelToDelimitedText(model, separator, header, hidden), QStringLiteral("\"\""),
                             QStringLiteral("\""));
         },
         "tablecopy: FAIL csv-doubles-embedded-quotes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        EXPECT_EQ(tableCopySelfTest(QStringLiteral("1"), c.writer, out.file()), 1);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(c.failure)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("tablecopy: FAILED (1 failure(s))\n")) << text.toStdString();
    }
}

} // namespace
} // namespace veltrane
