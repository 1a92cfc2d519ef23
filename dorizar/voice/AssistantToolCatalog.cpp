/*
 * Keeps the tool and metric names in two constant tables and derives from them the name lists, the
 * prompt's tool list, the name check and the reply grammar. A name changed in a table therefore
 * changes in all of them together. The name lists and the grammar are built on first use and
 * returned by reference to function-local statics, so they stay valid for the rest of the run. The
 * tool list is put together anew on each call.
 */
#include "voice/AssistantToolCatalog.h"

#include <iterator>

namespace veltrane {
namespace {

struct AssistantToolEntry {
    const char* name;
    const char* description;
};

// Must match the token in the get_metric description letter for letter; otherwise the token itself
// would end up in the prompt.
constexpr char kAssistantMetricsPlaceholder[] = "<METRICS>";

// The order here is the order of the name list, the prompt lines and the grammar alternatives. The
// descriptions are prompt text for the model that picks the tool, so rewording one can change
// which tool it picks.
constexpr AssistantToolEntry kAssistantTools[] = {
    {"symbol_status", "a quick read on an instrument. args: symbol."},
    {"get_metric", "one specific number. args: symbol, metric (one of <METRICS>)."},
    {"open_panels", "the user wants the quote/overview panel opened for an instrument. args: symbol (a ticker)."},
    {"open_named_panel",
     "the user wants a SPECIFIC named panel or window opened by its name (NOT a price question), e.g. 'open the "
     "liquidity heatmap', 'show gamma exposure', 'pull up the economic calendar', 'open order flow'. args: symbol = "
     "the panel NAME the user said (a short noun phrase, not a ticker). Prefer this whenever the user names a "
     "tool/panel rather than asks about an instrument."},
    {"explain_feature",
     "the user ASKS ABOUT / what-is / how-does a panel, feature, or trading concept (NOT a request to OPEN it, and "
     "NOT a price question about an instrument), e.g. 'what is a footprint', 'how does GEX work', 'what does the DOM "
     "do', 'explain value area'. args: symbol = the feature or concept NAME the user is asking about (a short noun "
     "phrase, not a ticker). Use this for definitional/explanatory questions; use open_named_panel only when the "
     "user wants the panel OPENED."},
    {"macro_outlook", "a market or volatility overview. args: symbol, metric."},
    {"set_alert",
     "the user wants to SET A PRICE ALERT on an instrument, e.g. 'set an alert on ES at 5300', 'alert me when NQ "
     "hits 18500', 'ping me if gold breaks 2400'. args: symbol (a ticker). Use ONLY for creating a price alert; it "
     "opens a pre-filled alert dialog the user confirms (never auto-set)."},
    {"analyze_symbol",
     "the user wants a FORECAST, analysis, outlook, or 'set me up / where's it going / what's the setup' on an "
     "instrument (a full look, NOT one number and NOT just its price). Lays out the analysis BOARD workspace linked "
     "to that instrument. args: symbol (a ticker). The ship sets up the board and reads present structure; it NEVER "
     "predicts the move."},
    {"gamma_read",
     "the user asks about DEALER GAMMA / options positioning on an instrument: the call wall, put wall, gamma flip / "
     "zero gamma, max pain, vol trigger, the expected move, net gamma or the gamma regime, or how far price is from "
     "one of those levels - e.g. 'where's the call wall on ES', 'what's the gamma flip', 'are we in positive gamma', "
     "'am I in positive gamma', 'what's the expected move today', 'how far to the put wall'. args: symbol (a "
     "ticker)."},
    {"my_book",
     "the user asks about THEIR OWN account, positions, or trading day: 'am I long', 'what am I holding', 'do I have "
     "a position', 'what's my P and L today', 'how many trades have I made', 'how's my ES position'. NOT questions "
     "about the market, dealer gamma, or an instrument's price. args: symbol = the ticker the user named, else "
     "BOOK."},
    {"calendar_read",
     "the user asks about the ECONOMIC CALENDAR: what data or news comes out today and when - e.g. 'anything on the "
     "calendar today', 'when is CPI', 'what's out this morning', 'is there news before the open', 'when's the Fed'. "
     "NOT a price, gamma or position question. args: symbol = BOOK."},
};
// Adding or removing a tool stops the build here until the count is changed, a reminder that the
// header's comments state the number too.
static_assert(std::size(kAssistantTools) == 11);

// These names serve both as the choices listed in the get_metric description and as the only
// metric values the grammar admits.
constexpr const char* kAssistantMetrics[] = {
    "price",          "change_pct", "change_abs", "trend",     "day_range", "day_range_position",
    "net_delta", "session_volume", "vix_level", "vix_term_structure",
};
static_assert(std::size(kAssistantMetrics) == 10);

// "name ::= " with the name in a ten-character column.
QString assistantGrammarRuleHead(const char* name)
{
    // Padding only lines up the rules for reading: "ws" gets eight spaces and "toolname" two. A
    // name longer than ten characters would be kept whole.
    return QString::fromLatin1(name).leftJustified(10, QLatin1Char(' ')) + QStringLiteral("::= ");
}

// Each name as a JSON string literal inside a GBNF literal: "\"name\"".
QString assistantGrammarAlternatives(const QStringList& names)
{
    QStringList alternatives;
    // The names are inserted without escaping, so they must not contain quotes or backslashes; the
    // table names use just lower-case letters and underscores.
    for (const QString& name : names)
        alternatives << QStringLiteral("\"\\\"") + name + QStringLiteral("\\\"\"");
    return alternatives.join(QStringLiteral(" | "));
}

} // namespace

const QStringList& assistantToolNames()
{
    // C++ guarantees that a local static is initialised once, even when several threads make the
    // first call together.
    static const QStringList names = [] {
        QStringList list;
        for (const AssistantToolEntry& tool : kAssistantTools)
            list << QString::fromLatin1(tool.name);
        return list;
    }();
    return names;
}

const QStringList& assistantMetricNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const char* metric : kAssistantMetrics)
            list << QString::fromLatin1(metric);
        return list;
    }();
    return names;
}

QString assistantMetricNamesText()
{
    return assistantMetricNames().join(QStringLiteral(", "));
}

bool isAssistantTool(const QString& text)
{
    // The whole string must match: "my_book" passes, while "My_Book" or "my_book " with a trailing
    // space does not.
    return assistantToolNames().contains(text, Qt::CaseSensitive);
}

QString assistantToolCatalog()
{
    // Fetched once ahead of the loop, as the joined text is built on every call.
    const QString metrics = assistantMetricNamesText();
    QString text;
    for (const AssistantToolEntry& tool : kAssistantTools) {
        QString description = QString::fromUtf8(tool.description);
        // Changes only descriptions that hold the token; for the others the replacement does
        // nothing.
        description.replace(QLatin1String(kAssistantMetricsPlaceholder), metrics);
        text += QStringLiteral("- ") + QLatin1String(tool.name) + QStringLiteral(": ") + description + QLatin1Char('\n');
    }
    return text;
}

const QString& assistantToolGrammar()
{
    static const QString grammar = [] {
        // Admits, for example, {"tool":"get_metric","symbol":"ES","metric":"price"}. The keys come
        // in this fixed order, symbol is required and metric may be left out. The rule does not
        // tie metric to a tool: get_metric may come without one, and my_book may carry one.
        const QString root = assistantGrammarRuleHead("root")
                             + QStringLiteral("\"{\" ws \"\\\"tool\\\"\" ws \":\" ws toolname ws \",\" ws \"\\\"symbol\\\"\" "
                                              "ws \":\" ws sym ( ws \",\" ws \"\\\"metric\\\"\" ws \":\" ws metric )? ws "
                                              "\"}\"");
        const QString toolname = assistantGrammarRuleHead("toolname") + assistantGrammarAlternatives(assistantToolNames());
        const QString metric = assistantGrammarRuleHead("metric") + assistantGrammarAlternatives(assistantMetricNames());
        // At least one character is required, so an empty symbol cannot be produced. Spaces are
        // allowed because some tools take a panel or feature name here. Quotes and backslashes are
        // excluded, so the JSON string needs no escapes. The hyphen stands last in the class to be
        // read as itself and not as a range.
        const QString sym = assistantGrammarRuleHead("sym") + QStringLiteral("\"\\\"\" [A-Za-z0-9_ .-]+ \"\\\"\"");
        // The doubled backslashes leave \t and \n as two characters each in the text, for the
        // grammar parser to interpret.
        const QString ws = assistantGrammarRuleHead("ws") + QStringLiteral("[ \\t\\n]*");
        // Each rule sits on its own line, and the last one ends with a newline too.
        return QStringList{root, toolname, metric, sym, ws}.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }();
    return grammar;
}

} // namespace veltrane
