/*
 * Runs the voice phrase, router and assistant modes and checks their printed reports against the
 * failure counts they return. The router mode is also given factories that build a differently set
 * router or engine, so its checks are seen to fail on the utterances those misroute. The phrase
 * mode writes its report to a file too, which must match the stream byte for byte.
 */
#include "selftest/VoiceCommandModes.h"

#include "voice/TranscriptRouter.h"
#include "voice/VoiceEngine.h"

#include "CapturedStream.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A file that cannot be opened reads as empty, so a missing report fails the comparison with the
// printed text.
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
    // Either 17 + 4 = 21 checks pass, or 17 pass and the INFO line accounts for the rest. A count
    // of 17 without that line means the recognizer's checks were lost silently.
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

// Routers set otherwise than the mode's: the checks of the utterances each misroutes fail
// with their lines, and the failures are the result.
TEST(VoiceCommandModesTest, ARouterThatGuessesOrMissesASymbolFailsTheChecksOfThoseUtterances)
{
    // Makes a factory for a given threshold, which the mode then calls with its own engine. The
    // percentage is captured by value because the factory is used after this call has returned.
    const auto routerAt = [](double percent) {
        return [percent](VoiceEngine* engine) {
            auto router = std::make_unique<TranscriptRouter>(engine);
            router->setConfidenceThreshold(percent);
            return router;
        };
    };
    struct Case {
        const char* name;
        VoiceRouterFactory makeRouter;
        const char* failure;
        int failures;
    };
    // With a threshold of 0 even an unrelated sentence finds a match, so the utterances that
    // should match nothing fail.
    const Case cases[] = {
        {"takes any guess", routerAt(0), "voiceroutertest: FAIL no-match: \"what is the weather today\" - matched=1 ", 4},
        {"reads an engine that lost a symbol",
         [](VoiceEngine* engine) {
             QStringList symbols = voiceTestSymbols();
             // Only the engine's symbol list changes here, and the router comes from the ordinary
             // factory. "open NQ dom" still reports a match, yet the check fails, so a match alone
             // is not enough to pass.
             symbols.removeAll(QStringLiteral("NQ"));
             engine->setSymbols(symbols);
             return makeVoiceTestRouter(engine);
         },
         "voiceroutertest: FAIL route: \"open NQ dom\" \u2192 view.panel.domV2 - matched=1 ", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out;
        const int failures = runVoiceRouterTestMode(QStringLiteral("1"), c.makeRouter, out.file());
        const QByteArray text = out.text();
        EXPECT_EQ(failures, c.failures) << text.constData();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        // The closing line is built from the returned value, so the printed count and the result
        // cannot drift apart.
        EXPECT_TRUE(text.endsWith("voiceroutertest: FAILED (" + QByteArray::number(failures) + " failure(s))\n"))
            << text.constData();
    }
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
