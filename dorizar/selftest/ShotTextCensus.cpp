#include "selftest/ShotTextCensus.h"

#include "selftest/ShotValueRules.h"
#include "ui/PaintedTexts.h"

#include <QRegularExpression>
#include <QSet>
#include <QWidget>

namespace veltrane {

namespace {

// What a panel that holds no data because its feed failed says. The status word matches
// as written (prose may say "offline"); the sentences match in any case.
constexpr char kOfflineWord[] = "OFFLINE";
constexpr const char* kOfflineSentences[] = {"couldn't reach the data feed", "feed unavailable"};
constexpr char kNotBuiltSentence[] = "not built yet";

// Status words match as written ("STALE" is a state, "stale" may be a legend's prose);
// the rest in any case, on word boundaries.
const QRegularExpression& placeholderPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\bSTALE\\b|\\b(?i:no data|loading|awaiting|waiting for)\\b"));
    return pattern;
}

bool saysOffline(const QString& text)
{
    if (text.contains(QLatin1String(kOfflineWord)))
        return true;
    for (const char* sentence : kOfflineSentences) {
        if (text.contains(QLatin1String(sentence), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QStringList shotPanelTexts(QWidget* widget)
{
    if (!widget || widget->width() <= 0 || widget->height() <= 0)
        return {};
    QStringList texts;
    QSet<QString> seen;
    for (const QString& painted : paintedTexts(*widget)) {
        const QString text = painted.simplified();
        if (!text.isEmpty() && !seen.contains(text)) {
            seen.insert(text);
            texts.append(text);
        }
    }
    return texts;
}

QString shotPlaceholderText(const QStringList& texts)
{
    for (const QString& text : texts) {
        if (text.contains(placeholderPattern()))
            return text;
    }
    return {};
}

QStringList shotImpossibleTexts(const QStringList& texts, int thisYear)
{
    QStringList found;
    for (const QString& text : texts) {
        const QString why = impossibleValueInText(text, thisYear);
        if (!why.isEmpty())
            found.append(why);
    }
    return found;
}

const char* shotPanelStateName(ShotPanelState state)
{
    switch (state) {
    case ShotPanelState::Content: return "content";
    case ShotPanelState::Offline: return "offline";
    case ShotPanelState::NotBuilt: return "not-built";
    case ShotPanelState::Pending: return "pending";
    case ShotPanelState::Blank: return "blank";
    case ShotPanelState::NoData: return "no-data";
    case ShotPanelState::Impossible: return "impossible";
    }
    return "content";
}

ShotPanelState judgePanelState(const ShotStateInputs& inputs)
{
    for (const QString& text : inputs.texts) {
        if (text.contains(QLatin1String(kNotBuiltSentence), Qt::CaseInsensitive))
            return ShotPanelState::NotBuilt;
    }
    if (inputs.failedFetchers > 0 || inputs.reported == PanelDataState::Offline)
        return ShotPanelState::Offline;
    for (const QString& text : inputs.texts) {
        if (saysOffline(text))
            return ShotPanelState::Offline;
    }
    if (inputs.fetchesPending)
        return ShotPanelState::Pending;
    if (!inputs.impossible.isEmpty())
        return ShotPanelState::Impossible;
    // A panel that reports no state at all has not said it holds data.
    if (inputs.reported != PanelDataState::Live || !shotPlaceholderText(inputs.texts).isEmpty())
        return ShotPanelState::NoData;
    return inputs.blank ? ShotPanelState::Blank : ShotPanelState::Content;
}

} // namespace veltrane
