// The phrase-table side of the voice engine: its inputs, the build and its insertion rule.
#include "voice/VoiceEngine.h"

#include "voice/SpokenAliases.h"
#include "voice/VoiceCommandPhrases.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <utility>

namespace veltrane {

namespace {

constexpr auto kPhrasePanelCommandPrefix = "view.panel.";

// Each collision is warned about once per process; the list of a build still holds it.
bool firstWarningOfCollision(const QString& message)
{
    // Shared by every engine in the process, hence the mutex.
    static QMutex mutex;
    static QSet<QString> written;
    const QMutexLocker lock(&mutex);
    if (written.contains(message))
        return false;
    written.insert(message);
    return true;
}

QVariantMap phraseSlots(const char* action, bool detached)
{
    return {{QStringLiteral("action"), QLatin1String(action)}, {QStringLiteral("detached"), detached}};
}

} // namespace

// Functions cannot be compared, so unlike the other setters this one rebuilds on each call, even
// for the same source.
void VoiceEngine::setCommandSource(CommandSource source)
{
    commandSource_ = std::move(source);
    rebuildGrammarLive();
}

void VoiceEngine::setSymbols(const QStringList& symbols)
{
    // The first occurrence keeps its place: " es", "NQ", "ES" become "ES", "NQ". The comparison
    // below is made on this cleaned list, so different spelling alone causes no rebuild, but a new
    // order does.
    QStringList kept;
    for (const QString& symbol : symbols) {
        const QString clean = symbol.trimmed().toUpper();
        if (!clean.isEmpty() && !kept.contains(clean))
            kept.append(clean);
    }
    if (kept == symbols_)
        return;
    symbols_ = kept;
    rebuildGrammarLive();
}

void VoiceEngine::setTradeVerbsEnabled(bool enabled)
{
    if (enabled == tradeVerbs_)
        return;
    // Changes which commands enter the table, so the grammar has to follow at once.
    tradeVerbs_ = enabled;
    rebuildGrammarLive();
}

QHash<QString, PhraseEntry> VoiceEngine::phrases()
{
    if (phraseTableDirty_)
        buildPhraseTable();
    return phraseTable_;
}

QStringList VoiceEngine::phraseCollisions()
{
    if (phraseTableDirty_)
        buildPhraseTable();
    return phraseCollisions_;
}

bool VoiceEngine::matchPhrase(const QString& utterance, QString* commandId, QVariantMap* slotMap)
{
    if (phraseTableDirty_)
        buildPhraseTable();
    // The utterance gets the same shape as the keys: "  Open   DOM " is looked up as "open dom".
    // There is no fuzzy step; one differing word is a miss.
    const auto hit = phraseTable_.constFind(utterance.toLower().simplified());
    if (hit == phraseTable_.cend())
        return false;
    if (commandId)
        *commandId = hit->commandId;
    if (slotMap)
        *slotMap = hit->slotMap;
    return true;
}

// Works from the inputs and not from the phrase table, so it neither triggers a build nor depends
// on the command source.
QStringList VoiceEngine::hotwords() const
{
    QStringList words;
    const auto add = [&words](const QString& item) {
        const QString word = item.trimmed().toLower();
        if (!word.isEmpty() && !words.contains(word))
            words.append(word);
    };
    for (const QString& symbol : symbols_)
        add(symbol);
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    // The keys are the spoken names; the symbols they map to are not added from here.
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        add(it.key());
    for (const QString& word : voiceCommandWords())
        add(word);
    for (const auto& timeframe : timeframePhrases())
        add(timeframe.first);
    return words;
}

// Builds the table from scratch out of the commands, the symbols and the timeframes. The grammar
// is not touched here; rebuildGrammar reads the result through phrases().
void VoiceEngine::buildPhraseTable()
{
    phraseTableDirty_ = false;
    ++phraseTableBuilds_;
    phraseTable_.clear();
    phraseCollisions_.clear();
    const QList<PhraseCommand> commands = commandSource_ ? commandSource_() : QList<PhraseCommand>();

    // Insertion order decides every collision: commands in registry order, then symbol
    // phrases, then chart phrases.
    QList<QPair<QString, QString>> panelPairs;
    for (const PhraseCommand& command : commands) {
        // With trade verbs off, such a command gets no phrase at all, so neither the grammar nor
        // matchPhrase can reach it.
        if (command.id.isEmpty() || (!tradeVerbs_ && isTradeVerbCommand(command)))
            continue;
        const QString t = spokenTitle(command.title);
        if (t.isEmpty())
            continue;
        if (command.id.startsWith(QLatin1String(kPhrasePanelCommandPrefix))) {
            const QVariantMap open = phraseSlots("open", false);
            addPhrase(t, command.id, open);
            // Only the main title is kept for the symbol and chart phrases below; aliases get no
            // symbol forms.
            panelPairs.append({t, command.id});
            addPhrase(QStringLiteral("open ") + t, command.id, open);
            // A panel titled "Watchlist (Quotes)" gets "watchlist" and "quotes", both also with
            // "open" in front. The detached, floating, close and focus forms below exist for
            // "watchlist" alone.
            for (const QString& alias : spokenTitleAliases(command.title)) {
                if (alias == t)
                    continue;
                addPhrase(alias, command.id, open);
                addPhrase(QStringLiteral("open ") + alias, command.id, open);
            }
            const QVariantMap detached = phraseSlots("open", true);
            addPhrase(QStringLiteral("open ") + t + QStringLiteral(" detached"), command.id, detached);
            addPhrase(QStringLiteral("open ") + t + QStringLiteral(" floating"), command.id, detached);
            addPhrase(QStringLiteral("close ") + t, command.id, phraseSlots("close", false));
            addPhrase(QStringLiteral("focus ") + t, command.id, phraseSlots("focus", false));
            continue;
        }
        // A one-word title is said with its category ("file quit"), never alone.
        const QString c = spokenTitle(command.category);
        // "Quit" in category "File" gives "file quit" alone, while "Save Layout" gives both "save
        // layout" and "file save layout". Without a category, or when the title already begins
        // with it, this is empty and the title goes in as it is, even if it is one word.
        const QString qualified =
            c.isEmpty() || t.startsWith(c + QLatin1Char(' ')) ? QString() : c + QLatin1Char(' ') + t;
        const QVariantMap exec = phraseSlots("exec", false);
        if (t.contains(QLatin1Char(' ')) || qualified.isEmpty())
            addPhrase(t, command.id, exec);
        if (!qualified.isEmpty())
            addPhrase(qualified, command.id, exec);
    }

    // Symbol "ES" and panel "dom" give "es dom". The phrase is lower-case to match the lookup,
    // while the slot keeps the symbol's upper-case form.
    for (const QString& symbol : std::as_const(symbols_)) {
        QVariantMap slotMap = phraseSlots("open", false);
        slotMap.insert(QStringLiteral("symbol"), symbol);
        const QString spoken = symbol.toLower() + QLatin1Char(' ');
        for (const auto& [phrase, id] : std::as_const(panelPairs))
            addPhrase(spoken + phrase, id, slotMap);
    }

    // Timeframe phrases need one panel to open. An exact "chart" wins wherever it stands in the
    // list; otherwise the first title starting with "chart " is taken, and the trailing space
    // keeps "charts" out.
    QString chartId;
    for (const auto& [phrase, id] : std::as_const(panelPairs)) {
        if (phrase == QLatin1String("chart")) {
            chartId = id;
            break;
        }
    }
    if (chartId.isEmpty()) {
        for (const auto& [phrase, id] : std::as_const(panelPairs)) {
            if (phrase.startsWith(QLatin1String("chart "))) {
                chartId = id;
                break;
            }
        }
    }
    // Without a chart panel the table simply has no timeframe phrases; the rest is already in
    // place.
    if (chartId.isEmpty())
        return;
    const auto timeframes = timeframePhrases();
    for (const QString& symbol : std::as_const(symbols_)) {
        // The word order differs from the symbol phrases above: "chart es" plus a timeframe here,
        // "es chart" there.
        const QString stem = QStringLiteral("chart ") + symbol.toLower() + QLatin1Char(' ');
        for (const auto& [phrase, code] : timeframes) {
            QVariantMap slotMap = phraseSlots("open", false);
            slotMap.insert(QStringLiteral("symbol"), symbol);
            slotMap.insert(QStringLiteral("timeframe"), code);
            addPhrase(stem + phrase, chartId, slotMap);
        }
    }
}

// The first phrase in wins and is not replaced, which is why the order of the calls in
// buildPhraseTable matters.
void VoiceEngine::addPhrase(const QString& phrase, const QString& commandId, const QVariantMap& slotMap)
{
    const QString key = phrase.simplified();
    if (key.isEmpty())
        return;
    const auto present = phraseTable_.constFind(key);
    if (present == phraseTable_.cend()) {
        phraseTable_.insert(key, {commandId, slotMap});
        return;
    }
    // A repeat for the same command is no collision, but the slots of the first insertion stay
    // even if these differ.
    if (present->commandId == commandId)
        return;
    const QString message = QStringLiteral("'%1': %2 shadows %3").arg(key, present->commandId, commandId);
    // Recorded on each build, while the log line below appears once per process. If two panels are
    // both said "dom", the later one loses that phrase but keeps its others.
    phraseCollisions_.append(message);
    if (firstWarningOfCollision(message))
        qWarning("voice: phrase collision %s", qPrintable(message));
}

} // namespace veltrane
