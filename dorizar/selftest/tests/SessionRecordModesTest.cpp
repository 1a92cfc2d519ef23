#include "selftest/SessionRecordModes.h"

#include "CapturedStream.h"
#include "shell/MessageMonitorLog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace veltrane {
namespace {

TEST(SessionRecordModesTest, TheSessionLogAndMessageLogPassEveryCheckAndLeaveTheLogEmpty)
{
    MessageMonitorLog::instance().add(MessageStatusLine, QStringLiteral("left over"));
    CapturedStream out;
    EXPECT_EQ(runSessionLogChecks(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("sessionlogtest: PASS "), 15);
    EXPECT_TRUE(text.contains("sessionlogtest: PASS absent ctx stays NaN (not fabricated to 0)\n"));
    EXPECT_TRUE(text.endsWith("sessionlogtest: 0 failure(s)\n"));
    EXPECT_EQ(MessageMonitorLog::instance().size(), 0);
}

// A session folder the recorder cannot make (a file stands where it goes): the checks of
// what it should have kept fail with their lines.
TEST(SessionRecordModesTest, ARecorderThatCannotWriteFailsTheChecksOfWhatItKept)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QFile blocker(temp.filePath(QStringLiteral("sessions")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CapturedStream out;
    const int failures = runSessionLogChecks(temp.filePath(QStringLiteral("sessions/inner")), out.file());
    const QByteArray text = out.text();
    EXPECT_GT(failures, 0);
    EXPECT_TRUE(text.contains("sessionlogtest: FAIL session dir created\n")) << text.constData();
    EXPECT_TRUE(text.contains("sessionlogtest: FAIL ES root filter -> 3 (arm/order/flatten, not NQ)\n")) << text.constData();
    EXPECT_TRUE(text.endsWith("sessionlogtest: " + QByteArray::number(failures) + " failure(s)\n")) << text.constData();
}

TEST(SessionRecordModesTest, TheVoiceNoteWriterPassesEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runFilmNoteChecks(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("filmnotetest: PASS "), 17);
    EXPECT_TRUE(text.contains("filmnotetest: PASS f32 clamp to s16 rails\n"));
    EXPECT_TRUE(text.endsWith("filmnotetest: 0 failure(s)\n"));
}

// A note folder the writer cannot write into (a file stands where it goes): the checks of
// the note it should have kept fail with their lines, and the failures are the result.
TEST(SessionRecordModesTest, ANoteWriterThatCannotWriteFailsTheChecksOfTheNote)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QFile blocker(temp.filePath(QStringLiteral("notes")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CapturedStream out;
    const int failures = runFilmNoteChecks(temp.filePath(QStringLiteral("notes")), out.file());
    const QByteArray text = out.text();
    EXPECT_GT(failures, 0);
    for (const char* failure : {"begin opens the wav", "finalize succeeds for a real note", "riffLen patched",
                                "Note event round-trips with wav filename"})
        EXPECT_TRUE(text.contains("filmnotetest: FAIL " + QByteArray(failure) + "\n")) << failure << text.constData();
    EXPECT_TRUE(text.contains("filmnotetest: PASS second begin on an open writer refused\n")) << text.constData();
    EXPECT_TRUE(text.endsWith("filmnotetest: " + QByteArray::number(failures) + " failure(s)\n")) << text.constData();
}

} // namespace
} // namespace veltrane
