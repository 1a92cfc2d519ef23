#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "journal/LevelObject.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/Symbols.h"
#include "paper/AutoDuza.h"
#include "replay/SessionRecorder.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "settings/PreferenceKeys.h"
#include "shell/ShellAutoDuzaState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellContextParts.h"
#include "shell/ShellContextState.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellHelpers.h"
#include "shell/TradeOutcomeTags.h"
#include "ui/PanelFont.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace veltrane {

void MainShellWindow::showVitalsLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    if (!vitalsButton) {
        auto* button = new QPushButton(this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(panelFont(9, 700));
        button->setStyleSheet(QString::fromLatin1(kVitalsButtonStyle).arg(QLatin1String(kVitalsButtonColor)));
        statusBar()->addPermanentWidget(button, 0);
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, button, &QWidget::hide);
        connect(button, &QPushButton::clicked, button, &QWidget::hide);
        vitalsButton = button;
        vitalsHideTimer = timer;
    }
    vitalsButton->setText(lines.join(QLatin1String(kVitalsLineJoin)));
    vitalsButton->setToolTip(translate(QString::fromLatin1(kVitalsTooltip))
                                 .arg(QString::number(vitalsBaseline.trades), QString::number(vitalsBaseline.sessions)));
    vitalsButton->show();
    vitalsHideTimer->start(kVitalsButtonShownMs);
    for (const QString& line : lines) {
        ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromLatin1(kVitalsToastTitle)), line);
        logFormat(LogLevel::Info, "Cockpit vitals: {}", line.toStdString());
    }
}

namespace {

// The film is read from a little before the first entry, so that entry's fill is seen.
constexpr qint64 kFilmLeadMs = 5000;
constexpr char kMoveFitThreadName[] = "vitals-move-fit";

// Only a level the market has touched says something about the trader's entry: its price,
// and a zone's other edge too.
QList<double> outcomeLevelPrices(const QList<LevelObject>& touched)
{
    QList<double> prices;
    for (const LevelObject& level : touched) {
        if (level.price1 > 0)
            prices.append(level.price1);
        if (level.kind == LevelObject::kZone && level.price2 > 0)
            prices.append(level.price2);
    }
    return prices;
}

// Adds each outcome tag the trade lacks; a trade gone meanwhile gets none and makes no tag.
// A tag the journal lacks is made by its writer and put on the trade once it landed.
void tagTradeOutcome(qint64 tradeId, const QStringList& names)
{
    TradeStore& store = TradeStore::instance();
    if (names.isEmpty() || !store.tradeById(tradeId))
        return;
    for (const QString& name : names)
        store.addTagNamed(tradeId, name, kOutcomeTagKind, outcomeTagColorIndex(name));
}

} // namespace

void MainShellWindow::classifyTradeOutcome(qint64 tradeId)
{
    TradeStore& store = TradeStore::instance();
    JournalTrade trade;
    if (tradeId <= 0 || !store.tradeById(tradeId, trade) || isDrillOrReplayJournalAccount(trade.account))
        return;

    const QString root = canonicalMarketSymbol(trade.symbol);
    QList<double> walls;
    if (!root.isEmpty())
        for (const DorizarGexLevel& level : gammaState->gexLevelCache.value(root))
            if (std::isfinite(level.price) && level.price > 0)
                walls.append(level.price);

    QStringList searched = {trade.symbol, root};
    const QString chartSymbol = chartCanvas ? chartCanvas->symbol() : QString();
    if (!chartSymbol.isEmpty() && !searched.contains(chartSymbol, Qt::CaseInsensitive))
        searched.append(chartSymbol);

    // The levels are read off the GUI thread; the trade, walls and tick are those of the
    // close. The journal may give the trade another id meanwhile (a refused write): the
    // tags follow it.
    ++contextState->tradeOutcomeReads;
    const auto id = std::make_shared<qint64>(tradeId);
    const QMetaObject::Connection follow =
        connect(&store, &TradeStore::tradeIdChanged, this, [id](qint64 oldId, qint64 newId) {
            if (*id == oldId)
                *id = newId;
        });
    const double tick = tickSizeForSymbol(trade.symbol);
    LevelsStore::instance().touchedLevelsAsync(
        this, searched, [this, id, follow, trade, walls, tick](const QList<LevelObject>& touched) {
            disconnect(follow);
            tagTradeOutcome(*id, classifyVitalsOutcome(trade, walls, outcomeLevelPrices(touched), tick));
            ++contextState->tradeOutcomeReadsLanded;
        });
}

QStringList MainShellWindow::evaluateCockpitVitals(qint64 tradeId, bool atEntry)
{
    // The vitals only state: every refusal is silent.
    TradeStore& store = TradeStore::instance();
    if (store.isImporting() || !settingValue(QLatin1String(kRiskVitalsEnabledKey), true).toBool())
        return {};
    if (autoDuzaState->autoDuza && settingValue(QLatin1String(kAutoDuzaArmedSetting), false).toBool())
        return {};
    JournalTrade trade;
    if (!store.tradeById(tradeId, trade) || trade.closeMs >= 1 || !isVitalsCountedAccount(trade))
        return {};
    const qint64 now = contextNowMs(this);
    if (atEntry ? now - trade.openMs > kVitalsEntryWindowMs : !(trade.qtyMax > evaluatedSizes.value(tradeId, 0.0)))
        return {};
    const qint64 dayStart = tradeDayStartMs(now);
    const auto tradeDay = [](int64_t ms) { return newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)); };
    const QDate today = tradeDay(now);
    if (today != baselineDate) {
        evaluatedSizes.clear();
        moveCounts.clear();
    }
    evaluatedSizes.insert(tradeId, trade.qtyMax);

    const VitalsJournalRead read = readVitalsJournal(store, dayStart, today == baselineDate, baselineHistoryCount);
    const int history = read.historyCount;
    const bool recompute = read.withHistory;
    const VitalsTripSet trips = collectVitalsTrips(read.trades, tradeId, dayStart, today, tradeDay, recompute);
    if (recompute) {
        vitalsBaseline = computeVitalsBaseline(trips.history);
        baselineDate = today;
        baselineHistoryCount = history;
        scheduleVitalsMoveFit(trips.history, dayStart, today);
        logFormat(LogLevel::Info, "Cockpit vitals baseline: {} trades over {} sessions, median gap {:.1f} min{}",
                  vitalsBaseline.trades, vitalsBaseline.sessions, vitalsBaseline.medianGapMin,
                  hasVitalsHistory(vitalsBaseline) ? "" : " (not enough history: nothing is stated)");
    }
    const QStringList lines = vitalsSizeAndCadenceLines(vitalsBaseline, trips.today, trips.currentIndex, atEntry,
                                                        [](const QString& english) { return translate(english); });
    showVitalsLines(lines);
    return lines;
}

void MainShellWindow::noteVitalsMove(const QString& symbol)
{
    // Imported fills, the automated duza's own trades and a switched-off vitals say nothing.
    if (TradeStore::instance().isImporting() || !settingValue(QLatin1String(kRiskVitalsEnabledKey), true).toBool())
        return;
    if (autoDuzaState->autoDuza && settingValue(QLatin1String(kAutoDuzaArmedSetting), false).toBool())
        return;
    TradeFilter open;
    open.symbol = symbol.trimmed();
    open.excludeAccount = QLatin1String(kVitalsSimAccount);
    open.excludeFillSource = QLatin1String(kTheoFillSource);
    const QList<JournalTrade> trades = TradeStore::instance().trades(open);
    // The open trades come first; a drill, replay or duza trade among them is not the trader's.
    auto openTrade = trades.cend();
    for (auto it = trades.cbegin(); it != trades.cend() && it->isOpen(); ++it) {
        if (isVitalsCountedAccount(*it)) {
            openTrade = it;
            break;
        }
    }
    if (openTrade == trades.cend())
        return;
    const JournalTrade& trade = *openTrade;
    const int moves = ++moveCounts[trade.id];

    // The trade day and the translator the vitals read their lines through.
    const auto tradeDay = [](qint64 ms) { return newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)); };
    const std::function<QString(const QString&)> translator = [](const QString& english) { return translate(english); };
    const qint64 now = contextNowMs(this);
    const QDate today = tradeDay(now);
    if (moveBaselineDate == today) {
        const QString line = vitalsMoveLine(moveBaseline, trade.symbol.trimmed().toUpper(), moves, translator);
        if (!line.isEmpty())
            showVitalsLines({line});
        return;
    }
    // The first move of a trade date states nothing; it fits the habit for the next ones.
    TradeFilter closed = open;
    closed.symbol.clear();
    closed.includeOpen = false;
    const qint64 dayStart = tradeDayStartMs(now);
    const VitalsTripSet trips =
        collectVitalsTrips(TradeStore::instance().trades(closed), 0, dayStart, today, tradeDay, true);
    scheduleVitalsMoveFit(trips.history, dayStart, today);
}

void MainShellWindow::scheduleVitalsMoveFit(const QList<VitalsTrip>& trips, qint64 dayStartMs, const QDate& tradeDate)
{
    // A request while a fit runs is dropped, not queued.
    if (moveFitRunning)
        return;
    moveFitRunning = true;
    qint64 windowStart = dayStartMs;
    for (const VitalsTrip& trip : trips)
        if (trip.openMs > 0)
            windowStart = std::min<qint64>(windowStart, trip.openMs);
    auto result = std::make_shared<VitalsMoveBaseline>();
    const QString folder = SessionRecorder::instance().dir();

    // The worker touches only its own copies and the result, read here after it finished.
    QThread* thread = QThread::create([trips, windowStart, dayStartMs, folder, result] {
        QList<OrderMoveEvent> events;
        for (const SessionEvent& event : loadSessionEvents(folder, windowStart - kFilmLeadMs, dayStartMs))
            events.append(OrderMoveEvent{event.tMs, sessionEventTypeName(event.type), event.symbol, event.detail});
        *result = orderMoveBaseline(trips, buildOrderMoveIndex(events));
    });
    thread->setObjectName(QLatin1String(kMoveFitThreadName));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, result, tradeDate] {
        moveFitRunning = false;
        moveBaseline = *result;
        moveBaselineDate = tradeDate;
        logFormat(LogLevel::Info, "Cockpit vitals order moves: {} trades the film saw from the entry, 90th percentile {}{}",
                  moveBaseline.trades, moveBaseline.p90, moveBaseline.p90 < 0 ? " (not enough: nothing is stated)" : "");
    });
    thread->start();
}

} // namespace veltrane
