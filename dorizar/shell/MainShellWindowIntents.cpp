// What a typed or spoken request can ask of the shell before it reaches the assistant:
// a chart, a forecast board or a duza. The terminal never predicts: a forecast request
// lays out a preparation board linked to the instrument and says so.
#include "shell/MainShellWindow.h"

#include "services/SettingsBehind.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/BarFeed.h"
#include "marketdata/ListedFutures.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/TimeframeIds.h"
#include "panels/framework/OverviewWindow.h"
#include "shell/ForecastBoardReply.h"
#include "shell/IntentMatching.h"
#include "shell/PhraseParsing.h"
#include "shell/ShellPanelState.h"
#include "shell/WorkspacePresets.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Translate.h"
#include "voice/KnowledgeDatabank.h"
#include "voice/LlmEngine.h"
#include "voice/SpokenAliases.h"
#include "voice/SquawkEngine.h"
#include "voice/VoiceAssistant.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

constexpr auto kIntentChatSpeakKey = "voice/chat_speak";
constexpr auto kIntentForecastPresetKey = "voice/forecast_preset";
constexpr auto kIntentPrepPreset = "pre-market-prep";
constexpr auto kIntentFallbackPreset = "analysis";
constexpr auto kIntentChartTag = "chartV3";
constexpr auto kIntentOverviewStem = "Overview";

constexpr auto kIntentForecastReply = kForecastBoardReply;
constexpr auto kIntentDuzaReply = "I've opened the %1.";
constexpr auto kIntentDuzaOnReply = "I've opened the %1, on %2.";
constexpr auto kIntentNoAssistantReply = "The ship's brain isn't loaded yet.";
constexpr auto kIntentDatabankFallbackReply =
    "The ship's brain isn't loaded, so I can only answer questions about a known panel or concept right now. (%1)";
constexpr auto kIntentWorkingStatus = "WORKING";
constexpr auto kIntentWorkingSense = "WORKING (assistant answering)";
constexpr auto kIntentModelLoadingStatus =
    "LOADING MODEL — first answer after launch is slow while the on-device model warms";

// Compared, ignoring case, with the single word just before a found name.
constexpr std::array<const char*, 3> kSymbolCueWords{"for", "on", "of"};

// The set is filled on the first call and kept for the run, so each word of a phrase costs one
// hash lookup. Symbols that join the catalogue after that first call are not seen here.
const QSet<QString>& intentCatalogueSymbols()
{
    static const QSet<QString> symbols(symbolCatalog().cbegin(), symbolCatalog().cend());
    return symbols;
}

// Either argument may be empty. "ES" with no timeframe gives "Opened the ES chart."; with both
// empty it is "Opened the chart."
QString chartOpenedReply(const QString& symbol, const QString& timeframe)
{
    // One whole sentence per shape, so each language orders its own words.
    if (timeframe.isEmpty()) {
        return symbol.isEmpty() ? translate(QStringLiteral("Opened the chart."))
                                : translate(QStringLiteral("Opened the %1 chart.")).arg(symbol);
    }
    const QString spoken = timeframePhrase(timeframe);
    const QString when = translateKeyed(spoken, spoken + QStringLiteral(" (timeframe)"));
    return symbol.isEmpty() ? translate(QStringLiteral("Opened the chart on the %1.")).arg(when)
                            : translate(QStringLiteral("Opened the %1 chart on the %2.")).arg(symbol, when);
}

// Read from the settings at each call, so a change counts from the next reply. Without a stored
// value replies stay silent.
bool chatRepliesAreSpoken()
{
    return settingValue(QLatin1String(kIntentChatSpeakKey), false).toBool();
}

} // namespace

// Scans the words left to right and keeps the latest name found, stopping early at one that
// follows a cue word. With no aliases involved, "ES NQ" gives NQ, while "ES for NQ CL" stops at NQ
// and never looks at CL. An empty result means no word named an instrument.
QString MainShellWindow::symbolFromPhrase(const QString& text) const
{
    // Anything but ASCII letters and digits splits words, so "ES/NQ" is read as two names and
    // "ES1!" as ES1.
    static const QRegularExpression separators(QStringLiteral("[^A-Za-z0-9]+"));
    // Lets through tickers the catalogue lacks, but only when typed in capitals: "ES" and "ES1"
    // fit, "es" and "E" do not. Catalogue names match in either case.
    static const QRegularExpression tickerShape(QStringLiteral("^[A-Z]{2,5}[0-9]?$"));
    const QStringList words = text.split(separators, Qt::SkipEmptyParts);
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    QString result;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const QString upper = word.toUpper();
        const auto alias = aliases.constFind(word.toLower());
        // The alias is tried first, so a word that is both an alias and a ticker means the alias's
        // symbol. Lookup is by the lower-cased word, so alias keys have to be lower case to be
        // found.
        if (alias != aliases.cend())
            result = alias.value();
        else if (intentCatalogueSymbols().contains(upper) || (word == upper && tickerShape.match(word).hasMatch()))
            result = upper;
        else
            continue;
        // "for XLK" names the instrument; without such a cue a later name wins.
        const bool cued = i > 0 && std::any_of(kSymbolCueWords.cbegin(), kSymbolCueWords.cend(), [&](const char* cue) {
            return words.at(i - 1).compare(QLatin1String(cue), Qt::CaseInsensitive) == 0;
        });
        // Only a word already accepted as a name gets this far, so a cue before an ordinary word,
        // as in "on the", does not end the search.
        if (cued)
            break;
    }
    return result;
}

// The user's stored preset wins over the symbol, but only while it is still a known one. An unset
// or outdated value falls through to the choice by symbol: the preparation layout for a listed
// futures root, the analysis layout for everything else.
QString MainShellWindow::forecastPresetFor(const QString& symbol)
{
    const QString chosen = settingValue(QLatin1String(kIntentForecastPresetKey)).toString();
    if (isKnownOpeningPreset(chosen))
        return chosen;
    return QLatin1String(isListedFuturesRoot(symbol) ? kIntentPrepPreset : kIntentFallbackPreset);
}

// The layout goes first, because the Overview step looks its window up among the open panels and
// could not find one the preset has yet to bring up. An unknown id gets the fallback layout, and
// an empty symbol leaves the bus where it was.
void MainShellWindow::applyDuzaPreset(const QString& id, const QString& symbol)
{
    const QString preset = isKnownOpeningPreset(id) ? id : QString::fromLatin1(kIntentFallbackPreset);
    applyPreset(preset);
    if (!symbol.isEmpty() && symbolBus)
        symbolBus->setSymbol(symbol);
    if (preset == QLatin1String(kIntentPrepPreset))
        pointOverviewAtBasket(symbol);
}

// Does nothing when no Overview window is registered or no symbol was given, so its present list
// survives. The basket is also put on the feed's watch list, not just shown.
void MainShellWindow::pointOverviewAtBasket(const QString& symbol)
{
    auto* overview = qobject_cast<OverviewWindow*>(panelState->panelKindWindows.value(QLatin1String(kIntentOverviewStem)));
    if (!overview || symbol.isEmpty())
        return;
    const QStringList basket = relatedBasket(symbol);
    overview->setSymbols(basket);
    watchOverviewSymbols(this, basket);
    overview->markContentDirty();
}

// Only adds to the feed: symbols of an earlier basket stay watched, and those already watched are
// not requested again.
void watchOverviewSymbols(MainShellWindow* win, const QStringList& symbols)
{
    if (!win->barFeed)
        return;
    for (const QString& symbol : symbols) {
        if (!win->barFeed->watchedSymbols().contains(symbol))
            win->barFeed->watchSymbol(symbol);
    }
}

// Returns false before touching the shell or the reply, so the caller can go on to the next kind
// of request. The dock is surfaced before the symbol and timeframe are set, and a part the phrase
// leaves out keeps its current value.
bool MainShellWindow::openChartFromPhrase(const QString& text, QString* reply)
{
    const ChartOpenIntent intent = parseChartOpenIntent(text);
    if (!intent.open)
        return false;
    // The creator keeps the chart dock it makes and hands back the kept one afterwards.
    surfaceSingletonDock(createChartCanvasV3Dock(), QLatin1String(kIntentChartTag));
    if (!intent.symbol.isEmpty() && symbolBus)
        symbolBus->setSymbol(intent.symbol);
    if (!intent.timeframe.isEmpty()) {
        if (timeframeBus)
            timeframeBus->setTimeframe(intent.timeframe);
        // Told directly as well, so the timeframe reaches the canvas even when there is no bus.
        if (chartCanvas)
            chartCanvas->setTimeframe(intent.timeframe);
    }
    if (reply)
        *reply = chartOpenedReply(intent.symbol, intent.timeframe);
    return true;
}

// Three cases in order: a forecast that names an instrument, a duza named in the phrase, then a
// forecast for the current symbol. The first beats the second, so a forecast phrase naming both an
// instrument and a duza gets the forecast preset. False means nothing was changed.
bool MainShellWindow::runDuzaOrForecastIntent(const QString& text, QString* reply)
{
    const QString instrument = symbolFromPhrase(text);
    const bool forecast = matchForecastIntent(text);
    if (forecast && !instrument.isEmpty()) {
        applyDuzaPreset(forecastPresetFor(instrument), instrument);
        if (reply)
            *reply = translateUtf8(kIntentForecastReply).arg(instrument);
        return true;
    }
    QString title;
    const QString duza = duzaPresetForPhrase(text, &title);
    if (!duza.isEmpty()) {
        // Merely mentioning a duza is not a request to open it; without opening or forecast
        // wording the phrase is left for the assistant to answer.
        if (!forecast && !matchOpenIntent(text))
            return false;
        applyDuzaPreset(duza, instrument);
        if (reply) {
            const QString shown = translateOrKeep(title);
            *reply = instrument.isEmpty() ? translateUtf8(kIntentDuzaReply).arg(shown)
                                          : translateUtf8(kIntentDuzaOnReply).arg(shown, instrument);
        }
        return true;
    }
    // "where is it going" is about whatever the terminal is on now.
    const QString current = symbolBus ? symbolBus->symbol() : QString();
    // A forecast with no instrument in the phrase and none on the bus has no subject, so it is not
    // handled here.
    if (!forecast || current.isEmpty())
        return false;
    applyDuzaPreset(forecastPresetFor(current), current);
    if (reply)
        *reply = translateUtf8(kIntentForecastReply).arg(current);
    return true;
}

// Adds only the reply to the transcript, not the request; answerChatQuestion writes the user's
// line itself. The chart is tried first, and the duza step runs only if that declines.
bool MainShellWindow::dispatchChatIntent(const QString& text)
{
    QString reply;
    if (!openChartFromPhrase(text, &reply) && !runDuzaOrForecastIntent(text, &reply))
        return false;
    appendChatTranscriptLine(true, reply);
    return true;
}

void MainShellWindow::answerChatQuestion()
{
    if (!chatInput)
        return;
    const QString heard = chatInput->text().trimmed();
    if (heard.isEmpty())
        return;
    chatInput->clear();
    appendChatTranscriptLine(false, heard);
    // Dictation comes before the intents, so a journal note that happens to mention a chart does
    // not open one.
    if (handleJournalDictation(heard, false)) {
        if (chatStatusLabel)
            chatStatusLabel->clear();
        return;
    }

    QString reply;
    if (openChartFromPhrase(heard, &reply) || runDuzaOrForecastIntent(heard, &reply)) {
        appendChatTranscriptLine(true, reply);
        if (chatStatusLabel)
            chatStatusLabel->clear();
        if (chatRepliesAreSpoken())
            SquawkEngine::instance().readBack(reply);
        return;
    }

    if (!voiceAssistant) {
        appendChatTranscriptLine(true, translateUtf8(kIntentNoAssistantReply));
        return;
    }
    QString reason;
    if (LlmEngine::isAvailable(&reason)) {
        // A model that is still loading does not hold up the turn; readiness only selects the
        // status text.
        const bool ready = voiceAssistant->engine() && voiceAssistant->engine()->isReady();
        if (chatStatusLabel) {
            chatStatusLabel->setText(ready ? translateKeyed(QLatin1String(kIntentWorkingStatus), QLatin1String(kIntentWorkingSense))
                                           : translate(QString::fromUtf8(kIntentModelLoadingStatus)));
        }
        // The flag and the placeholder are set before the turn begins, so an answer that came back
        // during the call would already find them.
        chatTurnPending = true;
        beginPendingReply();
        voiceAssistant->beginTurn(heard, chatRepliesAreSpoken());
        return;
    }

    // No model here: the databank's vetted facts still answer what they know.
    if (chatStatusLabel)
        chatStatusLabel->clear();
    KnowledgeDatabank& databank = KnowledgeDatabank::instance();
    databank.ensureLoaded();
    const int index = databank.matchIndex(heard);
    // Covers both no match and an index past the end, so the lookup below stays in range. The
    // reply carries the reason the model is unavailable.
    if (index < 0 || index >= databank.count()) {
        appendChatTranscriptLine(true, translateUtf8(kIntentDatabankFallbackReply).arg(reason));
        return;
    }
    const KnowledgeEntry& entry = databank.entries().at(index);
    appendChatTranscriptLine(true, entry.fact);
    // The transcript shows the fact, while the voice reads the entry's own spoken form.
    if (chatRepliesAreSpoken())
        SquawkEngine::instance().readBack(entry.spokenLine());
}

} // namespace veltrane
