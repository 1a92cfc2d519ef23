// What the router is told: the persona, the tool list and rules, the grammar its reply
// must follow, and the user prompt with the remembered turns.
#include "voice/AssistantToolCatalog.h"
#include "voice/VoiceAssistant.h"

#include "IsolatedHomeFixture.h"
#include "LlmStandinSupport.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// GoogleTest builds a fresh fixture object for each of these tests. The base class is constructed
// first, then llmTestApp() is called, and the test body runs after both, so the bodies below
// contain no setup of their own.
class AssistantPromptsTest : public testing_support::IsolatedHomeFixture {
protected:
    AssistantPromptsTest() { testing_support::llmTestApp(); }
};

// Two layers are checked: personaIntro() works on the strings it is handed, and personaSettings()
// builds the same sentence from stored settings. The name and the temperament fall back
// independently, and both are trimmed, so " \t " counts as blank and " Orla " becomes "Orla".
TEST_F(AssistantPromptsTest, PersonaFallsBackForBlankParts)
{
    // The first three rows share this fallback temperament. The sentence ends in a full stop and a
    // space because the router instructions are appended directly after it.
    const QString calm = QStringLiteral(
        "a calm, competent ship's computer who reads the conditions and calls what you see - never the trade; terse, "
        "grounded, never hyped");
    const struct {
        const char* name;
        const char* temperament;
        QString expected;
    } cases[] = {
        {"", "", QStringLiteral("You are the Veltrane ship's computer - ") + calm + QStringLiteral(". ")},
        {"   ", " \t ", QStringLiteral("You are the Veltrane ship's computer - ") + calm + QStringLiteral(". ")},
        {" Orla ", "", QStringLiteral("You are Orla - ") + calm + QStringLiteral(". ")},
        {"Orla", " dry and brief ", QStringLiteral("You are Orla - dry and brief. ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(personaIntro(QString::fromUtf8(c.name), QString::fromUtf8(c.temperament)),
                  c.expected)
            << "name \"" << c.name << "\"";

    // This check has to come before the two setValue() calls, which change what personaSettings()
    // returns. The default name here is Tavrin, whereas a blank name passed straight to
    // personaIntro() gives "the Veltrane ship's computer".
    EXPECT_TRUE(personaSettings().startsWith(QLatin1String("You are Tavrin - a calm, competent ship's computer")));
    testing_support::TestSettings().setValue(QLatin1String(kShipNameKey), QStringLiteral("Orla"));
    testing_support::TestSettings().setValue(QLatin1String(kShipTemperamentKey), QStringLiteral("dry"));
    EXPECT_EQ(personaSettings(), QStringLiteral("You are Orla - dry. "));
}

// The prompt is peeled from the front: persona, intro, tool list, then rules. Comparing with
// personaSettings() and routerToolList() themselves means that rewording either one does not break
// this test, but reordering the parts does.
TEST_F(AssistantPromptsTest, RouterSystemPromptHoldsPersonaToolsAndRulesInOrder)
{
    const QString prompt = routerSystemPrompt();
    const QString intro = QStringLiteral(
        "You route spoken requests in a trading terminal to exactly ONE tool call. Output ONLY a single JSON object, "
        "no prose. Tools:\n");
    ASSERT_TRUE(prompt.startsWith(personaSettings() + intro));
    // Cutting by length is meaningful only because the assertion above has proved that exactly
    // this text stands at the front.
    const QString afterIntro = prompt.mid(personaSettings().size() + intro.size());
    ASSERT_TRUE(afterIntro.startsWith(routerToolList()));
    // The tool list ends in its own line feed, so the remainder begins right at the first rule. A
    // line feed after the last rule would add an empty sixth element and fail the size check,
    // which also protects the indexing below.
    const QStringList rules = afterIntro.mid(routerToolList().size()).split(QLatin1Char('\n'));
    ASSERT_EQ(rules.size(), 5) << "five rule lines, no line break after the last";
    EXPECT_TRUE(rules[0].startsWith(QLatin1String("Use the ticker the user named")));
    EXPECT_TRUE(rules[1].startsWith(QLatin1String("A SHIP STATE line may precede")));
    EXPECT_TRUE(rules[2].contains(QLatin1String("routes to my_book with symbol BOOK")));
    EXPECT_TRUE(rules[3].endsWith(QLatin1String("stays symbol_status / get_metric.)")));
    EXPECT_TRUE(rules[4].endsWith(QLatin1String("Otherwise treat it as a fresh request.")));
}

TEST_F(AssistantPromptsTest, ToolListHasOneLinePerToolWithTheMetricsFilledIn)
{
    const QStringList lines = routerToolList().split(QLatin1Char('\n'));
    // Eleven tool lines plus the empty string that split() yields after the final line feed make
    // twelve.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_TRUE(lines.last().isEmpty()) << "every line ends in a line feed, no blank line after";
    // Order matters: the loop expects tool i on line i, so a new tool must take the same position
    // in the name list and in the prompt text.
    const QStringList tools = {"symbol_status", "get_metric", "open_panels", "open_named_panel", "explain_feature",
                               "macro_outlook", "set_alert", "analyze_symbol", "gamma_read", "my_book",
                               "calendar_read"};
    EXPECT_EQ(assistantToolNames(), tools);
    for (int i = 0; i < tools.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("- ") + tools[i] + QStringLiteral(": "))) << lines[i].toStdString();
    EXPECT_FALSE(routerToolList().contains(QLatin1String("<METRICS>")));
    EXPECT_EQ(lines[1], QStringLiteral("- get_metric: one specific number. args: symbol, metric (one of price, "
                                       "change_pct, change_abs, trend, day_range, day_range_position, net_delta, "
                                       "session_volume, vix_level, vix_term_structure)."));
}

TEST_F(AssistantPromptsTest, GrammarHasFiveRulesWithEveryToolAndMetric)
{
    const QString grammar = assistantToolGrammar();
    // chopped(1) removes the last character whatever it is, so the line feed must be confirmed
    // first.
    ASSERT_TRUE(grammar.endsWith(QLatin1Char('\n')));
    const QStringList rules = grammar.chopped(1).split(QLatin1Char('\n'));
    ASSERT_EQ(rules.size(), 5);
    const char* heads[] = {"root      ::= ", "toolname  ::= ", "metric    ::= ", "sym       ::= ", "ws        ::= "};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rules[i].startsWith(QLatin1String(heads[i]))) << rules[i].toStdString();
    // Tool and symbol are mandatory and come in this order, while the metric sits inside ( )? and
    // may be left out. So {"tool":"my_book","symbol":"BOOK"} matches, and a reply without a symbol
    // does not.
    EXPECT_EQ(rules[0], QStringLiteral("root      ::= \"{\" ws \"\\\"tool\\\"\" ws \":\" ws toolname ws \",\" ws "
                                       "\"\\\"symbol\\\"\" ws \":\" ws sym ( ws \",\" ws \"\\\"metric\\\"\" ws \":\" ws "
                                       "metric )? ws \"}\""));
    // The + demands at least one character, so an empty symbol cannot be produced. Quotes and
    // backslashes are outside the set, so the value never needs JSON escapes.
    EXPECT_EQ(rules[3], QStringLiteral("sym       ::= \"\\\"\" [A-Za-z0-9_ .-]+ \"\\\"\""));
    // The doubled backslashes keep \t and \n as two-character escapes in the grammar text. A real
    // line feed here would split this rule in two and break the count of five.
    EXPECT_EQ(rules[4], QStringLiteral("ws        ::= [ \\t\\n]*"));
    EXPECT_TRUE(rules[1].startsWith(QStringLiteral("toolname  ::= \"\\\"symbol_status\\\"\" | \"\\\"get_metric\\\"\" | ")));
    for (const QString& tool : assistantToolNames())
        EXPECT_TRUE(rules[1].contains(QStringLiteral("\"\\\"") + tool + QStringLiteral("\\\"\""))) << tool.toStdString();
    // Eleven alternatives need ten separators. Together with the loop above, this rules out an
    // additional alternative that is not in the tool list.
    EXPECT_EQ(rules[1].count(QLatin1String(" | ")), 10);
    for (const QString& metric : assistantMetricNames())
        EXPECT_TRUE(rules[2].contains(QStringLiteral("\"\\\"") + metric + QStringLiteral("\\\"\""))) << metric.toStdString();
    EXPECT_EQ(rules[2].count(QLatin1String(" | ")), 9);
    // Equal addresses show that both calls return a reference to the same string object.
    EXPECT_EQ(&assistantToolGrammar(), &assistantToolGrammar()) << "built once and reused";
}

TEST_F(AssistantPromptsTest, UserPromptCarriesTheRecentTurns)
{
    // With no turns to show, the request passes through bare, without the RECENT TURNS or NEW
    // REQUEST headings.
    EXPECT_EQ(routerUserPrompt({}, QStringLiteral("what is NQ doing")), QStringLiteral("what is NQ doing"));

    VoiceAssistant assistant;
    assistant.rememberTurn(QStringLiteral("what is NQ doing"), QStringLiteral("symbol_status"), QStringLiteral("NQ"), {});
    EXPECT_EQ(routerUserPrompt(assistant.recentTurns(), QStringLiteral("now do the same for ES")),
              QStringLiteral("RECENT TURNS (oldest first):\n- \"what is NQ doing\" -> symbol_status NQ\n"
                             "NEW REQUEST: now do the same for ES"));
    assistant.rememberTurn(QStringLiteral("am I long"), QStringLiteral("my_book"), {}, {});
    // The line feed directly after my_book is part of the search text, so a trailing space or
    // empty parentheses would fail.
    EXPECT_TRUE(routerUserPrompt(assistant.recentTurns(), QStringLiteral("x"))
                    .contains(QLatin1String("- \"am I long\" -> my_book\n")))
        << "no symbol, no argument: nothing after the tool";

    VoiceAssistant seven;
    for (int i = 0; i < 7; ++i)
        seven.rememberTurn(QStringLiteral("q%1").arg(i), QStringLiteral("get_metric"), QStringLiteral("ES"),
                           QStringLiteral("price"));
    // Requests q0 to q6 go in and four remain, q3 to q6: the oldest are dropped from the front.
    // The assertion also guards first() and last(), which need a non-empty list.
    ASSERT_EQ(seven.recentTurns().size(), 4);
    EXPECT_EQ(seven.recentTurns().first().request, QStringLiteral("q3"));
    EXPECT_EQ(seven.recentTurns().last().request, QStringLiteral("q6"));
    const QString again = routerUserPrompt(seven.recentTurns(), QStringLiteral("again"));
    EXPECT_TRUE(again.contains(QLatin1String("get_metric ES (price)")));
    EXPECT_FALSE(again.contains(QLatin1String("\"q0\"")));
}

TEST_F(AssistantPromptsTest, BlankRequestChangesNothing)
{
    VoiceAssistant assistant;
    QSignalSpy states(&assistant, &VoiceAssistant::stateChanged);
    QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);
    // Whitespace and a null string are both tried, with both values of the second argument. The
    // spies are attached beforehand, so even a brief change of state that returned to Idle would
    // be recorded.
    assistant.beginTurn(QStringLiteral(" \t\n "), true);
    assistant.beginTurn(QString(), false);
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(unavailable.isEmpty());
    EXPECT_EQ(assistant.state(), VoiceAssistant::Idle);
}

TEST_F(AssistantPromptsTest, DeliveredLineShowsSpeakingThenIdle)
{
    VoiceAssistant assistant;
    QSignalSpy states(&assistant, &VoiceAssistant::stateChanged);
    QSignalSpy answers(&assistant, &VoiceAssistant::answerReady);
    // This call is itself recorded as the first state change, which is why Speaking is looked up
    // at index 1 and Idle at index 2. No event loop runs in between, so deliverLine() makes both
    // changes before it returns.
    assistant.setState(VoiceAssistant::Thinking);
    assistant.deliverLine(QStringLiteral("Opened that panel."), false);
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states.at(1).first().value<VoiceAssistant::State>(), VoiceAssistant::Speaking);
    EXPECT_EQ(states.at(2).first().value<VoiceAssistant::State>(), VoiceAssistant::Idle);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().first().toString(), QStringLiteral("Opened that panel."));
    // Delivering a line does not store a turn; the turns in the earlier test come from explicit
    // rememberTurn() calls.
    EXPECT_TRUE(assistant.recentTurns().isEmpty());
}

} // namespace
} // namespace veltrane
