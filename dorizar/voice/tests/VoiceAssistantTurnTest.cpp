// Assistant turns against the helper stand-in: the routing request on the wire, its
// final output, engine failures and refusals, background requests and the watchdog.
#include "voice/AssistantToolCatalog.h"
#include "voice/VoiceAssistant.h"

#include "LlmStandinSupport.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::runLlmChild;
using testing_support::standinReply;
using testing_support::textFrame;
using testing_support::waitUntilTrue;

// Flattening the recorded signals into one list lets a test compare the whole run of states, so an
// extra, missing or reordered transition fails the check.
QList<VoiceAssistant::State> assistantStatesSeen(const QSignalSpy& spy)
{
    QList<VoiceAssistant::State> states;
    for (const QList<QVariant>& signal : spy)
        states << signal.first().value<VoiceAssistant::State>();
    return states;
}

// Looks the timer up by object name among the assistant's children. The result is null when no
// child has that name, so callers assert on it before using it.
QTimer* assistantTurnWatchdog(VoiceAssistant& assistant)
{
    return assistant.findChild<QTimer*>(QStringLiteral("assistant-turn-watchdog"));
}

// The last lines of the file select these cases by the string "VoiceAssistantChild", so this class
// name and that string have to change together.
class VoiceAssistantChild : public testing_support::LlmStandinFixture {};

TEST_F(VoiceAssistantChild, TheRoutingRequestCarriesTheRouterPromptAndGrammar)
{
    // The final text cannot be read as a tool call, so the turn ends in unavailable, which gives
    // the test a definite signal to wait for.
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, "not a tool call")})}}});
    VoiceAssistant assistant;
    QSignalSpy states(&assistant, &VoiceAssistant::stateChanged);
    QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);

    // The text carries outer spaces on purpose. No state provider is set and no turn is
    // remembered, so the user prompt checked below is the trimmed request alone, without a "NEW
    // REQUEST" label.
    assistant.beginTurn(QStringLiteral("  what is NQ doing "), false);
    EXPECT_EQ(assistant.state(), VoiceAssistant::Thinking);
    // Request ids start at 1 in a fresh assistant, which leaves 0 free to mean that no routing
    // request is pending, as the check after the wait expects.
    EXPECT_EQ(assistant.routingId(), 1u);
    ASSERT_TRUE(waitUntilTrue([&] { return !unavailable.isEmpty(); }));
    EXPECT_EQ(assistantStatesSeen(states), (QList<VoiceAssistant::State>{VoiceAssistant::Thinking, VoiceAssistant::Idle}));
    EXPECT_EQ(assistant.routingId(), 0u);

    const QList<QJsonObject> sent = recordedRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("user").toString(), QStringLiteral("what is NQ doing"));
    EXPECT_EQ(sent[0].value("grammar").toString(), assistantToolGrammar());
    // The literal pins the opening words themselves. The comparison with routerSystemPrompt()
    // further down would still pass if that function's text changed.
    EXPECT_TRUE(sent[0].value("system").toString().startsWith(
        QLatin1String("You are Tavrin - a calm, competent ship's computer")));
    EXPECT_EQ(sent[0].value("system").toString(), routerSystemPrompt());
}

TEST_F(VoiceAssistantChild, ShipStateAndRecentTurnsLeadTheUserPrompt)
{
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, "{}")})}}});
    VoiceAssistant assistant;
    QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);
    assistant.shipStateProvider = [] { return QStringLiteral("SHIP STATE: CURRENT SYMBOL: ES."); };
    // The first three arguments come back in the history line as "what is NQ doing" ->
    // symbol_status NQ. The empty fourth one leaves no trace there.
    assistant.rememberTurn(QStringLiteral("what is NQ doing"), QStringLiteral("symbol_status"), QStringLiteral("NQ"), {});
    assistant.beginTurn(QStringLiteral("now do the same for ES"), true);
    // The first turn has to end before the next begins, because a new turn replaces one that is
    // still pending.
    ASSERT_TRUE(waitUntilTrue([&] { return !unavailable.isEmpty(); }));

    // Swapping the provider between turns shows that the state line is fetched for each request
    // and not kept from the first one.
    assistant.shipStateProvider = [] { return QString(); };
    assistant.beginTurn(QStringLiteral("again"), true);
    ASSERT_TRUE(waitUntilTrue([&] { return unavailable.size() == 2; }));

    const QList<QJsonObject> sent = recordedRequests();
    ASSERT_EQ(sent.size(), 2);
    // The order is fixed: ship state, then the remembered turns, then the labelled new request as
    // the last line.
    EXPECT_EQ(sent[0].value("user").toString(),
              QStringLiteral("SHIP STATE: CURRENT SYMBOL: ES.\nRECENT TURNS (oldest first):\n"
                             "- \"what is NQ doing\" -> symbol_status NQ\nNEW REQUEST: now do the same for ES"));
    EXPECT_TRUE(sent[1].value("user").toString().startsWith(QLatin1String("RECENT TURNS"))) << "an empty state line adds nothing";
}

TEST_F(VoiceAssistantChild, EngineFailureEndsThePendingTurnWithItsReason)
{
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmError, "out of memory")})}}});
    VoiceAssistant assistant;
    QSignalSpy states(&assistant, &VoiceAssistant::stateChanged);
    QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);
    QSignalSpy background(&assistant, &VoiceAssistant::backgroundReady);
    // 77 is registered by hand and matches no request sent here. It only exists so that the late
    // result below can show whether the failure cleared it.
    assistant.addBackgroundId(77);
    assistant.beginTurn(QStringLiteral("how's ES"), true);
    ASSERT_TRUE(waitUntilTrue([&] { return !unavailable.isEmpty(); }));
    EXPECT_EQ(unavailable.first().first().toString(), QStringLiteral("out of memory"));
    EXPECT_EQ(assistantStatesSeen(states), (QList<VoiceAssistant::State>{VoiceAssistant::Thinking, VoiceAssistant::Idle}));
    EXPECT_TRUE(logged("VoiceAssistant: LLM failed - out of memory"));
    // Calling the handler directly delivers the late result at once, so the empty spy can be
    // checked without waiting.
    assistant.onLlmFinal(77, QStringLiteral("late"));
    EXPECT_TRUE(background.isEmpty()) << "a failure drops the background ids";

    // With no turn pending only the log line remains.
    assistant.onLlmFailed(QStringLiteral("again"));
    // The count is still the one from the failed turn; the second failure had no turn to end.
    EXPECT_EQ(unavailable.size(), 1);
    EXPECT_TRUE(logged("VoiceAssistant: LLM failed - again"));
}

TEST_F(VoiceAssistantChild, RefusedRoutingRequestIsUnavailable)
{
    useScript({{"loadExit", 2}});
    VoiceAssistant assistant;
    QSignalSpy failed(assistant.engine(), &LlmEngine::failed);
    // Warming up first makes the engine fail before any turn exists, so the turn below meets an
    // engine that already refuses requests.
    assistant.engine()->warmUp();
    ASSERT_TRUE(waitUntilTrue([&] { return !failed.isEmpty(); }));
    // These spies are created after the load failure, so they record only what the turn itself
    // causes.
    QSignalSpy states(&assistant, &VoiceAssistant::stateChanged);
    QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);
    assistant.beginTurn(QStringLiteral("how's ES"), true);
    // No wait comes before this check: the refusal is reported before beginTurn returns.
    ASSERT_EQ(unavailable.size(), 1);
    EXPECT_EQ(unavailable.first().first().toString(), QStringLiteral("voice assistant unavailable"));
    // The assistant enters Thinking before it learns of the refusal, so it has to step back to
    // Idle.
    EXPECT_EQ(assistantStatesSeen(states), (QList<VoiceAssistant::State>{VoiceAssistant::Thinking, VoiceAssistant::Idle}));
}

TEST_F(VoiceAssistantChild, BackgroundOutputsAndStaleTurnsDoNotDisturbTheTurn)
{
    // The first routing request is never answered; the background request is.
    useScript({{"replies", QJsonArray{standinReply({}), standinReply({}),
                                      standinReply({textFrame(SllmFinal, "narration line")})}}});
    VoiceAssistant assistant;
    QSignalSpy background(&assistant, &VoiceAssistant::backgroundReady);
    QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);
    QSignalSpy states(&assistant, &VoiceAssistant::stateChanged);

    assistant.beginTurn(QStringLiteral("first question"), true);
    assistant.beginTurn(QStringLiteral("second question"), true);
    EXPECT_EQ(assistant.routingId(), 2u) << "the new turn replaces the old";
    // The text is a well-formed tool call, so it is the id that gets it ignored: 1 is neither the
    // current routing id, 2, nor a background id.
    assistant.onLlmFinal(1, QStringLiteral("{\"tool\":\"symbol_status\",\"symbol\":\"ES\"}"));
    EXPECT_TRUE(unavailable.isEmpty()) << "the old turn's output is ignored";

    const uint id = assistant.engine()->generate(QStringLiteral("narrate"), QStringLiteral("tape"), QString());
    // Turns and background requests draw ids from one counter. The two turns took 1 and 2, so this
    // request gets 3.
    ASSERT_EQ(id, 3u);
    // The id is registered before the wait below lets the reply in; a result whose id is unknown
    // would be ignored like the old turn's.
    assistant.addBackgroundId(id);
    ASSERT_TRUE(waitUntilTrue([&] { return !background.isEmpty(); }));
    EXPECT_EQ(background.first().at(0).toUInt(), 3u);
    EXPECT_EQ(background.first().at(1).toString(), QStringLiteral("narration line"));
    EXPECT_EQ(assistant.state(), VoiceAssistant::Thinking);
    EXPECT_EQ(assistant.routingId(), 2u);
    EXPECT_TRUE(unavailable.isEmpty());
    // Two turns began but only one change is recorded, because the second started while the state
    // was already Thinking.
    EXPECT_EQ(assistantStatesSeen(states), (QList<VoiceAssistant::State>{VoiceAssistant::Thinking}));
    assistant.onLlmFinal(3, QStringLiteral("again"));
    EXPECT_EQ(background.size(), 1) << "a background id is answered once";
}

TEST_F(VoiceAssistantChild, WatchdogCancelsAWedgedTurnAndRespawnsTheHelper)
{
    useScript({{"replies", QJsonArray{standinReply({}, {{"hang", true}})}}});
    VoiceAssistant assistant;
    QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);
    QSignalSpy ready(assistant.engine(), &LlmEngine::ready);
    QTimer* watchdog = assistantTurnWatchdog(assistant);
    ASSERT_NE(watchdog, nullptr);

    assistant.beginTurn(QStringLiteral("how's ES"), true);
    // The interval is read only after ready, since until then the watchdog runs with the
    // longer-lived load limit that the next test checks.
    ASSERT_TRUE(waitUntilTrue([&] { return !ready.isEmpty(); }));
    EXPECT_TRUE(watchdog->isActive());
    EXPECT_EQ(watchdog->interval(), kTurnWatchdogMs) << "re-armed for 60 s once the model is ready";

    // The timeout handler is called by hand, which spares the test the real 60 s wait.
    assistant.onTurnWatchdog();
    ASSERT_EQ(unavailable.size(), 1) << "the kill's failure finds no pending turn";
    EXPECT_EQ(unavailable.first().first().toString(), QStringLiteral("The ship's mind stalled on that one — say it again."));
    EXPECT_EQ(assistant.state(), VoiceAssistant::Idle);
    EXPECT_FALSE(watchdog->isActive());
    EXPECT_TRUE(logged("VoiceAssistant: turn watchdog fired — LLM turn wedged; cancelling + respawning the helper"));
    EXPECT_TRUE(logged("LlmEngine: helper restarted after a wedged turn"));
    // The replacement helper still has to load, so the engine is not ready straight after the
    // respawn.
    EXPECT_FALSE(assistant.engine()->isReady());

    assistant.onTurnWatchdog();
    EXPECT_EQ(unavailable.size(), 1) << "nothing pending: nothing to cancel";
}

TEST_F(VoiceAssistantChild, AHelperStuckLoadingMeetsTheLoadCeiling)
{
    useScript({{"readyDelayMs", -1}});
    VoiceAssistant assistant;
    QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);
    assistant.beginTurn(QStringLiteral("how's ES"), true);
    QTimer* watchdog = assistantTurnWatchdog(assistant);
    ASSERT_NE(watchdog, nullptr);
    EXPECT_TRUE(watchdog->isActive()) << "a turn waiting on a loading model is watched too";
    // Read straight after beginTurn, with no ready signal seen, so the load ceiling is in force
    // from the start of the turn.
    EXPECT_EQ(watchdog->interval(), kModelLoadCeilingMs);
    assistant.onTurnWatchdog();
    ASSERT_EQ(unavailable.size(), 1);
    EXPECT_EQ(unavailable.first().first().toString(), QStringLiteral("The ship's mind stalled on that one — say it again."));
}

// Each parameter names one VoiceAssistantChild case, which runLlmChild then runs, so every case
// above shows up as a test of its own here.
class VoiceAssistantTurnParent : public testing_support::LlmChildParent {};
TEST_P(VoiceAssistantTurnParent, PassesInAChild) { runLlmChild(GetParam().c_str()); }
INSTANTIATE_TEST_SUITE_P(Cases, VoiceAssistantTurnParent, testing_support::llmChildCases("VoiceAssistantChild"),
                         testing_support::llmChildCaseName);

} // namespace
} // namespace veltrane
