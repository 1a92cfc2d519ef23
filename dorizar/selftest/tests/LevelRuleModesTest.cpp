/*
 * Runs the stream-frame and alert-key modes inside the test process, each against a captured
 * stream, and compares the returned status, the number of PASS lines, one sample line and the
 * closing summary. The alert-key mode is then run with faulty key readers, to show that its checks
 * do fail when the rule is broken. The remaining tests call the helpers directly: streamFrame, and
 * the LevelMirror that undo actions are applied to.
 */
#include "selftest/DrawingUndoMode.h"
#include "selftest/LevelAlertKeyMode.h"
#include "selftest/StreamFrameMode.h"
#include "shell/LevelAlertKey.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// The stream-frame and alert-key modes pass on the rules as built, one line per check and
// the summary each mode's own.
TEST(LevelRuleModesTest, EveryCheckPassesWithTheModesOwnSummary)
{
    struct Case {
        const char* tag;
        int (*mode)(std::FILE*);
        int checks;
        const char* someLine;
        const char* summary;
    };
    const Case cases[] = {
        {"wsauth", &runWsAuthTest, 15, "wsauth: PASS depth-named-_system->Depth (channel prefix wins)\n",
         "wsauth: ALL PASS (0 failure(s))\n"},
        {"levelalert", &runLevelAlertTest, 17, "levelalert: PASS roundtrip-large-id\n",
         "levelalert: ALL PASS (0 failure(s))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A stream for each case keeps the count and the closing line free of what the mode before
        // it printed.
        const CapturedStream out;
        const int status = c.mode(out.file());
        const QByteArray text = out.text();
        EXPECT_EQ(status, 0) << text.toStdString();
        // A check that is added or dropped changes this count even when everything passes, so the
        // number in the table has to move with the mode.
        EXPECT_EQ(text.count(QByteArray(c.tag) + ": PASS "), c.checks) << text.toStdString();
        EXPECT_FALSE(text.contains("FAIL")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.someLine)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.summary)) << text.toStdString();
    }
}

// Key readers that take what is not a level's key: the check of that key fails with its
// line, and a user's alert would have been deleted as an orphan.
TEST(LevelRuleModesTest, AKeyReaderThatTakesAForeignKeyFailsItsCheck)
{
    struct Case {
        const char* name;
        LevelKeyReader reader;
        const char* failure;
    };
    const Case cases[] = {
        {"reads by bare prefix",
         [](const QString& key) {
             // Reads the number after the first colon whatever the prefix, so a key like "other:5"
             // gives 5 where the rule wants -1. A key with no colon, or with nothing before it,
             // still gives -1.
             const qsizetype colon = key.indexOf(QLatin1Char(':'));
             return colon > 0 ? key.mid(colon + 1).toLongLong() : int64_t(-1);
         },
         "levelalert: FAIL wrong-prefix->-1\n"},
        {"reads a zero id",
         [](const QString& key) { return key == QLatin1String("level:0") ? int64_t(0) : levelIdFromAlertKey(key); },
         "levelalert: FAIL id0->-1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        EXPECT_GT(runLevelAlertTest(c.reader, out.file()), 0);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(c.failure)) << text.toStdString();
        EXPECT_FALSE(text.endsWith("levelalert: ALL PASS (0 failure(s))\n")) << text.toStdString();
    }
}

TEST(LevelRuleModesTest, StreamFrameKeepsEveryMemberAsText)
{
    const QJsonObject frame = streamFrame({{"type", "error"}, {"message", "Invalid or expired token"}});
    EXPECT_EQ(frame.size(), 2);
    EXPECT_EQ(frame.value(QStringLiteral("message")).toString(), QStringLiteral("Invalid or expired token"));
    // No members in gives no members out: the frame adds nothing of its own.
    EXPECT_TRUE(streamFrame({}).isEmpty());
}

// Fields not set here keep the defaults of LevelObject.
LevelObject level(int64_t id, double price, int32_t width = 0)
{
    LevelObject l;
    l.id = id;
    l.symbol = QStringLiteral("ES");
    l.price1 = price;
    l.line_width = width;
    return l;
}

// The mirror applies what the stack hands back as the shell applies it to the store.
TEST(LevelRuleModesTest, TheMirrorPutsRemovesAndIgnoresAsTheActionSays)
{
    LevelMirror mirror;
    LevelUndoAction put;
    put.kind = LevelUndoAction::Upsert;
    put.level = level(7, 100.0, 3);
    applyUndoAction(mirror, put);
    EXPECT_TRUE(storeHasLevel(mirror, 7));
    EXPECT_EQ(levelFieldOf(mirror, 7, LevelField::LineWidth), 3.0);
    put.level = level(7, 110.0);
    // The second put has the same id, so it replaces the level and the price goes from 100 to 110.
    // The default-built action after it must change nothing.
    applyUndoActions(mirror, {put, LevelUndoAction{}});
    EXPECT_EQ(levelFieldOf(mirror, 7, LevelField::Price), 110.0);
    LevelUndoAction remove;
    remove.kind = LevelUndoAction::Remove;
    remove.id = 7;
    applyUndoAction(mirror, remove);
    EXPECT_FALSE(storeHasLevel(mirror, 7));
    // A level that is gone reads as NaN, which is unequal even to itself, so an equality check
    // could not test for it.
    EXPECT_TRUE(std::isnan(levelFieldOf(mirror, 7, LevelField::Price)));
}

} // namespace
} // namespace veltrane
