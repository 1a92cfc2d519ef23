/*
 * Checks what the message log keeps, how its entries are turned into text and what the monitor
 * dialog shows of them. Tests add messages to the one shared log and read back either its entries
 * or the text of a dialog opened on it. The formatting functions are tried on levels and entries
 * built by hand, so their expected text is exact. Because the log outlives a single test, the
 * fixture empties it on both sides of each one.
 */
#include "shell/MessageMonitorLog.h"
#include "shell/MessageMonitorWindow.h"

#include "ShellTestApp.h"

#include <QDateTime>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <utility>
#include <vector>

namespace veltrane {
namespace {

// 2026-03-05T09:07:02Z; local time is UTC in these tests.
constexpr int64_t kMorningMs = 1772701622000;

class MessageMonitorLogTest : public ::testing::Test {
protected:
    MessageMonitorLogTest()
    {
        // Qt widgets need an application object, and the dialog tests build widgets, so it is
        // fetched before anything else.
        testing_support::shellTestApp();
        log().clear();
    }
    // Other tests in the same process read this log too, so nothing is left in it for them.
    ~MessageMonitorLogTest() override { log().clear(); }

    static MessageMonitorLog& log() { return MessageMonitorLog::instance(); }

    // Drops time and level and keeps the log's order, so a test can compare a whole run of
    // messages with one list.
    static QStringList texts()
    {
        QStringList out;
        for (const MessageMonitorEntry& entry : log().entries())
            out << entry.text;
        return out;
    }
};

// The name becomes part of the generated test name, so it must be unique and made of letters,
// digits and underscores.
struct AddCase {
    const char* name;
    std::vector<std::pair<int, const char*>> adds;
    QStringList expected;
};

class MessageMonitorLogAddTest : public MessageMonitorLogTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(MessageMonitorLogAddTest, KeepsWhatTheUserWasToldOnceEach)
{
    for (const auto& [level, text] : GetParam().adds)
        log().add(level, QString::fromUtf8(text));
    EXPECT_EQ(texts(), GetParam().expected);
    // The count is checked apart from the texts because size() and entries() are separate ways
    // into the log.
    EXPECT_EQ(log().size(), GetParam().expected.size());
}

// A message collapses only into the newest entry, and only if both level and trimmed text match.
// "Feed slow" at 0 and then at 3 stays as two entries, and A, B, A stays as three. Both "Filled 2
// ES @ 5000" spellings trim to the same text, so one remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageMonitorLogAddTest,
    ::testing::Values(
        AddCase{"BlankTextsThenAMessage",
                {{0, ""}, {0, "   "}, {0, "\t\n"}, {0, "Broker session error"}},
                {"Broker session error"}},
        AddCase{"ImmediateRepeatCollapses",
                {{0, "Broker session error"}, {0, "Broker session error"}},
                {"Broker session error"}},
        AddCase{"RepeatAfterAnotherMessageIsKept",
                {{0, "Broker session error"}, {3, "Feed slow"}, {0, "Broker session error"}},
                {"Broker session error", "Feed slow", "Broker session error"}},
        AddCase{"SameTextAtAnotherLevelIsKept", {{0, "Feed slow"}, {3, "Feed slow"}}, {"Feed slow", "Feed slow"}},
        AddCase{"StoredTrimmedAndRepeatSeenAfterTrimming",
                {{2, "  Filled 2 ES @ 5000  "}, {2, "Filled 2 ES @ 5000\n"}},
                {"Filled 2 ES @ 5000"}},
        AddCase{"CaseMattersForRepeats", {{0, "Feed slow"}, {0, "FEED SLOW"}}, {"Feed slow", "FEED SLOW"}}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

TEST_F(MessageMonitorLogTest, EntryCarriesRecordingTimeAndLevelAndIsACopy)
{
    // The log stamps the entry itself, so the time can't be predicted, only bracketed by a reading
    // on either side.
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    log().add(MessageWarn, QStringLiteral(" Feed slow "));
    const int64_t after = QDateTime::currentMSecsSinceEpoch();

    // Taken before the second add: it must still hold one entry when the log holds two.
    const QList<MessageMonitorEntry> snapshot = log().entries();
    log().add(MessageStatusLine, QStringLiteral("Later"));

    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_GE(snapshot[0].timeMs, before);
    EXPECT_LE(snapshot[0].timeMs, after);
    EXPECT_EQ(snapshot[0].level, MessageWarn);
    EXPECT_EQ(snapshot[0].text, QStringLiteral("Feed slow"));
    EXPECT_EQ(log().size(), 2);
}

TEST_F(MessageMonitorLogTest, KeepsTheNewestFiveHundredOldestFirst)
{
    // The number makes each text differ from the one before, or the repeats would collapse. Of 750
    // lines the first 250 fall out, leaving 250 to 749.
    for (int i = 0; i < 750; ++i)
        log().add(MessageStatusLine, QStringLiteral("line %1").arg(i));

    const QStringList kept = texts();
    ASSERT_EQ(kept.size(), MessageMonitorLog::kCap);
    EXPECT_EQ(kept.front(), QStringLiteral("line 250"));
    EXPECT_EQ(kept.back(), QStringLiteral("line 749"));
}

TEST_F(MessageMonitorLogTest, ClearEmptiesTheLog)
{
    log().add(MessageStatusLine, QStringLiteral("Saved"));
    log().clear();
    EXPECT_EQ(log().size(), 0);
    EXPECT_TRUE(log().entries().isEmpty());
    // The collapse compares with the newest entry, which clear removed too.
    log().add(MessageStatusLine, QStringLiteral("Saved"));
    EXPECT_EQ(log().size(), 1);
}

TEST_F(MessageMonitorLogTest, LevelTagsAreFourCharactersWide)
{
    // Short tags are padded so the text after them lines up. Levels without a tag, here 5 and -1,
    // give four blanks instead of failing.
    const std::vector<std::pair<int, const char*>> cases = {
        {MessageStatusLine, "    "}, {MessageInfo, "INFO"}, {MessageFill, "FILL"}, {MessageWarn, "WARN"},
        {MessageError, "ERR "},      {5, "    "},           {-1, "    "}};
    for (const auto& [level, tag] : cases)
        EXPECT_EQ(messageLevelTag(level), QLatin1String(tag)) << "level " << level;
}

TEST_F(MessageMonitorLogTest, MonitorTextIsOneTimestampedLinePerEntry)
{
    const QList<MessageMonitorEntry> entries = {
        {kMorningMs, MessageStatusLine, QStringLiteral("Workspace saved")},
        {kMorningMs + 61000, MessageError, QStringLiteral("Order rejected — price band")},
        {kMorningMs + 62000, 9, QStringLiteral("Odd level")},
    };
    // A line is the time, one space, the four-wide tag, two spaces and the text, so a blank tag
    // shows as seven spaces. Adding 61000 ms to 09:07:02 gives 09:08:03.
    EXPECT_EQ(messageMonitorText(entries), QStringLiteral("09:07:02       Workspace saved\n"
                                                          "09:08:03 ERR   Order rejected — price band\n"
                                                          "09:08:04       Odd level\n"));
    EXPECT_EQ(messageMonitorText({}), QString::fromUtf8(kMessageMonitorEmptyText));
}

QPlainTextEdit* monitorView(QDialog* dialog)
{
    // A missing dialog and a dialog without a text view both come back as null, so one ASSERT_NE
    // in the caller covers both.
    return dialog ? dialog->findChild<QPlainTextEdit*>() : nullptr;
}

TEST_F(MessageMonitorLogTest, MonitorOnAnEmptyLogSaysNothingWasSaid)
{
    // Owns the dialog as its Qt parent, so the dialog goes with it at the end of the test although
    // nobody closes it.
    QWidget parent;
    QDialog* dialog = openMessageMonitor(&parent);
    QPlainTextEdit* view = monitorView(dialog);
    ASSERT_NE(view, nullptr);

    EXPECT_TRUE(view->toPlainText().startsWith(QStringLiteral("Nothing said yet this session.")));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Message Monitor — this session"));
    EXPECT_EQ(dialog->size(), QSize(720, 460));
    EXPECT_EQ(dialog->parentWidget(), &parent);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(MessageMonitorLogTest, MonitorOnAFullLogEndsAtTheNewestAndStaysASnapshot)
{
    for (int i = 0; i < 600; ++i)
        log().add(MessageInfo, QStringLiteral("toast %1").arg(i));
    QWidget parent;
    QDialog* dialog = openMessageMonitor(&parent);
    QPlainTextEdit* view = monitorView(dialog);
    ASSERT_NE(view, nullptr);

    const QString shown = view->toPlainText();
    // The text ends with a newline, which would otherwise count as an empty 501st line. Of 600
    // toasts, 100 to 599 remain.
    const QStringList lines = shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 500);
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral(" INFO  toast 100")));
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral(" INFO  toast 599")));
    // A cursor at the end means the view opens on the newest message.
    EXPECT_TRUE(view->textCursor().atEnd());

    log().add(MessageError, QStringLiteral("after opening"));
    EXPECT_EQ(view->toPlainText(), shown);

    // A second call builds a new dialog from the log as it is now, which is how later messages get
    // seen.
    QDialog* second = openMessageMonitor(&parent);
    EXPECT_NE(second, dialog);
    EXPECT_TRUE(monitorView(second)->toPlainText().endsWith(QStringLiteral("ERR   after opening\n")));
}

} // namespace
} // namespace veltrane
