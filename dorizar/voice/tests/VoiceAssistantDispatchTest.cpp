// The assistant's tool calls against the helper stand-in: how each tool's result becomes
// a delivered line, the clarify question or a phrasing request, and how the phrased answer
// is guarded, shown, spoken and remembered.
#include "voice/KnowledgeDatabank.h"
#include "voice/VoiceAssistant.h"

#include "LlmStandinSupport.h"
#include "SquawkTestVoice.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::runLlmChild;
using testing_support::standinReply;
using testing_support::textFrame;
using testing_support::waitUntilTrue;

// Drives VoiceAssistant through complete turns with scripted model replies. The first reply of a
// turn routes the request to a tool, an installed runner records the call and returns a canned
// result, and that result is either delivered at once or sent out in a second request for
// phrasing. The table tests write a new script and build a new assistant per row, so recorded
// requests, calls and remembered turns belong to that row alone. Turns finish asynchronously, so
// each test waits on a signal spy before it checks anything. The parameterised test at the end
// runs the cases in child processes.
struct ToolCallSeen {
    QString tool;
    QString symbol;
    QString argument;
};

class VoiceAssistantDispatchChild : public testing_support::LlmStandinFixture {
protected:
    // A case of a table starts with no requests recorded and a script of its own.
    void useCaseScript(const QJsonArray& replies)
    {
        // Without removing the record, requests from earlier rows would still be counted and
        // checks such as "one request, so no phrasing" would fail from the second row on.
        QFile::remove(recordFile());
        calls.clear();
        useScript({{"replies", replies}});
    }

    // One routing reply per entry, in order.
    void routeTo(const QStringList& outputs)
    {
        // Each output becomes a reply of its own with a single final frame, so the number of
        // entries is the number of requests the script can answer.
        QJsonArray replies;
        for (const QString& output : outputs)
            replies.append(standinReply({textFrame(SllmFinal, output)}));
        useCaseScript(replies);
    }

    // Gives every tool the same result, whichever one the model names. The text is copied into the
    // lambda, while the calls go to the fixture, which outlives the assistants made inside a test.
    void installRunner(VoiceAssistant& assistant, const QString& result)
    {
        assistant.toolRunner = [this, result](const QString& tool, const QString& symbol, const QString& argument) {
            calls.append({tool, symbol, argument});
            return result;
        };
    }

    // In the order the runner was called. It stays empty when a turn ends before reaching a tool,
    // and some tests rely on that.
    QList<ToolCallSeen> calls;
};

// Covers output that cannot be turned into a call, and also a good call with no runner to take it.
// The user hears the same line in each case.
TEST_F(VoiceAssistantDispatchChild, AnUnusableRoutingOutputEndsTheTurnWithoutATool)
{
    // A valid call, so the first row fails only for want of a runner. In the second row the same
    // text fails because of the prose around it: the object is not picked out of a longer reply.
    const QString toolCall = QStringLiteral("{\"tool\": \"symbol_status\", \"symbol\": \"NQ\"}");
    const struct Case {
        const char* name;
        QString output;
        bool runner;
        // Whether the "unusable ACT reply" line is expected. Output that parses as an object but
        // has no usable tool name ends the turn without that line.
        bool logged;
    } cases[] = {
        {"no tool runner installed", toolCall, false, true},
        {"prose around the object", QStringLiteral("Sure! ") + toolCall + QStringLiteral(" hope that helps"), true, true},
        {"a cut-off object", QStringLiteral("{\"tool\": \"symbol_st"), true, true},
        {"an array", QStringLiteral("[1, 2]"), true, true},
        {"an object without a tool", QStringLiteral("{\"symbol\": \"NQ\"}"), true, false},
        {"a tool that is not a string", QStringLiteral("{\"tool\": 7, \"symbol\": \"NQ\"}"), true, false},
    };
    for (const Case& c : cases) {
        routeTo({c.output});
        VoiceAssistant assistant;
        if (c.runner)
            installRunner(assistant, QStringLiteral("symbol=NQ"));
        QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);
        QSignalSpy answers(&assistant, &VoiceAssistant::answerReady);
        // The log keeps growing across rows, so the search starts at its present end; otherwise an
        // earlier row's line could satisfy this one.
        const std::size_t logFrom = logText().size();

        assistant.beginTurn(QStringLiteral("what is NQ doing"), false);
        // ASSERT rather than EXPECT, because first() on an empty spy below would be invalid.
        ASSERT_TRUE(waitUntilTrue([&] { return !unavailable.isEmpty(); })) << c.name;

        EXPECT_EQ(unavailable.first().first().toString(), QStringLiteral("could not understand that")) << c.name;
        EXPECT_TRUE(calls.isEmpty()) << c.name;
        EXPECT_TRUE(answers.isEmpty()) << c.name;
        // Compares presence with the flag, so a line that appears when none is expected fails as
        // well. The output is trimmed before it is looked for.
        EXPECT_EQ(logged("VoiceAssistant: unusable ACT reply: " + c.output.trimmed().toStdString(), logFrom), c.logged)
            << c.name;
        EXPECT_EQ(assistant.state(), VoiceAssistant::Idle) << c.name;
        // A turn that fails must not become context for the next request.
        EXPECT_TRUE(assistant.recentTurns().isEmpty()) << c.name;
    }
}

TEST_F(VoiceAssistantDispatchChild, EachToolsResultIsDeliveredAsItsLineOrFallback)
{
    // The markers at the front of a result are cut off and the remainder is trimmed; if nothing
    // remains, a fixed line is used. A blocked sentence costs the whole line: "Opened it. You
    // should buy here." becomes "Opened that panel.", not its first half.
    const struct Case {
        const char* name;
        // The routing reply as raw JSON. The checks below parse it again to learn the expected
        // tool and symbol, so the row need not repeat them.
        const char* call;
        QString request;
        QString result;
        // Filled only for the alert at 5300, where the level comes from the user's words and not
        // from the model's JSON, and is written with four decimals as "5300.0000".
        QString argument;   // what the runner is handed
        QString line;       // what the user gets
        // Can differ from what the runner is handed: "BOOK" goes to the tool but is not kept as
        // the turn's symbol, while "heat pod" is kept as "HEAT POD".
        QString remembered; // the symbol the turn keeps
    } cases[] = {
        {"direct speak says the rest unchanged", R"({"tool":"my_book","symbol":"BOOK"})", "what do I hold",
         "__VELTRANE_DIRECT_SPEAK__  You hold two ES contracts. ", "", "You hold two ES contracts.", ""},
        {"direct speak with nothing behind it", R"({"tool":"calendar_read","symbol":"BOOK"})", "what's out today",
         "__VELTRANE_DIRECT_SPEAK__", "", "I don't have that yet.", ""},
        {"a panel opened without a fact", R"({"tool":"explain_feature","symbol":"heat pod"})", "explain the heat pod",
         "__VELTRANE_PANEL_OPENED_NO_FACT__ It's on screen now.", "", "It's on screen now.", "HEAT POD"},
        {"a panel opened, nothing said", R"({"tool":"explain_feature","symbol":"heat pod"})", "explain the heat pod",
         "__VELTRANE_PANEL_OPENED_NO_FACT__", "", "I've opened that panel.", "HEAT POD"},
        {"an opened panel's line through the rail", R"({"tool":"open_named_panel","symbol":"news"})", "open news",
         "Opened the news feed.", "", "Opened the news feed.", "NEWS"},
        {"an opened panel's line the rail blocks", R"({"tool":"open_named_panel","symbol":"news"})", "open news",
         "Opened it. You should buy here.", "", "Opened that panel.", "NEWS"},
        {"no line for opened panels", R"({"tool":"open_panels","symbol":"chart"})", "open the chart", "  ", "",
         "Opened that panel.", "CHART"},
        {"an alert with its level", R"({"tool":"set_alert","symbol":"es"})", "set an alert on ES at 5300",
         "I've opened the alert dialog for ES at 5300 — confirm it to arm the alert.", "5300.0000",
         "I've opened the alert dialog for ES at 5300 — confirm it to arm the alert.", "ES"},
        {"an alert without a level", R"({"tool":"set_alert","symbol":"ES"})", "set an alert on ES", "", "",
         "I've opened the alert dialog — set your level and confirm to arm it.", "ES"},
        {"the analysis board's fallback", R"({"tool":"analyze_symbol","symbol":"NQ"})", "where is NQ going", " ", "",
         "I've laid out the analysis board — read the structure yourself.", "NQ"},
        {"an unknown feature", R"({"tool":"explain_feature","symbol":"xyzzy"})", "explain xyzzy", "", "",
         "I don't have information on that yet.", "XYZZY"},
    };
    for (const Case& c : cases) {
        routeTo({QString::fromUtf8(c.call)});
        VoiceAssistant assistant;
        installRunner(assistant, c.result);
        QSignalSpy answers(&assistant, &VoiceAssistant::answerReady);

        assistant.beginTurn(c.request, false);
        ASSERT_TRUE(waitUntilTrue([&] { return !answers.isEmpty(); })) << c.name;

        ASSERT_EQ(calls.size(), 1) << c.name;
        const QJsonObject call = QJsonDocument::fromJson(QByteArray(c.call)).object();
        EXPECT_EQ(calls.first().tool, call.value("tool").toString()) << c.name;
        // The model may write "es" or "heat pod"; the runner has to receive it in upper case.
        EXPECT_EQ(calls.first().symbol, call.value("symbol").toString().toUpper()) << c.name;
        EXPECT_EQ(calls.first().argument, c.argument) << c.name;
        EXPECT_EQ(answers.first().first().toString(), c.line) << c.name;
        // One request means only the routing step reached the model and the tool's text was
        // delivered without a second pass.
        EXPECT_EQ(recordedRequests().size(), 1) << c.name << ": no phrasing request";
        ASSERT_EQ(assistant.recentTurns().size(), 1) << c.name;
        const AssistantTurn& turn = assistant.recentTurns().first();
        EXPECT_EQ(turn.request, c.request) << c.name;
        EXPECT_EQ(turn.tool, calls.first().tool) << c.name;
        EXPECT_EQ(turn.symbol, c.remembered) << c.name;
        EXPECT_EQ(turn.argument, c.argument) << c.name;
        EXPECT_EQ(assistant.state(), VoiceAssistant::Idle) << c.name;
    }
}

TEST_F(VoiceAssistantDispatchChild, AClarifyResultAsksForTheInstrumentAndTheNextRequestCompletesIt)
{
    // Two routing replies and no phrasing reply, since the runner returns the clarify marker both
    // times. The second turn therefore ends in an answer of its own, and only its arrival is
    // checked.
    routeTo({R"({"tool":"gamma_read","symbol":"BOOK"})", R"({"tool":"gamma_read","symbol":"NQ"})"});
    VoiceAssistant assistant;
    installRunner(assistant, QStringLiteral("__VELTRANE_CLARIFY_SYMBOL__"));
    // Returns an empty string for anything without "nasdaq", so only the follow-up resolves to a
    // ticker.
    assistant.symbolResolver = [](const QString& heard) {
        return heard.contains(QLatin1String("nasdaq")) ? QStringLiteral("NQ") : QString();
    };
    QSignalSpy answers(&assistant, &VoiceAssistant::answerReady);

    assistant.beginTurn(QStringLiteral("where's the call wall"), false);
    ASSERT_TRUE(waitUntilTrue([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers.first().first().toString(),
              QStringLiteral("Which instrument? Say a ticker - for example ES, NQ, or XLK."));
    EXPECT_TRUE(assistant.recentTurns().isEmpty()) << "a clarify question is not a remembered turn";
    EXPECT_EQ(recordedRequests().size(), 1) << "no phrasing request";

    // The reply is not routed by itself. It resolves to NQ, which is appended to the request that
    // was waiting: "where's the call wall" becomes "where's the call wall NQ".
    assistant.beginTurn(QStringLiteral("the nasdaq"), false);
    ASSERT_TRUE(waitUntilTrue([&] { return answers.size() == 2; }));
    const QList<QJsonObject> sent = recordedRequests();
    ASSERT_EQ(sent.size(), 2);
    // Entry 0 is the first turn's routing request and entry 1 the second's, so this is the text
    // the model was asked to route.
    EXPECT_EQ(sent[1].value("user").toString(), QStringLiteral("where's the call wall NQ"));
}

TEST_F(VoiceAssistantDispatchChild, AFactIsPhrasedGuardedShownSpokenAndRemembered)
{
    // The number guard compares against this text: 5300.25 occurs in it and passes, 9999.75 does
    // not and is blocked.
    const QString fact = QStringLiteral("symbol=ES\nmarket_status=open\nlast=5300.25");
    const struct Case {
        const char* name;
        const char* call;
        QString result;
        QString answer;     // the model's phrasing
        QString shown;      // empty: the guard's replacement, checked apart
        // When set, the row expects a replacement text and a log line; the wording of the
        // replacement is not pinned.
        bool blocked;
    } cases[] = {
        {"an answer tied to the fact", R"({"tool":"symbol_status","symbol":"es"})", fact,
         QStringLiteral("  ES is at 5300.25. "), QStringLiteral("ES is at 5300.25."), false},
        {"a number the fact does not hold", R"({"tool":"symbol_status","symbol":"ES"})", fact,
         QStringLiteral("ES is at 9999.75."), QString(), true},
        {"advice", R"({"tool":"get_metric","symbol":"ES","metric":"last"})", fact,
         QStringLiteral("You should buy ES here."), QString(), true},
        {"the panel-opened marker on another tool is a fact",
         R"({"tool":"macro_outlook","symbol":"US"})", QStringLiteral("__VELTRANE_PANEL_OPENED_NO_FACT__ x"),
         QStringLiteral("I don't have that yet."), QStringLiteral("I don't have that yet."), false},
        {"a feature's answer passes the rail alone", R"({"tool":"explain_feature","symbol":"footprint"})",
         QStringLiteral("FEATURE: Footprint\nDEFINITION: volume at each price."),
         QStringLiteral("A footprint shows the volume at 12 prices in a bar."),
         QStringLiteral("A footprint shows the volume at 12 prices in a bar."), false},
    };
    for (const Case& c : cases) {
        // The first reply answers the routing request and the second the phrasing request, so the
        // order matters.
        QJsonArray replies{standinReply({textFrame(SllmFinal, QString::fromUtf8(c.call))}),
                           standinReply({textFrame(SllmFinal, c.answer)})};
        useCaseScript(replies);
        VoiceAssistant assistant;
        installRunner(assistant, c.result);
        QSignalSpy answers(&assistant, &VoiceAssistant::answerReady);
        const std::size_t logFrom = logText().size();

        assistant.beginTurn(QStringLiteral("how's es"), false);
        ASSERT_TRUE(waitUntilTrue([&] { return !answers.isEmpty(); })) << c.name;

        const QList<QJsonObject> sent = recordedRequests();
        // Must stop the test on failure, because the lines below index the second request.
        ASSERT_EQ(sent.size(), 2) << c.name;
        EXPECT_EQ(sent[1].value("system").toString(), answerSystemPrompt()) << c.name;
        // The tool's result goes into the request word for word. For "macro_outlook" this includes
        // the panel marker, which has a special meaning only for the tools that open panels.
        EXPECT_EQ(sent[1].value("user").toString(), QStringLiteral("Question: how's es\n\nCONTEXT:\n") + c.result) << c.name;
        // The phrasing request must not carry a grammar, or the model would be held to a fixed
        // format instead of a sentence.
        EXPECT_TRUE(sent[1].value("grammar").toString().isEmpty()) << c.name << ": free text";
        const QString shown = answers.first().first().toString();
        if (c.blocked) {
            // Only requires that the blocked wording is gone and that the user still gets
            // something.
            EXPECT_NE(shown, c.answer.trimmed()) << c.name;
            EXPECT_FALSE(shown.isEmpty()) << c.name;
        } else {
            // Surrounding spaces are trimmed from the model's answer. The feature row passes with
            // a 12 that its fact does not contain, so the number check does not apply to that
            // tool.
            EXPECT_EQ(shown, c.shown) << c.name;
        }
        EXPECT_EQ(logged("VoiceAssistant: honesty rail blocked an advice/target/P&L/unverified-number answer: "
                         + c.answer.trimmed().toStdString(),
                         logFrom),
                  c.blocked)
            << c.name;
        // A blocked answer is remembered like any other, since the request was still handled.
        ASSERT_EQ(assistant.recentTurns().size(), 1) << c.name;
        EXPECT_EQ(assistant.recentTurns().first().request, QStringLiteral("how's es")) << c.name;
        EXPECT_EQ(assistant.state(), VoiceAssistant::Idle) << c.name;
        EXPECT_EQ(assistant.answerId(), 0u) << c.name;
    }
}

TEST_F(VoiceAssistantDispatchChild, AnEmptyPhrasingIsTheNoCleanReadLine)
{
    // The phrasing reply holds only spaces, so it is empty once trimmed and the fixed line takes
    // its place.
    useScript({{"replies", QJsonArray{standinReply({textFrame(SllmFinal, R"({"tool":"symbol_status","symbol":"ES"})")}),
                                      standinReply({textFrame(SllmFinal, "   ")})}}});
    VoiceAssistant assistant;
    // An empty tool result does not end the turn for this tool: the phrasing request is still
    // sent, with nothing after CONTEXT.
    installRunner(assistant, QString());
    QSignalSpy answers(&assistant, &VoiceAssistant::answerReady);
    assistant.beginTurn(QStringLiteral("how's ES"), false);
    ASSERT_TRUE(waitUntilTrue([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers.first().first().toString(), QStringLiteral("I don't have a clean read on that right now."));
    const QList<QJsonObject> sent = recordedRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].value("user").toString(), QStringLiteral("Question: how's ES\n\nCONTEXT:\n")) << "an empty CONTEXT";
}

TEST_F(VoiceAssistantDispatchChild, ASpokenFeatureAnswerReadsTheDatabanksLine)
{
    // Declared before the assistant so that it is destroyed after it and can take speech for the
    // assistant's whole life.
    testing_support::SquawkTestRig squawk;
    // The databank is a single shared instance. The entry for "FOOTPRINT" has to be found below
    // even though it was pointed at a file named as missing.
    KnowledgeDatabank::instance().loadFrom(temp_.filePath(QStringLiteral("missing.json")));
    // Two turns with two replies each, routing then phrasing, used up in this order.
    useScript({{"replies",
                QJsonArray{standinReply({textFrame(SllmFinal, R"({"tool":"explain_feature","symbol":"footprint"})")}),
                           standinReply({textFrame(SllmFinal, "A footprint splits every bar by price.")}),
                           standinReply({textFrame(SllmFinal, R"({"tool":"symbol_status","symbol":"ES"})")}),
                           standinReply({textFrame(SllmFinal, "ES is at 5300.25.")})}}});
    VoiceAssistant assistant;
    installRunner(assistant, QStringLiteral("symbol=ES\nlast=5300.25"));
    QSignalSpy answers(&assistant, &VoiceAssistant::answerReady);

    // The second argument asks for the answer to be spoken; the other tests pass false and check
    // only the text.
    assistant.beginTurn(QStringLiteral("what is a footprint"), true);
    ASSERT_TRUE(waitUntilTrue([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers.first().first().toString(), QStringLiteral("A footprint splits every bar by price."));
    const KnowledgeEntry* footprint = KnowledgeDatabank::instance().find(QStringLiteral("FOOTPRINT"));
    // Guards the pointer that the next line dereferences.
    ASSERT_NE(footprint, nullptr);
    EXPECT_EQ(squawk.drain(), QStringList{footprint->spokenLine()}) << "the vetted line is spoken, not the phrasing";

    assistant.beginTurn(QStringLiteral("how's ES"), true);
    ASSERT_TRUE(waitUntilTrue([&] { return answers.size() == 2; }));
    // Outside the feature tool, the phrased answer itself is spoken. Only this line may come back,
    // so the previous drain must have emptied the list.
    EXPECT_EQ(squawk.drain(), QStringList{QStringLiteral("ES is at 5300.25.")});
}

class VoiceAssistantDispatchParent : public testing_support::LlmChildParent {};
// The parameter names one case of the child fixture, and each is run through runLlmChild instead
// of in this process.
TEST_P(VoiceAssistantDispatchParent, PassesInAChild) { runLlmChild(GetParam().c_str()); }
// The string repeats the name of the fixture class above, so renaming that class means changing it
// here too.
INSTANTIATE_TEST_SUITE_P(Cases, VoiceAssistantDispatchParent, testing_support::llmChildCases("VoiceAssistantDispatchChild"),
                         testing_support::llmChildCaseName);

} // namespace
} // namespace veltrane
