#include "selftest/ArabicShapeMode.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace veltrane {
namespace {

TEST(ArabicShapeModeTest, TheRealRewritePassesEveryCase)
{
    CapturedStream out;
    EXPECT_EQ(runArabicShapeMode(out.file()), 0) << out.text().toStdString();
    EXPECT_EQ(out.text().count("arabicshape: PASS "), 16);
    EXPECT_TRUE(out.text().endsWith("arabicshape: PASSED (0 failure(s))\n"));
}

TEST(ArabicShapeModeTest, TheDumpHoldsOneRewrittenPhraseALine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("phrases.jsonl");
    ASSERT_TRUE(dumpArabicPhraseRewrites(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.last().isEmpty());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QJsonObject line = QJsonDocument::fromJson(lines.at(i)).object();
        EXPECT_FALSE(line.value("in").toString().isEmpty()) << lines.at(i).toStdString();
        EXPECT_NE(line.value("in").toString(), line.value("out").toString());
    }
    EXPECT_FALSE(dumpArabicPhraseRewrites(folder.filePath("no/such/folder/x.jsonl")));
}

} // namespace
} // namespace veltrane
