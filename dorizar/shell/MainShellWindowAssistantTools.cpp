// The shell's side of the assistant's tool calls: each tool opens what it implies and
// hands back either the line the assistant says or the live facts it words.

#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"
#include "shell/AssistantReadTools.h"

#include "journal/JournalRecords.h"
#include "journal/TradeStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"
#include "marketdata/Symbols.h"
#include "shell/ForecastBoardReply.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellChartHelpers.h"
#include "voice/AssistantTime.h"
#include "voice/AssistantToolAnswers.h"
#include "voice/AssistantToolCatalog.h"
#include "voice/ExchangeCalendar.h"
#include "voice/KnowledgeDatabank.h"
#include "voice/SpokenAliases.h"
#include "voice/SpokenRequestRules.h"
#include "voice/VoiceAssistant.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include <DockWidget.h>

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

ads::CDockWidget* openPanelForPhrase(MainShellWindow* win, const QString& phrase);
// The runner's tools that gather facts or open dialogs, one each.
QString runExplainFeatureTool(MainShellWindow* win, const QString& name);
QString runSetAlertTool(MainShellWindow* win, const QString& symbol, const QString& metric);
QString runMyBookTool(MainShellWindow* win, const QString& symbol);

} // namespace

namespace {

// These strings are compared exactly. A name that passes isAssistantTool() but matches no constant
// here falls through to runQuoteTool, so a spelling changed here alone reroutes that tool without
// an error.
constexpr char kSetAlertTool[] = "set_alert";
constexpr char kOpenNamedPanelTool[] = "open_named_panel";
constexpr char kExplainFeatureTool[] = "explain_feature";
constexpr char kAnalyzeSymbolTool[] = "analyze_symbol";
constexpr char kGammaReadTool[] = "gamma_read";
constexpr char kCalendarReadTool[] = "calendar_read";
constexpr char kMyBookTool[] = "my_book";
constexpr char kNoSuchPanelReply[] = "No panel by that name was found.";
// The leading space sets the sentence off from the marker that runExplainFeatureTool puts in front
// of it.
constexpr char kPanelOpenedNoFactReply[] =
    " I've opened that panel for you. I don't have a full write-up on it yet, but it's on screen now.";
constexpr char kFeatureFactTemplate[] =
    "FEATURE: %1\nDEFINITION: %2\n\nAnswer the user's question using ONLY this definition. Describe what it is or "
    "does; never give trading advice, a price target, or a prediction.";
// The dash is stored as UTF-8 bytes, so these two templates are read with fromUtf8; fromLatin1
// would show stray characters in its place.
constexpr char kAlertOpenedAtLevel[] = "I've opened the alert dialog for %1 at %2 — confirm it to arm the alert.";
constexpr char kAlertOpenedNoLevel[] = "I've opened the alert dialog for %1 — set your level and confirm to arm it.";
constexpr char kCalendarPanelKey[] = "econCalendar";
constexpr char kPositionsPanelKey[] = "positions";
constexpr char kLiveAccount[] = "LIVE";
// Prices from 100 up are said without cents.
constexpr double kWholeLevelFrom = 100.0;
// The regular US cash session, New York minutes of the day: 09:30 up to 16:00.
constexpr int kCashSessionOpenMinute = 570;
// Minutes count from midnight: 9 × 60 + 30 = 570 and 16 × 60 = 960.
constexpr int kCashSessionCloseMinute = 960;

} // namespace

// Dispatches on the tool's name; a name outside the catalogue gives an empty string. The symbol
// argument holds a ticker for some tools but a spoken panel or feature phrase for open_named_panel
// and explain_feature, so it cannot be normalised up here for them all.
QString MainShellWindow::runAssistantTool(const QString& tool, const QString& symbol, const QString& metric)
{
    if (!isAssistantTool(tool))
        return {};
    if (tool == QLatin1String(kOpenNamedPanelTool))
        return QString::fromLatin1(openPanelForPhrase(this, symbol) ? kOpenedPanelLine : kNoSuchPanelReply);
    if (tool == QLatin1String(kExplainFeatureTool))
        return runExplainFeatureTool(this, symbol);
    if (tool == QLatin1String(kSetAlertTool))
        return runSetAlertTool(this, symbol, metric);
    if (tool == QLatin1String(kAnalyzeSymbolTool)) {
        // A request without a ticker falls back to the symbol on the bus, and the clarify marker
        // is returned when that is blank or there is no bus. set_alert has no such fallback and
        // asks straight away.
        QString ticker = assistantToolSymbol(symbol);
        if (ticker.isEmpty() && symbolBus)
            ticker = symbolBus->symbol().trimmed().toUpper();
        if (ticker.isEmpty())
            return QString::fromLatin1(kClarifySymbolMarker);
        applyDuzaPreset(forecastPresetFor(ticker), ticker);
        return QString::fromUtf8(kForecastBoardReply).arg(ticker);
    }
    if (tool == QLatin1String(kGammaReadTool))
        return readTools->runGammaReadTool(symbol);
    if (tool == QLatin1String(kCalendarReadTool)) {
        QList<CalendarEvent> events;
        for (const EconCountdown& countdown : std::as_const(econCountdowns))
            events.append(CalendarEvent{countdown.spokenName, countdown.atMs});
        openPanelByKey(QLatin1String(kCalendarPanelKey));
        return QLatin1String(kDirectSpeakMarker) + calendarAnswer(events, contextNowMs(this));
    }
    if (tool == QLatin1String(kMyBookTool))
        return runMyBookTool(this, symbol);
    return readTools->runQuoteTool(tool, symbol, metric);
}

namespace {

// A panel by command or workspace key, or by the words of its title; null when none opened.
ads::CDockWidget* openPanelForKey(MainShellWindow* win, const QString& key)
{
    ads::CDockWidget* dock = win->openDockForCommand(key);
    return dock ? dock : win->openPanelByKey(key);
}

ads::CDockWidget* openPanelForPhrase(MainShellWindow* win, const QString& phrase)
{
    const QString key = win->panelKeyForPhrase(phrase);
    return key.isEmpty() ? nullptr : openPanelForKey(win, key);
}

// The databank is asked first, because an entry supplies a definition to answer from. The panel is
// secondary: an entry with no panelKey, or one whose panel does not open, still returns its fact.
// Without an entry the name is tried as a panel phrase, and an empty result means neither was
// found.
QString runExplainFeatureTool(MainShellWindow* win, const QString& name)
{
    if (const KnowledgeEntry* entry = KnowledgeDatabank::instance().find(name)) {
        if (!entry->panelKey.isEmpty()) {
            if (ads::CDockWidget* dock = openPanelForKey(win, entry->panelKey))
                win->spotlightPanel(dock);
        }
        // The two-argument arg() fills both places in one pass, so a stray %2 inside a title stays
        // text instead of swallowing the fact.
        return QString::fromLatin1(kFeatureFactTemplate).arg(entry->title, entry->fact);
    }
    if (!openPanelForPhrase(win, name))
        return {};
    return QString::fromLatin1(kPanelOpenedNoFactMarker) + QString::fromLatin1(kPanelOpenedNoFactReply);
}

QString runSetAlertTool(MainShellWindow* win, const QString& symbol, const QString& metric)
{
    const QString ticker = assistantToolSymbol(symbol);
    if (ticker.isEmpty())
        return QString::fromLatin1(kClarifySymbolMarker);
    bool isNumber = false;
    const double level = metric.trimmed().toDouble(&isNumber);
    const bool usable = isNumber && std::isfinite(level);
    win->openNewAlertDialog(ticker, usable ? level : 0.0);
    if (!usable || !(level > 0))
        return QString::fromUtf8(kAlertOpenedNoLevel).arg(ticker);
    // 42.5 is said as "42.50" and 187.25 as "187". The rounding touches the sentence alone; the
    // dialog was given the unrounded level.
    const int decimals = level < kWholeLevelFrom ? 2 : 0;
    return QString::fromUtf8(kAlertOpenedAtLevel).arg(ticker, QString::number(level, 'f', decimals));
}

} // namespace

namespace {

QString runMyBookTool(MainShellWindow* win, const QString& symbolArgument)
{
    // The rows are copied before the panel is opened below. With no positions window or model yet,
    // the list stays empty and the total 0.0, which the whole-book branch treats like a flat book.
    QList<BookPosition> positions;
    double total = 0.0;
    if (win->tradeDockState->positionsWindow && win->tradeDockState->positionsWindow->model()) {
        const PositionsModel& model = *win->tradeDockState->positionsWindow->model();
        total = model.totalOpenPnl();
        // Numbers are read through SortValueRole, not the default role used for the symbol text; a
        // value that does not convert turns into 0.
        const auto cell = [&model](int row, int column) {
            return model.data(model.index(row, column), PositionsModel::SortValueRole);
        };
        for (int row = 0; row < model.rowCount(); ++row) {
            BookPosition position;
            position.symbol = model.data(model.index(row, PositionsModel::SymbolColumn)).toString();
            position.quantity = cell(row, PositionsModel::QtyColumn).toInt();
            position.averagePrice = cell(row, PositionsModel::AvgPriceColumn).toDouble();
            position.openPnl = cell(row, PositionsModel::PnlColumn).toDouble();
            positions.append(position);
        }
    }
    win->openPanelByKey(QLatin1String(kPositionsPanelKey));

    const QString symbol = assistantToolSymbol(symbolArgument);
    if (symbol.isEmpty()) {
        int count = 0;
        const double realized = win->todaySimPnl(&count);
        bool liveOpen = false;
        // The journal is asked only when the paper book has nothing to say: rows left flat
        // (a closed position, another venue's row) say nothing either.
        if (std::none_of(positions.cbegin(), positions.cend(),
                         [](const BookPosition& position) { return position.quantity != 0; })) {
            // An empty list gets here too, since none_of is true for no elements. One row of
            // quantity -5 among flat rows is enough to skip the journal and leave liveOpen false.
            TradeFilter filter;
            filter.account = QLatin1String(kLiveAccount);
            const QList<JournalTrade> trades = TradeStore::instance().trades(filter);
            liveOpen = std::any_of(trades.cbegin(), trades.cend(), [](const JournalTrade& trade) { return trade.isOpen(); });
        }
        return QLatin1String(kDirectSpeakMarker) + bookAnswer(positions, total, realized, count, liveOpen);
    }
    QList<BookPosition> onSymbol;
    double sum = 0.0;
    for (const BookPosition& position : std::as_const(positions)) {
        // symbolsMatch decides rather than ==, and the sum is built from the matching rows because
        // the model's total is not split by symbol. No match hands symbolPositionAnswer an empty
        // list and 0.0.
        if (symbolsMatch(position.symbol, symbol)) {
            onSymbol.append(position);
            sum += position.openPnl;
        }
    }
    return QLatin1String(kDirectSpeakMarker) + symbolPositionAnswer(symbol, onSymbol, sum);
}

} // namespace

// Candidates come from the catalogue, the watchlist and the current symbol, upper-cased so that
// the set merges duplicates such as "abc" and "ABC". The set and the aliases are locals passed by
// address, valid for the duration of the call.
QString MainShellWindow::resolveClarifySymbol(const QString& heard) const
{
    QSet<QString> known;
    for (const QString& symbol : symbolCatalog())
        known.insert(symbol.toUpper());
    if (tradeDockState->watchlistWindow) {
        for (const QString& symbol : tradeDockState->watchlistWindow->symbols())
            known.insert(symbol.toUpper());
    }
    if (symbolBus && !symbolBus->symbol().trimmed().isEmpty())
        known.insert(symbolBus->symbol().trimmed().toUpper());
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    return resolveClarifiedSymbol(heard, &aliases, &known);
}

// With ABC current on a trading morning this gives "SHIP STATE: CURRENT SYMBOL: ABC. US CASH
// SESSION: open."; with no symbol the first part is left out.
QString MainShellWindow::shipStateLine() const
{
    QStringList parts;
    const QString symbol = symbolBus ? symbolBus->symbol().trimmed().toUpper() : QString();
    if (!symbol.isEmpty())
        parts << QStringLiteral("CURRENT SYMBOL: %1.").arg(symbol);
    // livenessClock, when set, replaces the system time, so the session can be worked out for
    // another moment. easternClock is given seconds, hence the division by 1000.
    const int64_t nowMs = stripState->livenessClock ? stripState->livenessClock() : QDateTime::currentMSecsSinceEpoch();
    const EasternTime clock = easternClock(nowMs / 1000);
    const bool weekday = clock.weekday >= 1 && clock.weekday <= 5;
    // The range is half-open: minute 570 is open, 959 is the last open minute and 960 is closed.
    // The holiday lookup is reached only for weekdays 1 to 5.
    const bool open = weekday && !isExchangeHoliday(clock.year, clock.month, clock.day)
                      && clock.minuteOfDay >= kCashSessionOpenMinute && clock.minuteOfDay < kCashSessionCloseMinute;
    parts << QStringLiteral("US CASH SESSION: %1.").arg(open ? QStringLiteral("open") : QStringLiteral("closed"));
    return QStringLiteral("SHIP STATE: ") + parts.join(QLatin1Char(' '));
}

} // namespace veltrane
