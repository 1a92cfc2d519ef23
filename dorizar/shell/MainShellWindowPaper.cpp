// The paper books: made on first use, fed with live prints, drawn on the main chart.

#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "journal/TradeStore.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/ShellHelpers.h"
#include "shell/SymbolClassification.h"
#include "ui/Translate.h"

#include <QSettings>

namespace veltrane {

namespace {

constexpr int kHedgingMessageMs = 6000;
constexpr char kHedgingOn[] = "Hedging ON — every entry stands alone with its own bracket (account-wide)";
constexpr char kHedgingOff[] =
    "Hedging OFF — fills net against the position; protective orders shrink and cancel with it (account-wide)";

} // namespace

PaperZorevavEngine* MainShellWindow::ensurePaperEngine()
{
    if (paperEngine)
        return paperEngine;
    auto* engine = new PaperZorevavEngine(this);
    paperEngine = engine;
    engine->setHedgingAllowed(paperHedgingAllowed());
    if (tradeBus && streamClient)
        connect(
            tradeBus, &TradeBus::tradesReceived, engine,
            [engine](const QList<TradeTick>& batch) {
                for (const TradeTick& print : batch)
                    engine->onLiveTrade(print.symbol, print.price);
            },
            Qt::QueuedConnection);
    connect(engine, &PaperZorevavEngine::filled, this, &MainShellWindow::onPaperFilled);
    connect(engine, &PaperZorevavEngine::bracketArmed, this, [](const QString& symbol, double stopPx, double targetPx) {
        TradeStore::instance().setPlannedStopTarget(symbol, stopPx, targetPx, QStringLiteral("PAPER"), QString());
    });
    // The main chart draws the paper book of its own symbol (a chart on ES shows ESZ5).
    connect(engine, &PaperZorevavEngine::orderBookChanged, this, [this, engine](const QString& symbol) {
        if (!matchesChartSymbol(symbol))
            return;
        chartCanvas->setWorkingPaperOrders(engine->ordersFor(symbol));
        chartCanvas->markFrameDirty();
    });
    connect(engine, &PaperZorevavEngine::positionChanged, this, [this, engine](const QString& symbol) {
        if (!matchesChartSymbol(symbol))
            return;
        chartCanvas->setPaperPosition(engine->positionFor(symbol.toUpper()));
        chartCanvas->markFrameDirty();
    });
    engine->restoreState(QStringLiteral("paper"));
    return engine;
}

void MainShellWindow::setPaperHedging()
{
    ++paperHedgingToggleRequests;
    PaperZorevavEngine* engine = ensurePaperEngine();
    const bool allowed = !engine->hedgingAllowed();
    QSettings().setValue(QLatin1String(kPaperHedgingAllowedKey), allowed);
    engine->setHedgingAllowed(allowed);
    if (optionsPaperEngine)
        optionsPaperEngine->setHedgingAllowed(allowed);
    showStatus(*this, translate(QString::fromUtf8(allowed ? kHedgingOn : kHedgingOff)), kHedgingMessageMs);
}

} // namespace veltrane
