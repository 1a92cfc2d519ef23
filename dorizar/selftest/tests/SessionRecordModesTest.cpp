#include "selftest/SessionRecordModes.h"

#include "CapturedStream.h"
#include "shell/MessageMonitorLog.h"

#include <gtest/gtest.h>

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

TEST(SessionRecordModesTest, TheVoiceNoteWriterPassesEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runFilmNoteChecks(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("filmnotetest: PASS "), 17);
    EXPECT_TRUE(text.contains("filmnotetest: PASS f32 clamp to s16 rails\n"));
    EXPECT_TRUE(text.endsWith("filmnotetest: 0 failure(s)\n"));
}

} // namespace
} // namespace veltrane
