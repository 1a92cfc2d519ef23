// What a typed or spoken request can ask of the shell before it reaches the assistant:
// a chart, a forecast board or a duza. The terminal never predicts: a forecast request
// lays out a preparation board linked to the instrument and says so.
#include "shell/MainShellWindow.h"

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
constexpr auto kIntentModelLoadingStatus =
    "LOADING MODEL — first answer after launch is slow while the on-device model warms";

constexpr std::array<const char*, 9> kForecastPhrases{
    "set me up", "set up my", "where is it going", "where's it going", "where is it headed",
    "what's next", "whats next", "break it down", "break down"};

constexpr std::array<const char*, 7> kForecastKeywords{"forecast", "outlook",    "analysis", "analyze",
                                                       "analyse",  "prediction", "setup"};

constexpr std::array<const char*, 11> kOpenCues{"overview", "show me", "pull up", "bring up",
                                                "duza",     "board",   "dashboard", "macro",
                                                "look at",  "give me an overview", "set me up"};

constexpr std::array<const char*, 3> kSymbolCueWords{"for", "on", "of"};

struct DuzaRow {
    const char* phrase;
    const char* presetId;
    const char* title;
};

// Tried in order: the first row that matches wins, so "macro oil" is the oil duza.
constexpr std::array<DuzaRow, 51> kDuzaRows{{
    {"yield curve", "rates-duza", "Rates duza"},
    {"central bank", "policydesk", "Policy duza"},
    {"smart money", "smart-money", "Smart Money duza"},
    {"pre market", "morning-brief", "Morning Brief prep board"},
    {"pre-market", "morning-brief", "Morning Brief prep board"},
    {"market pulse", "market-pulse", "Market Pulse board"},
    {"natural gas", "energy-duza", "Energy duza"},
    {"emerging markets", "em-duza", "EM Macro duza"},
    {"crude", "oil-duza", "Oil & Energy duza"},
    {"brent", "oil-duza", "Oil & Energy duza"},
    {"gasoline", "oil-duza", "Oil & Energy duza"},
    {"petroleum", "oil-duza", "Oil & Energy duza"},
    {"oil", "oil-duza", "Oil & Energy duza"},
    {"natgas", "energy-duza", "Energy duza"},
    {"electricity", "energy-duza", "Energy duza"},
    {"power", "energy-duza", "Energy duza"},
    {"energy", "energy-duza", "Energy duza"},
    {"treasuries", "rates-duza", "Rates duza"},
    {"yields", "rates-duza", "Rates duza"},
    {"rates", "rates-duza", "Rates duza"},
    {"bonds", "rates-duza", "Rates duza"},
    {"credit", "credit-duza", "Credit duza"},
    {"spreads", "credit-duza", "Credit duza"},
    {"currencies", "fx-duza", "FX duza"},
    {"currency", "fx-duza", "FX duza"},
    {"forex", "fx-duza", "FX duza"},
    {"dollar", "fx-duza", "FX duza"},
    {"liquidity", "liquidity-duza", "Liquidity duza"},
    {"volatility", "voldesk", "Volatility duza"},
    {"options", "options-duza", "Options duza"},
    {"greeks", "options-duza", "Options duza"},
    {"payrolls", "labor-duza", "Labor duza"},
    {"employment", "labor-duza", "Labor duza"},
    {"labor", "labor-duza", "Labor duza"},
    {"jobs", "labor-duza", "Labor duza"},
    {"earnings", "earnings-duza", "Earnings duza"},
    {"crypto", "crypto-duza", "Crypto duza"},
    {"bitcoin", "crypto-duza", "Crypto duza"},
    {"inflation", "inflation-board", "Inflation board"},
    {"consumer", "consumer-duza", "Consumer Health duza"},
    {"policy", "policydesk", "Policy duza"},
    {"systemic", "systemic-risk", "Systemic Risk board"},
    {"positioning", "smart-money", "Smart Money duza"},
    {"insider", "smart-money", "Smart Money duza"},
    {"sovereign", "sovereign-duza", "Sovereign Debt board"},
    {"fiscal", "fiscal-duza", "Federal Money duza"},
    {"grains", "ag-duza", "Ag Balance duza"},
    {"soybean", "ag-duza", "Ag Balance duza"},
    {"geopolitical", "geo-risk-duza", "Geo Risk duza"},
    {"sanctions", "geo-risk-duza", "Geo Risk duza"},
    {"macro", "global-macro", "Global Macro board"},
}};

bool intentContainsAnyOf(const QString& lowered, const auto& phrases)
{
    return std::any_of(phrases.cbegin(), phrases.cend(),
                       [&](const char* phrase) { return lowered.contains(QLatin1String(phrase)); });
}

// Lower-case letter runs: words never hold digits, hyphens or apostrophes.
QStringList intentLetterWords(const QString& lowered)
{
    static const QRegularExpression separators(QStringLiteral("[^a-z]+"));
    return lowered.split(separators, Qt::SkipEmptyParts);
}

// Edit bound of a single-word duza phrase: longer words tolerate more mishearing, and
// short ones ("oil") must be exact or everything would match them.
int duzaWordBound(qsizetype length)
{
    if (length >= 6)
        return 2;
    return length >= 4 ? 1 : 0;
}

const QSet<QString>& intentCatalogueSymbols()
{
    static const QSet<QString> symbols(symbolCatalog().cbegin(), symbolCatalog().cend());
    return symbols;
}

QString chartOpenedReply(const QString& symbol, const QString& timeframe)
{
    QString reply = QStringLiteral("Opened the ");
    if (!symbol.isEmpty())
        reply += symbol + QLatin1Char(' ');
    reply += QStringLiteral("chart");
    if (!timeframe.isEmpty())
        reply += QStringLiteral(" on the ") + timeframePhrase(timeframe);
    return reply + QLatin1Char('.');
}

bool chatRepliesAreSpoken()
{
    return QSettings().value(QLatin1String(kIntentChatSpeakKey), false).toBool();
}

} // namespace

bool MainShellWindow::matchForecastIntent(const QString& text)
{
    const QString lowered = text.toLower();
    if (intentContainsAnyOf(lowered, kForecastPhrases))
        return true;
    for (const QString& word : intentLetterWords(lowered)) {
        if (word.size() < 4)
            continue;
        for (const char* keyword : kForecastKeywords) {
            const QString key = QLatin1String(keyword);
            if (isWithinEditDistance(word, key, key.size() >= 7 ? 2 : 1))
                return true;
        }
    }
    return false;
}

bool MainShellWindow::matchOpenIntent(const QString& text)
{
    return intentContainsAnyOf(text.toLower(), kOpenCues);
}

QString MainShellWindow::symbolFromPhrase(const QString& text) const
{
    static const QRegularExpression separators(QStringLiteral("[^A-Za-z0-9]+"));
    static const QRegularExpression tickerShape(QStringLiteral("^[A-Z]{2,5}[0-9]?$"));
    const QStringList words = text.split(separators, Qt::SkipEmptyParts);
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    QString result;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const QString upper = word.toUpper();
        const auto alias = aliases.constFind(word.toLower());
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
        if (cued)
            break;
    }
    return result;
}

QString MainShellWindow::duzaPresetForPhrase(const QString& text, QString* title)
{
    const QString lowered = text.toLower();
    const QStringList words = intentLetterWords(lowered);
    for (const DuzaRow& row : kDuzaRows) {
        const QString phrase = QLatin1String(row.phrase);
        bool matched = false;
        if (phrase.contains(QLatin1Char(' '))) {
            matched = lowered.contains(phrase);
        } else {
            const int bound = duzaWordBound(phrase.size());
            matched = std::any_of(words.cbegin(), words.cend(),
                                  [&](const QString& word) { return isWithinEditDistance(word, phrase, bound); });
        }
        if (!matched)
            continue;
        if (title)
            *title = QString::fromUtf8(row.title);
        return QLatin1String(row.presetId);
    }
    return {};
}

QString MainShellWindow::forecastPresetFor(const QString& symbol)
{
    const QString chosen = QSettings().value(QLatin1String(kIntentForecastPresetKey)).toString();
    if (isKnownOpeningPreset(chosen))
        return chosen;
    return QLatin1String(isListedFuturesRoot(symbol) ? kIntentPrepPreset : kIntentFallbackPreset);
}

void MainShellWindow::applyDuzaPreset(const QString& id, const QString& symbol)
{
    const QString preset = isKnownOpeningPreset(id) ? id : QString::fromLatin1(kIntentFallbackPreset);
    applyPreset(preset);
    if (!symbol.isEmpty() && symbolBus)
        symbolBus->setSymbol(symbol);
    if (preset == QLatin1String(kIntentPrepPreset))
        pointOverviewAtBasket(symbol);
}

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

void watchOverviewSymbols(MainShellWindow* win, const QStringList& symbols)
{
    if (!win->barFeed)
        return;
    for (const QString& symbol : symbols) {
        if (!win->barFeed->watchedSymbols().contains(symbol))
            win->barFeed->watchSymbol(symbol);
    }
}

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
        if (chartCanvas)
            chartCanvas->setTimeframe(intent.timeframe);
    }
    if (reply)
        *reply = chartOpenedReply(intent.symbol, intent.timeframe);
    return true;
}

bool MainShellWindow::runDuzaOrForecastIntent(const QString& text, QString* reply)
{
    const QString instrument = symbolFromPhrase(text);
    const bool forecast = matchForecastIntent(text);
    if (forecast && !instrument.isEmpty()) {
        applyDuzaPreset(forecastPresetFor(instrument), instrument);
        if (reply)
            *reply = QString::fromUtf8(kIntentForecastReply).arg(instrument);
        return true;
    }
    QString title;
    const QString duza = duzaPresetForPhrase(text, &title);
    if (!duza.isEmpty()) {
        if (!forecast && !matchOpenIntent(text))
            return false;
        applyDuzaPreset(duza, instrument);
        if (reply) {
            *reply = instrument.isEmpty() ? QString::fromUtf8(kIntentDuzaReply).arg(title)
                                          : QString::fromUtf8(kIntentDuzaOnReply).arg(title, instrument);
        }
        return true;
    }
    // "where is it going" is about whatever the terminal is on now.
    const QString current = symbolBus ? symbolBus->symbol() : QString();
    if (!forecast || current.isEmpty())
        return false;
    applyDuzaPreset(forecastPresetFor(current), current);
    if (reply)
        *reply = QString::fromUtf8(kIntentForecastReply).arg(current);
    return true;
}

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
        appendChatTranscriptLine(true, QString::fromUtf8(kIntentNoAssistantReply));
        return;
    }
    QString reason;
    if (LlmEngine::isAvailable(&reason)) {
        const bool ready = voiceAssistant->engine() && voiceAssistant->engine()->isReady();
        if (chatStatusLabel) {
            chatStatusLabel->setText(ready ? QString::fromLatin1(kIntentWorkingStatus)
                                           : translate(QString::fromUtf8(kIntentModelLoadingStatus)));
        }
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
    if (index < 0 || index >= databank.count()) {
        appendChatTranscriptLine(true, QString::fromUtf8(kIntentDatabankFallbackReply).arg(reason));
        return;
    }
    const KnowledgeEntry& entry = databank.entries().at(index);
    appendChatTranscriptLine(true, entry.fact);
    if (chatRepliesAreSpoken())
        SquawkEngine::instance().readBack(entry.spokenLine());
}

} // namespace veltrane
