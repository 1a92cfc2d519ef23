// The local recognizer against the helper stand-in over real pipes: the command line, the
// frames written for an utterance, results for the current utterance only, the reset on a
// bad frame, the refusal after ERROR and the restart after an exit. The helper stays off in
// headless runs, so those cases run in a child process of their own.
#include "voice/AsrEngine.h"

#include "audio/SoundEngine.h"
#include "voice/AsrModelSync.h"

#include "AsrTestModel.h"
#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"
#include "VoiceTestApp.h"
#include "services/tests/GuiThreadWorkRecorder.h"
#include "services/HelperProcessReaper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Set by the parent test below for its child processes. Without it each AsrEngineChild case skips
// itself, so a plain run of the program starts no helper from them.
constexpr char kAsrChildVar[] = "VELTRANE_ASR_ENGINE_CHILD";

// Silence as 32-bit float samples, four bytes each: 1600 samples make the 6400 bytes that the
// helper's record shows as "PCM 1 6400".
QByteArray asrPcmOf(int samples)
{
    return QByteArray(samples * 4, '\0');
}

class AsrEngineChild : public testing_support::IsolatedHomeFixture {
protected:
    AsrEngineChild() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so nothing below it is prepared in the parent process.
        if (!qEnvironmentVariableIsSet(kAsrChildVar))
            GTEST_SKIP() << "runs only as the child of AsrEngineHelper";
        IsolatedHomeFixture::SetUp();
        modelDir = temp_.filePath(QStringLiteral("model"));
        ASSERT_TRUE(testing_support::writeStandInAsrModel(modelDir));
        // Held in optionals because the paths are worked out here, while the overrides have to
        // last for the whole case.
        modelEnv.emplace("VELTRANE_ASR_MODEL_DIR", modelDir.toStdString());
        scriptPath = temp_.filePath(QStringLiteral("script.json"));
        scriptEnv.emplace("VELTRANE_ASR_STANDIN_SCRIPT", scriptPath.toStdString());
        argsPath = temp_.filePath(QStringLiteral("args.txt"));
        recordPath = temp_.filePath(QStringLiteral("record.txt"));
    }

    void script(QJsonObject object)
    {
        object[QStringLiteral("argsFile")] = argsPath;
        object[QStringLiteral("recordFile")] = recordPath;
        QFile file(scriptPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(object).toJson());
    }

    static QStringList linesOf(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Text ending in a newline splits into one empty string too many: "a\nb\n" gives "a", "b"
        // and "", and the last is dropped. A file that can't be opened gives an empty list.
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    bool waitForLog(const std::string& line) const
    {
        // qWaitFor runs the event loop while it polls, which is what lets the engine read the
        // helper's pipes in the meantime.
        return QTest::qWaitFor([&] { return logged(line); }, 10000);
    }

    // Starts the helper and waits until it is loaded.
    void warm(AsrEngine& engine)
    {
        ASSERT_TRUE(engine.ensureHelper());
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine.isReady(); }, 10000));
    }

    QString modelDir;
    QString scriptPath;
    QString argsPath;
    QString recordPath;
    std::optional<testing_support::ScopedEnv> modelEnv;
    std::optional<testing_support::ScopedEnv> scriptEnv;
};

// The argument file holds one argument per line, so comparing it as a list also shows where one
// argument ends and the next begins. The first engine has no hot words and must pass neither hot
// word option.
TEST_F(AsrEngineChild, TheHelperGetsTheModelThreadsAndHotWordsAsSeparateArguments)
{
    script({});
    // Worked out with the function under test in ThreadsAreHalfTheProcessorsFromTwoToSix, so the
    // expectation holds on machines with any number of processors.
    const QString threads = QString::number(asrHelperThreads(QThread::idealThreadCount()));
    {
        AsrEngine engine;
        warm(engine);
        EXPECT_EQ(linesOf(argsPath), (QStringList{"--model-dir", modelDir, "--threads", threads}));
    }
    {
        AsrEngine engine;
        {
            // The recorder must exist before setHotwords and outlive the wait: hotwordsFile()
            // turns non-empty once the file is there, so the count covers the whole write.
            testing_support::FileCallRecorder recorder;
            engine.setHotwords({QStringLiteral("watchlist"), QStringLiteral("depth ladder; rm -rf")});
            ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.hotwordsFile().isEmpty(); }, 10000));
            EXPECT_EQ(recorder.callsOn("asr-hotwords.txt"), 0) << "the hot words were written on the GUI thread";
        }
        // Started after the file exists, since the arguments are fixed at the moment the helper is
        // spawned.
        warm(engine);
        const QString hotwordsFile =
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/asr-hotwords.txt");
        EXPECT_EQ(linesOf(argsPath), (QStringList{"--model-dir", modelDir, "--threads", threads, "--hotwords-file",
                                                  hotwordsFile, "--hotwords-score", "2.0"}));
        // The semicolon and the spaces arrive unchanged within one line: a hot word is plain text
        // from the setting to the file.
        EXPECT_EQ(linesOf(hotwordsFile), (QStringList{"watchlist", "depth ladder; rm -rf"}));
    }
    EXPECT_TRUE(logged("AsrEngine: spawning ASR helper (" + modelDir.toStdString() + ")"));
    EXPECT_TRUE(logged("AsrEngine: helper READY"));
    EXPECT_TRUE(logged("asr-helper: asr-helper stand-in: loading model"));
}

// Nothing warms the helper first. beginUtterance starts it, and samples pushed straight
// afterwards, without waiting for READY, must still reach it in order.
TEST_F(AsrEngineChild, AnUtteranceStreamsItsSamplesAndGetsItsFinal)
{
    script({{QStringLiteral("final"), QStringLiteral("open watchlist")}});
    QStringList heard;
    {
        AsrEngine engine;
        QObject::connect(&engine, &AsrEngine::finalTranscript, [&](const QString& text) { heard << text; });
        engine.pushPcm(asrPcmOf(1600));
        engine.endUtterance();  // nothing open: nothing written
        ASSERT_TRUE(engine.beginUtterance());
        EXPECT_EQ(engine.currentUtteranceId(), 1);
        EXPECT_TRUE(engine.isUtteranceOpen());
        engine.pushPcm(asrPcmOf(1600));
        // An empty chunk writes no frame: the record below has two PCM entries for this utterance,
        // not three.
        engine.pushPcm(QByteArray());
        engine.pushPcm(asrPcmOf(1920));
        engine.endUtterance();
        EXPECT_FALSE(engine.isUtteranceOpen());
        engine.pushPcm(asrPcmOf(1600));  // after the end: dropped
        ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 10000));
        // An END for a new id with no samples at all is allowed.
        ASSERT_TRUE(engine.beginUtterance());
        engine.endUtterance();
        ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }, 10000));
    }
    // The engine's end sent QUIT and let the helper go without waiting for it.
    EXPECT_EQ(retiredHelperProcessesRunning(), 1);
    // The record is read after the helper has gone, because its QUIT entry may not be written
    // while the process is still running.
    ASSERT_TRUE(QTest::qWaitFor([] { return retiredHelperProcessesRunning() == 0; }, 10000));
    EXPECT_EQ(heard, (QStringList{"open watchlist", "open watchlist"}));
    // 1600 samples are 6400 bytes and 1920 are 7680. Neither the chunk before the first begin nor
    // the one after its end appears, and END 2 stands without samples.
    EXPECT_EQ(linesOf(recordPath), (QStringList{"PCM 1 6400", "PCM 1 7680", "END 1", "END 2", "QUIT"}));
}

// The first utterance's answer is held back until the second has begun, so both of its results
// carry id 1 while the current id is 2.
TEST_F(AsrEngineChild, ResultsOfAnEarlierUtteranceAreDroppedAndTheStaleFinalLogged)
{
    // Frame 11 arrives as a partial transcript and 12 as the final one. The 300 ms pause gives the
    // test time to open the second utterance before either is sent.
    const QJsonArray slowAnswer{QJsonObject{{QStringLiteral("sleepMs"), 300}},
                                QJsonObject{{QStringLiteral("frame"), 11}, {QStringLiteral("text"), QStringLiteral("op")}},
                                QJsonObject{{QStringLiteral("frame"), 12}, {QStringLiteral("text"), QStringLiteral("open")}}};
    // The single onEnd entry answers the first END; the second END gets the plain "final" text.
    script({{QStringLiteral("onEnd"), QJsonArray{slowAnswer}}, {QStringLiteral("final"), QStringLiteral("second")}});
    AsrEngine engine;
    QSignalSpy partial(&engine, &AsrEngine::partialTranscript);
    QSignalSpy final(&engine, &AsrEngine::finalTranscript);
    warm(engine);
    ASSERT_TRUE(engine.beginUtterance());
    engine.endUtterance();
    ASSERT_TRUE(engine.beginUtterance());  // before the first one's answer
    ASSERT_TRUE(waitForLog("AsrEngine: dropping stale FINAL (id 1 != current 2)"));
    // Checked after the stale FINAL has been logged. Before that, a count of zero would only mean
    // that no answer had arrived yet.
    EXPECT_EQ(partial.size(), 0);
    EXPECT_EQ(final.size(), 0);
    engine.endUtterance();
    ASSERT_TRUE(final.wait(10000));
    EXPECT_EQ(final.first().first().toString(), QStringLiteral("second"));
}

// A frame of unknown type has to be consumed whole, payload included, or the parser would look for
// the next header in the middle of "ignore me".
TEST_F(AsrEngineChild, SplitFramesAreAssembledAndUnknownTypesConsumed)
{
    // The partial is sent in pieces, so one read may end inside the frame. The check mark in the
    // final takes three bytes in UTF-8, which tests that the payload length counts bytes rather
    // than characters.
    const QJsonArray answer{
        QJsonObject{{QStringLiteral("frame"), 99}, {QStringLiteral("text"), QStringLiteral("ignore me")}},
        QJsonObject{{QStringLiteral("frame"), 11}, {QStringLiteral("text"), QStringLiteral("open wat")}, {QStringLiteral("split"), true}},
        QJsonObject{{QStringLiteral("frame"), 12}, {QStringLiteral("text"), QStringLiteral("open watchlist ✓")}}};
    // READY with an id and a payload still counts.
    script({{QStringLiteral("ready"), false},
            {QStringLiteral("onReady"), QJsonArray{QJsonObject{{QStringLiteral("frame"), 10}, {QStringLiteral("id"), 7},
                                                               {QStringLiteral("text"), QStringLiteral("v1")}}}},
            {QStringLiteral("onEnd"), QJsonArray{answer}}});
    AsrEngine engine;
    QSignalSpy partial(&engine, &AsrEngine::partialTranscript);
    QSignalSpy final(&engine, &AsrEngine::finalTranscript);
    warm(engine);
    ASSERT_TRUE(engine.beginUtterance());
    engine.pushPcm(asrPcmOf(1600));
    engine.endUtterance();
    ASSERT_TRUE(final.wait(10000));
    ASSERT_EQ(partial.size(), 1);
    EXPECT_EQ(partial.first().first().toString(), QStringLiteral("open wat"));
    EXPECT_EQ(final.first().first().toString(), QStringLiteral("open watchlist ✓"));
}

// A frame is refused on its header alone. The oversized case announces 8388609 bytes, one more
// than 8 MiB, and sends no payload; the other has the wrong opening bytes. In both the engine ends
// the helper and reports its exit.
TEST_F(AsrEngineChild, ABadOrOversizedFrameResetsTheStreamAndEndsTheHelper)
{
    struct Case {
        const char* name;
        QJsonObject action;
    };
    const Case cases[] = {
        {"oversized", {{QStringLiteral("header"), 11}, {QStringLiteral("length"), 8388609.0}}},
        {"wrong magic", {{QStringLiteral("magic"), QStringLiteral("SASX")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script({{QStringLiteral("onReady"), QJsonArray{c.action, QJsonObject{{QStringLiteral("sleepMs"), 5000}}}}});
        AsrEngine engine;
        QSignalSpy failed(&engine, &AsrEngine::failed);
        // Marks where this round's log begins, so that the line logged for the first case can't
        // satisfy the second.
        const std::size_t from = logText().size();
        ASSERT_TRUE(engine.beginUtterance());
        ASSERT_TRUE(failed.wait(10000));
        EXPECT_TRUE(logged("AsrEngine: bad/oversized frame from helper — resetting", from));
        // The exit code is left open, as it depends on how the process came to its end.
        EXPECT_TRUE(failed.first().first().toString().startsWith(QStringLiteral("ASR helper exited (code ")));
        EXPECT_FALSE(engine.isUtteranceOpen());
        EXPECT_FALSE(engine.isReady());
    }

    // Exactly 8 MiB announced is waited for, not refused.
    script({{QStringLiteral("onReady"), QJsonArray{QJsonObject{{QStringLiteral("header"), 11}, {QStringLiteral("length"), 8388608.0}},
                                                   QJsonObject{{QStringLiteral("stderr"), QStringLiteral("header sent")}}}}});
    AsrEngine engine;
    QSignalSpy failed(&engine, &AsrEngine::failed);
    const std::size_t from = logText().size();
    ASSERT_TRUE(engine.beginUtterance());
    ASSERT_TRUE(waitForLog("asr-helper: header sent"));
    // The "header sent" text and the header itself travel on different pipes, so the log line may
    // come first. The pause gives the engine time to read the header before the test concludes
    // that nothing was refused.
    QTest::qWait(200);
    EXPECT_FALSE(logged("AsrEngine: bad/oversized frame", from));
    EXPECT_EQ(failed.size(), 0);
}

// An ERROR frame is final for this engine object: the helper's text is kept and returned as the
// reason for each later refusal.
TEST_F(AsrEngineChild, AfterAnErrorFrameEveryUtteranceIsRefusedAndNoHelperStarts)
{
    script({{QStringLiteral("onReady"), QJsonArray{QJsonObject{{QStringLiteral("frame"), 13}, {QStringLiteral("text"), QStringLiteral("boom")}}}}});
    AsrEngine engine;
    QSignalSpy failed(&engine, &AsrEngine::failed);
    ASSERT_TRUE(engine.beginUtterance());
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("boom"));
    EXPECT_TRUE(logged("AsrEngine: helper error — boom"));
    QFile::remove(argsPath);
    EXPECT_FALSE(engine.beginUtterance());
    // A refused begin uses up no id; the count stays at the first utterance's 1.
    EXPECT_EQ(engine.currentUtteranceId(), 1);
    EXPECT_TRUE(logged("AsrEngine: local STT refused — boom"));
    QString reason;
    EXPECT_FALSE(engine.ensureHelper(&reason));
    EXPECT_EQ(reason, QStringLiteral("boom"));
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(argsPath)) << "no helper was started again";
}

// Unlike an ERROR frame, an exit doesn't bar the engine. The next beginUtterance spawns a new
// helper, and the ids run on from 1 to 2 instead of starting over.
TEST_F(AsrEngineChild, AnExitedHelperIsReportedAndTheNextUtteranceStartsAnother)
{
    script({{QStringLiteral("onEnd"), QJsonArray{QJsonArray{QJsonObject{{QStringLiteral("exit"), 3}}}}}});
    AsrEngine engine;
    QSignalSpy failed(&engine, &AsrEngine::failed);
    ASSERT_TRUE(engine.beginUtterance());
    engine.endUtterance();
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("ASR helper exited (code 3)"));
    EXPECT_TRUE(logged("AsrEngine: ASR helper exited (code 3)"));
    QFile::remove(argsPath);
    ASSERT_TRUE(engine.beginUtterance());
    EXPECT_EQ(engine.currentUtteranceId(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.isReady(); }, 10000));
    EXPECT_TRUE(QFile::exists(argsPath));
}

// Walks down the order of precedence: first the environment variable, then the setting, then the
// hosted copy. Each step removes the source above it.
TEST_F(AsrEngineChild, TheModelFolderComesFromTheEnvironmentTheSettingOrTheHostedCopy)
{
    const QString incomplete = temp_.filePath(QStringLiteral("incomplete"));
    QDir().mkpath(incomplete);
    QFile(incomplete + QStringLiteral("/encoder.onnx")).open(QIODevice::WriteOnly);
    {
        // Overrides the fixture's own value inside this block. The folder holds nothing but an
        // encoder, and although the setting names a complete model, an unusable folder in the
        // variable doesn't fall through to it.
        const testing_support::ScopedEnv forced("VELTRANE_ASR_MODEL_DIR", incomplete.toStdString());
        testing_support::TestSettings().setValue(QLatin1String(kAsrModelDirKey), modelDir);
        EXPECT_EQ(AsrEngine::modelDir(), QString()) << "the variable is the only place tried";
        QString reason;
        EXPECT_FALSE(AsrEngine::isAvailable(&reason));
        EXPECT_EQ(reason, QStringLiteral("ASR model not found (it syncs at startup; run "
                                         "scripts/dorizar/fetch-asr-model.ps1 or set voice/asr_model_dir)"));
        AsrEngine engine;
        EXPECT_FALSE(engine.beginUtterance());
        EXPECT_TRUE(logged("AsrEngine: local STT refused — ASR model not found"));
    }
    const testing_support::ScopedEnv unset("VELTRANE_ASR_MODEL_DIR", std::nullopt);
    // The setting written inside the block is still there and takes effect now that the variable
    // is unset.
    EXPECT_EQ(AsrEngine::modelDir(), modelDir);
    testing_support::TestSettings().remove(QLatin1String(kAsrModelDirKey));
    EXPECT_EQ(AsrEngine::modelDir(), QString());
    const QString hosted = AsrModelSync::hostedModelPath();
    QDir().mkpath(hosted);
    // Empty files with these four names are enough for the lookup, which therefore doesn't depend
    // on their contents.
    for (const char* name : {"tokens.txt", "encoder.int8.onnx", "decoder.int8.onnx", "joiner.int8.onnx"})
        QFile(hosted + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    EXPECT_EQ(AsrEngine::modelDir(), hosted);
    EXPECT_TRUE(AsrEngine::isAvailable());
}

// Runs the cases one process at a time, so a helper or an environment override left by one can't
// reach the next.
TEST(AsrEngineHelper, RunsEachHelperCaseInAnAudibleProcess)
{
    testing_support::voiceTestApp();
    const std::vector<std::string> cases = testing_support::childTestNames("AsrEngineChild");
    // With no names the loop would run nothing and the test would pass.
    ASSERT_FALSE(cases.empty());
    for (const std::string& test : cases) {
        const std::string name = "AsrEngineChild." + test;
        SCOPED_TRACE(name);
        // The platform is switched from offscreen and VELTRANE_SILENT is removed, because a run
        // taken for headless would refuse to spawn the helper.
        testing_support::expectPassesInChild(name.c_str(), {{QString::fromLatin1(kAsrChildVar), QStringLiteral("1")},
                                                            {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal")},
                                                            {QStringLiteral("VELTRANE_SILENT"), std::nullopt}});
    }
}

// Integer halving, then the limits: 5 processors give 2, 1 gives 0 and is raised to 2, and 16 give
// 8 and are cut to 6.
TEST(AsrEngineHelper, ThreadsAreHalfTheProcessorsFromTwoToSix)
{
    const std::pair<int, int> cases[] = {{1, 2}, {2, 2}, {4, 2}, {5, 2}, {6, 3}, {8, 4}, {10, 5}, {12, 6}, {16, 6}, {64, 6}};
    for (const auto& [cpus, threads] : cases)
        EXPECT_EQ(asrHelperThreads(cpus), threads) << cpus;
}

// The counterpart of the child cases: in this process a refused begin leaves the id at 0 and the
// utterance closed, and the calls that follow it do nothing.
TEST(AsrEngineHelper, HeadlessRunsNeverSpawnTheHelper)
{
    testing_support::voiceTestApp();
    if (!isHeadlessAudioRun())
        GTEST_SKIP() << "needs the offscreen platform the test program runs on";
    EXPECT_EQ(asrHelperPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/veltrane-asr-helper"));
    QString reason;
    EXPECT_FALSE(AsrEngine::isAvailable(&reason));
    EXPECT_EQ(reason, QStringLiteral("headless/harness run — ASR helper never spawned"));
    AsrEngine engine;
    EXPECT_FALSE(engine.beginUtterance());
    EXPECT_EQ(engine.currentUtteranceId(), 0);
    engine.pushPcm(asrPcmOf(1600));
    engine.endUtterance();
    EXPECT_FALSE(engine.isUtteranceOpen());
}

} // namespace
} // namespace veltrane
