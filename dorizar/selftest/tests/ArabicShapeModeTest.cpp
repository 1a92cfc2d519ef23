/*
 * Runs the Arabic shaping checks first with the real rewrite, then with rewrites broken in one
 * known way, to show that the checks can fail. The last test reads back the phrase dump, which is
 * one JSON object per line.
 */
#include "selftest/ArabicShapeMode.h"

#include "ui/SkiaText.h"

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
    // Pins the number of cases, so one that is dropped or skipped shows up even though nothing
    // fails.
    EXPECT_EQ(out.text().count("arabicshape: PASS "), 16);
    EXPECT_TRUE(out.text().endsWith("arabicshape: PASSED (0 failure(s))\n"));
}

// Rewrites that order a case otherwise or touch Latin text: that case fails with its line.
TEST(ArabicShapeModeTest, ARewriteThatOrdersOrTouchesOtherwiseFailsThatCase)
{
    struct Case {
        const char* name;
        RtlRewrite rewrite;
        const char* failure;
    };
    const Case cases[] = {
        {"a range read left to right",
         [](const char* utf8, std::size_t length, std::string& out) {
             // Starts from the real result and swaps only "4-1", so every case without that text
             // still passes and the failure count stays at exactly 1.
             const bool changed = rtlDisplayText(utf8, length, out);
             if (const std::size_t at = out.find("4-1"); at != std::string::npos)
                 out.replace(at, 3, "1-4");
             return changed;
         },
         "arabicshape: FAIL a range after Arabic reads 4-1\n"},
        {"a price taken for Arabic",
         [](const char* utf8, std::size_t length, std::string& out) {
             const bool changed = rtlDisplayText(utf8, length, out);
             // The text itself is left alone; only the return value claims a change. That must be
             // enough to fail the untouched case.
             return changed || std::string(utf8, length) == "4511.75";
         },
         "arabicshape: FAIL untouched: 4511.75\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out;
        EXPECT_EQ(runArabicShapeMode(c.rewrite, out.file()), 1) << out.text().toStdString();
        EXPECT_TRUE(out.text().contains(c.failure)) << out.text().toStdString();
        EXPECT_TRUE(out.text().endsWith("arabicshape: FAILED (1 failure(s))\n"));
    }
}

TEST(ArabicShapeModeTest, TheDumpHoldsOneRewrittenPhraseALine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("phrases.jsonl");
    ASSERT_TRUE(dumpArabicPhraseRewrites(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The closing newline leaves an empty last piece after the split, so two pieces mean at least
    // one phrase. The loop below stops before that piece.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.last().isEmpty());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QJsonObject line = QJsonDocument::fromJson(lines.at(i)).object();
        EXPECT_FALSE(line.value("in").toString().isEmpty()) << lines.at(i).toStdString();
        // A phrase the rewrite leaves as it was has no place in the dump.
        EXPECT_NE(line.value("in").toString(), line.value("out").toString());
    }
    // The folder is not created for the caller; a path that cannot be opened gives false.
    EXPECT_FALSE(dumpArabicPhraseRewrites(folder.filePath("no/such/folder/x.jsonl")));
}

} // namespace
} // namespace veltrane
