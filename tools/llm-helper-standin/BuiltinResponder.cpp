/*
 * Answers prompts by fixed rules, without a model; builtinReply picks the path by the shape of the
 * input. With a grammar, the user text is split into request, current symbol and remembered turns,
 * routeRequest chooses a tool from word lists, and the call is written as JSON. Without one, a
 * question with a CONTEXT block is worded from its key=value facts, and a statement gets one of
 * its own sentences back. Nothing but constant tables outlives a call, so equal input gives equal
 * replies. streamPieces cuts a text into parts that join up to the same text.
 */
#include "BuiltinResponder.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace veltrane::llmhelper {
namespace {

// Fills the symbol field when no instrument applies. The word is also in capitalTerms, so tickerIn
// does not take it for an instrument.
constexpr char kNoSymbol[] = "BOOK";

// ---- the request ----

struct RememberedTurn {
    QString tool;
    QString symbol;
    // The text in brackets; a follow-up that repeats the turn passes it on as the metric.
    QString argument;
};

// The router's user text taken apart by parseRouterUser. The turns keep the order of the text, and
// routeRequest looks only at the last one.
struct RouterRequest {
    QString request;        // the new request alone
    QString currentSymbol;  // from the ship-state line, upper-cased
    QList<RememberedTurn> turns;
};

// "- \"what is NQ doing\" -> symbol_status NQ (price)"
RememberedTurn parseTurnLine(const QString& line)
{
    // The pattern is tied to the end of the line, and both symbol and brackets are optional: "->
    // my_book" gives the tool alone. A line that does not fit gives empty fields, and
    // parseRouterUser leaves such a turn out.
    static const QRegularExpression shape(QStringLiteral("-> ([a-z_]+)(?: ([^(]*?))?(?: \\(([^)]*)\\))?\\s*$"));
    const QRegularExpressionMatch match = shape.match(line);
    if (!match.hasMatch())
        return {};
    return {match.captured(1), match.captured(2).trimmed(), match.captured(3).trimmed()};
}

// Works from the top: an optional SHIP STATE line, then either a RECENT TURNS block with the
// request behind its NEW REQUEST mark, or the bare request. A block without that mark leaves the
// request empty.
RouterRequest parseRouterUser(const QString& user)
{
    RouterRequest parsed;
    QStringList lines = user.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.front().startsWith(QLatin1String("SHIP STATE: "))) {
        // The symbol ends at a full stop followed by a space or the end of the line, so a stop
        // inside it is kept: "CURRENT SYMBOL: X.Y. " gives X.Y.
        static const QRegularExpression current(QStringLiteral("CURRENT SYMBOL: ([^ ]+?)\\.(?: |$)"));
        const QRegularExpressionMatch match = current.match(lines.front());
        if (match.hasMatch())
            parsed.currentSymbol = match.captured(1).toUpper();
        // Removed even when it held no symbol, so that its words do not reach the word lists in
        // routeRequest.
        lines.removeFirst();
    }
    if (!lines.isEmpty() && lines.front().startsWith(QLatin1String("RECENT TURNS"))) {
        QStringList request;
        bool inRequest = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            // Once the mark is seen, each further line belongs to the request, even one that
            // begins with "- ".
            if (!inRequest && line.startsWith(QLatin1String("NEW REQUEST: "))) {
                inRequest = true;
                // 13 is the length of "NEW REQUEST: ".
                request << line.mid(13);
            } else if (inRequest) {
                request << line;
            } else if (line.startsWith(QLatin1String("- "))) {
                const RememberedTurn turn = parseTurnLine(line);
                if (!turn.tool.isEmpty())
                    parsed.turns << turn;
            }
        }
        parsed.request = request.join(QLatin1Char('\n')).trimmed();
        return parsed;
    }
    parsed.request = lines.join(QLatin1Char('\n')).trimmed();
    return parsed;
}

// The names a grammar rule offers as JSON strings: toolname ::= "\"a\"" | "\"b\"".
QStringList grammarAlternatives(const QString& grammar, const QString& rule)
{
    QStringList names;
    for (const QString& line : grammar.split(QLatin1Char('\n'))) {
        const qsizetype define = line.indexOf(QLatin1String("::="));
        // The left side must equal the rule's name, so "metric" does not pick up a longer name
        // that contains it. Only the line with the "::=" is read: alternatives continued on a
        // following line are not found.
        if (define < 0 || line.left(define).trimmed() != rule)
            continue;
        // Matches names between backslash-escaped quotes, the way a grammar spells a quoted JSON
        // string. Literals without such quotes are passed over.
        static const QRegularExpression literal(QStringLiteral("\\\\\"([A-Za-z0-9_]+)\\\\\""));
        for (auto it = literal.globalMatch(line.mid(define + 3)); it.hasNext();)
            names << it.next().captured(1);
    }
    return names;
}

// ---- instruments in the request ----

const QHash<QString, QString>& spokenTickers()
{
    // Built on first use and shared from then on. The keys are lower case because tickerIn looks
    // words up in lower case.
    static const QHash<QString, QString> tickers = [] {
        QHash<QString, QString> map;
        for (const char* ticker : {"es", "nq", "ym", "rty", "mes", "mnq", "mym", "m2k", "cl", "mcl", "gc", "mgc", "si",
                                   "ng", "hg", "zb", "zn", "zf", "zt", "6e", "6j", "spy", "qqq", "iwm", "dia", "vix",
                                   "spx", "ndx", "btc", "eth", "sol", "aapl", "msft", "nvda", "tsla", "amzn", "meta",
                                   "googl", "goog", "amd", "xlk", "xlf", "xle", "tlt", "gld", "slv", "uso"})
            map.insert(QString::fromLatin1(ticker), QString::fromLatin1(ticker).toUpper());
        const std::initializer_list<std::pair<const char*, const char*>> names = {
            {"gold", "GC"},    {"oil", "CL"},     {"crude", "CL"},     {"silver", "SI"},  {"copper", "HG"},
            {"nasdaq", "NQ"},  {"spoos", "ES"},   {"dow", "YM"},       {"russell", "RTY"}, {"bitcoin", "BTC"},
            {"ethereum", "ETH"}, {"bonds", "ZB"}, {"volatility", "VIX"}, {"natgas", "NG"}, {"euro", "6E"},
        };
        for (const auto& [name, ticker] : names)
            map.insert(QString::fromLatin1(name), QString::fromLatin1(ticker));
        return map;
    }();
    return tickers;
}

// Capitalised words that are terms, not instruments.
const QSet<QString>& capitalTerms()
{
    // Asked only after spokenTickers has missed, so a word that stands in both counts as an
    // instrument.
    static const QSet<QString> terms = [] {
        QSet<QString> set;
        for (const char* term : {"I", "A", "AM", "PM", "OK", "P", "L", "PL", "PNL", "CPI", "PPI", "PCE", "GDP", "NFP",
                                 "FOMC", "FED", "GEX", "DOM", "VWAP", "TPO", "RTH", "ETH", "US", "USA", "ET", "EST",
                                 "ATR", "MA", "EMA", "SMA", "RSI", "MACD", "BOOK", "DEX", "VOLD", "TICK", "ADD", "IV",
                                 "DTE", "ODTE", "POC", "VAH", "VAL", "HOD", "LOD", "ID", "OI", "AI", "ECB", "BOJ"})
            set.insert(QString::fromLatin1(term));
        return set;
    }();
    return terms;
}

// The instrument the request names: a spoken market name or a known ticker in any case,
// else a word written in capitals that is not a trading term; empty for none.
QString tickerIn(const QString& request)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9&]+"));
    QString capitals;
    // The first known word wins at once, while a word in capitals is only remembered, because a
    // known one may still follow: "compare XYZ with gold" gives GC, and "compare XYZ" gives XYZ.
    // Whole words are looked up, so "golden" is not gold.
    for (auto it = word.globalMatch(request); it.hasNext();) {
        const QString token = it.next().captured(0);
        const auto known = spokenTickers().constFind(token.toLower());
        if (known != spokenTickers().cend())
            return known.value();
        // One to six characters, the first a letter. A token such as "P&L" fails on the "&" and is
        // not taken for an instrument.
        static const QRegularExpression capitalsOnly(QStringLiteral("^[A-Z][A-Z0-9]{0,5}$"));
        const bool allCaps = capitalsOnly.match(token).hasMatch();
        if (capitals.isEmpty() && allCaps && !capitalTerms().contains(token))
            capitals = token;
    }
    return capitals;
}

// Only what the tool grammar's symbol rule takes: letters, digits, '_', ' ', '.', '-'.
QString grammarSymbol(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        // isLetterOrNumber also accepts letters outside ASCII, hence the second test.
        const bool kept = (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_')
                          || c == QLatin1Char('.') || c == QLatin1Char('-');
        // Other characters become spaces and are not dropped, so the words around them stay apart:
        // "P&L" gives "P L". simplified() then trims the ends and joins runs of spaces.
        out += kept ? c : QLatin1Char(' ');
    }
    out = out.simplified();
    return out.isEmpty() ? QString::fromLatin1(kNoSymbol) : out;
}

// Looks for the phrases anywhere, also inside words, and expects text already in lower case: "my
// p" is found in "my pnl". A space at the end of a phrase, as in "fed ", narrows it.
bool containsAny(const QString& lower, std::initializer_list<const char*> phrases)
{
    for (const char* phrase : phrases) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

// Tries the phrases in order and stops at the first that fits. rest gets what follows that phrase
// and is left untouched when none fits.
bool startsWithAny(const QString& lower, std::initializer_list<const char*> phrases, QString* rest = nullptr)
{
    for (const char* phrase : phrases) {
        if (lower.startsWith(QLatin1String(phrase))) {
            if (rest)
                *rest = lower.mid(qsizetype(qstrlen(phrase)));
            return true;
        }
    }
    return false;
}

// "the liquidity heatmap panel" -> "liquidity heatmap"
QString namedThing(QString phrase)
{
    phrase = phrase.trimmed();
    static const QRegularExpression lead(QStringLiteral("^(?:up |me |the |a |an |my )+"));
    static const QRegularExpression tail(QStringLiteral("(?: panel| window| please| for me)+[?.!]*$"));
    static const QRegularExpression marks(QStringLiteral("[?.!]+$"));
    // The leading words go first, then trailing fillers with any marks after them; the last
    // pattern takes marks that had no filler before them. "me the depth panel please?" becomes
    // "depth".
    phrase.remove(lead);
    phrase.remove(tail);
    phrase.remove(marks);
    return phrase.trimmed();
}

QString metricFor(const QString& lower)
{
    // The order decides, since the first word found wins: "range position" stands before "range",
    // and "percent" before "change", so "percent change" asks for change_pct and not change_abs.
    const std::initializer_list<std::pair<const char*, const char*>> words = {
        {"percent", "change_pct"},   {"%", "change_pct"},          {"range position", "day_range_position"},
        {"where in the range", "day_range_position"}, {"range", "day_range"}, {"trend", "trend"},
        {"delta", "net_delta"},      {"volume", "session_volume"}, {"how much is it up", "change_abs"},
        {"how much is it down", "change_abs"}, {"change", "change_abs"}, {"price", "price"},
        {"trading at", "price"},     {"last", "price"},           {"quote", "price"},
    };
    for (const auto& [word, metric] : words) {
        if (lower.contains(QLatin1String(word)))
            return QString::fromLatin1(metric);
    }
    return {};
}

// What routeRequest chose. An empty metric means that the call carries none; routerReply still
// checks tool and metric against the grammar.
struct ToolCall {
    QString tool;
    QString symbol;
    QString metric;
};

// Tests the request against word lists from top to bottom and returns at the first match, so the
// order of the blocks is the rule: "let me know when cpi is out" is an alert and not a calendar
// question, and "show me the news" reads the calendar before "show " can open a panel. Moving a
// block changes which tool such mixed requests get.
ToolCall routeRequest(const RouterRequest& parsed)
{
    QString lower = parsed.request.toLower();
    // A curly apostrophe becomes a straight one, as the phrases below are written "what's" and
    // "where's".
    lower.replace(QChar(0x2019), QLatin1Char('\''));
    // Takes the request in its original case, because capitals are what mark an unknown ticker.
    const QString named = tickerIn(parsed.request);
    const QString instrument = !named.isEmpty() ? named : parsed.currentSymbol;
    const QString orNone = instrument.isEmpty() ? QString::fromLatin1(kNoSymbol) : instrument;

    // Elliptical follow-ups carry the last tool forward.
    if (!parsed.turns.isEmpty()) {
        const RememberedTurn& last = parsed.turns.back();
        // True for a request such as "es?", which is nothing but the ticker once its marks are
        // gone.
        const bool onlyTicker = !named.isEmpty() && grammarSymbol(parsed.request).compare(named, Qt::CaseInsensitive) == 0;
        if (onlyTicker || containsAny(lower, {"again", "the same", "same for", "same thing"})
            || startsWithAny(lower, {"what about", "how about", "and "})) {
            // A newly named instrument replaces the old one and the rest of the turn is kept:
            // after "get_metric NQ (price)", "what about ES" gives get_metric, ES and price.
            // Without a new name, the turn's own symbol comes before the current one.
            const QString symbol = !named.isEmpty() ? named : (last.symbol.isEmpty() ? orNone : last.symbol);
            return {last.tool, symbol, last.argument};
        }
    }

    if (containsAny(lower, {"alert", "ping me", "notify me", "let me know when"}))
        return {QStringLiteral("set_alert"), orNone, {}};
    if (containsAny(lower, {"gamma", "call wall", "put wall", "max pain", "vol trigger", "expected move"}))
        return {QStringLiteral("gamma_read"), orNone, {}};
    // Only an instrument named in the request narrows this call; the current symbol is not used,
    // so "my position" is sent with BOOK.
    if (containsAny(lower, {"my position", "my book", "my account", "my trades", "my p", "my day", "am i long",
                            "am i short", "am i flat", "what am i holding", "do i have", "trades have i", "i holding"}))
        return {QStringLiteral("my_book"), named.isEmpty() ? QString::fromLatin1(kNoSymbol) : named, {}};
    if (containsAny(lower, {"calendar", "cpi", "payroll", "fomc", "the fed", "fed ", "economic", "news", "data out",
                            "what's out", "releases"}))
        return {QStringLiteral("calendar_read"), QString::fromLatin1(kNoSymbol), {}};
    if (containsAny(lower, {"forecast", "outlook", "predict", "analysis", "analyze", "analyse", "set me up",
                            "setup", "where is it going", "where's it going", "what's next"}))
        return {QStringLiteral("analyze_symbol"), orNone, {}};

    QString rest;
    if (startsWithAny(lower, {"open ", "show ", "pull up ", "bring up ", "launch "}, &rest)) {
        const QString thing = namedThing(rest);
        // "open nq" names the ticker and nothing else, so it opens that instrument's panels; with
        // further words the whole phrase is taken as a panel's name.
        if (!named.isEmpty() && grammarSymbol(thing).compare(named, Qt::CaseInsensitive) == 0)
            return {QStringLiteral("open_panels"), named, {}};
        return {QStringLiteral("open_named_panel"), grammarSymbol(thing), {}};
    }
    // Held back when an instrument is named, so "what is NQ trading at" goes on to the metric
    // below, while "what is vwap" is explained.
    if (named.isEmpty()
        && startsWithAny(lower, {"what is ", "what's ", "what are ", "what does ", "how does ", "how do ", "explain ",
                                 "define ", "tell me about ", "meaning of "},
                         &rest)) {
        QString thing = namedThing(rest);
        static const QRegularExpression verb(QStringLiteral(" (?:do|does|work|works|mean|means|show|shows)$"));
        // namedThing has already removed the closing marks, so the verb stands at the end: "what
        // does the heatmap show?" leaves "heatmap".
        thing.remove(verb);
        return {QStringLiteral("explain_feature"), grammarSymbol(thing), {}};
    }
    if (containsAny(lower, {"macro", "volatility", "vix", "overview", "the market", "markets"}))
        return {QStringLiteral("macro_outlook"), named.isEmpty() ? QStringLiteral("VIX") : named, {}};
    // The instrument may come from the ship state: "price?" with ES current gives get_metric, ES
    // and price. With no instrument at all, the request falls through to symbol_status.
    if (const QString metric = metricFor(lower); !metric.isEmpty() && !instrument.isEmpty())
        return {QStringLiteral("get_metric"), instrument, metric};
    return {QStringLiteral("symbol_status"), orNone, {}};
}

// Turns the request into a call that the grammar offers. Tool names and metrics are read from the
// grammar on each call, so whatever routeRequest picks is checked against them before it is
// written.
BuiltinReply routerReply(const QString& user, const QString& grammar)
{
    const QStringList tools = grammarAlternatives(grammar, QStringLiteral("toolname"));
    // A grammar without a toolname rule is some other format: the reply then has no text, a
    // message and false.
    if (tools.isEmpty())
        return {{}, QStringLiteral("the built-in responder follows only the tool-call grammar"), false};
    const QStringList metrics = grammarAlternatives(grammar, QStringLiteral("metric"));
    ToolCall call = routeRequest(parseRouterUser(user));
    // The chosen tool may not be on offer, for instance one carried over from an earlier turn.
    // symbol_status takes its place if offered, else the first tool; the symbol stays and the
    // metric is dropped.
    if (!tools.contains(call.tool))
        call = {tools.contains(QStringLiteral("symbol_status")) ? QStringLiteral("symbol_status") : tools.front(),
                call.symbol, {}};
    // Written by hand: the grammar wants "tool", then "symbol", then "metric", and the
    // symbol holds nothing that needs escaping.
    QString text = QStringLiteral("{\"tool\": \"%1\", \"symbol\": \"%2\"").arg(call.tool, grammarSymbol(call.symbol));
    // Written only when the grammar lists it, since a remembered argument need not be a metric. A
    // full call reads {"tool": "get_metric", "symbol": "NQ", "metric": "price"}.
    if (!call.metric.isEmpty() && metrics.contains(call.metric))
        text += QStringLiteral(", \"metric\": \"%1\"").arg(call.metric);
    text += QLatin1Char('}');
    return {text, {}, true};
}

// ---- wording a tool's result ----

struct Facts {
    QList<std::pair<QString, QString>> ordered;
    // A key given twice appears twice in ordered, while here the later value replaces the earlier.
    QHash<QString, QString> byKey;
    QStringList prose;  // lines that are not key=value

    QString value(const char* key) const { return byKey.value(QString::fromLatin1(key)); }
    // A key with an empty value counts as missing.
    bool has(const char* key) const { return !value(key).isEmpty(); }
};

Facts readFacts(const QString& context)
{
    Facts facts;
    // The key ends at the first "=", so a value may contain more of them. A line with a space
    // before its first "=" does not fit and goes to prose.
    static const QRegularExpression pair(QStringLiteral("^([A-Za-z][A-Za-z0-9_]*)=(.*)$"));
    for (const QString& raw : context.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = pair.match(line);
        if (match.hasMatch()) {
            facts.ordered.append({match.captured(1), match.captured(2).trimmed()});
            facts.byKey.insert(match.captured(1), match.captured(2).trimmed());
        } else {
            facts.prose << line;
        }
    }
    return facts;
}

// The words "down" and "minus" carry the sign in the sentences, so the figure after them goes
// without it.
QString unsignedNumber(const QString& number)
{
    return number.startsWith(QLatin1Char('-')) ? number.mid(1) : number;
}

// Adds a full stop unless the text already ends in ".", "?" or "!"; empty text stays empty.
QString sentence(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('?'))
        && !text.endsWith(QLatin1Char('!')))
        text += QLatin1Char('.');
    return text;
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// A read of one instrument: level, change, place in the day's range and the tape; a
// question about its volume or delta gets that figure alone.
QString instrumentRead(const Facts& facts, const QString& question)
{
    const QString symbol = facts.has("symbol") ? facts.value("symbol") : QStringLiteral("It");
    const bool closed = facts.value("market_status") == QLatin1String("closed");
    const QString verb = closed ? QStringLiteral("was") : QStringLiteral("is");
    const QString lower = question.toLower();
    // Volume is tried before delta, so a question with both words gets the volume. When the figure
    // is missing, the next test or the full read follows.
    if (lower.contains(QLatin1String("volume")) && facts.has("session_volume"))
        return QStringLiteral("%1 session volume %2 %3.").arg(symbol, verb, facts.value("session_volume"));
    if (lower.contains(QLatin1String("delta")) && facts.has("net_delta")) {
        const QString delta = facts.value("net_delta");
        return QStringLiteral("%1 net delta %2 %3 %4.")
            .arg(symbol, verb, delta.startsWith(QLatin1Char('-')) ? QStringLiteral("minus") : QStringLiteral("plus"),
                 unsignedNumber(delta));
    }

    QStringList parts;
    if (facts.has("last")) {
        parts << (closed ? QStringLiteral("%1 closed its last session at %2").arg(symbol, facts.value("last"))
                         : QStringLiteral("%1 is at %2").arg(symbol, facts.value("last")));
    }
    const QString change = facts.value("change_abs");
    if (!change.isEmpty()) {
        // Either sign is enough: a minus on the change, or direction=down beside an unsigned
        // figure.
        const bool down = change.startsWith(QLatin1Char('-')) || facts.value("direction") == QLatin1String("down");
        // With last=20000, change_abs=-50, change_pct=-0.25 and prev_close=20050, the line for NQ
        // reads "NQ is at 20000, down 50 (0.25%) from 20050."
        QString move = QStringLiteral("%1 %2").arg(down ? QStringLiteral("down") : QStringLiteral("up"), unsignedNumber(change));
        if (facts.has("change_pct"))
            move += QStringLiteral(" (%1%)").arg(unsignedNumber(facts.value("change_pct")));
        if (facts.has("prev_close"))
            move += QStringLiteral(" from %1").arg(facts.value("prev_close"));
        parts << move;
    }
    QString line = sentence(parts.join(QStringLiteral(", ")));
    QStringList colour;
    for (const char* key : {"regime", "tape"}) {
        if (facts.has(key))
            colour << facts.value(key);
    }
    if (!colour.isEmpty())
        line += QLatin1Char(' ') + sentence(capitalised(colour.join(QStringLiteral(", "))));
    // Both ends are needed; with just one of them the range is left out.
    if (facts.has("window_high") && facts.has("window_low"))
        line += QStringLiteral(" Range %1 to %2.").arg(facts.value("window_low"), facts.value("window_high"));
    return line.trimmed();
}

QString readableKey(const QString& key)
{
    QString text = key;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text;
}

// Any other block of facts, said as it came, at most eight of them.
QString factList(const Facts& facts)
{
    // Facts keep the order in which they came, and those skipped do not count towards the eight.
    // symbol=NQ with flip_level=20100 gives "NQ: flip level 20100."
    QStringList said;
    for (const auto& [key, value] : facts.ordered) {
        // The symbol leads the line; the data's age is said on its own when it matters.
        if (key == QLatin1String("symbol") || key == QLatin1String("data_age_minutes") || value.isEmpty())
            continue;
        said << QStringLiteral("%1 %2").arg(readableKey(key), value);
        if (said.size() == 8)
            break;
    }
    QString line = facts.has("symbol") ? facts.value("symbol") + QStringLiteral(": ") : QString();
    return sentence(line + said.join(QStringLiteral(", ")));
}

// Needs text that builtinReply has checked: it begins with "Question: " and holds the CONTEXT
// mark, each of them 10 characters long, which is where the offsets come from. A definition comes
// first, then prose without figures, then the figures.
QString answerReply(const QString& user)
{
    const qsizetype mark = user.indexOf(QLatin1String("\n\nCONTEXT:"));
    const QString question = user.mid(10, mark - 10).trimmed();  // after "Question: "
    const QString context = user.mid(mark + 10).trimmed();
    const Facts facts = readFacts(context);
    const QString lead = QString::fromLatin1(kBuiltinLead);

    // A feature fact: its title and definition as the terminal gave them.
    const auto feature = std::find_if(facts.prose.cbegin(), facts.prose.cend(),
                                      [](const QString& line) { return line.startsWith(QLatin1String("FEATURE: ")); });
    const auto definition = std::find_if(facts.prose.cbegin(), facts.prose.cend(),
                                         [](const QString& line) { return line.startsWith(QLatin1String("DEFINITION: ")); });
    // A DEFINITION line settles the answer even when figures came with it; the FEATURE line only
    // adds a title.
    if (definition != facts.prose.cend()) {
        const QString title = feature != facts.prose.cend() ? feature->mid(9).trimmed() : QString();
        const QString fact = definition->mid(12).trimmed();
        return lead + sentence(title.isEmpty() ? fact : QStringLiteral("%1 — %2").arg(title, fact));
    }
    if (facts.ordered.isEmpty()) {
        if (facts.prose.isEmpty())
            return lead + QStringLiteral("the terminal sent no figures for that, so I don't have that yet.");
        return lead + sentence(facts.prose.join(QLatin1Char(' ')));
    }
    // A last price or a change marks the facts as a read of one instrument; others are listed as
    // they stand.
    QString answer = facts.has("last") || facts.has("change_abs") ? instrumentRead(facts, question) : factList(facts);
    bool ageOk = false;
    const double age = facts.value("data_age_minutes").toDouble(&ageOk);
    // Exactly 5 minutes adds nothing, and an age that is not a number is passed over. The age is
    // printed as it was sent, so "12" gives "As of about 12 minutes ago."
    if (ageOk && age > 5.0)
        answer = sentence(answer) + QStringLiteral(" As of about %1 minutes ago.").arg(facts.value("data_age_minutes"));
    return lead + answer;
}

// ---- picking a sentence out of a statement ----

QString statementReply(const QString& user)
{
    const qsizetype end = user.indexOf(QLatin1String("\n\nCopy the ONE sentence"));
    // 11 is the length of the opening mark with its line break. Without the closing instruction,
    // the length -1 takes everything to the end.
    const QString statement = user.mid(11, end < 0 ? -1 : end - 11);  // after "Statement:\n"
    // Splits at the white space after a closing mark; the look-behind leaves the mark with its
    // sentence, so the copy stays word for word.
    static const QRegularExpression split(QStringLiteral("(?<=[.!?])\\s+"));
    const QStringList sentences = statement.split(split, Qt::SkipEmptyParts);
    static const char* const kMarketWords[] = {"tariff", "fed", "federal reserve", "interest rate", "rates", "trade",
                                               "oil", "tax", "sanction", "inflation", "dollar", "stock", "market",
                                               "china", "bank", "company", "jobs", "economy"};
    QString best;
    int bestScore = 0;
    for (const QString& candidate : sentences) {
        const QString lower = candidate.toLower();
        int score = 0;
        // Each listed word counts once per sentence, however often it occurs, and also inside
        // longer words. "Tariffs on oil rise." scores 2, while "interest rates" scores 2 through
        // "interest rate" and "rates".
        for (const char* word : kMarketWords)
            score += lower.contains(QLatin1String(word)) ? 1 : 0;
        // Strictly greater, so the earliest of equal sentences is kept.
        if (score > bestScore) {
            best = candidate.trimmed();
            bestScore = score;
        }
    }
    // When no listed word occurs, the first sentence is returned; a statement without text gives
    // an empty reply.
    if (best.isEmpty() && !sentences.isEmpty())
        best = sentences.front().trimmed();
    return best;
}

} // namespace

// The grammar is tested first, so a question sent with one gets a tool call and not a worded
// answer. The system text has no influence on the reply.
BuiltinReply builtinReply(const QString& system, const QString& user, const QString& grammar)
{
    Q_UNUSED(system);
    if (!grammar.trimmed().isEmpty())
        return routerReply(user, grammar);
    if (user.startsWith(QLatin1String("Question: ")) && user.contains(QLatin1String("\n\nCONTEXT:")))
        return {answerReply(user), {}, true};
    if (user.startsWith(QLatin1String("Statement:\n")))
        return {statementReply(user), {}, true};
    // Text of any other shape still gets a reply and true, saying that it carried no figures.
    return {QString::fromLatin1(kBuiltinLead)
                + QStringLiteral("I only word the figures the terminal sends with a question, and this request carried none."),
            {}, true};
}

// Cuts after each space and leaves the space on the piece before it, so the pieces joined give the
// text back unchanged: "NQ is up" becomes "NQ ", "is " and "up". Two spaces in a row make a piece
// that is a single space.
QStringList streamPieces(const QString& text)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' ')) {
            pieces << text.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    // The rest after the last space; text that ends in a space, or is empty, adds no empty piece.
    if (start < text.size())
        pieces << text.mid(start);
    return pieces;
}

} // namespace veltrane::llmhelper
