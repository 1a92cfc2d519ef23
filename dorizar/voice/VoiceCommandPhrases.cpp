/*
 * Turns command titles into the lower-case words a user would say and decides which commands count
 * as trade verbs. spokenTitle does the cleaning, and spokenTitleAliases runs it again on the text
 * inside parentheses, so both give words of a-z and 0-9 joined by single spaces. The two trade
 * tests share one set of id rules, and nothing here keeps state between calls.
 */
#include "voice/VoiceCommandPhrases.h"

#include <array>

namespace veltrane {

namespace {

constexpr std::array kVoiceCommandWordList{"open",  "close",     "focus",  "show",      "hide",   "chart",   "dom",
                                           "depth", "watchlist", "alerts", "positions", "orders", "account", "flatten"};

bool isSpokenTitleChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

// True for an empty word as well; the callers here pass at least one character.
bool isDigitsOnlyTitleWord(const QString& word)
{
    for (QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The "V2" and "V3" of panel generations say nothing aloud.
bool isPanelVersionWord(const QString& word)
{
    return word.size() >= 2 && word.front() == QLatin1Char('v') && isDigitsOnlyTitleWord(word.mid(1));
}

// Shared by the trade tests on a command and on a bare id.
bool tradeVerbByIdRules(const QString& commandId)
{
    if (commandId.startsWith(QLatin1String("trade."), Qt::CaseInsensitive))
        return true;
    // The order ticket and other panels are never trade verbs.
    if (commandId.startsWith(QLatin1String("view.panel.")))
        return false;
    // "arm" must be a whole segment, while "flatten" and "order" match as prefixes:
    // "orders.cancel" is a trade verb, "chart.alarm" is not.
    for (const QString& segment : commandId.toLower().split(QLatin1Char('.'))) {
        if (segment.startsWith(QLatin1String("flatten")) || segment.startsWith(QLatin1String("order"))
            || segment == QLatin1String("arm"))
            return true;
    }
    return false;
}

}  // namespace

QString spokenTitle(const QString& title)
{
    QString text = title;
    const qsizetype colon = text.indexOf(QLatin1String(": "));
    if (colon >= 0)
        text = text.mid(colon + 2);
    const qsizetype paren = text.indexOf(QLatin1Char('('));
    if (paren >= 0)
        text = text.left(paren);
    if (text.startsWith(QLatin1String("Toggle "), Qt::CaseInsensitive))
        text = text.mid(7);
    text = text.toLower();
    // Must come before the filter below, which would turn the ampersand into a space: "P&L Panel"
    // becomes "p and l panel" and ends as "p and l".
    text.replace(QLatin1Char('&'), QLatin1String(" and "));
    for (QChar& c : text) {
        if (!isSpokenTitleChar(c))
            c = QLatin1Char(' ');
    }
    QStringList words;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Dropped wherever they stand, so "Chart 2" and "Chart V3" are both said "chart", and a
        // title made of nothing else gives an empty string.
        if (!isDigitsOnlyTitleWord(word) && !isPanelVersionWord(word))
            words.append(word);
    }
    if (words.size() >= 2 && words.back() == QLatin1String("panel"))
        words.removeLast();
    return words.join(QLatin1Char(' '));
}

QStringList spokenTitleAliases(const QString& title)
{
    QStringList aliases;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = title.indexOf(QLatin1Char('('), from);
        if (open < 0)
            break;
        const qsizetype close = title.indexOf(QLatin1Char(')'), open + 1);
        if (close < 0)
            break;
        const QString inside = title.mid(open + 1, close - open - 1);
        for (const QString& part : inside.split(QLatin1String(" / "))) {
            const QString spoken = spokenTitle(part);
            // Two spaces mean three words, since spokenTitle leaves single spaces. "(DOM / Depth
            // Ladder)" gives "dom" and "depth ladder".
            if (!spoken.isEmpty() && spoken.count(QLatin1Char(' ')) <= 2 && !aliases.contains(spoken))
                aliases.append(spoken);
        }
        from = close + 1;
    }
    return aliases;
}

bool isTradeVerbCommand(const PhraseCommand& command)
{
    // The category alone is enough here. The test on a bare id cannot see it, so the two may
    // answer differently for the same command.
    if (command.category.compare(QLatin1String("Trade"), Qt::CaseInsensitive) == 0)
        return true;
    return tradeVerbByIdRules(command.id);
}

bool isTradeVerbCommandId(const QString& commandId)
{
    return tradeVerbByIdRules(commandId);
}

QStringList voiceCommandWords()
{
    QStringList words;
    for (const char* word : kVoiceCommandWordList)
        words.append(QString::fromLatin1(word));
    return words;
}

}  // namespace veltrane
