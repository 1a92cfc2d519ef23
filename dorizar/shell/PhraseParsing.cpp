/*
 * Turns free text into a chart request or a panel key by matching it against fixed word tables.
 * parseChartOpenIntent first asks for an opening verb and the word "chart", then cuts the text
 * into ASCII tokens for symbolNamedIn and timeframeNamedIn, which each return their first hit.
 * resolvePanelPhrase instead scores candidate titles by how many words of the request they
 * mention, synonyms included. Nothing but the tables, built on first use, is kept between calls.
 */
#include "shell/PhraseParsing.h"

#include "marketdata/SymbolCatalog.h"
#include "voice/SpokenAliases.h"

#include <QHash>
#include <QLatin1String>
#include <QStringView>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

// The trailing blank keeps "opening" or "shown" from counting as a verb.
constexpr std::array<QLatin1String, 7> kChartVerbs{
    QLatin1String("open "),    QLatin1String("show "),  QLatin1String("pull up "),    QLatin1String("bring up "),
    QLatin1String("display "), QLatin1String("go to "), QLatin1String("let me see ")};

// "hour" and "day" alone must be whole words, or "today" and "hours" would pick a timeframe.
enum class PhraseMatch { Substring, WholeUnitWord };

struct TimeframePhrase {
    QLatin1String text;
    PhraseMatch match = PhraseMatch::Substring;
};

// phraseCount bounds the search: the slots past it hold an empty text, which must not reach
// occurrenceCounts, since that reads the first character. The token is compared with whole tokens,
// so "5m" is found in "ES 5m chart" but not in "15m".
struct TimeframeGroup {
    std::array<TimeframePhrase, 4> phrases;
    int phraseCount;
    QLatin1String token;
    QLatin1String timeframe;
};

// Longer forms first: "15 minute" also holds "5 minute", "4 hour" holds "hour".
const std::array<TimeframeGroup, 8>& timeframeGroups()
{
    using L = QLatin1String;
    static const std::array<TimeframeGroup, 8> groups{{
        {{{{L("30 minute")}, {L("thirty minute")}, {L("30 min")}}}, 3, L("30m"), L("30m")},
        {{{{L("15 minute")}, {L("fifteen minute")}, {L("15 min")}}}, 3, L("15m"), L("15m")},
        {{{{L("5 minute")}, {L("five minute")}, {L("5 min")}}}, 3, L("5m"), L("5m")},
        {{{{L("1 minute")}, {L("one minute")}, {L("1 min")}}}, 3, L("1m"), L("1m")},
        {{{{L("4 hour")}, {L("four hour")}}}, 2, L("4h"), L("4h")},
        {{{{L("hourly")}, {L("1 hour")}, {L("one hour")}, {L("hour"), PhraseMatch::WholeUnitWord}}}, 4, L("1h"), L("1h")},
        {{{{L("weekly")}, {L("1 week")}, {L("one week")}}}, 3, L("1w"), L("1W")},
        {{{{L("daily")}, {L("1 day")}, {L("one day")}, {L("day"), PhraseMatch::WholeUnitWord}}}, 4, L("1d"), L("1D")},
    }};
    return groups;
}

// Number words that bar a bare "hour" or "day" after them. "one" is not among them, so "one-hour",
// which misses the phrase "one hour" because of the hyphen, still reads as 1h through the bare
// "hour".
const QSet<QString>& spelledOtherNumbers()
{
    static const QSet<QString> words{
        QStringLiteral("zero"),     QStringLiteral("two"),      QStringLiteral("three"),     QStringLiteral("four"),
        QStringLiteral("five"),     QStringLiteral("six"),      QStringLiteral("seven"),     QStringLiteral("eight"),
        QStringLiteral("nine"),     QStringLiteral("ten"),      QStringLiteral("eleven"),    QStringLiteral("twelve"),
        QStringLiteral("thirteen"), QStringLiteral("fourteen"), QStringLiteral("fifteen"),   QStringLiteral("sixteen"),
        QStringLiteral("seventeen"), QStringLiteral("eighteen"), QStringLiteral("nineteen"), QStringLiteral("twenty"),
        QStringLiteral("thirty"),   QStringLiteral("forty"),    QStringLiteral("fifty"),     QStringLiteral("sixty"),
        QStringLiteral("ninety"),   QStringLiteral("hundred")};
    return words;
}

const QSet<QString>& catalogueSymbolSet()
{
    // Both iterators must belong to one container, so symbolCatalog() has to hand back the same
    // object on both calls.
    static const QSet<QString> symbols(symbolCatalog().cbegin(), symbolCatalog().cend());
    return symbols;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

// Narrower than isWordChar: an accented letter ends a token here but still counts as part of a
// word there.
bool isAsciiAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Runs of characters other than ASCII letters and digits separate the tokens.
QStringList asciiTokens(const QString& text)
{
    QStringList tokens;
    qsizetype start = -1;
    // The extra round at i == text.size() counts as outside a token, so a token that runs to the
    // end of the text is closed too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inToken = i < text.size() && isAsciiAlnum(text.at(i));
        if (inToken && start < 0)
            start = i;
        else if (!inToken && start >= 0) {
            tokens.append(text.mid(start, i - start));
            start = -1;
        }
    }
    return tokens;
}

bool isOtherNumberWord(const QString& word)
{
    if (spelledOtherNumbers().contains(word))
        return true;
    if (word.isEmpty() || !std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    // "01" still reads as one; a digit run too long to read is some other number.
    bool ok = false;
    const qulonglong value = word.toULongLong(&ok);
    return !ok || value != 1;
}

// The word right before position at, across blanks and hyphens ("2 hour", "3-day").
QString wordBefore(const QString& lower, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && (lower.at(end - 1).isSpace() || lower.at(end - 1) == u'-'))
        --end;
    // No blank or hyphen in front, as at the start of the text, gives no word, and
    // isOtherNumberWord says false to that.
    if (end == at)
        return {};
    qsizetype start = end;
    while (start > 0 && isWordChar(lower.at(start - 1)))
        --start;
    return lower.mid(start, end - start);
}

bool occurrenceCounts(const QString& lower, qsizetype at, const TimeframePhrase& phrase)
{
    const bool wordCharBefore = at > 0 && isWordChar(lower.at(at - 1));
    // "11 minute" is not "1 minute", "a15 min" is not "15 min".
    if (QChar(phrase.text.front()).isDigit() && wordCharBefore)
        return false;
    // Nothing is asked of what follows such a phrase, so "5 minutes" counts as "5 minute".
    if (phrase.match == PhraseMatch::Substring)
        return true;
    const qsizetype end = at + phrase.text.size();
    if (wordCharBefore || (end < lower.size() && isWordChar(lower.at(end))))
        return false;
    // "2 hour" or "3 day" name a timeframe the table lacks: no hit rather than a wrong one.
    return !isOtherNumberWord(wordBefore(lower, at));
}

bool containsPhrase(const QString& lower, const TimeframePhrase& phrase)
{
    // A refused occurrence does not end the search: in "today or day" the first "day" sits inside
    // a word, the second counts.
    for (qsizetype at = lower.indexOf(phrase.text); at >= 0; at = lower.indexOf(phrase.text, at + 1)) {
        if (occurrenceCounts(lower, at, phrase))
            return true;
    }
    return false;
}

// Goes through the tokens from the left and returns the first alias or ticker it meets; at one
// position an alias wins over a ticker. Both lists must match index for index, since the alias is
// sought in lowerTokens and the ticker in tokens.
QString symbolNamedIn(const QStringList& tokens, const QStringList& lowerTokens)
{
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    const QSet<QString>& catalogue = catalogueSymbolSet();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // Longest run first, so a three-word alias beats a shorter one it begins with. Near the
        // end the run shrinks to what is left: with five tokens and i = 3 it starts at two.
        for (qsizetype n = std::min<qsizetype>(3, tokens.size() - i); n >= 1; --n) {
            const auto alias = aliases.constFind(lowerTokens.mid(i, n).join(QLatin1Char(' ')));
            if (alias != aliases.cend())
                return alias.value();
        }
        // Tickers only when typed in capitals: "es" is a word, "ES" the future.
        const QString& token = tokens.at(i);
        // A token of digits alone also equals its upper case, so there the catalogue decides.
        if (token == token.toUpper() && catalogue.contains(token))
            return token;
    }
    return {};
}

// The order of the table decides, not the order in the text: "daily and 5 min" gives 5m, because
// the 5 minute group is tried before the daily one.
QString timeframeNamedIn(const QString& lower, const QStringList& lowerTokens)
{
    for (const TimeframeGroup& group : timeframeGroups()) {
        const auto first = group.phrases.cbegin();
        const bool phraseHit = std::any_of(first, first + group.phraseCount,
                                           [&](const TimeframePhrase& phrase) { return containsPhrase(lower, phrase); });
        if (phraseHit || lowerTokens.contains(group.token))
            return QString(group.timeframe);
    }
    return {};
}

// Maximal runs of Unicode letters and numbers.
QStringList unicodeWords(const QString& text)
{
    QStringList words;
    QList<char32_t> current;
    // Working on whole code points lets a letter outside the basic plane, which takes two QChars,
    // be tested and kept as one character.
    const QList<uint> codePoints = text.toUcs4();
    for (qsizetype i = 0; i <= codePoints.size(); ++i) {
        if (i < codePoints.size() && QChar::isLetterOrNumber(char32_t(codePoints.at(i)))) {
            current.append(char32_t(codePoints.at(i)));
            continue;
        }
        if (!current.isEmpty()) {
            words.append(QString::fromUcs4(current.constData(), current.size()));
            current.clear();
        }
    }
    return words;
}

}  // namespace

ChartOpenIntent parseChartOpenIntent(const QString& text)
{
    ChartOpenIntent intent;
    const QString lower = text.toLower();
    const bool hasVerb =
        std::any_of(kChartVerbs.cbegin(), kChartVerbs.cend(), [&](QLatin1String verb) { return lower.contains(verb); });
    // Both the verb and "chart" are needed, in either order; otherwise the intent goes back
    // closed, with symbol and timeframe empty.
    if (!hasVerb || !lower.contains(QLatin1String("chart")))
        return intent;
    intent.open = true;
    // The tokens are cut from the original text, not from lower, because symbolNamedIn tells a
    // ticker by its capitals.
    const QStringList tokens = asciiTokens(text);
    QStringList lowerTokens;
    lowerTokens.reserve(tokens.size());
    for (const QString& token : tokens)
        lowerTokens.append(token.toLower());
    intent.symbol = symbolNamedIn(tokens, lowerTokens);
    intent.timeframe = timeframeNamedIn(lower, lowerTokens);
    return intent;
}

// mentionsRegion looks for members inside longer words too, so a new short member widens what a
// title matches.
const QList<QStringList>& regionSynonymGroups()
{
    static const QList<QStringList> groups{
        {"us", "usa", "usd", "dollar", "american", "america"},
        {"china", "chinese", "cny", "yuan", "rmb", "renminbi"},
        {"ea", "euro", "eur", "eurozone", "europe", "european", "euroarea"},
        {"uk", "british", "britain", "gbp", "sterling", "pound"},
        {"japan", "japanese", "jpy", "yen"},
        {"de", "germany", "german", "deutschland"},
        {"fr", "france", "french"},
        {"it", "italy", "italian"},
        {"es", "spain", "spanish"},
        {"canada", "canadian", "cad"},
        {"mexico", "mexican", "mxn", "peso"},
        {"brazil", "brazilian", "brl"},
        {"india", "indian", "inr", "rupee"},
        {"turkey", "turkish", "try", "lira"},
        {"safrica", "southafrica", "zar", "rand"},
        {"korea", "korean", "krw", "won"},
        {"indonesia", "indonesian", "idr"},
        {"switzerland", "swiss", "chf"},
        {"australia", "australian", "aud"},
        {"ppi", "producer"},
        {"reer", "effective"},
    };
    return groups;
}

const QSet<QString>& panelPhraseStopWords()
{
    static const QSet<QString> words{"the",  "a",    "an",   "open",   "show", "my", "panel",
                                     "window", "view", "please", "up", "me", "to", "for"};
    return words;
}

bool mentionsRegion(const QString& term, const QString& text)
{
    // For a term that stands in no group this is the only test that can succeed.
    if (text.contains(term))
        return true;
    for (const QStringList& group : regionSynonymGroups()) {
        if (!group.contains(term))
            continue;
        for (const QString& member : group) {
            if (member != term && text.contains(member))
                return true;
        }
    }
    return false;
}

// For "REER dollar" the title "USD real effective exchange rate" mentions both words, "reer"
// through "effective" and "dollar" through "usd", so it scores 2 of 2 and its key is returned.
QString resolvePanelPhrase(const QList<QPair<QString, QString>>& candidates, const QString& text)
{
    QStringList words = unicodeWords(text.toLower());
    words.removeIf([](const QString& word) { return panelPhraseStopWords().contains(word); });
    // A request of filler words alone, such as "open the panel", names no panel.
    if (words.isEmpty())
        return {};
    const QPair<QString, QString>* best = nullptr;
    qsizetype bestCount = 0;
    qsizetype bestLength = 0;
    for (const auto& candidate : candidates) {
        const QString title = candidate.second.toLower();
        // A word given twice is counted twice, both here and in words.size(), so the final
        // comparison still holds.
        const qsizetype count = std::count_if(words.cbegin(), words.cend(),
                                              [&](const QString& word) { return mentionsRegion(word, title); });
        if (count == 0)
            continue;
        // Both comparisons are strict, so of two titles with equal count and length the earlier
        // candidate stays.
        if (count > bestCount || (count == bestCount && title.size() < bestLength)) {
            // Points into the caller's list, which works because the loop binds each candidate by
            // reference.
            best = &candidate;
            bestCount = count;
            bestLength = title.size();
        }
    }
    // Only a title that mentions every word of the request is an answer.
    if (!best || bestCount < words.size())
        return {};
    return best->first;
}

}  // namespace veltrane
