/*
 * Turns spoken market talk into forms that can be matched: lookup tables for symbols and
 * timeframes, a normaliser that reduces a transcript to plain command words, and two similarity
 * scores. The tables are fixed arrays converted to Qt containers; the symbol, filler and rewrite
 * containers are built once on first use and then shared. normalizeTranscript applies the rewrites
 * first and the fillers last, and that order matters because some phrases contain filler words.
 * The scores compare text exactly as given, so callers should normalise it first.
 */
#include "voice/SpokenAliases.h"

#include <rapidfuzz/fuzz.hpp>

#include <array>
#include <string>

namespace veltrane {

namespace {

// Both pointers must be set in every row. The array size is written out by hand, so raising it
// without adding a row leaves null pointers that become an empty entry in the hash.
struct SpokenAlias {
    const char* form;
    const char* ticker;
};

// Mishearings of the recognizer ("mascot", "mass that's") stand beside the real names.
constexpr std::array<SpokenAlias, 42> kSpokenAliases{{
    {"nasdaq", "NQ"}, {"the nasdaq", "NQ"}, {"nasdaq one hundred", "NQ"}, {"n q", "NQ"}, {"marquee", "NQ"},
    {"mascot", "NQ"}, {"nasdack", "NQ"}, {"nas dack", "NQ"}, {"nasdaq's", "NQ"}, {"mass that's", "NQ"},
    {"s and p", "ES"}, {"s and p five hundred", "ES"}, {"spoo", "ES"}, {"spooz", "ES"}, {"e s", "ES"},
    {"dow", "YM"}, {"the dow", "YM"}, {"y m", "YM"},
    {"russell", "RTY"}, {"the russell", "RTY"}, {"r t y", "RTY"},
    {"crude", "CL"}, {"crude oil", "CL"}, {"oil", "CL"}, {"c l", "CL"},
    {"gold", "GC"}, {"g c", "GC"},
    {"silver", "SI"}, {"s i", "SI"},
    {"bonds", "ZB"}, {"long bond", "ZB"}, {"the long bond", "ZB"}, {"z b", "ZB"},
    {"tens", "ZN"}, {"ten year", "ZN"}, {"ten years", "ZN"}, {"z n", "ZN"},
    {"euro", "6E"},
    {"pound", "6B"},
    {"yen", "6J"},
    {"q q q", "QQQ"},
    {"s p y", "SPY"},
}};

}  // namespace

QHash<QString, QString> spokenSymbolAliases()
{
    // A function-local static is initialised exactly once even when several threads arrive
    // together. If a form is listed twice, the later row wins.
    static const QHash<QString, QString> aliases = [] {
        QHash<QString, QString> built;
        built.reserve(int(kSpokenAliases.size()));
        for (const SpokenAlias& alias : kSpokenAliases)
            built.insert(QString::fromLatin1(alias.form), QString::fromLatin1(alias.ticker));
        return built;
    }();
    return aliases;
}

namespace {

struct SpokenPair {
    const char* from;
    const char* to;
};

constexpr std::array<SpokenPair, 8> kSpokenTimeframePhrases{{
    {"one minute", "1m"}, {"five minute", "5m"}, {"fifteen minute", "15m"}, {"thirty minute", "30m"},
    {"hourly", "1h"},     {"four hour", "4h"},   {"daily", "1d"},           {"weekly", "1w"},
}};

// Several of these, such as "up", "to" and "me", also occur inside rewrite phrases, so they may be
// removed only after the rewrites have run.
constexpr std::array<const char*, 22> kSpokenTranscriptFillers{
    "uh", "um",  "er",  "ah", "please", "the", "a",  "an",  "can", "you", "could",
    "would", "on", "to", "for", "me",   "let", "lets", "go", "ahead", "now", "up"};

// Longer forms come before their prefixes ("show me" before "show").
constexpr std::array<SpokenPair, 14> kSpokenTranscriptRewrites{{
    {"pull up", "open"},      {"bring up", "open"},    {"show me", "open"},   {"show", "open"},
    {"display", "open"},      {"launch", "open"},      {"hide", "close"},     {"dismiss", "close"},
    {"switch to", "focus"},   {"jump to", "focus"},    {"floating", "detached"},
    {"watch lists", "watchlists"}, {"watch list", "watchlist"}, {"heat map", "heatmap"},
}};

// Deliberately ASCII only: QChar's own letter test would also accept accented letters, which
// normalizeTranscript turns into blanks.
bool isSpokenAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

std::string spokenUtf8(const QString& text)
{
    return text.toStdString();
}

}  // namespace

QList<QPair<QString, QString>> timeframePhrases()
{
    QList<QPair<QString, QString>> pairs;
    pairs.reserve(qsizetype(kSpokenTimeframePhrases.size()));
    for (const SpokenPair& row : kSpokenTimeframePhrases)
        pairs.append({QString::fromLatin1(row.from), QString::fromLatin1(row.to)});
    return pairs;
}

const QStringList& transcriptFillerWords()
{
    static const QStringList words = [] {
        QStringList built;
        for (const char* word : kSpokenTranscriptFillers)
            built.append(QString::fromLatin1(word));
        return built;
    }();
    return words;
}

const QList<QPair<QString, QString>>& transcriptPhraseRewrites()
{
    static const QList<QPair<QString, QString>> rewrites = [] {
        QList<QPair<QString, QString>> built;
        for (const SpokenPair& row : kSpokenTranscriptRewrites)
            built.append({QString::fromLatin1(row.from), QString::fromLatin1(row.to)});
        return built;
    }();
    return rewrites;
}

// "Show me the S&P!" becomes "show me the s and p" after cleaning, "open the s and p" after the
// rewrites and "open s and p" once the fillers are gone. Text without usable words gives an empty
// string.
QString normalizeTranscript(const QString& transcript)
{
    QString text = transcript.toLower();
    // Has to come before the loop below, which would turn the sign into a blank and lose the word.
    text.replace(QLatin1Char('&'), QLatin1String(" and "));
    for (QChar& c : text) {
        if (!isSpokenAsciiAlnum(c))
            c = QLatin1Char(' ');
    }
    text = text.simplified();

    for (const auto& [from, to] : transcriptPhraseRewrites()) {
        // Padded so that every match sits on word boundaries; QString::replace finds
        // them left to right without overlap.
        QString padded = QLatin1Char(' ') + text + QLatin1Char(' ');
        // Each rewrite works on the result of the ones before it, so "show heat map" first becomes
        // "open heat map" and then "open heatmap".
        padded.replace(QLatin1Char(' ') + from + QLatin1Char(' '), QLatin1Char(' ') + to + QLatin1Char(' '));
        text = padded.simplified();
    }

    const QStringList& fillers = transcriptFillerWords();
    QStringList kept;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!fillers.contains(word))
            kept.append(word);
    }
    return kept.join(QLatin1Char(' '));
}

// Word order and repeats do not matter, and a text whose words all occur in the other scores 100,
// as "nasdaq" does against "the nasdaq". The last argument is the score cutoff; zero keeps low
// scores from being cut to 0.
double tokenSetScore(const QString& a, const QString& b)
{
    return rapidfuzz::fuzz::token_set_ratio(spokenUtf8(a), spokenUtf8(b), 0.0);
}

// Works on characters in order: "dow" against "down" is one insertion over seven characters in
// total, about 85.7.
double ratioScore(const QString& a, const QString& b)
{
    return rapidfuzz::fuzz::ratio(spokenUtf8(a), spokenUtf8(b), 0.0);
}

}  // namespace veltrane
