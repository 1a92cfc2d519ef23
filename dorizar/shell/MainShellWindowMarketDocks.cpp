#include "shell/MainShellWindow.h"

#include "alerts/AlertsWindow.h"
#include "journal/LevelsStore.h"
#include "localfeed/AlertWebhook.h"
#include "marketdata/BarFeed.h"
#include "marketdata/DepthBook.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/framework/EconCalendarWindow.h"
#include "panels/framework/ScannerWindow.h"
#include "panels/framework/SymbolQuoteWindow.h"
#include "panels/gamma/GexProfileWindow.h"
#include "panels/gamma/OptionsChainWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TimeSalesWindow.h"
#include "profiles/TpoV2Window.h"
#include "replay/GameFilmWindow.h"
#include "services/Logger.h"
#include "shell/DockPlacement.h"
#include "shell/ShellHelpers.h"
#include "ui/Translate.h"
#include "zorevav/DataFreshness.h"
#include "ui/TurretStrip.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace veltrane {

namespace {

constexpr int kAlertMessageMs = 8000;
constexpr int kGammaFollowUpMs = 1200;
constexpr double kCalendarActivity = 0.6;

struct MarketPanel {
    const char* key;
    const char* objectName;
    const char* title;
};

constexpr MarketPanel kMarketPanels[] = {
    {"gexProfile", "gex-profile-panel", "Gamma Stream"},
    {"tpoV2", "tpo-v2-panel", "TPO"},
    {"footprintV2", "footprint-v2-panel", "Footprint"},
    {"timeSales", "time-and-sales-panel", "Time & Sales"},
    {"optionsChain", "options-chain-panel", "Options Chain"},
    {"symbolQuote", "symbol-quote-panel", "Quote"},
    {"alerts", "alerts-panel", "Alerts"},
    {"scanner", "scanner-panel", "Scanner"},
    {"econCalendar", "econ-calendar-panel", "Calendar"},
};

const MarketPanel* findMarketPanel(const QString& key)
{
    const auto* it = std::find_if(std::begin(kMarketPanels), std::end(kMarketPanels),
                                  [&key](const MarketPanel& panel) { return key == QLatin1String(panel.key); });
    return it == std::end(kMarketPanels) ? nullptr : it;
}

QString gammaTitle(const QString& symbol)
{
    return translate(QStringLiteral("Gamma Stream · %1")).arg(symbol);
}

QString price2(double value)
{
    return QString::number(value, 'f', 2);
}

// A print whose numbers can be read at all.
bool readablePrint(const TradeTick& print)
{
    return std::isfinite(print.price) && std::isfinite(print.size) && print.size >= 0;
}

double positiveOrZero(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

// The alert as the status line and the log show it; the spacing is part of the text.
QString alertLine(const AlertEntry& entry, double price)
{
    if (entry.isBookAlert()) {
        if (entry.firedDetail.isEmpty())
            return QStringLiteral("ALERT  %1").arg(describeAlert(entry));
        return QStringLiteral("ALERT  %1  %2").arg(entry.symbol, entry.firedDetail);
    }
    return QStringLiteral("ALERT  %1  %2 %3  @  %4")
        .arg(entry.symbol, alertOpSymbol(entry.op), price2(entry.threshold), price2(price));
}

QString turretAlertText(const AlertEntry& entry, double price)
{
    if (entry.isBookAlert()) {
        if (entry.firedDetail.isEmpty())
            return describeAlert(entry);
        return QStringLiteral("%1  %2").arg(entry.symbol, entry.firedDetail);
    }
    return QStringLiteral("%1 %2 %3 @ %4").arg(entry.symbol, alertOpSymbol(entry.op), price2(entry.threshold),
                                                price2(price));
}

// A tab in the area of the anchor dock when it sits in one, else the given side.
void placeBeside(MainShellWindow& shell, ads::CDockWidget* dock, const char* anchorKey, ads::DockWidgetArea fallback)
{
    if (!shell.dockManager)
        return;
    const ads::CDockWidget* anchor = shell.singletonDocks.value(QLatin1String(anchorKey));
    if (anchor && !anchor->isClosed() && anchor->dockAreaWidget()) {
        shell.dockManager->addDockWidgetTabToArea(dock, anchor->dockAreaWidget());
        return;
    }
    shell.dockManager->addDockWidget(fallback, dock);
}

MainShellWindow::DockPlacer placerFor(MainShellWindow& shell, const QString& key)
{
    MainShellWindow* self = &shell;
    if (key == QLatin1String("gexProfile"))
        return [self](ads::CDockWidget* dock) {
            if (!self->dockManager)
                return;
            const ads::CDockWidget* chart = self->singletonDocks.value(QStringLiteral("chartCanvas"));
            self->dockManager->addDockWidget(ads::RightDockWidgetArea, dock, chart ? chart->dockAreaWidget() : nullptr);
        };
    if (key == QLatin1String("symbolQuote"))
        return [self](ads::CDockWidget* dock) { placeBeside(*self, dock, "marketClock", ads::RightDockWidgetArea); };
    if (key == QLatin1String("alerts") || key == QLatin1String("econCalendar"))
        return [self](ads::CDockWidget* dock) { placeBeside(*self, dock, "positions", ads::BottomDockWidgetArea); };
    if (key == QLatin1String("scanner"))
        return [self](ads::CDockWidget* dock) { placeBeside(*self, dock, "watchlist", ads::LeftDockWidgetArea); };
    return [self](ads::CDockWidget* dock) {
        if (self->dockManager)
            self->dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
    };
}

// Replay docks open over the main window's screen, inset from its edges.
QRect gameFilmGeometry(const QRect& screen)
{
    const int w = std::min(screen.width() - 80, 1560);
    const int h = std::min(screen.height() - 80, 940);
    const int x = std::max(screen.left(), std::min(screen.right() - w, screen.left() + 80));
    const int y = std::max(screen.top(), std::min(screen.bottom() - h, screen.top() + 60));
    return {x, y, w, h};
}

} // namespace

// -- the market panels' windows --

QWidget* MainShellWindow::buildMarketPanel(const QString& key, ads::CDockWidget* dock)
{
    if (!dock)
        return nullptr;

    if (key == QLatin1String("gexProfile")) {
        auto* window = new GexProfileWindow(engine_, symbolBus, dock);
        gexProfileWindow = window;
        dock->setWindowTitle(dockTitleWithSymbol(QStringLiteral("Gamma Stream"), window->symbol()));
        // A pinned window keeps its own symbol while the bus moves on.
        if (symbolBus)
            connect(symbolBus, &SymbolBus::symbolChanged, dock, [this, dock] {
                if (gexProfileWindow)
                    dock->setWindowTitle(dockTitleWithSymbol(QStringLiteral("Gamma Stream"), gexProfileWindow->symbol()));
            });
        connect(window, &GexProfileWindow::pinnedSymbolChanged, this, &MainShellWindow::retitleGexDock);
        connect(window, &GexProfileWindow::gammaAlertsToggled, this, &MainShellWindow::setGammaAlertsArmed);
        window->gammaAlertsArmed = gammaArmedSymbols.contains(canonicalSymbol(window->symbol()));
        window->update();
        refreshSymbolContext();
        QTimer::singleShot(kGammaFollowUpMs, this, [this] {
            if (gexProfileWindow)
                refreshSymbolContext();
        });
        return window;
    }

    if (key == QLatin1String("tpoV2") || key == QLatin1String("footprintV2")) {
        const bool tpo = key == QLatin1String("tpoV2");
        const QString title = tpo ? QStringLiteral("TPO") : QStringLiteral("Footprint");
        QString MainShellWindow::*stored = tpo ? &MainShellWindow::tpoTradeSymbol : &MainShellWindow::footprintTradeSymbol;
        QWidget* window = nullptr;
        QString symbol;
        // The same wiring for both; only the window class and its subscription differ.
        const auto wire = [&](auto* profile) {
            using Window = std::remove_pointer_t<decltype(profile)>;
            window = profile;
            symbol = profile->symbol();
            const QPointer<Window> guard = profile;
            joinLinkGroup(dock, [this, guard, dock, stored, title](const QString& groupSymbol) {
                if (!guard)
                    return;
                retargetTradeSubscription(this->*stored, groupSymbol);
                guard->setSymbol(groupSymbol);
                dock->setWindowTitle(dockTitleWithSymbol(title, groupSymbol));
            });
            // A symbol typed into the window takes the dock out of its link group.
            connect(profile, &Window::userPickedSymbol, this, [this, dock, stored, title](const QString& picked) {
                retargetTradeSubscription(this->*stored, picked);
                setDockLinkGroup(linkGroupManager, dock, 0);
                dock->setWindowTitle(dockTitleWithSymbol(title, picked));
            });
        };
        if (tpo) {
            auto* profile = new TpoV2Window(engine_, dock);
            tpoV2Window = profile;
            wire(profile);
        } else {
            auto* profile = new FootprintV2Window(engine_, dock);
            footprintV2Window = profile;
            wire(profile);
        }
        retargetTradeSubscription(this->*stored, symbol);
        dock->setWindowTitle(dockTitleWithSymbol(title, symbol));
        return window;
    }

    if (key == QLatin1String("timeSales")) {
        // The tape's title is never translated and its dock keeps its historic name.
        dock->setObjectName(QStringLiteral("time-and-sales-panel"));
        dock->setProperty("i18nEnglish", QVariant());
        auto* window = new TimeSalesWindow(dock);
        timeSalesWindow = window;
        dock->setWindowTitle(QStringLiteral("Time & Sales"));
        if (symbolBus) {
            connect(symbolBus, &SymbolBus::symbolChanged, window, &TimeSalesWindow::setSymbol);
            connect(symbolBus, &SymbolBus::symbolChanged, dock, [dock](const QString& symbol) {
                dock->setWindowTitle(dockTitleWithSymbol(QStringLiteral("Time & Sales"), symbol));
            });
            // The tape starts on the bus symbol, so its rows and its title agree.
            if (!symbolBus->symbol().isEmpty())
                window->setSymbol(symbolBus->symbol());
            dock->setWindowTitle(dockTitleWithSymbol(QStringLiteral("Time & Sales"), symbolBus->symbol()));
        }
        if (streamClient && tradeBus)
            connect(tradeBus, &TradeBus::tradesReceived, window,
                    [this](const QList<TradeTick>& batch) { onTimeSalesTrades(batch); }, Qt::QueuedConnection);
        return window;
    }

    if (key == QLatin1String("optionsChain")) {
        auto* window = new OptionsChainWindow(engine_, dock);
        optionsChainWindow = window;
        connect(window, &OptionsChainWindow::openBrokerConnectionsRequested, this, [this] {
            if (connectionsAction)
                connectionsAction->trigger();
        });
        joinLinkGroup(dock, [this](const QString& symbol) {
            switchOptionsChainSymbol(symbol);
            subscribeIbkrOptionsFor(symbol);
            subscribeTastytradeOptionsFor(symbol);
        });
        return window;
    }

    if (key == QLatin1String("symbolQuote")) {
        auto* window = new SymbolQuoteWindow(engine_, dock);
        symbolQuoteWindow = window;
        joinLinkGroup(dock, [this](const QString& symbol) {
            if (!symbolQuoteWindow || symbol == symbolQuoteWindow->symbol)
                return;
            symbolQuoteWindow->setSymbol(symbol);
        });
        if (streamClient)
            connect(streamClient.data(), &WsStreamClient::depthBookReceived, window,
                    [this](const QString& symbol, std::shared_ptr<const DepthBook> book) {
                        onQuoteDepthBook(symbol, std::move(book));
                    },
                    Qt::QueuedConnection);
        return window;
    }

    if (key == QLatin1String("alerts")) {
        auto* window = new AlertsWindow(engine_, symbolBus, dock);
        alertsWindow = window;
        AlertsModel* model = window->model();
        // One fire reaches the turret, the webhook and then the status line, in that order.
        if (turretStrip) {
            turretStrip->wireChannel(TurretStrip::Alerts, QStringLiteral("an alert firing"));
            turretStrip->update();
            connect(model, &AlertsModel::alertFired, this, &MainShellWindow::postAlertToTurret);
        }
        connect(window, &AlertsWindow::modelReloaded, this, &MainShellWindow::reconcileLevelAlerts);
        connect(&LevelsStore::instance(), &LevelsStore::levelsChanged, this, &MainShellWindow::reconcileLevelAlerts);
        connect(model, &QAbstractItemModel::dataChanged, this, &MainShellWindow::syncChartAlertLines);
        connect(model, &QAbstractItemModel::rowsInserted, this, &MainShellWindow::syncChartAlertLines);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &MainShellWindow::syncChartAlertLines);
        connect(model, &QAbstractItemModel::modelReset, this, &MainShellWindow::syncChartAlertLines);
        syncChartAlertLines();
        connect(model, &AlertsModel::alertFired, this, [](const AlertEntry& entry, double price) {
            AlertWebhook::instance().notifyAlertFired(entry, price);
        });
        connect(model, &AlertsModel::externalAlertFired, this, &MainShellWindow::onScannerHit);
        connect(model, &AlertsModel::alertFired, this, &MainShellWindow::onAlertFired);
        return window;
    }

    if (key == QLatin1String("scanner")) {
        auto* window = new ScannerWindow(symbolBus, dock);
        scannerWindow = window;
        connect(window, &ScannerWindow::scanHit, this, &MainShellWindow::onScanHit);
        return window;
    }

    if (key == QLatin1String("econCalendar")) {
        auto* window = new EconCalendarWindow(symbolBus, dock);
        econCalendarWindow = window;
        if (turretStrip) {
            turretStrip->wireChannel(TurretStrip::Econ, QStringLiteral("the economic calendar refreshing"));
            turretStrip->update();
            connect(window->model(), &QAbstractItemModel::modelReset, this, &MainShellWindow::onEconCalendarReset);
        }
        return window;
    }

    return nullptr;
}

ads::CDockWidget* MainShellWindow::createMarketDock(const QString& key)
{
    const MarketPanel* panel = findMarketPanel(key);
    if (!panel)
        return nullptr;
    ads::CDockWidget* dock = makePanelDock(QString::fromLatin1(panel->title));
    dock->setObjectName(QString::fromLatin1(panel->objectName));
    if (QWidget* window = buildMarketPanel(key, dock))
        dock->setWidget(window, ads::CDockWidget::AutoScrollArea);
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
    return dock;
}

ads::CDockWidget* MainShellWindow::openMarketPanel(const QString& key)
{
    const MarketPanel* panel = findMarketPanel(key);
    if (!panel)
        return nullptr;
    return openSingletonPanel(
        key, QString::fromLatin1(panel->title), [this, key](ads::CDockWidget* dock) { return buildMarketPanel(key, dock); },
        placerFor(*this, key));
}

ads::CDockWidget* MainShellWindow::createGexProfileDock() { return createMarketDock(QStringLiteral("gexProfile")); }
ads::CDockWidget* MainShellWindow::createTpoV2Dock() { return createMarketDock(QStringLiteral("tpoV2")); }
ads::CDockWidget* MainShellWindow::createFootprintV2Dock() { return createMarketDock(QStringLiteral("footprintV2")); }
ads::CDockWidget* MainShellWindow::createTimeSalesDock() { return createMarketDock(QStringLiteral("timeSales")); }
ads::CDockWidget* MainShellWindow::createOptionsChainDock() { return createMarketDock(QStringLiteral("optionsChain")); }
ads::CDockWidget* MainShellWindow::createSymbolQuoteDock() { return createMarketDock(QStringLiteral("symbolQuote")); }
ads::CDockWidget* MainShellWindow::createAlertsDock() { return createMarketDock(QStringLiteral("alerts")); }
ads::CDockWidget* MainShellWindow::createScannerDock() { return createMarketDock(QStringLiteral("scanner")); }
ads::CDockWidget* MainShellWindow::createEconCalendarDock() { return createMarketDock(QStringLiteral("econCalendar")); }

void MainShellWindow::onAddGexProfilePanel() { openMarketPanel(QStringLiteral("gexProfile")); }
void MainShellWindow::onAddTpoV2Panel() { openMarketPanel(QStringLiteral("tpoV2")); }
void MainShellWindow::onAddFootprintV2Panel() { openMarketPanel(QStringLiteral("footprintV2")); }
void MainShellWindow::onAddTimeSalesPanel() { openMarketPanel(QStringLiteral("timeSales")); }
void MainShellWindow::onAddOptionsChainPanel() { openMarketPanel(QStringLiteral("optionsChain")); }
void MainShellWindow::onAddSymbolQuotePanel() { openMarketPanel(QStringLiteral("symbolQuote")); }
void MainShellWindow::onAddAlertsPanel() { openMarketPanel(QStringLiteral("alerts")); }
void MainShellWindow::onAddScannerPanel() { openMarketPanel(QStringLiteral("scanner")); }
void MainShellWindow::onAddEconCalendarPanel() { openMarketPanel(QStringLiteral("econCalendar")); }

// -- extra gamma and replay docks --

ads::CDockWidget* MainShellWindow::openExtraGexDock(const QString& symbol, const QString& objectName)
{
    const int number = ++extraPanelCounter;
    const QString title = gammaTitle(symbol);
    auto* dock = new ads::CDockWidget(title);
    dock->setObjectName(objectName.isEmpty() ? QStringLiteral("gexExtra#%1").arg(number) : objectName);
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
    auto* window = new GexProfileWindow(engine_, symbolBus, dock);
    window->setSymbol(symbol);
    dock->setWidget(window, ads::CDockWidget::AutoScrollArea);

    const QPointer<ads::CDockWidget> guard = dock;
    connect(window, &GexProfileWindow::pinnedSymbolChanged, this, [this, guard](const QString& pinned) {
        retitleExtraGexDock(guard, pinned);
    });
    connect(window, &GexProfileWindow::gammaAlertsToggled, this, &MainShellWindow::setGammaAlertsArmed);
    if (tradeBus)
        connect(tradeBus, &TradeBus::tradesReceived, window,
                [this, window](const QList<TradeTick>& batch) { onGammaSpotTrades(window, batch); });
    connect(dock, &QObject::destroyed, this,
            [this](QObject* gone) { forgetExtraPanel(QStringLiteral("gexProfile"), gone); });
    extraPanelRegistry.append({dock, window, QStringLiteral("gexProfile"), symbol, title});
    return dock;
}

GameFilmWindow* MainShellWindow::ensureGameFilmDock(const QString& symbol, bool drill, const QString& title, bool blind,
                                                    qint64 retradeTradeId)
{
    // Drills, blind mode and re-trades come with the replay windows.
    Q_UNUSED(drill);
    Q_UNUSED(blind);
    Q_UNUSED(retradeTradeId);
    const int number = ++extraPanelCounter;
    auto* dock = new ads::CDockWidget(title);
    dock->setObjectName(QStringLiteral("gameFilm#%1").arg(number));
    auto* window = new GameFilmWindow(dock);
    dock->setWidget(window, ads::CDockWidget::AutoScrollArea);
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, true);
    extraPanelRegistry.append({dock, window, QStringLiteral("gameFilm"), symbol, title});
    connect(dock, &QObject::destroyed, this,
            [this](QObject* gone) { forgetExtraPanel(QStringLiteral("gameFilm"), gone); });

    if (dockManager) {
        if (ads::CFloatingDockContainer* container = dockManager->addDockWidgetFloating(dock)) {
            container->setGeometry(gameFilmGeometry(screenAvailableGeometry(screenIndexOf(this))));
            container->show();
            container->raise();
            container->activateWindow();
        }
    }
    dock->toggleView(true);
    dock->raise();
    dock->setAsCurrentTab();
    return window;
}

// -- gamma --

void MainShellWindow::retitleGexDock(const QString& symbol)
{
    if (ads::CDockWidget* dock = singletonDocks.value(QStringLiteral("gexProfile")))
        dock->setWindowTitle(gammaTitle(symbol));
    if (barFeed)
        barFeed->watchSymbol(symbol);
    refreshSymbolContext();
    if (gexProfileWindow) {
        gexProfileWindow->gammaAlertsArmed = gammaArmedSymbols.contains(canonicalSymbol(symbol));
        gexProfileWindow->update();
    }
}

void MainShellWindow::retitleExtraGexDock(ads::CDockWidget* dock, const QString& symbol)
{
    if (dock)
        dock->setWindowTitle(gammaTitle(symbol));
}

void MainShellWindow::setGammaAlertsArmed(const QString& symbol, bool armed)
{
    const QString key = canonicalSymbol(symbol);
    if (key.isEmpty())
        return;
    if (!armed) {
        gammaArmedSymbols.removeAll(key);
        return;
    }
    if (!gammaArmedSymbols.contains(key))
        gammaArmedSymbols.append(key);
}

void MainShellWindow::refreshSymbolContext()
{
    // The market context (levels, gamma, news of the symbol) comes with its own panels.
    ++symbolContextRefreshes;
}

void MainShellWindow::onGammaSpotTrades(GexProfileWindow* window, const QList<TradeTick>& batch)
{
    if (!window)
        return;
    for (const TradeTick& print : batch) {
        if (!readablePrint(print) || print.price <= 0 || !symbolsMatch(window->symbol(), print.symbol))
            continue;
        window->pushSpot(print.price);
        if (print.price == window->currentSpot())
            continue;
        window->setCurrentSpot(print.price);
        window->pictureDirty = true;
        window->update();
    }
}

// -- profiles and tape --

void MainShellWindow::retargetTradeSubscription(QString& storedSymbol, const QString& symbol)
{
    if (!streamClient)
        return;
    const QString next = canonicalSymbol(symbol);
    if (next.isEmpty() || next == storedSymbol)
        return;
    // Subscribing first keeps the tape gap-free when both symbols share a feed.
    QMetaObject::invokeMethod(streamClient.data(), "subscribeTrades", Qt::QueuedConnection, Q_ARG(QString, next));
    if (!storedSymbol.isEmpty())
        QMetaObject::invokeMethod(streamClient.data(), "unsubscribeTrades", Qt::QueuedConnection,
                                  Q_ARG(QString, storedSymbol));
    storedSymbol = next;
}

void MainShellWindow::joinLinkGroup(ads::CDockWidget* dock, const std::function<void(const QString& symbol)>& onSymbol)
{
    if (!linkGroupManager || !dock || !onSymbol)
        return;
    connect(linkGroupManager, &LinkGroupManager::groupSymbolChanged, dock,
            [this, dock, onSymbol](int group, const QString& symbol) {
                if (group > 0 && linkGroupManager && group == linkGroupManager->groupOf(dock->objectName()))
                    onSymbol(symbol);
            });
}

void MainShellWindow::onTimeSalesTrades(const QList<TradeTick>& batch)
{
    TimeSalesWindow* window = timeSalesWindow;
    if (!window)
        return;
    // Plain text comparison: a dated contract of the tape's symbol is another tape.
    const QString wanted = window->symbol().toUpper();
    const int64_t nowMs = depthClockMs();
    TimeSalesModel* model = window->model();
    for (const TradeTick& print : batch) {
        if (!readablePrint(print) || print.symbol.toUpper() != wanted)
            continue;
        model->addPrint(print.symbol, print.price, print.size, print.isBuy ? TimeSalesModel::Lift : TimeSalesModel::Hit);
        window->countPrint();
        window->notePrintTime(nowMs);
        window->updatePrintRate(nowMs);
    }
    if (!window->emptyOverlay()->isHidden() && model->rowCount() > 0)
        window->emptyOverlay()->hide();
}

// -- options chain and quote --

void MainShellWindow::switchOptionsChainSymbol(const QString& symbol)
{
    OptionsChainWindow* window = optionsChainWindow;
    if (!window || symbol.isEmpty() || symbol == window->symbol())
        return;
    window->setSymbol(symbol);
    window->clearSymbolState();
    const QString remembered = window->rememberedExpiry(symbol);
    if (remembered.isEmpty()) {
        window->rebuildWorkspace();
    } else {
        window->selectExpiry(remembered);
        window->model()->setRows({});
        window->updateHeader();
    }
    window->fetchChain();
}

void MainShellWindow::subscribeIbkrOptionsFor(const QString& symbol)
{
    // The IBKR option feed is not attached to this terminal yet: nothing to subscribe.
    Q_UNUSED(symbol);
}

void MainShellWindow::subscribeTastytradeOptionsFor(const QString& symbol)
{
    // The tastytrade option feed is not attached to this terminal yet: nothing to subscribe.
    Q_UNUSED(symbol);
}

void MainShellWindow::onQuoteDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    SymbolQuoteWindow* window = symbolQuoteWindow;
    if (!window || !book || !symbolsMatch(window->symbol, symbol))
        return;
    window->bestBid = positiveOrZero(book->bestBid);
    window->bestAsk = positiveOrZero(book->bestAsk);
    window->quoteMs = window->bestBid > 0 || window->bestAsk > 0 ? depthClockMs() : 0;
    if (window->quoteMs > 0)
        noteSymbolUpdate(window->symbol, FreshnessKind::LiveBook, window->quoteMs, 0);
}

// -- alerts, scanner and calendar --

void MainShellWindow::onAlertFired(const AlertEntry& entry, double price)
{
    const QString line = alertLine(entry, price);
    statusBar()->showMessage(line, kAlertMessageMs);
    if (alertsLabel) {
        const int armed = alertsWindow ? alertsWindow->model()->armedUnfiredCount() : 0;
        alertsLabel->setText(
            entry.isBookAlert()
                ? translate(QStringLiteral("ALERTS  %1 ARMED  -  LAST %2 BOOK")).arg(armed).arg(entry.symbol)
                : translate(QStringLiteral("ALERTS  %1 ARMED  -  LAST %2 @ %3"))
                      .arg(armed)
                      .arg(entry.symbol, price2(price)));
    }
    logFormat(LogLevel::Info, "Shell received alertFired — {}", line.toStdString());
}

void MainShellWindow::postAlertToTurret(const AlertEntry& entry, double price)
{
    if (turretStrip)
        turretStrip->setChannel(TurretStrip::Alerts, turretAlertText(entry, price), 1.0);
}

void MainShellWindow::onScannerHit(const QString& symbol, const QString& what)
{
    Q_UNUSED(symbol);
    statusBar()->showMessage(what, kAlertMessageMs);
}

void MainShellWindow::onScanHit(const QString& symbols, const QString& label)
{
    if (alertsWindow)
        alertsWindow->model()->noteExternalFire(symbols, label);
}

void MainShellWindow::syncChartAlertLines()
{
    // The main chart draws its symbol's armed price alerts once the chart is built.
    ++chartAlertLineSyncs;
}

void MainShellWindow::reconcileLevelAlerts()
{
    // Level alerts whose level is gone are retired once levels carry alerts.
    ++levelAlertReconciles;
}

void MainShellWindow::onEconCalendarReset()
{
    if (turretStrip)
        turretStrip->setChannel(TurretStrip::Econ, QStringLiteral("calendar refreshed"), kCalendarActivity);
}

} // namespace veltrane
