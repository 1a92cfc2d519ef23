// The shell's side of the assistant's tool calls: a tool that acts on the terminal opens
// what it implies and hands back the line the assistant says.

#include "shell/MainShellWindow.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"
#include "shell/ForecastBoardReply.h"
#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"
#include "voice/KnowledgeDatabank.h"
#include "voice/SpokenAliases.h"
#include "voice/SpokenRequestRules.h"
#include "voice/VoiceAssistant.h"
#include "zorevav/WatchlistWindow.h"

#include <QDateTime>

namespace veltrane {
namespace {

constexpr char kSetAlertTool[] = "set_alert";
constexpr char kOpenNamedPanelTool[] = "open_named_panel";
constexpr char kOpenPanelsTool[] = "open_panels";
constexpr char kExplainFeatureTool[] = "explain_feature";
constexpr char kAnalyzeSymbolTool[] = "analyze_symbol";
constexpr char kNoSuchPanelReply[] = "No panel by that name was found.";
constexpr char kPanelOpenedNoFactReply[] =
    " I've opened that panel for you. I don't have a full write-up on it yet, but it's on screen now.";
constexpr char kFeatureFactTemplate[] =
    "FEATURE: %1\nDEFINITION: %2\n\nExplain this feature in one or two short spoken sentences, using only the "
    "definition above. Describe what it shows; never say what to trade.";
constexpr char kAlertOpenedAtLevel[] = "I've opened the alert dialog for %1 at %2 — confirm it to arm the alert.";
constexpr char kAlertOpenedNoLevel[] = "I've opened the alert dialog for %1 — set your level and confirm to arm it.";
// Prices from 100 up are said without cents.
constexpr double kWholeLevelFrom = 100.0;
// The regular US cash session, New York minutes of the day: 09:30 up to 16:00.
constexpr int kCashSessionOpenMinute = 570;
constexpr int kCashSessionCloseMinute = 960;

// The ticker the assistant meant: a spoken market name becomes its ticker; "BOOK" names none.
QString assistantToolSymbol(const QString& argument)
{
    QString symbol = argument.trimmed().toUpper();
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    const auto alias = aliases.constFind(argument.trimmed().toLower());
    if (alias != aliases.constEnd())
        symbol = alias.value();
    return symbol == QLatin1String("BOOK") ? QString() : symbol;
}

} // namespace

QString MainShellWindow::runAssistantTool(const QString& tool, const QString& symbol, const QString& metric)
{
    // A panel the user named: the command titles resolve the name, the dock opens as the
    // voice command's would.
    const auto openNamedPanel = [this](const QString& name) {
        const QString key = panelKeyForPhrase(name);
        return !key.isEmpty() && (openDockForCommand(key) || openPanelByKey(key));
    };
    if (tool == QLatin1String(kOpenNamedPanelTool) || tool == QLatin1String(kOpenPanelsTool))
        return QString::fromLatin1(openNamedPanel(symbol) ? kOpenedPanelLine : kNoSuchPanelReply);
    if (tool == QLatin1String(kExplainFeatureTool)) {
        if (const KnowledgeEntry* entry = KnowledgeDatabank::instance().find(symbol)) {
            if (!entry->panelKey.isEmpty() && !openDockForCommand(entry->panelKey))
                openPanelByKey(entry->panelKey);
            return QString::fromLatin1(kFeatureFactTemplate).arg(entry->title, entry->fact);
        }
        if (!openNamedPanel(symbol))
            return {};
        return QString::fromLatin1(kPanelOpenedNoFactMarker) + QString::fromLatin1(kPanelOpenedNoFactReply);
    }
    if (tool == QLatin1String(kAnalyzeSymbolTool)) {
        QString ticker = assistantToolSymbol(symbol);
        if (ticker.isEmpty() && symbolBus)
            ticker = symbolBus->symbol().trimmed().toUpper();
        if (ticker.isEmpty())
            return QString::fromLatin1(kClarifySymbolMarker);
        applyDuzaPreset(forecastPresetFor(ticker), ticker);
        return QString::fromUtf8(kForecastBoardReply).arg(ticker);
    }
    if (tool != QLatin1String(kSetAlertTool))
        return {};
    const QString ticker = assistantToolSymbol(symbol);
    if (ticker.isEmpty())
        return QString::fromLatin1(kClarifySymbolMarker);
    bool isNumber = false;
    const double level = metric.trimmed().toDouble(&isNumber);
    openNewAlertDialog(ticker, isNumber ? level : 0.0);
    if (!isNumber || !(level > 0))
        return QString::fromUtf8(kAlertOpenedNoLevel).arg(ticker);
    const int decimals = level < kWholeLevelFrom ? 2 : 0;
    return QString::fromUtf8(kAlertOpenedAtLevel).arg(ticker, QString::number(level, 'f', decimals));
}

QString MainShellWindow::resolveClarifySymbol(const QString& heard) const
{
    QSet<QString> known;
    for (const QString& symbol : symbolCatalog())
        known.insert(symbol.toUpper());
    if (watchlistWindow) {
        for (const QString& symbol : watchlistWindow->symbols())
            known.insert(symbol.toUpper());
    }
    if (symbolBus && !symbolBus->symbol().trimmed().isEmpty())
        known.insert(symbolBus->symbol().trimmed().toUpper());
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    return resolveClarifiedSymbol(heard, &aliases, &known);
}

QString MainShellWindow::shipStateLine() const
{
    QStringList parts;
    const QString symbol = symbolBus ? symbolBus->symbol().trimmed().toUpper() : QString();
    if (!symbol.isEmpty())
        parts << QStringLiteral("CURRENT SYMBOL: %1.").arg(symbol);
    const int64_t nowMs = livenessClock ? livenessClock() : QDateTime::currentMSecsSinceEpoch();
    const EasternTime clock = easternClock(nowMs / 1000);
    const bool weekday = clock.weekday >= 1 && clock.weekday <= 5;
    const bool open = weekday && !isExchangeHoliday(clock.year, clock.month, clock.day)
                      && clock.minuteOfDay >= kCashSessionOpenMinute && clock.minuteOfDay < kCashSessionCloseMinute;
    parts << QStringLiteral("US CASH SESSION: %1.").arg(open ? QStringLiteral("open") : QStringLiteral("closed"));
    return QStringLiteral("SHIP STATE: ") + parts.join(QLatin1Char(' '));
}

} // namespace veltrane
