#include "selftest/VoiceCommandModes.h"

#include "CapturedStream.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

QByteArray voiceReportBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(VoiceCommandModesTest, ThePhraseTableAndItsRecognizerPassEveryCheck)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("voice.txt"));
    CapturedStream out;
    EXPECT_EQ(runVoiceTestMode(report, out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_FALSE(text.contains("voicetest: FAIL"));
    // Seventeen checks on the table; the recognizer adds four, or says once why it could not.
    const int passes = int(text.count("voicetest: PASS "));
    EXPECT_TRUE(passes == 21 || (passes == 17 && text.contains("voicetest: INFO sapi grammar untestable")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("voicetest: ALL PASS (0 failure(s), "));
    EXPECT_EQ(voiceReportBytes(report), text);
}

TEST(VoiceCommandModesTest, EveryUtteranceRoutesAsTheTableSaysAndTradeVerbsStayFenced)
{
    CapturedStream out;
    EXPECT_EQ(runVoiceRouterTestMode(QStringLiteral("1"), out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("voiceroutertest: PASS "), 35) << text.toStdString();
    EXPECT_TRUE(text.contains("voiceroutertest: PASS route: \"pull up a trading panel for NQ\" \u2192 view.panel.domV2\n"));
    EXPECT_TRUE(text.contains("voiceroutertest: PASS no-match: \"asdf qwerty zxcv\"\n"));
    EXPECT_TRUE(text.endsWith("voiceroutertest: ALL PASS (0 failure(s))\n"));
}

TEST(VoiceCommandModesTest, TheAssistantsMemoryRailAndPersonaPass)
{
    CapturedStream out;
    EXPECT_EQ(runVoiceAssistantTestMode(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("voiceassistanttest: PASS "), 6);
    EXPECT_TRUE(text.endsWith("voiceassistanttest: ALL PASS (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
