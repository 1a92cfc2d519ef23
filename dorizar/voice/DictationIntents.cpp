/*
 * Turns a dictated sentence into journal text with anchored, case-insensitive patterns tried in a
 * fixed order: the wake phrase is cut off first, then a direct journal request is looked for, then
 * the "why" form. The account filter decides which trades may take the note, and the append step
 * joins the new words to the old note. The compiled patterns are function-local statics, built
 * once on first use.
 */
#include "voice/DictationIntents.h"

#include <QRegularExpression>

namespace veltrane {

namespace {

const QRegularExpression& dictationWakePhrase()
{
    static const QRegularExpression wake(QStringLiteral(R"(^\s*(?:(?:hey|ok|okay)\s+)?tavrin\b[\s,.:;!-]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return wake;
}

const QRegularExpression& dictationJournalTrigger()
{
    // The trailing class swallows punctuation after the request, so "journal note: late entry"
    // leaves "late entry".
    static const QRegularExpression trigger(
        QStringLiteral(R"(^\s*(?:add\s+(?:this|that|the|a|my)?\s*(?:trade|note|entry)?\s*(?:to|in|into)\s+(?:my|the)\s+journal)"
                       R"(|(?:put|log|save|write|note)\s+(?:this|that|it)?\s*(?:trade)?\s*(?:in|into|to|down\s+in)\s+(?:my|the)\s+journal)"
                       R"(|journal\s+(?:note|entry|this))"
                       R"(|(?:add|make)\s+a\s+(?:journal\s+)?note\s+(?:to|on|for)\s+(?:this|that|the|my)(?:\s+last)?\s+trade))"
                       R"(\b[\s,.:;!-]*)"),
        QRegularExpression::CaseInsensitiveOption);
    return trigger;
}

const QRegularExpression& dictationWhyForm()
{
    static const QRegularExpression why(
        QStringLiteral(R"(^\s*why\s+i\s+(?:took|take|entered|am\s+taking)\s+(?:this|that|the)\s+trade\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return why;
}

} // namespace

bool parseDictationIntent(const QString& text, QString* note)
{
    QString rest = text;
    const QRegularExpressionMatch wake = dictationWakePhrase().match(rest);
    if (wake.hasMatch())
        rest = rest.mid(wake.capturedEnd(0));
    const QRegularExpressionMatch trigger = dictationJournalTrigger().match(rest);
    if (trigger.hasMatch()) {
        if (note)
            *note = rest.mid(trigger.capturedEnd(0)).trimmed();
        return true;
    }
    if (dictationWhyForm().match(rest).hasMatch()) {
        // The sentence itself holds the reason, so it is kept whole, without the wake phrase.
        if (note)
            *note = rest.trimmed();
        return true;
    }
    return false;
}

bool countsForDictation(const QString& account)
{
    const QString trimmed = account.trimmed();
    // SIM must be the whole name, but REPLAY may stand anywhere: "Simon" counts, "Replay 2" does
    // not.
    return !trimmed.isEmpty() && trimmed.compare(QLatin1String("SIM"), Qt::CaseInsensitive) != 0
           && !trimmed.contains(QLatin1String("REPLAY"), Qt::CaseInsensitive);
}

QString appendDictationNote(const QString& oldNote, const QString& text)
{
    const QString added = text.trimmed();
    if (added.isEmpty())
        return oldNote;
    const QString kept = oldNote.trimmed();
    return kept.isEmpty() ? added : kept + QStringLiteral("\n\n") + added;
}

} // namespace veltrane
