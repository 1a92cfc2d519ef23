#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/WsStreamClient.h"
#include "panels/boards/MarketBoardWindow.h"
#include "services/Logger.h"
#include "shell/PanelKeys.h"
#include "shell/ShellInvoke.h"
#include "shell/WorkspacePresets.h"
#include "ui/Translate.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <array>
#include <initializer_list>
#include <string_view>

namespace veltrane {

namespace {

using namespace std::string_view_literals;

constexpr int kFirstFitDelayMs = 60;
constexpr int kSecondFitDelayMs = 320;
constexpr int kThumbnailDelayMs = 700;
constexpr int kAppliedMessageMs = 3000;
constexpr int kUnknownPresetMessageMs = 5000;

constexpr std::array kEquityFuturesRoots{"ES"sv, "NQ"sv, "YM"sv, "RTY"sv, "CL"sv, "GC"sv,
                                         "SI"sv, "ZB"sv, "ZN"sv, "6E"sv, "6J"sv, "HG"sv};
constexpr std::array kMultiDomSymbols{"ES"sv, "NQ"sv, "QQQ"sv, "SPY"sv};

struct GexBoardCell {
    std::string_view symbol;
    int viewMode;
    std::string_view tag;
};
constexpr std::array kGexBoardCells{GexBoardCell{"ES", 0, "spot"}, GexBoardCell{"NQ", 0, "spot"},
                                    GexBoardCell{"ES", 2, "levels"}, GexBoardCell{"NQ", 2, "levels"}};

QString text(std::string_view value)
{
    return QString::fromLatin1(value.data(), qsizetype(value.size()));
}

// Wireframes of applied presets, read back by the Presets menu and the templates dialog.
void storePresetWireframe(const QString& id, const QByteArray& state)
{
    if (id.isEmpty() || state.isEmpty())
        return;
    QSettings().setValue(QStringLiteral("presetWireframes/") + id, state);
}

// The dock key each add-panel slot fills ("onAddDomV2Panel" fills "domV2").
const QHash<QByteArray, QString>& dockKeysByOpener()
{
    static const QHash<QByteArray, QString> byOpener = [] {
        QHash<QByteArray, QString> map;
        for (const SingletonPanelKey& row : singletonPanelKeys()) {
            if (!row.dockKey.isEmpty() && !map.contains(row.opener))
                map.insert(row.opener, row.dockKey);
        }
        return map;
    }();
    return byOpener;
}

// The steps a preset is written in; every step skips a null dock.
class PresetSteps {
public:
    explicit PresetSteps(MainShellWindow& shell) : shell_(shell), manager_(*shell.dockManager) {}

    MainShellWindow& shell() { return shell_; }

    // Opens a singleton panel by name and hands back the dock its slot filled.
    ads::CDockWidget* open(std::string_view panel)
    {
        const QByteArray opener = QByteArrayLiteral("onAdd") + QByteArray(panel.data(), qsizetype(panel.size())) +
                                  QByteArrayLiteral("Panel");
        shell_.runPanelOpener(opener);
        const QString dockKey = dockKeysByOpener().value(opener);
        return dockKey.isEmpty() ? nullptr : shell_.singletonDocks.value(dockKey).data();
    }

    void openAll(std::initializer_list<std::string_view> panels)
    {
        for (const std::string_view panel : panels)
            open(panel);
    }

    ads::CDockWidget* named(const QString& objectName) { return manager_.findDockWidget(objectName); }

    void at(ads::CDockWidget* dock, ads::DockWidgetArea area)
    {
        if (dock)
            manager_.addDockWidget(area, dock);
    }

    // A new area below or to the right of the anchor's area; the whole workspace's side
    // when the anchor is in none.
    void beside(ads::CDockWidget* dock, ads::DockWidgetArea side, ads::CDockWidget* anchor)
    {
        if (!dock)
            return;
        ads::CDockAreaWidget* area = anchor ? anchor->dockAreaWidget() : nullptr;
        manager_.addDockWidget(side, dock, area);
    }

    void below(ads::CDockWidget* dock, ads::CDockWidget* anchor) { beside(dock, ads::BottomDockWidgetArea, anchor); }
    void rightOf(ads::CDockWidget* dock, ads::CDockWidget* anchor) { beside(dock, ads::RightDockWidgetArea, anchor); }

    void tab(ads::CDockWidget* dock, ads::CDockWidget* anchor)
    {
        if (!dock)
            return;
        if (ads::CDockAreaWidget* area = anchor ? anchor->dockAreaWidget() : nullptr)
            manager_.addDockWidgetTabToArea(dock, area);
        else
            manager_.addDockWidget(ads::CenterDockWidgetArea, dock);
    }

    void current(std::initializer_list<ads::CDockWidget*> docks)
    {
        for (ads::CDockWidget* dock : docks) {
            if (dock)
                dock->setAsCurrentTab();
        }
    }

    void show(std::initializer_list<ads::CDockWidget*> docks)
    {
        for (ads::CDockWidget* dock : docks) {
            if (dock)
                dock->toggleView(true);
        }
    }

    // A symbol rule of a preset; nothing without a bus.
    void setBusSymbol(const QString& symbol)
    {
        if (shell_.symbolBus)
            shell_.symbolBus->setSymbol(symbol);
    }

private:
    MainShellWindow& shell_;
    ads::CDockManager& manager_;
};

// Layouts made only of open, placement and current steps come with the built-in table.
void builtInLayout(PresetSteps&) {}

ads::CDockWidget* scannerDock(PresetSteps& steps, const char* scannerId)
{
    return steps.named(QStringLiteral("scanner-") + QLatin1String(scannerId));
}

void pennyStocks(PresetSteps& s)
{
    ads::CDockWidget* halts = s.open("Halts");
    ads::CDockWidget* catalysts = s.open("CatalystFeed");
    ads::CDockWidget* corpActions = s.open("CorpActionsFeed");
    ads::CDockWidget* gainers = scannerDock(s, "gainers");
    ads::CDockWidget* mostActive = scannerDock(s, "most_active");
    ads::CDockWidget* premarket = scannerDock(s, "premarket");
    ads::CDockWidget* lowFloat = scannerDock(s, "lowfloat");
    ads::CDockWidget* runners = scannerDock(s, "runners");
    s.at(gainers, ads::LeftDockWidgetArea);
    s.below(mostActive, gainers);
    s.below(catalysts, mostActive);
    s.at(premarket, ads::CenterDockWidgetArea);
    s.below(scannerDock(s, "losers"), premarket);
    s.at(lowFloat, ads::RightDockWidgetArea);
    s.below(runners, lowFloat);
    s.below(halts, runners);
    s.tab(corpActions, halts);
    s.current({gainers});
}

bool isEquityFuturesRoot(const QString& symbol)
{
    for (const std::string_view root : kEquityFuturesRoots) {
        if (symbol == text(root))
            return true;
    }
    return false;
}

void equityResearch(PresetSteps& s)
{
    if (SymbolBus* bus = s.shell().symbolBus) {
        const QString symbol = bus->symbol().trimmed().toUpper();
        if (symbol.isEmpty() || symbol.contains(QLatin1String("PERP")) || isEquityFuturesRoot(symbol))
            bus->setSymbol(QStringLiteral("AAPL"));
    }
    ads::CDockWidget* chart = s.open("ChartCanvasV3");
    ads::CDockWidget* catalysts = s.open("CatalystFeed");
    ads::CDockWidget* master = s.open("SecurityMaster");
    ads::CDockWidget* fundamentals = s.open("Fundamentals");
    ads::CDockWidget* wikiBuzz = s.open("WikiBuzz");
    ads::CDockWidget* ratings = s.open("AnalystRatings");
    ads::CDockWidget* ownership = s.open("InstitutionalOwnership");
    ads::CDockWidget* insider = s.open("InsiderActivity");
    ads::CDockWidget* capitalReturns = s.open("CapitalReturns");
    ads::CDockWidget* profile = s.open("SymbolProfile");
    ads::CDockWidget* blueprint = s.open("CorporateBlueprint");
    s.at(chart, ads::CenterDockWidgetArea);
    s.tab(blueprint, chart);
    s.below(catalysts, chart);
    s.at(master, ads::LeftDockWidgetArea);
    s.below(fundamentals, master);
    s.tab(profile, fundamentals);
    s.tab(capitalReturns, fundamentals);
    s.tab(wikiBuzz, fundamentals);
    s.at(ratings, ads::RightDockWidgetArea);
    s.below(ownership, ratings);
    s.tab(insider, ownership);
    ads::CDockWidget* shortInterest = s.open("ShortInterest");
    ads::CDockWidget* earnings = s.open("EarningsCalendar");
    ads::CDockWidget* optionsChain = s.open("OptionsChain");
    ads::CDockWidget* gex = s.open("GexProfile");
    s.tab(shortInterest, ratings);
    s.tab(earnings, catalysts);
    s.tab(optionsChain, chart);
    s.tab(gex, chart);
    s.current({blueprint, master, ratings, ownership, catalysts});
}

void cryptoDuza(PresetSteps& s)
{
    ads::CDockWidget* chart = s.open("ChartCanvasV3");
    ads::CDockWidget* dom = s.open("DomV2");
    ads::CDockWidget* timeSales = s.open("TimeSales");
    ads::CDockWidget* deribit = s.open("DeribitOptions");
    ads::CDockWidget* funding = s.open("CryptoFunding");
    ads::CDockWidget* openInterest = s.open("CryptoOi");
    ads::CDockWidget* stablecoins = s.open("StablecoinPeg");
    // The symbol as stored: an empty one switches too.
    if (SymbolBus* bus = s.shell().symbolBus; bus && !bus->symbol().contains(QLatin1String("PERP")))
        bus->setSymbol(QStringLiteral("BTC-PERP"));
    s.at(dom, ads::CenterDockWidgetArea);
    s.at(chart, ads::LeftDockWidgetArea);
    s.below(timeSales, chart);
    s.at(deribit, ads::RightDockWidgetArea);
    s.tab(openInterest, deribit);
    s.tab(stablecoins, deribit);
    s.at(funding, ads::BottomDockWidgetArea);
    s.current({dom, chart, deribit});
}

void marketBoardWall(PresetSteps& s, const QString& boardPreset, bool usTape)
{
    ads::CDockWidget* board = s.open("MarketBoard");
    ads::CDockWidget* clock = s.open("MarketClock");
    ads::CDockWidget* chart = usTape ? s.open("ChartCanvasV3") : nullptr;
    ads::CDockWidget* dom = usTape ? s.open("DomV2") : nullptr;
    ads::CDockWidget* timeSales = usTape ? s.open("TimeSales") : nullptr;
    if (MarketBoardWindow* window = s.shell().marketBoardWindow)
        window->selectPreset(boardPreset);
    if (!usTape) {
        s.at(board, ads::CenterDockWidgetArea);
        s.at(clock, ads::RightDockWidgetArea);
        s.current({board});
        return;
    }
    s.setBusSymbol(QStringLiteral("SPY"));
    s.at(board, ads::CenterDockWidgetArea);
    s.below(chart, board);
    s.at(dom, ads::RightDockWidgetArea);
    s.tab(timeSales, dom);
    s.tab(clock, dom);
    s.current({chart, board});
}

void chinaDuza(PresetSteps& s) { marketBoardWall(s, QStringLiteral("cn-main"), false); }
void europeDuza(PresetSteps& s) { marketBoardWall(s, QStringLiteral("eu-ams"), false); }
void usTapeDuza(PresetSteps& s) { marketBoardWall(s, QStringLiteral("us-live"), true); }

void preMarketPrep(PresetSteps& s)
{
    ads::CDockWidget* chart = s.open("ChartCanvasV3");
    ads::CDockWidget* dom = s.open("DomV2");
    ads::CDockWidget* footprint = s.open("FootprintV2");
    ads::CDockWidget* overview = s.open("Overview");
    ads::CDockWidget* watchlist = s.open("Watchlist");
    ads::CDockWidget* calendar = s.open("EconCalendar");
    ads::CDockWidget* news = s.open("NewsFeed");
    ads::CDockWidget* gex = s.open("GexProfile");
    s.at(chart, ads::CenterDockWidgetArea);
    s.at(dom, ads::LeftDockWidgetArea);
    s.below(footprint, dom);
    s.at(overview, ads::RightDockWidgetArea);
    s.tab(gex, overview);
    s.below(watchlist, overview);
    s.at(calendar, ads::BottomDockWidgetArea);
    s.tab(news, calendar);
    s.current({chart, calendar});
}

void oneScreen(PresetSteps& s)
{
    ads::CDockWidget* chart = s.open("ChartCanvasV3");
    ads::CDockWidget* dom = s.open("DomV2");
    ads::CDockWidget* stats = s.open("SessionStats");
    s.at(chart, ads::CenterDockWidgetArea);
    s.rightOf(dom, chart);
    s.at(stats, ads::BottomDockWidgetArea);
    s.current({chart});
}

void flightDeck(PresetSteps& s)
{
    ads::CDockWidget* footprint = s.open("FootprintV2");
    ads::CDockWidget* dom = s.open("DomV2");
    ads::CDockWidget* tpo = s.open("TpoV2");
    ads::CDockWidget* overview = s.open("Overview");
    ads::CDockWidget* watchlist = s.open("Watchlist");
    ads::CDockWidget* deckChart = s.named(QStringLiteral("chartV3-deck-ES"));
    ads::CDockWidget* heatChart = s.named(QStringLiteral("chartV3-deck-HEAT"));
    s.at(dom, ads::CenterDockWidgetArea);
    s.below(deckChart, dom);
    s.rightOf(tpo, deckChart);
    s.rightOf(heatChart, tpo);
    s.at(footprint, ads::LeftDockWidgetArea);
    s.at(overview, ads::RightDockWidgetArea);
    s.below(watchlist, overview);
    for (ads::CDockWidget* dock : {deckChart, tpo, heatChart}) {
        if (!dock)
            continue;
        dock->toggleView(true);
        dock->raise();
    }
    s.current({dom, footprint, overview});
}

// Four docks in a row of named instances, made on first use and reused afterwards.
void multiDom(PresetSteps& s)
{
    std::array<ads::CDockWidget*, kMultiDomSymbols.size()> docks{};
    for (std::size_t i = 0; i < kMultiDomSymbols.size(); ++i) {
        const QString symbol = text(kMultiDomSymbols[i]);
        const QString name = QStringLiteral("domV2-wall-%1").arg(symbol);
        docks[i] = s.named(name);
        if (!docks[i])
            docks[i] = s.shell().createExtraDomV2Dock(symbol, name, false);
    }
    s.at(docks[0], ads::CenterDockWidgetArea);
    s.rightOf(docks[1], docks[0]);
    s.rightOf(docks[2], docks[1]);
    s.rightOf(docks[3], docks[2]);
    s.show({docks[0], docks[1], docks[2], docks[3]});
    s.current({docks[0]});
}

void gexBoard(PresetSteps& s)
{
    std::array<ads::CDockWidget*, kGexBoardCells.size()> docks{};
    for (std::size_t i = 0; i < kGexBoardCells.size(); ++i)
        docks[i] = s.named(QStringLiteral("gexProfile-board-%1-%2")
                               .arg(text(kGexBoardCells[i].symbol), text(kGexBoardCells[i].tag)));
    s.at(docks[0], ads::CenterDockWidgetArea);
    s.rightOf(docks[1], docks[0]);
    s.below(docks[2], docks[0]);
    s.below(docks[3], docks[1]);
    s.show({docks[0], docks[1], docks[2], docks[3]});
    s.current({docks[0]});
}

void chartFleet(PresetSteps& s)
{
    ads::CDockWidget* esExec = s.named(QStringLiteral("chartV3-fleet-exec-ES"));
    ads::CDockWidget* nqExec = s.named(QStringLiteral("chartV3-fleet-exec-NQ"));
    ads::CDockWidget* grid = s.open("ChartGrid");
    s.at(esExec, ads::LeftDockWidgetArea);
    s.below(nqExec, esExec);
    s.at(grid, ads::CenterDockWidgetArea);
    s.show({esExec, nqExec});
    s.current({esExec});
}

void minimal(PresetSteps& s)
{
    ads::CDockWidget* chart = s.open("ChartCanvasV3");
    s.at(chart, ads::CenterDockWidgetArea);
    s.current({chart});
}

struct PresetRow {
    std::string_view id;
    void (*layout)(PresetSteps&);
};

// Match order; the first equal id wins.
constexpr std::array kPresetTable{
    PresetRow{"opening", builtInLayout},         PresetRow{"pennystocks", pennyStocks},
    PresetRow{"shortsqueeze", builtInLayout},    PresetRow{"voldesk", builtInLayout},
    PresetRow{"policydesk", builtInLayout},      PresetRow{"stock-scorecard", builtInLayout},
    PresetRow{"stock-hunt", builtInLayout},      PresetRow{"company-blueprint", builtInLayout},
    PresetRow{"financials-lab", builtInLayout},  PresetRow{"equity-research", equityResearch},
    PresetRow{"systemic-risk", builtInLayout},   PresetRow{"command-center", builtInLayout},
    PresetRow{"pre-market-prep", preMarketPrep}, PresetRow{"flight-deck", flightDeck},
    PresetRow{"wall-of-data", builtInLayout},    PresetRow{"market-pulse", builtInLayout},
    PresetRow{"china-duza", chinaDuza},          PresetRow{"europe-duza", europeDuza},
    PresetRow{"us-tape-duza", usTapeDuza},       PresetRow{"crypto-duza", cryptoDuza},
    PresetRow{"global-macro", builtInLayout},    PresetRow{"day-trader", builtInLayout},
    PresetRow{"scalper", builtInLayout},         PresetRow{"order-flow", builtInLayout},
    PresetRow{"veltrane", builtInLayout},        PresetRow{"market-brief", builtInLayout},
    PresetRow{"footprint", builtInLayout},       PresetRow{"dom-only", builtInLayout},
    PresetRow{"multi-dom", multiDom},            PresetRow{"gex-board", gexBoard},
    PresetRow{"chart-fleet", chartFleet},        PresetRow{"analysis", builtInLayout},
    PresetRow{"swing", builtInLayout},           PresetRow{"options-duza", builtInLayout},
    PresetRow{"options-analyst", builtInLayout}, PresetRow{"cpi-day", builtInLayout},
    PresetRow{"fomc-day", builtInLayout},        PresetRow{"nfp-day", builtInLayout},
    PresetRow{"opex-day", builtInLayout},        PresetRow{"macro-duza", builtInLayout},
    PresetRow{"energy-duza", builtInLayout},     PresetRow{"research", builtInLayout},
    PresetRow{"scanner", builtInLayout},         PresetRow{"portfolio", builtInLayout},
    PresetRow{"rates-duza", builtInLayout},      PresetRow{"liquidity-duza", builtInLayout},
    PresetRow{"econ-data", builtInLayout},       PresetRow{"credit-duza", builtInLayout},
    PresetRow{"fx-duza", builtInLayout},         PresetRow{"smart-money", builtInLayout},
    PresetRow{"earnings-duza", builtInLayout},   PresetRow{"morning-brief", builtInLayout},
    PresetRow{"quant-duza", builtInLayout},      PresetRow{"risk-monitor", builtInLayout},
    PresetRow{"geo-risk-duza", builtInLayout},   PresetRow{"trade-flows", builtInLayout},
    PresetRow{"energy-geo", builtInLayout},      PresetRow{"fx-flows", builtInLayout},
    PresetRow{"risk-regime-map", builtInLayout}, PresetRow{"labor-duza", builtInLayout},
    PresetRow{"oil-duza", builtInLayout},        PresetRow{"fiscal-duza", builtInLayout},
    PresetRow{"consumer-duza", builtInLayout},   PresetRow{"events-duza", builtInLayout},
    PresetRow{"ag-duza", builtInLayout},         PresetRow{"euro-duza", builtInLayout},
    PresetRow{"edgar-duza", builtInLayout},      PresetRow{"rates-board", builtInLayout},
    PresetRow{"inflation-board", builtInLayout}, PresetRow{"credit-board", builtInLayout},
    PresetRow{"em-duza", builtInLayout},         PresetRow{"power-duza", builtInLayout},
    PresetRow{"euro-detail", builtInLayout},     PresetRow{"awards-duza", builtInLayout},
    PresetRow{"sovereign-duza", builtInLayout},  PresetRow{"fx-rates-duza", builtInLayout},
    PresetRow{"fiscal-balance-duza", builtInLayout}, PresetRow{"current-account-duza", builtInLayout},
    PresetRow{"euro-compare-duza", builtInLayout},   PresetRow{"one-screen", oneScreen},
    PresetRow{"review-duza", builtInLayout},     PresetRow{"minimal", minimal},
};
static_assert(kPresetTable.size() == 82);

const PresetRow* findPreset(const QString& id)
{
    for (const PresetRow& row : kPresetTable) {
        if (id == text(row.id))
            return &row;
    }
    return nullptr;
}

QString presetTitle(const QString& id)
{
    for (const WorkspacePresetInfo& info : openingPresetCatalog()) {
        if (info.id == id)
            return info.title;
    }
    return id;
}

// Puts a flag back on every way out of the apply.
class FlagRestorer {
public:
    FlagRestorer(bool& flag, bool during) : flag_(flag), saved_(flag) { flag_ = during; }
    ~FlagRestorer() { flag_ = saved_; }
    FlagRestorer(const FlagRestorer&) = delete;
    FlagRestorer& operator=(const FlagRestorer&) = delete;

private:
    bool& flag_;
    const bool saved_;
};

} // namespace

void MainShellWindow::applyPreset(const QString& id)
{
    // The cue answers the request itself, so an unknown id hears it too.
    if (workspaceReady)
        SoundEngine::instance().play(SoundEvent::preset_applied);
    // Matched before anything closes: a stale or mistyped id must not empty the screen.
    const PresetRow* preset = findPreset(id);
    if (!preset) {
        logFormat(LogLevel::Warn, "preset: unknown id '{}' — layout left unchanged", id.toStdString());
        statusBar()->showMessage(translate(QStringLiteral("Unknown workspace preset \"%1\" — layout left unchanged"))
                                     .arg(id),
                                 kUnknownPresetMessageMs);
        return;
    }
    if (!dockManager)
        return;
    // Declared in this order so restoringWorkspace is put back first, on leaving.
    const FlagRestorer quietCues(layoutChangeInProgress, true);
    const FlagRestorer centreNewDocks(restoringWorkspace, !isVisible());
    closeAllDocks();
    PresetSteps steps(*this);
    preset->layout(steps);

    currentPresetId = id;
    syncPresetMenuChecks();
    hideEmptySplitters();
    QTimer::singleShot(kFirstFitDelayMs, this, [this, id] { fitPresetLayout(id); });
    QTimer::singleShot(kSecondFitDelayMs, this, [this, id] { fitPresetLayout(id); });
    QTimer::singleShot(kThumbnailDelayMs, this, [this, id] { capturePresetThumbnail(id); });
    statusBar()->showMessage(translate(QStringLiteral("Applied \"%1\" workspace")).arg(presetTitle(id)),
                             kAppliedMessageMs);
}

void MainShellWindow::closeAllDocks()
{
    if (!dockManager)
        return;
    const auto docks = dockManager->dockWidgetsMap();
    for (ads::CDockWidget* dock : docks) {
        if (dock)
            dock->toggleView(false);
    }
}

void MainShellWindow::syncPresetMenuChecks()
{
    for (auto it = presetActions.cbegin(); it != presetActions.cend(); ++it) {
        if (QAction* action = it.value())
            action->setChecked(it.key() == currentPresetId);
    }
}

void MainShellWindow::capturePresetThumbnail(const QString& id)
{
    if (!dockManager || !workspaceReady || currentPresetId != id)
        return;
    storePresetWireframe(id, dockManager->saveState(0));
}

void MainShellWindow::hideEmptySplitters() {}

void MainShellWindow::fitPresetLayout(const QString& id)
{
    Q_UNUSED(id);
}

} // namespace veltrane
