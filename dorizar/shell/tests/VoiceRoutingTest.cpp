// Spoken commands in the shell: the trade guards on every road a command comes by, what
// is confirmed aloud, what an unmatched transcript may still open, hand-over to the
// assistant and the push-to-talk key's turns (local recognition in an audible child).
#include "shell/MainShellWindow.h"

#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "replay/GameFilmWindow.h"
#include "shell/CommandRegistry.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "services/tests/GuiThreadWorkRecorder.h"
#include "voice/AsrEngine.h"
#include "voice/LlmEngine.h"
#include "voice/LlmModelSync.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"
#include "voice/TranscriptRouter.h"
#include "voice/VoiceAssistant.h"
#include "voice/VoiceEngine.h"
#include "voice/VoiceHud.h"
#include "voice/WakeWord.h"

#include "AsrTestModel.h"
#include "ChildTestProcess.h"
#include "LogTestSupport.h"
#include "ScriptedCaptureBackend.h"
#include "ShellTestSupport.h"
#include "TemporaryCommands.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

// Drives a real shell window through its voice entry points and checks what ran, which toasts
// appeared and what was spoken. The first fixtures run in a headless process, where the grammar
// engine listens, and feed commands and transcripts in by emitting the engines' signals by hand.
// The tests for the local recognizer come in pairs: a small parent test starts this program again
// with other environment variables, and the matching test in VoiceRoutingLocalChild does the work
// there. Shared toast lists and run counters gather results, so the looping tests clear or re-read
// them between cases.
constexpr char kArmFirstToast[] =
    "Voice — \"trade.flattenAll\" ignored — ARM a DOM ladder first. Voice never bypasses ARM.";
constexpr char kHandsFreeToast[] =
    "Voice — \"trade.flattenAll\" ignored — hands-free never trades. Hold the push-to-talk key and say it again.";
// The quoted words must be the exact transcript the escalation tests send, "what is the weather
// today". The dash and the curly quotes are not ASCII, so comparisons go through
// QString::fromUtf8.
constexpr char kWeatherSayAgainToast[] = "Voice — Say again? (heard “what is the weather today”)";

// Fixture for the headless tests. It replaces panel opening and trading with counters, so a test
// can tell that a command ran without anything being traded, and it collects toasts and spoken
// read-backs for comparison.
class VoiceRoutingTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        // The recorder belongs to the single ToastManager instance and captures this fixture, so
        // TearDown has to replace it before the fixture is gone.
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
        squawk = std::make_unique<testing_support::SquawkTestRig>();
        // Each handler counts under a short name of its own, for example "chartCanvas" for
        // view.panel.chartCanvas. The tests look results up by that short name, not by the command
        // id.
        commands.add(QStringLiteral("view.panel.chartCanvas"), QStringLiteral("View: Chart"), QStringLiteral("View"), {},
                     [this] { ++runs[QStringLiteral("chartCanvas")]; });
        commands.add(QStringLiteral("view.panel.news"), QStringLiteral("View: News"), QStringLiteral("View"), {},
                     [this] { ++runs[QStringLiteral("news")]; });
        commands.add(QStringLiteral("view.panel.watchlist"), QStringLiteral("View: Watchlist"), QStringLiteral("View"),
                     {}, [this] { ++runs[QStringLiteral("watchlist")]; });
        commands.add(QStringLiteral("trade.flattenAll"), QStringLiteral("Trade: Flatten all positions"),
                     QStringLiteral("Trade"), {}, [this] { ++runs[QStringLiteral("flattenAll")]; });
        // Voice is set up after the commands above are registered. The two assertions that follow
        // stop a test early, because the tests dereference the engine and the router without
        // checking them again.
        shell->setupVoiceEngine();
        ASSERT_NE(shell->voiceEngine, nullptr);
        ASSERT_TRUE(shell->transcriptRouter);
    }

    void TearDown() override
    {
        squawk.reset();
        ToastManager::instance().setRecorder({});
        SkippedStartupShellFixture::TearDown();
    }

    // Matches both the level, which must be 2, and the whole text. A toast with the right words at
    // another level, or with a longer text, does not count.
    bool toasted(const char* text) const
    {
        return std::any_of(toasts.begin(), toasts.end(), [text](const auto& toast) {
            return toast.first == 2 && toast.second == QString::fromUtf8(text);
        });
    }
    // What the squawk read back since the last call.
    QStringList spoken() { return squawk->drain(); }

    // The ladder belongs to its Qt parent, so callers never delete it. The parent chosen also
    // decides what the trade guard sees: under the shell it counts as live, under a GameFilmWindow
    // it does not.
    DomV2Window* addLadder(QWidget* parent, bool armed)
    {
        auto* ladder = new DomV2Window(nullptr, parent);
        testing_support::setLadderArmed(*ladder, armed);
        return ladder;
    }

    testing_support::TemporaryCommands commands;
    std::unique_ptr<testing_support::SquawkTestRig> squawk;
    QList<std::pair<int, QString>> toasts;
    // A key appears here when its command first runs, so runs.size() is the number of different
    // commands that ran and an empty hash means none did. Reading with value() adds no key.
    QHash<QString, int> runs;
};

// -- the trade guard --

TEST_F(VoiceRoutingTest, TradeCommandRunsOnlyWithAnArmedLadderOutsideEveryReplayFilmOnEveryRoad)
{
    // The trade phrase has to be in the grammar before the guard can be tested. The setting is
    // stored, then applied to the shell that is already running, and the assertion proves that
    // "flatten all positions" now leads to the trade command. Without it, the transcript road
    // could refuse for the wrong reason.
    testing_support::TestSettings().setValue(QStringLiteral("voice/trade_verbs_enabled"), true);
    applyVoiceEnginePreferences(shell.get());
    ASSERT_EQ(shell->voiceEngine->phrases().value(QStringLiteral("flatten all positions")).commandId,
              QStringLiteral("trade.flattenAll"));

    struct Road {
        const char* name;
        std::function<void()> say;
    };
    // Three ways into the same guard: the routing method itself, the grammar's signal and a
    // finished transcript that still has to be parsed. A guard placed on just one of them would
    // fail the other rows.
    const Road roads[] = {
        {"routed directly", [this] { shell->routeVoiceCommand(QStringLiteral("trade.flattenAll"), {}); }},
        {"grammar's exact hit",
         [this] { emit shell->voiceEngine->commandRecognized(QStringLiteral("trade.flattenAll"), {}); }},
        {"local transcript", [this] { emit shell->asrEngine->finalTranscript(QStringLiteral("flatten all positions")); }},
    };
    struct Case {
        const char* name;
        std::function<void(QWidget* holder)> arrange;
        bool runs;
    };
    // Four cases over three roads give twelve runs, and the trade is expected in the three with an
    // armed live ladder. In the replay case the ladder sits two levels below the film window, so a
    // check of the direct parent alone would miss the film.
    const std::vector<Case> cases{
        {"no ladder", [](QWidget*) {}, false},
        {"unarmed ladder", [this](QWidget* holder) { addLadder(holder, false); }, false},
        {"armed ladder only inside a replay film",
         [this](QWidget* holder) { addLadder(new QWidget(new GameFilmWindow(holder)), true); }, false},
        {"armed live ladder", [this](QWidget* holder) { addLadder(holder, true); }, true},
    };
    for (const Case& c : cases) {
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(c.name) + ", " + road.name);
            // A fresh holder per run owns the case's ladder and film. Destroying it at the end of
            // the pass also detaches it from the shell, so an armed ladder cannot leak into the
            // next run and let its trade through.
            auto holder = std::make_unique<QWidget>(shell.get());
            c.arrange(holder.get());
            toasts.clear();
            runs.clear();
            road.say();
            EXPECT_EQ(runs.value(QStringLiteral("flattenAll")), c.runs ? 1 : 0);
            // The refusal toast and the run are exact opposites: either the command ran and no ARM
            // toast came, or it did not run and the toast says why.
            EXPECT_EQ(toasted(kArmFirstToast), !c.runs);
            EXPECT_TRUE(spoken().isEmpty()) << "a trade command is never read back";
        }
    }
}

TEST_F(VoiceRoutingTest, TradeCommandIsIgnoredWhileVoiceIsOff)
{
    // The ladder is armed so that the ARM guard has no reason to refuse; what stops the trade here
    // is the voice switch. The news command shows that the switch also stops commands that trade
    // nothing, and the empty toast list shows that both are dropped silently.
    addLadder(shell.get(), true);
    writeSettingBehind(QStringLiteral("voice/enabled"), false);
    emit shell->voiceEngine->commandRecognized(QStringLiteral("trade.flattenAll"), {});
    shell->routeVoiceCommand(QStringLiteral("view.panel.news"), {});
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(spoken().isEmpty());
}

// -- what is confirmed aloud --

TEST_F(VoiceRoutingTest, ConfirmationSpeaksOnlyWhatRan)
{
    // The field ran holds the short counter name, or null when no handler may run. An empty spoken
    // list means silence is required, so a read-back for a command that failed is an error.
    struct Case {
        const char* name;
        const char* commandId;
        QVariantMap slotMap;
        const char* ran;
        const char* status;
        QStringList spoken;
    };
    // The order matters for the checks after the loop. The first row sets NQ and 5m, and the last
    // one carries ES without a timeframe, so ES and 5m must be what remains.
    const Case cases[] = {
        {"chart on a market and timeframe",
         "view.panel.chartCanvas",
         {{"symbol", "NQ"}, {"timeframe", "5m"}},
         "chartCanvas",
         "● view.panel.chartCanvas",
         {"Opening the chart on NQ"}},
        {"focus", "view.panel.news", {{"action", "focus"}}, "news", "● view.panel.news", {"Focusing news"}},
        {"close of a closed panel", "view.panel.domV2", {{"action", "close"}}, nullptr,
         "● close: that panel isn't open", {}},
        {"no such command", "view.panel.tideTables", {}, nullptr, "● view.panel.tideTables — not available", {}},
        {"no such command with a market", "view.panel.tideTables", {{"symbol", "ES"}}, nullptr,
         "● view.panel.tideTables — not available", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runs.clear();
        emit shell->voiceEngine->commandRecognized(QLatin1String(c.commandId), c.slotMap);
        // Comparing the number of different commands catches a wrong handler as well as a missing
        // one. For the chart row the hash must hold one entry, and the next check requires that
        // entry to be chartCanvas with a count of 1.
        EXPECT_EQ(runs.size(), c.ran ? 1 : 0);
        if (c.ran) {
            EXPECT_EQ(runs.value(QLatin1String(c.ran)), 1);
        }
        EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromUtf8(c.status));
        EXPECT_EQ(spoken(), c.spoken);
    }
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES")) << "the market heard is set even when nothing opens";
    EXPECT_EQ(shell->timeframeBus->timeframe(), QStringLiteral("5m"));
}

// A command the terminal does not hold is named as heard, the rest of the line in the
// language shown.
TEST_F(VoiceRoutingTest, AnUnknownCommandIsReportedInTheLanguageShown)
{
    // The guard puts English back however the test ends, because later tests in this process
    // compare English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* status;
    } cases[] = {{"de", "● view.panel.tideTables — nicht verfügbar"}, {"ja", "● view.panel.tideTables — 利用できません"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        emit shell->voiceEngine->commandRecognized(QStringLiteral("view.panel.tideTables"), {});
        EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromUtf8(c.status));
    }
}

// -- transcripts --

TEST_F(VoiceRoutingTest, EveryTranscriptIsLoggedWithTheRouteItTook)
{
    // Remembers how long the log is now, so that a matching line written by an earlier test cannot
    // satisfy the checks below.
    const std::size_t from = logText().size();
    emit shell->asrEngine->finalTranscript(QStringLiteral("Open Watchlist"));
    emit shell->asrEngine->finalTranscript(QStringLiteral("chart NQ"));
    emit shell->asrEngine->finalTranscript(QStringLiteral("banana"));
    EXPECT_TRUE(logged("Voice route: heard='Open Watchlist' norm='open watchlist' matched=true "
                       "id='view.panel.watchlist' sym='' score=100",
                       from));
    EXPECT_TRUE(logged("Voice route: heard='chart NQ' norm='chart nq' matched=true id='view.panel.chartCanvas' "
                       "sym='NQ' score=100",
                       from));
    // The expected text stops right after "score=", so a miss may log whatever score the router
    // gave it. The two matches above are pinned to 100.
    EXPECT_TRUE(logged("Voice route: heard='banana' norm='banana' matched=false id='' sym='' score=", from));
    EXPECT_EQ(runs.value(QStringLiteral("watchlist")), 1);
    EXPECT_EQ(runs.value(QStringLiteral("chartCanvas")), 1);
    EXPECT_TRUE(toasted("Voice — Say again? (heard “banana”)"));
}

// A transcript the router misses may still name a panel after an opening verb.
TEST_F(VoiceRoutingTest, UnmatchedOpenPhraseOpensANamedPanelOrGoesOnToTheRouter)
{
    // Titles the router's phrases do not reach, named through a currency's other names.
    commands.add(QStringLiteral("view.panel.account"), QStringLiteral("View: British Pound Cash Balances"),
                 QStringLiteral("View"));
    // Both titles are registered without a handler, so nothing is counted in runs. What opened is
    // judged by the spoken text, the status line and, at the end, the dock itself.
    commands.add(QStringLiteral("view.panel.domV2"), QStringLiteral("View: Japanese Yen Depth Feed"),
                 QStringLiteral("View"));
    struct Case {
        const char* heard;
        const char* key;
        bool opens;
        const char* status;
        QStringList spoken;
    };
    // The rows separate finding a panel key from being allowed to open it. "sterling" still yields
    // the key account, yet without an opening verb it must go to the router. "show japan" has the
    // verb and a key, but no panel opens, so the status line says so and the router is asked as
    // well.
    const Case cases[] = {
        {"open sterling", "account", true, nullptr, {"Opened that panel."}},
        // "domV2" is a command key, not a workspace panel: nothing opened, nothing claimed.
        {"show japan", "domV2", false, "● domV2 — not available", {}},
        {"show me the weather", "", false, nullptr, {}},
        // No opening verb: the panel name alone is the router's.
        {"sterling", "account", false, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        const QString heard = QString::fromUtf8(c.heard);
        // If the router matched the phrase, the fallback under test would not be reached and the
        // row would prove nothing. This and the key lookup come before the spies are made, so just
        // the signals caused by the transcript below are counted.
        ASSERT_FALSE(shell->transcriptRouter->parse(heard).matched) << "the router must miss it";
        EXPECT_EQ(shell->panelKeyForPhrase(heard), QLatin1String(c.key));
        QSignalSpy lowConfidence(shell->transcriptRouter.data(), &TranscriptRouter::lowConfidence);
        QSignalSpy escalated(shell->transcriptRouter.data(), &TranscriptRouter::escalateToLlm);
        // Clears the line so that a message left by the previous row cannot pass for this one.
        shell->statusBar()->clearMessage();

        emit shell->asrEngine->finalTranscript(heard);

        EXPECT_EQ(spoken(), c.spoken);
        // The sum accepts either answer from the router, a request to repeat or an escalation, but
        // exactly one of them. For "open sterling" it must be 0, since the panel has already
        // opened.
        EXPECT_EQ(lowConfidence.size() + escalated.size(), c.opens ? 0 : 1) << "the router is asked only on a miss";
        if (c.status) {
            EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromUtf8(c.status));
        }
    }
    // The spoken "Opened that panel." is only a claim; the dock's own state proves that the panel
    // is open.
    ads::CDockWidget* account = shell->findDockForCommand(QStringLiteral("view.panel.account"));
    ASSERT_NE(account, nullptr);
    EXPECT_FALSE(account->isClosed());
}

TEST_F(VoiceRoutingTest, EscalationWithoutAnAssistantThatCanAnswerAsksToSayAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("model.gguf"));
    QFile file(model);
    // Opening for writing and closing again leaves an empty file. The test needs a model path that
    // exists, so that a missing model cannot be the reason for the refusal.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const testing_support::ScopedEnv modelEnv("VELTRANE_LLM_MODEL", model.toStdString());

    struct Case {
        const char* name;
        bool assistantEnabled;
    };
    // This run is headless, so even an enabled assistant with a model does not take the turn.
    for (const Case c : {Case{"assistant off", false}, Case{"assistant on in a headless run", true}}) {
        SCOPED_TRACE(c.name);
        // The setting is changed while the shell is running and no apply follows, so the second
        // case relies on the switch being read when the transcript arrives.
        testing_support::TestSettings().setValue(QStringLiteral("voice/assistant_enabled"), c.assistantEnabled);
        toasts.clear();
        emit shell->asrEngine->finalTranscript(QStringLiteral("what is the weather today"));
        EXPECT_TRUE(toasted(kWeatherSayAgainToast));
        // A toast alone would not rule out a turn that started anyway, so the assistant must also
        // have nothing under way.
        EXPECT_FALSE(shell->voiceAssistant->turnInFlight());
    }
}

// -- the push-to-talk key and the talk button --

class VoiceTalkKeyTest : public VoiceRoutingTest {
protected:
    void SetUp() override
    {
        VoiceRoutingTest::SetUp();
        // Key presses reach push-to-talk through the application's event filter, which needs the
        // shell the base set-up has made. Shift+9 in press() and release() is the default talk
        // key.
        installAppEventFilter(shell.get());
    }
    void press() { QTest::keyPress(shell.get(), Qt::Key_9, Qt::ShiftModifier); }
    void release() { QTest::keyRelease(shell.get(), Qt::Key_9, Qt::ShiftModifier); }
};

TEST_F(VoiceTalkKeyTest, ClickWhileTheKeyIsHeldDoesNothingAndTheReleaseEndsTheTurn)
{
    press();
    ASSERT_TRUE(shell->pushToTalkHeld);
    ASSERT_EQ(shell->voiceInputMode, MainShellWindow::VoiceInputMode::Grammar) << "headless: the grammar listens";
    // The click arrives while the key's turn is open. It must neither start a click turn nor ask
    // the grammar to listen again, so the request count stays at the 1 that came from the key.
    shell->talkButton->click();
    EXPECT_FALSE(shell->clickToTalkActive);
    EXPECT_EQ(shell->voiceEngine->listenRequests(), 1);
    release();
    EXPECT_FALSE(shell->pushToTalkHeld);
    EXPECT_EQ(shell->voiceInputMode, MainShellWindow::VoiceInputMode::None);
    EXPECT_EQ(shell->voiceEngine->state(), VoiceEngine::Idle);
}

TEST_F(VoiceTalkKeyTest, KeyOpensNoTurnWhileAnotherTurnOrAFilmNoteIsOpen)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    // Each row opens something that must block the key and then takes it back. The talk button
    // works as a toggle here, so the same click starts and ends its turn.
    const Case cases[] = {
        {"click-to-talk turn", [this] { shell->talkButton->click(); }, [this] { shell->talkButton->click(); }},
        {"film note", [this] { shell->filmNoteHeld = true; }, [this] { shell->filmNoteHeld = false; }},
        {"voice off", [] { writeSettingBehind(QStringLiteral("voice/enabled"), false); },
         [] { writeSettingBehind(QStringLiteral("voice/enabled"), true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Read after arrange, because the click-to-talk row may itself ask the engine to listen.
        // The comparison then covers the key press alone.
        const int listens = shell->voiceEngine->listenRequests();
        press();
        EXPECT_FALSE(shell->pushToTalkHeld);
        EXPECT_EQ(shell->voiceEngine->listenRequests(), listens);
        release();
        c.undo();
    }
    // Guards against a key that simply never works: after every undo, the same press must open a
    // turn. It also shows that no row left its blocking state behind.
    press();
    EXPECT_TRUE(shell->pushToTalkHeld) << "with nothing open the key talks again";
    release();
}

// -- local recognition, in a child that is not headless --

constexpr char kVoiceRoutingChildVar[] = "VELTRANE_VOICE_ROUTING_CHILD";

// Runs one named test in a child process whose environment lets the local recognizer work. The
// marker variable lifts the child fixture's skip, and the two entries with std::nullopt are given
// no value. The name is a plain string, so renaming a child test means changing its caller too.
void runVoiceRoutingChild(const char* testName)
{
    testing_support::shellTestApp();
    testing_support::expectPassesInChild(testName, {{QString::fromLatin1(kVoiceRoutingChildVar), QStringLiteral("1")},
                                                    {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal")},
                                                    {QStringLiteral("VELTRANE_SILENT"), std::nullopt},
                                                    {QStringLiteral("VELTRANE_LLM_MODEL"), std::nullopt}});
}

TEST(VoiceRoutingLocal, HeldKeyTalksThroughTheLocalRecognizer)
{
    runVoiceRoutingChild("VoiceRoutingLocalChild.HeldKeyOpensALocalTurnWhoseFinalTextRunsTheCommand");
}

TEST(VoiceRoutingLocal, HandsFreeTurnNeverTrades)
{
    runVoiceRoutingChild("VoiceRoutingLocalChild.WakeTurnRefusesATradeEvenWithAnArmedLadder");
}

TEST(VoiceRoutingLocal, AssistantTakesTheTurnOnlyWhenItCanAnswer)
{
    runVoiceRoutingChild("VoiceRoutingLocalChild.EscalationBeginsAnAssistantTurnOnlyWithItsHelperAndModel");
}

TEST(VoiceRoutingLocal, EscalationListsNoModelFolderOnTheGuiThread)
{
    runVoiceRoutingChild("VoiceRoutingLocalChild.EscalationAsksTheModelTheSyncFoundWithoutListingItsFolder");
}

class VoiceRoutingLocalChild : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        // In an ordinary run the skip comes before any set-up and the body is not run. GoogleTest
        // still calls TearDown afterwards, so that must cope with members that were never filled.
        if (!qEnvironmentVariableIsSet(kVoiceRoutingChildVar))
            GTEST_SKIP() << "runs only as the child of VoiceRoutingLocal";
        ShellFixture::SetUp();
        const QString modelDir = temp_.filePath(QStringLiteral("asr-model"));
        ASSERT_TRUE(testing_support::writeStandInAsrModel(modelDir));
        modelEnv.emplace("VELTRANE_ASR_MODEL_DIR", modelDir.toStdString());
        scriptPath = temp_.filePath(QStringLiteral("asr-script.json"));
        scriptEnv.emplace("VELTRANE_ASR_STANDIN_SCRIPT", scriptPath.toStdString());
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("voice/enabled"), true);
        settings.setValue(QStringLiteral("voice/engine"), QStringLiteral("local"));
        // Marks the one-time voice defaults as already applied, so the set-up keeps the switch and
        // engine stored here instead of writing its own.
        settings.setValue(QStringLiteral("voice/default_on_seeded_v1"), true);
        scripted.emplace(captureScript);
        commands.add(QStringLiteral("view.panel.watchlist"), QStringLiteral("View: Watchlist"), QStringLiteral("View"),
                     {}, [this] { ++watchlistRuns; });
        commands.add(QStringLiteral("trade.flattenAll"), QStringLiteral("Trade: Flatten all positions"),
                     QStringLiteral("Trade"), {}, [this] { ++tradeRuns; });
    }

    void TearDown() override
    {
        // The shell goes first, while the scripted capture is still installed and toasts can still
        // be recorded. Each reset also works on an empty member, which is the case after a skip.
        shell.reset();
        ToastManager::instance().setRecorder({});
        scripted.reset();
        ShellFixture::TearDown();
    }

    void answerWith(const QString& finalText)
    {
        QFile file(scriptPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("final"), finalText}}).toJson());
    }

    // Call this after the settings and the scripted answer are stored, since the voice set-up
    // reads the preferences.
    void startShell()
    {
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->setupVoiceEngine();
        installAppEventFilter(shell.get());
        // The shell's toast host records toasts of its own: this test's recorder comes after it.
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
    }

    bool toasted(const char* text) const
    {
        return std::any_of(toasts.begin(), toasts.end(), [text](const auto& toast) {
            return toast.first == 2 && toast.second == QString::fromUtf8(text);
        });
    }

    static QByteArray chunkAt(float level)
    {
        // 1600 samples of 4 bytes make a chunk of 6400 bytes, a tenth of a second at 16,000
        // samples per second. QByteArray copies the bytes, so the vector may end with the
        // function.
        const std::vector<float> samples(1600, level);
        return QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
    }

    testing_support::ScriptedCaptureScript captureScript;
    std::optional<testing_support::ScopedScriptedCapture> scripted;
    std::optional<testing_support::ScopedEnv> modelEnv;
    std::optional<testing_support::ScopedEnv> scriptEnv;
    QString scriptPath;
    testing_support::TemporaryCommands commands;
    std::unique_ptr<MainShellWindow> shell;
    QList<std::pair<int, QString>> toasts;
    int watchlistRuns = 0;
    int tradeRuns = 0;
};

TEST_F(VoiceRoutingLocalChild, HeldKeyOpensALocalTurnWhoseFinalTextRunsTheCommand)
{
    answerWith(QStringLiteral("open watchlist"));
    ASSERT_TRUE(AsrEngine::isAvailable());
    startShell();
    testing_support::SquawkTestRig squawk;
    // Gives the key something to silence. Without the assertion that the voice is speaking, the
    // check after the key press would pass even if the key stopped nothing.
    SquawkEngine::instance().readBack(QStringLiteral("Copy."));
    squawk.runUntil(0);
    ASSERT_TRUE(squawk.voice->speaking);

    QTest::keyPress(shell.get(), Qt::Key_9, Qt::ShiftModifier);
    EXPECT_FALSE(squawk.voice->speaking) << "the key silences the call-outs";
    EXPECT_EQ(squawk.voice->stops, 1);
    ASSERT_EQ(shell->voiceInputMode, MainShellWindow::VoiceInputMode::Local);
    EXPECT_TRUE(shell->asrEngine->isUtteranceOpen());
    EXPECT_EQ(shell->voiceEngine->listenRequests(), 0) << "the grammar stays out of a local turn";
    ASSERT_TRUE(shell->voiceHud);
    EXPECT_TRUE(shell->voiceHud->isVisible());

    // The turn ends at the release although the text is not there yet: the input mode is already
    // None while the HUD still reports transcribing.
    QTest::keyRelease(shell.get(), Qt::Key_9, Qt::ShiftModifier);
    EXPECT_EQ(shell->voiceInputMode, MainShellWindow::VoiceInputMode::None);
    EXPECT_EQ(shell->voiceHud->status(), QStringLiteral("Transcribing..."));

    // The recognizer answers later through the event loop, so the test waits up to ten seconds for
    // the command. The read-back is compared afterwards, once the command has run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return watchlistRuns == 1; }, 10000)) << "the FINAL runs the command";
    EXPECT_EQ(squawk.drain(), (QStringList{QStringLiteral("Opening the watchlist")}));
}

TEST_F(VoiceRoutingLocalChild, WakeTurnRefusesATradeEvenWithAnArmedLadder)
{
    // Stored before the shell starts, so that the set-up finds it and arms the wake word; the
    // assertion below depends on that.
    testing_support::TestSettings().setValue(QLatin1String(kWakeWordEnabledKey), true);
    answerWith(QStringLiteral("Hey, Veltrane!"));
    startShell();
    WakeWord* wake = shell->wakeWord;
    ASSERT_TRUE(wake && wake->isArmed());

    // A short phrase after a quiet second is probed; its transcript wakes the shell.
    for (int i = 0; i < 10; ++i)
        wake->onCaptureChunk(chunkAt(0.002f));
    // Six chunks at 0.1 are 0.6 seconds of sound, fifty times the level of the quiet chunks around
    // them. The three quiet ones that follow end the phrase, which is what lets the probe begin.
    for (int i = 0; i < 6; ++i)
        wake->onCaptureChunk(chunkAt(0.1f));
    for (int i = 0; i < 3; ++i)
        wake->onCaptureChunk(chunkAt(0.002f));
    ASSERT_TRUE(wake->isProbing());
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell->clickToTalkActive; }, 10000)) << "the wake opens a turn";
    ASSERT_TRUE(wake->isHandsFreeTurn());
    EXPECT_FALSE(logged("Voice route: heard='Hey, Veltrane!'")) << "the probe's transcript is the wake word's own";

    // An armed live ladder would satisfy the ARM guard, so a refusal here can come from the
    // hands-free rule alone. Two roads are tried, hence two toasts, and the ARM toast must not
    // appear.
    auto* ladder = new DomV2Window(nullptr, shell.get());
    testing_support::setLadderArmed(*ladder, true);
    emit shell->voiceEngine->commandRecognized(QStringLiteral("trade.flattenAll"), {});
    shell->routeVoiceCommand(QStringLiteral("trade.flattenAll"), {});
    EXPECT_EQ(tradeRuns, 0);
    EXPECT_EQ(std::count_if(toasts.begin(), toasts.end(),
                            [](const auto& toast) { return toast.second == QString::fromUtf8(kHandsFreeToast); }),
              2);
    EXPECT_FALSE(toasted(kArmFirstToast));
}

// The model looked for again, as a sync's report has it, and kept before the next request.
void lookForModelAgain()
{
    bool kept = false;
    QObject context;
    LlmEngine::refreshModelPath(&context, [&kept] { kept = true; });
    // The result arrives through the callback, so the test has to wait before it escalates;
    // otherwise the request could still see the previous case's model. A timeout fails the test,
    // but returns just from this helper.
    ASSERT_TRUE(QTest::qWaitFor([&kept] { return kept; }));
}

TEST_F(VoiceRoutingLocalChild, EscalationBeginsAnAssistantTurnOnlyWithItsHelperAndModel)
{
    const QString model = temp_.filePath(QStringLiteral("assistant.gguf"));
    QFile file(model);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    startShell();
    ASSERT_TRUE(QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/veltrane-llm-helper")).isFile())
        << "the helper stand-in is built beside the tests";

    struct Case {
        const char* name;
        bool enabled;
        bool withModel;
        bool takes;
    };
    // In the first two rows one condition is missing while the other holds, so each is shown to be
    // needed. The row that takes the turn stands last because nothing here ends that turn, and a
    // later row could find it still in flight.
    const Case cases[] = {
        {"assistant off", false, true, false},
        {"no model", true, false, false},
        {"helper and model present", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().setValue(QStringLiteral("voice/assistant_enabled"), c.enabled);
        // The variable must be in place before the search below, and it lasts until the end of the
        // pass, so the escalation runs under the same value.
        const testing_support::ScopedEnv modelEnv("VELTRANE_LLM_MODEL",
                                                  c.withModel ? model.toStdString() : std::string("/nonexistent.gguf"));
        lookForModelAgain();
        toasts.clear();
        // Set beforehand so that the last row can show the flag being cleared when a voice turn
        // begins.
        shell->chatTurnPending = true;
        shell->escalateToAssistant(QStringLiteral("what is the weather today"));
        EXPECT_EQ(shell->voiceAssistant->turnInFlight(), c.takes);
        EXPECT_EQ(toasted(kWeatherSayAgainToast), !c.takes);
        if (c.takes) {
            EXPECT_FALSE(shell->chatTurnPending) << "the turn is a voice turn";
        }
    }
}

// A model the sync installs is found on a worker; the escalation after it lists no folder
// on the GUI thread and opens no model file there.
TEST_F(VoiceRoutingLocalChild, EscalationAsksTheModelTheSyncFoundWithoutListingItsFolder)
{
    const testing_support::ScopedEnv noModelEnv("VELTRANE_LLM_MODEL", std::nullopt);
    startShell();
    testing_support::TestSettings().setValue(QStringLiteral("voice/assistant_enabled"), true);
    const QString hosted = LlmModelSync::hostedDir();
    ASSERT_TRUE(QDir().mkpath(hosted));
    const QString model = QDir(hosted).absoluteFilePath(QStringLiteral("assistant.gguf"));
    QFile file(model);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(shell->llmModelSync);
    // Emitting the signal stands in for a finished sync. The wait then makes sure the search has
    // ended and its path is known before anything is recorded.
    emit shell->llmModelSync->modelReady(model);
    ASSERT_TRUE(QTest::qWaitFor([&model] { return LlmEngine::knownModelPath() == model; }));

    // Made only now, so creating the folder and file above and searching for the model are not
    // counted. What remains is the escalation itself.
    const testing_support::FileCallRecorder calls{testing_support::ReadsToo{}};
    toasts.clear();
    shell->escalateToAssistant(QStringLiteral("what is the weather today"));
    // Needed for the zero counts below to mean something: an escalation that gave up early would
    // touch no files either.
    EXPECT_TRUE(shell->voiceAssistant->turnInFlight());
    EXPECT_FALSE(toasted(kWeatherSayAgainToast));
    EXPECT_EQ(calls.callsOn("llm-hosted"), 0);
    EXPECT_EQ(calls.callsOn("models/llm"), 0);
}

} // namespace
} // namespace veltrane
