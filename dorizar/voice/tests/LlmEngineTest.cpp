// The language-model helper over SLLM frames, against the helper stand-in: request ids,
// the frame size limit, pieces cut across reads, helper errors and exits, and the runs
// where no helper may start.
#include "voice/LlmEngine.h"

#include "LlmStandinSupport.h"
#include "services/HelperProcessReaper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>
#include <QStandardPaths>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::runLlmChild;
using testing_support::standinReply;
using testing_support::textFrame;
using testing_support::waitUntilTrue;

// Returns the message of the failure recorded at position `at`. The position must be below
// spy.size(), so callers first wait for or assert a count.
QString llmFailText(const QSignalSpy& spy, int at) { return spy.at(at).first().toString(); }

// The name is used twice: the string given to llmChildCases near the end of the file must match
// this class name, so a rename has to change both.
class LlmEngineChild : public testing_support::LlmStandinFixture {};
// On the offscreen platform, where no helper may start.
class LlmEngineHeadlessChild : public testing_support::LlmStandinFixture {};

// -- the child cases --

TEST_F(LlmEngineChild, RequestsGetIdsFromOneAndTheirPiecesInOrder)
{
    // The 200 ms before READY keep the helper loading while both generate calls are made. The
    // script holds one reply for two requests, and the checks below expect it to be played for
    // both.
    useScript({{"readyDelayMs", 200},
               {"replies", QJsonArray{standinReply({textFrame(SllmPartial, "Hel"), textFrame(SllmPartial, "lo"),
                                                    textFrame(SllmFinal, "Hello")})}}});
    LlmEngine engine;
    QSignalSpy ready(&engine, &LlmEngine::ready);
    QSignalSpy partials(&engine, &LlmEngine::partial);
    QSignalSpy finals(&engine, &LlmEngine::finalText);
    QSignalSpy failed(&engine, &LlmEngine::failed);

    // Both are written before the helper is READY.
    EXPECT_EQ(engine.generate(QStringLiteral("sys é"), QStringLiteral("what is NQ doing"), QStringLiteral("root ::= x")), 1u);
    // Ids count up from 1 within an engine. Zero is not a request id: generate returns it when it
    // refuses.
    EXPECT_EQ(engine.generate(QStringLiteral("sys"), QStringLiteral("again"), QString()), 2u);
    // The second final is the last frame of the exchange, so once it is here the pieces of both
    // requests can be counted.
    ASSERT_TRUE(waitUntilTrue([&] { return finals.size() == 2; }));
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(engine.isReady());
    EXPECT_EQ(finals.at(0).at(0).toUInt(), 1u);
    EXPECT_EQ(finals.at(0).at(1).toString(), QStringLiteral("Hello"));
    EXPECT_EQ(finals.at(1).at(0).toUInt(), 2u);
    // Two requests with two pieces each make four. Positions 0 and 1 belong to request 1,
    // positions 2 and 3 to request 2, which is why the piece at position 2 must carry id 2.
    ASSERT_EQ(partials.size(), 4);
    EXPECT_EQ(partials.at(0).at(1).toString(), QStringLiteral("Hel"));
    EXPECT_EQ(partials.at(1).at(1).toString(), QStringLiteral("lo"));
    EXPECT_EQ(partials.at(2).at(0).toUInt(), 2u);

    // These are the requests as the helper received them. Finding both, with the accented letter
    // intact, shows that nothing written before READY was lost or re-encoded.
    const QList<QJsonObject> sent = recordedRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("id").toInt(), 1);
    EXPECT_EQ(sent[0].value("system").toString(), QStringLiteral("sys é"));
    EXPECT_EQ(sent[0].value("user").toString(), QStringLiteral("what is NQ doing"));
    EXPECT_EQ(sent[0].value("grammar").toString(), QStringLiteral("root ::= x"));
    EXPECT_EQ(sent[1].value("grammar").toString(), QString()) << "an empty grammar asks for free text";
    EXPECT_TRUE(logged("LlmEngine: spawning LLM helper (" + modelFile_.toStdString() + ")"));
    EXPECT_TRUE(logged("LlmEngine: helper READY"));

    // QUIT: the helper leaves, and that end is reported like any other.
    engine.shutdown();
    // The exit reaches the engine through the event loop, so it has to be waited for. A count of
    // exactly one also shows that nothing failed during the two requests.
    ASSERT_TRUE(waitUntilTrue([&] { return failed.size() == 1; }));
    EXPECT_EQ(llmFailText(failed, 0), QStringLiteral("LLM helper exited (code 0)"));
    EXPECT_FALSE(engine.isReady());
}

TEST_F(LlmEngineChild, EightMebibytesPassAndOneByteMoreResetsTheHelper)
{
    // 8388608 is 8 * 1024 * 1024, the largest payload accepted. The first reply has that size
    // through a fill character and a count, which spares the script the text itself. The second
    // gives a length of 8388609 in its header, one byte over the limit.
    useScript({{"replies",
                QJsonArray{standinReply({QJsonObject{{"type", SllmFinal}, {"fill", "x"}, {"count", 8388608}}}),
                           standinReply({QJsonObject{{"type", SllmFinal}, {"header", true}, {"length", 8388609}}}),
                           standinReply({textFrame(SllmFinal, "fresh")})}}});
    LlmEngine engine;
    QSignalSpy finals(&engine, &LlmEngine::finalText);
    QSignalSpy failed(&engine, &LlmEngine::failed);

    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("big"), QString()), 1u);
    ASSERT_TRUE(waitUntilTrue([&] { return finals.size() == 1; }));
    // The payload is one repeated ASCII letter, so its number of characters equals its number of
    // bytes, and the size shows that nothing was cut off.
    EXPECT_EQ(finals.at(0).at(1).toString().size(), 8388608);
    EXPECT_TRUE(failed.isEmpty());

    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("too big"), QString()), 2u);
    ASSERT_TRUE(waitUntilTrue([&] { return failed.size() == 1; }));
    // The comparison stops before the number, so it holds whatever exit code the reset helper ends
    // with.
    EXPECT_TRUE(llmFailText(failed, 0).startsWith(QLatin1String("LLM helper exited (code ")));
    EXPECT_TRUE(logged("LlmEngine: bad/oversized frame — resetting"));
    // Still the one final of the first request: the oversized frame delivered no text.
    EXPECT_EQ(finals.size(), 1);

    // The next request starts a new helper (its script starts over).
    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("again"), QString()), 3u);
    // The id went on to 3 although the helper is a new process, because the counter belongs to the
    // engine and outlives the helpers.
    ASSERT_TRUE(waitUntilTrue([&] { return finals.size() == 2; }));
    // The size tells which helper answered. The old one would have gone on to its third reply,
    // "fresh", while a new one begins again with the 8 MiB text.
    EXPECT_EQ(finals.at(1).at(1).toString().size(), 8388608);
    // The outer search starts one character past the first hit, so it succeeds only if the line
    // was logged at least twice. With no hit at all, npos + 1 wraps to 0 and the outer search
    // fails as well.
    EXPECT_EQ(logText().find("spawning LLM helper", logText().find("spawning LLM helper") + 1) != std::string::npos,
              true);
}

TEST_F(LlmEngineChild, BadMagicResetsTheStream)
{
    // Apart from its magic number this is an ordinary final frame with text. Once the magic is
    // wrong, the place where the next frame starts can't be relied on, so the engine gives up the
    // helper instead of skipping the frame.
    useScript({{"replies", QJsonArray{standinReply({QJsonObject{{"type", SllmFinal}, {"magic", 1}, {"text", "x"}}})}}});
    LlmEngine engine;
    QSignalSpy finals(&engine, &LlmEngine::finalText);
    QSignalSpy failed(&engine, &LlmEngine::failed);
    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 1u);
    ASSERT_TRUE(waitUntilTrue([&] { return failed.size() == 1; }));
    EXPECT_TRUE(logged("LlmEngine: bad/oversized frame — resetting"));
    // The text "x" came with the bad frame and must not be passed on.
    EXPECT_TRUE(finals.isEmpty());
}

TEST_F(LlmEngineChild, PiecesCutAcrossReadsAndSplitCharactersArriveWhole)
{
    // The euro sign is three bytes: its first two end one piece, the third starts the next.
    const QByteArray euro = QStringLiteral("€").toUtf8();
    // The halves of the euro sign go as base64 because neither is valid UTF-8 alone, so a JSON
    // string could not hold them. A chunk of 5 makes the helper's output arrive in small cuts that
    // don't follow the frame borders. Type 99 stands for a frame type the engine does not know.
    useScript({{"replies",
                QJsonArray{standinReply(
                               {textFrame(99, "ignored"),
                                QJsonObject{{"type", SllmPartial}, {"base64", QString::fromLatin1(euro.left(2).toBase64())}},
                                QJsonObject{{"type", SllmPartial}, {"base64", QString::fromLatin1(euro.mid(2).toBase64())}},
                                textFrame(SllmFinal, "€ done")},
                               {{"chunk", 5}}),
                           standinReply({textFrame(SllmError, "context overflow")}),
                           standinReply({textFrame(SllmFinal, "still here")})}}});
    LlmEngine engine;
    QSignalSpy partials(&engine, &LlmEngine::partial);
    QSignalSpy finals(&engine, &LlmEngine::finalText);
    QSignalSpy failed(&engine, &LlmEngine::failed);

    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 1u);
    ASSERT_TRUE(waitUntilTrue([&] { return finals.size() == 1; }));
    // The pieces are joined before comparing, so the test does not fix how many partial signals a
    // split character causes. Decoding each half on its own would give replacement characters in
    // place of the sign.
    QString streamed;
    for (const QList<QVariant>& piece : partials)
        streamed += piece.at(1).toString();
    EXPECT_EQ(streamed, QStringLiteral("€"));
    EXPECT_FALSE(streamed.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(finals.at(0).at(1).toString(), QStringLiteral("€ done"));
    EXPECT_TRUE(failed.isEmpty()) << "an unknown frame type is ignored";

    // A helper ERROR is reported, and the helper goes on serving.
    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 2u);
    // The second scripted reply is an error frame. It reaches the failed signal with the helper's
    // own text, unlike an exit, whose message the engine words itself.
    ASSERT_TRUE(waitUntilTrue([&] { return failed.size() == 1; }));
    EXPECT_EQ(llmFailText(failed, 0), QStringLiteral("context overflow"));
    EXPECT_TRUE(logged("LlmEngine: helper error — context overflow"));
    // An error frame concerns one request. The same process stays ready, and the third reply of
    // its script answers the next request.
    EXPECT_TRUE(engine.isReady());
    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 3u);
    ASSERT_TRUE(waitUntilTrue([&] { return finals.size() == 2; }));
    EXPECT_EQ(finals.at(1).at(1).toString(), QStringLiteral("still here"));
    // The earlier error is still the one failure, so the helper did not exit between the two
    // requests.
    EXPECT_EQ(failed.size(), 1);
}

TEST_F(LlmEngineChild, ExitCodeTwoRefusesRequestsUntilRestart)
{
    // The helper ends with code 2 while loading, which the engine takes to mean that the model
    // cannot be loaded. Its error output goes to the log with the prefix "llm-helper: ", as
    // checked below.
    useScript({{"stderr", QJsonArray{"cannot map the weights", "  "}}, {"loadExit", 2}});
    LlmEngine engine;
    QSignalSpy failed(&engine, &LlmEngine::failed);
    // No request is made here, so the failure comes from loading alone and must still reach the
    // failed signal.
    engine.warmUp();
    EXPECT_TRUE(logged("LlmEngine: warmUp — loading model in background"));
    ASSERT_TRUE(waitUntilTrue([&] { return failed.size() == 1; }));
    EXPECT_EQ(llmFailText(failed, 0), QStringLiteral("LLM helper exited (code 2)"));
    // This flag sets code 2 apart from other exits: while it is set, generate and warmUp are
    // turned down, and restart clears it.
    EXPECT_TRUE(engine.modelFailed());
    EXPECT_TRUE(logged("llm-helper: cannot map the weights"));
    EXPECT_FALSE(logged("LlmEngine: LLM helper exited (code 2)")) << "a model that cannot load is not logged as an exit";

    // Asked twice to show that a refusal does not lift the block: the second call must not start a
    // helper either.
    EXPECT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 0u);
    EXPECT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 0u);
    EXPECT_TRUE(logged("LlmEngine: generate refused — LLM model failed to load"));
    engine.warmUp();
    EXPECT_TRUE(logged("LlmEngine: warmUp skipped (LLM model failed to load)"));

    // The script has to be replaced before the next helper starts, or that one would end with code
    // 2 again.
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, "ok")})}}});
    engine.restart();
    // The engine logs this line for the restart here too, although the helper had already ended by
    // itself.
    EXPECT_TRUE(logged("LlmEngine: helper restarted after a wedged turn"));
    EXPECT_FALSE(engine.modelFailed());
    QSignalSpy finals(&engine, &LlmEngine::finalText);
    EXPECT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 1u)
        << "refused requests used up no id";
    // A final for the accepted request shows that a working helper was started after the restart.
    ASSERT_TRUE(waitUntilTrue([&] { return finals.size() == 1; }));
}

// A wedged helper is killed and reaped behind the restart: the GUI thread does not wait for
// it, and the next request starts a new one.
TEST_F(LlmEngineChild, ARestartLetsTheWedgedHelperGoWithoutWaitingForIt)
{
    // The first answer must have arrived before the restart, so that a helper which is really
    // running is let go.
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, "first")})}}});
    LlmEngine engine;
    QSignalSpy finals(&engine, &LlmEngine::finalText);
    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 1u);
    ASSERT_TRUE(waitUntilTrue([&] { return finals.size() == 1; }));

    engine.restart();
    // Checked right after restart returns, before the event loop runs again. The old process still
    // counts as running, and a restart that waited for its end would give 0 here.
    EXPECT_EQ(retiredHelperProcessesRunning(), 1);
    // The end of the old process is noticed while the event loop runs, so the count reaches 0
    // during this wait.
    ASSERT_TRUE(waitUntilTrue([] { return retiredHelperProcessesRunning() == 0; }));
    // The new text tells the helpers apart: an answer from the old one would be "first" again.
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, "second")})}}});
    // The id goes on from 1 to 2: a restart does not set the counter back.
    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 2u);
    ASSERT_TRUE(waitUntilTrue([&] { return finals.size() == 2; }));
    EXPECT_EQ(finals.at(1).at(1).toString(), QStringLiteral("second"));
}

TEST_F(LlmEngineChild, OtherExitsAreReportedAndTheNextRequestStartsAfresh)
{
    // The helper answers and then exits with code 3 at once, so the final frame and the end of the
    // process reach the engine close together.
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, "bye")}, {{"exit", 3}})}}});
    LlmEngine engine;
    QSignalSpy failed(&engine, &LlmEngine::failed);
    QSignalSpy finals(&engine, &LlmEngine::finalText);
    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 1u);
    ASSERT_TRUE(waitUntilTrue([&] { return failed.size() == 1; }));
    // The wait above was for the exit, yet the final must be there as well: output sent just
    // before the exit is not dropped.
    EXPECT_EQ(finals.size(), 1);
    EXPECT_EQ(llmFailText(failed, 0), QStringLiteral("LLM helper exited (code 3)"));
    EXPECT_TRUE(logged("LlmEngine: LLM helper exited (code 3)"));
    // Code 3 does not mark the model as failed, so the next generate is accepted and starts a
    // helper. After code 2 it would return 0.
    EXPECT_FALSE(engine.modelFailed());
    ASSERT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 2u);
    // The new helper plays its script from the start, so it too answers "bye", which makes the
    // second final.
    ASSERT_TRUE(waitUntilTrue([&] { return finals.size() == 2; }));
}

TEST_F(LlmEngineChild, WarmUpWhileLoadingStartsNothingMore)
{
    // With a delay of -1 the helper does not become READY, so the engine stays in its loading
    // state to the end of the test.
    useScript({{"readyDelayMs", -1}});
    LlmEngine engine;
    engine.warmUp();
    engine.warmUp();
    EXPECT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 1u) << "accepted while loading";
    // One copy of the log is taken after the three calls, and the searches below work on it, so
    // the positions they compare belong to the same text.
    const std::string log = logText();
    const auto first = log.find("spawning LLM helper");
    ASSERT_NE(first, std::string::npos);
    // Searching on from just behind the first hit finds nothing: the second warm-up and the
    // request used the helper that was already loading.
    EXPECT_EQ(log.find("spawning LLM helper", first + 1), std::string::npos);
    // The first and the last place of the text are the same, so it does not occur twice.
    EXPECT_EQ(log.find("warmUp — loading"), log.rfind("warmUp — loading")) << "the second warm-up did nothing";
    EXPECT_FALSE(engine.isReady());
}

TEST_F(LlmEngineChild, AStartFailureIsNotReportedAsAnExit)
{
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, "ok")})}}});
    LlmEngine engine;
    QSignalSpy failed(&engine, &LlmEngine::failed);
    // The engine looks for its model on a pool thread when it is made; that look ends before the
    // descriptors run out, or the thread's own start-up would find none either.
    QThreadPool::globalInstance()->waitForDone();
    // No descriptor left for the helper's pipes: the gaps below the limit are filled too.
    rlimit saved{};
    // The limit holds for the whole process, so the old value is kept and put back before anything
    // else needs a descriptor.
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    // The entries of this folder are named after the open descriptors. QDir::System is needed
    // because links to pipes and sockets are not listed as plain files.
    for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        highest = std::max(highest, entry.toInt());
    rlimit tight = saved;
    // The limit is one more than the highest descriptor allowed. If the highest open one is 11,
    // the limit becomes 12 and just the unused numbers from 0 to 11 are left.
    tight.rlim_cur = rlim_t(highest + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fillers;
    // open returns the lowest free number, so repeating it until it fails fills the gaps below the
    // limit one after another.
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY))
        fillers.push_back(fd);
    // Only the id is taken while no descriptor is free. The checks, waits and log reads follow
    // once the limit is back, because they may not get by without one.
    const uint id = engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString());
    for (const int fd : fillers)
        ::close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_EQ(id, 0u);
    // The failure is waited for because it may arrive after generate has returned 0.
    ASSERT_TRUE(waitUntilTrue([&] { return !failed.isEmpty(); }));
    EXPECT_EQ(llmFailText(failed, 0), QStringLiteral("LLM helper failed to start"));
    EXPECT_TRUE(logged("LlmEngine: generate refused — LLM helper failed to start"));
    QSignalSpy finals(&engine, &LlmEngine::finalText);
    // The failed start used up no id and is not remembered the way exit code 2 is: the same engine
    // starts a helper on the next request, without a restart.
    EXPECT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 1u);
    ASSERT_TRUE(waitUntilTrue([&] { return finals.size() == 1; }));
}

TEST_F(LlmEngineChild, AvailabilityNamesWhatIsMissing)
{
    QString reason;
    // The fixture provides a model file, so the engine is available at first and the reason stays
    // empty. The pointer to the reason may be null.
    EXPECT_TRUE(LlmEngine::isAvailable(&reason));
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_TRUE(LlmEngine::isAvailable(nullptr));

    // A named model that does not exist wins over the setting and the hosted folder.
    testing_support::TestSettings().setValue(QLatin1String(kLlmModelPathKey), modelFile_);
    // Both other sources hold a usable model: the setting names the fixture's file and the hosted
    // folder gets a copy of it. An empty path can then only mean that the variable's missing file
    // ended the search.
    const QString hosted = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/llm-hosted";
    ASSERT_TRUE(QDir().mkpath(hosted));
    QFile(modelFile_).copy(hosted + "/model-a.gguf");
    // The variable stays set until the end of the test, so the engine made further down works
    // under it too.
    testing_support::ScopedEnv missing("VELTRANE_LLM_MODEL", temp_.filePath("gone.gguf").toStdString());
    EXPECT_TRUE(LlmEngine::modelPath().isEmpty());
    bool kept = false;
    QObject context;
    // The refresh reports its end through the callback, so knownModelPath may be read only after
    // the wait.
    LlmEngine::refreshModelPath(&context, [&kept] { kept = true; });
    ASSERT_TRUE(waitUntilTrue([&kept] { return kept; }));
    EXPECT_TRUE(LlmEngine::knownModelPath().isEmpty());
    EXPECT_FALSE(LlmEngine::isAvailable(&reason));
    EXPECT_EQ(reason, QStringLiteral("LLM model (.gguf) not found under <exe>/models/llm — provision it "
                                     "(scripts/dorizar/fetch-llm-model.ps1) or set voice/llm_model_path"));
    LlmEngine engine;
    EXPECT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 0u);
    // The refusal logs the same reason that isAvailable gave, placed after its own prefix.
    EXPECT_TRUE(logged("LlmEngine: generate refused — LLM model (.gguf) not found"));
}

TEST_F(LlmEngineHeadlessChild, HeadlessRunSpawnsNoHelper)
{
    // This case is run by LlmEngineHeadlessParent, which passes "offscreen" for the platform. The
    // reason names the kind of run, not a missing model.
    QString reason;
    EXPECT_FALSE(LlmEngine::isAvailable(&reason));
    EXPECT_EQ(reason, QStringLiteral("headless/harness run — LLM helper not spawned"));
    LlmEngine engine;
    engine.warmUp();
    EXPECT_TRUE(logged("LlmEngine: warmUp skipped (headless/harness run — LLM helper not spawned)"));
    EXPECT_EQ(engine.generate(QStringLiteral("s"), QStringLiteral("u"), QString()), 0u);
    // Neither warmUp nor generate may get as far as starting a process.
    EXPECT_FALSE(logged("spawning LLM helper"));
}

// -- the parents --

using testing_support::LlmChildParent;
using testing_support::llmChildCaseName;
using testing_support::llmChildCases;

class LlmEngineParent : public LlmChildParent {};
// The parameter is the name of a child case, which runLlmChild runs in its own process. What a
// case changes for its whole process, such as the descriptor limit, therefore does not reach the
// others.
TEST_P(LlmEngineParent, PassesInAChild) { runLlmChild(GetParam().c_str()); }
INSTANTIATE_TEST_SUITE_P(Cases, LlmEngineParent, llmChildCases("LlmEngineChild"), llmChildCaseName);

class LlmEngineHeadlessParent : public LlmChildParent {};
// A parent class of its own is needed because the platform is given per call: the cases of the
// other suite run without this argument.
TEST_P(LlmEngineHeadlessParent, PassesInAChild) { runLlmChild(GetParam().c_str(), "offscreen"); }
INSTANTIATE_TEST_SUITE_P(Cases, LlmEngineHeadlessParent, llmChildCases("LlmEngineHeadlessChild"), llmChildCaseName);

// A helper told to answer nothing more still ends once the terminal's end of its input
// closes, as when the terminal is killed: no test or crash leaves one running.
TEST(LlmHelperStandinTest, AHelperThatAnswersNothingMoreEndsWithItsInput)
{
    // The application object has to exist before applicationDirPath is asked for the folder of the
    // helper below.
    testing_support::llmTestApp();
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("model.gguf"));
    const QString scriptPath = dir.filePath(QStringLiteral("script.json"));
    // Both files must be complete before the helper starts. Each QFile goes out of scope at the
    // end of its pass, which writes out its buffer and closes it.
    for (const auto& [path, content] : {std::pair{model, QByteArray("gguf")},
                                        std::pair{scriptPath, QByteArray(R"({"readyDelayMs": -1})")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The helper learns of its script through this variable. The rest of the environment is passed
    // on unchanged.
    env.insert(QStringLiteral("VELTRANE_LLM_STANDIN_SCRIPT"), scriptPath);
    helper.setProcessEnvironment(env);
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/veltrane-llm-helper"),
                 {QStringLiteral("--model"), model, QStringLiteral("--ctx"), QStringLiteral("4096")});
    ASSERT_TRUE(helper.waitForStarted());
    // Closing the write channel gives the helper the end of its standard input. Nothing else tells
    // it to stop, so it must notice this while still loading.
    helper.closeWriteChannel();
    EXPECT_TRUE(helper.waitForFinished(testing_support::kLlmWaitMs)) << "the helper outlived its input";
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    // If the wait above ran out, this ends the helper so that it does not outlive the test. After
    // a normal end both calls have nothing left to do.
    helper.kill();
    helper.waitForFinished();
}

// Model files of a folder: by name, temporary download names skipped. No helper starts.
TEST(LlmEngineTest, ModelFolderSkipsTemporaryNames)
{
    // An empty `first` stands for no usable model. In the second row the temporary name sorts
    // before "model.gguf", so it has to be skipped by its form, not by its place in the list.
    const struct {
        QStringList names;
        const char* first;
    } cases[] = {
        {{".tmp-1.gguf"}, ""},
        {{".tmp-1.gguf", "model.gguf"}, "model.gguf"},
        {{"model-a.gguf", "model-b.gguf"}, "model-a.gguf"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstGgufIn(c.names), QString::fromLatin1(c.first)) << c.names.join(',').toStdString();
}

class LlmModelPathTest : public testing_support::IsolatedHomeFixture {
protected:
    // The data folder's path is built from the application's names, so the application must exist
    // before a test asks QStandardPaths for it.
    LlmModelPathTest() { testing_support::llmTestApp(); }
    // Unsets the variable for the test. A value left in the surrounding environment would
    // otherwise win over the setting and the folder tested here.
    testing_support::ScopedEnv noModel_{"VELTRANE_LLM_MODEL", std::nullopt};
};

TEST_F(LlmModelPathTest, HostedFolderGivesItsFirstOrdinaryModel)
{
    const QString hosted = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/llm-hosted";
    EXPECT_TRUE(LlmEngine::modelPath().isEmpty()) << "no folder, no model";
    ASSERT_TRUE(QDir().mkpath(hosted));
    // Creates an empty file, which is enough because the search goes by name and existence. A
    // failed assertion leaves the lambda, not the test.
    auto touch = [&](const char* name) {
        QFile file(hosted + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    touch(".tmp-1.gguf");
    EXPECT_TRUE(LlmEngine::modelPath().isEmpty());
    // Made before "model-a.gguf" on purpose: the result must follow the order of the names, not
    // that of creation.
    touch("model-b.gguf");
    touch("model-a.gguf");
    touch("notes.txt");
    EXPECT_EQ(LlmEngine::modelPath(), QDir(hosted).absoluteFilePath("model-a.gguf"));

    // A setting naming an existing file comes first; one naming a missing file is passed over.
    testing_support::TestSettings().setValue(QLatin1String(kLlmModelPathKey), temp_.filePath("missing.gguf"));
    // A missing file in the setting lets the search go on to the folder. A missing file in the
    // environment variable ends it, as AvailabilityNamesWhatIsMissing shows.
    EXPECT_EQ(LlmEngine::modelPath(), QDir(hosted).absoluteFilePath("model-a.gguf"));
    // The setting names the model that the folder would not choose by itself, so the result shows
    // which source was used.
    testing_support::TestSettings().setValue(QLatin1String(kLlmModelPathKey), hosted + "/model-b.gguf");
    EXPECT_EQ(LlmEngine::modelPath(), hosted + "/model-b.gguf");
}

} // namespace
} // namespace veltrane
