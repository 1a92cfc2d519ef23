/*
 * Finds a ticker or a price level in a user's free text. The ticker path tries the aliases, the
 * refused words, the ticker shape and the known symbols in that order, and stops at the first that
 * decides. The price path walks the words from left to right, returning at a number that follows a
 * cue word and otherwise remembering the last one. The word sets and patterns are built on first
 * use and only read afterwards.
 */
#include "voice/SpokenRequestRules.h"

#include <QRegularExpression>

#include <iterator>

namespace veltrane {
namespace {

// Words a user says instead of a ticker; never taken as one.
const QSet<QString>& refusedSymbolWords()
{
    static const QSet<QString> words = [] {
        static constexpr const char* kWords[] = {
            "yes", "yeah", "yep", "yup", "ya", "yah", "yea", "ye", "yeh", "y", "sure", "ok", "okay", "okey",
            "k", "kay", "fine", "correct", "right", "affirm", "confirm", "confirmed", "roger", "aye", "yessir",
            "proceed", "continue", "indeed", "ofc", "bet", "true", "yup", "no", "nope", "nah", "naw", "n",
            "cancel", "stop", "wait", "hold", "never", "dont", "false", "please", "thanks", "thx", "ty",
            "cheers", "go", "what", "huh", "hmm", "um", "umm", "uh", "uhh", "eh", "oh", "hi", "hey", "hello",
            "yo", "it", "that", "this", "the", "and", "or", "my", "me", "dunno", "idk", "maybe", "none",
            "nothing", "nada",
        };
        // Stops the build when the list changes length without this count being updated; the set
        // itself absorbs the repeated word.
        static_assert(std::size(kWords) == 77, "the list names \"yup\" twice");
        QSet<QString> set;
        for (const char* word : kWords)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

const QSet<QString>& alertCueWords()
{
    static const QSet<QString> words = [] {
        static constexpr const char* kWords[] = {"at", "to", "@", "hits", "hit", "cross", "crosses", "break", "breaks",
                                                 "reaches", "reach", "above", "below", "level", "of", "near", "touches"};
        QSet<QString> set;
        for (const char* word : kWords)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

const QRegularExpression& clarifyTickerShape()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{1,6}$"));
    return pattern;
}

const QRegularExpression& alertPriceToken()
{
    static const QRegularExpression pattern(QStringLiteral("^\\$?(\\d{1,7}(?:\\.\\d{1,4})?)$"));
    return pattern;
}

const QRegularExpression& requestTokenSeparator()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"));
    return pattern;
}

} // namespace

QString resolveClarifiedSymbol(const QString& heard, const QHash<QString, QString>* aliases,
                               const QSet<QString>* known)
{
    const QString trimmed = heard.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString lower = trimmed.toLower();
    // Asked before the refused words, so an alias spelled like one of them still works. Its value
    // is returned as stored, without the shape test or upper-casing.
    if (aliases) {
        const auto alias = aliases->constFind(lower);
        if (alias != aliases->constEnd())
            return alias.value();
    }
    if (refusedSymbolWords().contains(lower))
        return {};
    if (!clarifyTickerShape().match(trimmed).hasMatch())
        return {};
    const QString ticker = trimmed.toUpper();
    if (known && !known->isEmpty() && !known->contains(ticker))
        return {};
    return ticker;
}

double parseAlertRequest(const QString& request)
{
    const QStringList tokens = request.split(requestTokenSeparator(), Qt::SkipEmptyParts);
    double remembered = 0.0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        QString token = tokens[i];
        // Lets "5,000" and "5000," both read as 5000.
        token.remove(QLatin1Char(','));
        const QRegularExpressionMatch match = alertPriceToken().match(token);
        if (!match.hasMatch())
            continue;
        const double number = match.captured(1).toDouble();
        // "0" and "0.00" fit the pattern but are no level, and must not replace a number already
        // remembered.
        if (!(number > 0.0))
            continue;
        // In "sell 2 ES at 5,000.25 or 5010" the 2 is only remembered, and 5000.25 is returned at
        // once because "at" precedes it.
        if (i > 0 && alertCueWords().contains(tokens[i - 1].toLower()))
            return number;
        remembered = number;
    }
    return remembered;
}

} // namespace veltrane
