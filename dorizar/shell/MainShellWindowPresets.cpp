/*
 * Lays out the dock workspace from a preset id. applyPreset closes all docks, finds the id in a
 * table and runs the row's own function or its built-in steps through one PresetSteps object,
 * which opens panels, places them and notes those it could not get. Panel bodies are detached
 * while docks move and put back before the result is judged. If nothing is open then, the earlier
 * docks return; otherwise the id becomes current and timers fit the layout and store its
 * thumbnail. An unknown id opens just the chart and leaves the current id alone.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomFrameLayout.h"
#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/WsStreamClient.h"
#include "panels/boards/MarketBoardWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"
#include "services/Logger.h"
#include "shell/PanelKeys.h"
#include "shell/PresetFit.h"
#include "shell/PresetLayouts.h"
#include "shell/RestoreDockStaging.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/TemplateWireframe.h"
#include "shell/WorkspacePresets.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Translate.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace veltrane {

namespace {

using namespace std::string_view_literals;

// All three delays count from the end of applyPreset. The thumbnail at 700 ms comes after the fits
// at 60 and 320 ms, so it records the fitted layout.
constexpr int kFirstFitDelayMs = 60;
constexpr int kSecondFitDelayMs = 320;
constexpr int kThumbnailDelayMs = 700;
constexpr int kAppliedMessageMs = 3000;
constexpr int kProblemMessageMs = 8000;

// equityResearch moves the terminal away from these symbols, and presetSymbols lists them. They
// are compared as whole upper-case texts.
constexpr std::array kEquityFuturesRoots{"ES"sv, "NQ"sv, "YM"sv, "RTY"sv, "CL"sv, "GC"sv,
                                         "SI"sv, "ZB"sv, "ZN"sv, "6E"sv, "6J"sv, "HG"sv};
// multiDom addresses its docks by position, 0 to 3, so the order here is the order on screen and
// four entries are needed.
constexpr std::array kMultiDomSymbols{"ES"sv, "NQ"sv, "QQQ"sv, "SPY"sv};

// The tag becomes part of the dock's object name, which lets one symbol appear twice on the board
// without the two docks being taken for one.
struct GexBoardCell {
    std::string_view symbol;
    int viewMode;
    std::string_view tag;
};
// The order is the grid: entries 0 and 1 form the top row, and 2 and 3 go below them in the same
// columns.
constexpr std::array kGexBoardCells{GexBoardCell{"ES", 0, "spot"}, GexBoardCell{"NQ", 0, "spot"},
                                    GexBoardCell{"ES", 2, "levels"}, GexBoardCell{"NQ", 2, "levels"}};

QString text(std::string_view value)
{
    // A string_view need not end in a zero byte, so its length is passed along. Latin-1 is enough
    // because the table texts are plain ASCII.
    return QString::fromLatin1(value.data(), qsizetype(value.size()));
}

// The dock key each add-panel slot fills ("onAddDomV2Panel" fills "domV2").
const QHash<QByteArray, QString>& dockKeysByOpener()
{
    // Built on the first call and kept. Where several rows share an opener, the first one with a
    // dock key wins.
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

// The add-panel slot of a panel name: "DomV2" is opened by "onAddDomV2Panel".
QByteArray panelOpener(const QString& panel)
{
    return QByteArrayLiteral("onAdd") + panel.toLatin1() + QByteArrayLiteral("Panel");
}

// The dock the panel's slot filled; null while it has made none. The core docks
// (watchlist, positions, order entry...) keep their dock under the name's own key.
ads::CDockWidget* panelDock(const MainShellWindow& shell, const QString& panel)
{
    QString dockKey = dockKeysByOpener().value(panelOpener(panel));
    // A name the table does not know is used with its first letter lowered, so "Watchlist" gives
    // "watchlist". The empty test protects front(), which needs at least one character.
    if (dockKey.isEmpty() && !panel.isEmpty())
        dockKey = panel.front().toLower() + panel.mid(1);
    // A key that is not registered gives a null pointer, which the layout steps accept.
    return shell.panelState->singletonDocks.value(dockKey).data();
}

bool anyDockOpen(const ads::CDockManager& manager)
{
    const auto docks = manager.dockWidgetsMap();
    return std::any_of(docks.cbegin(), docks.cend(),
                       [](const ads::CDockWidget* dock) { return dock && !dock->isClosed(); });
}

// Weak pointers, so that a dock destroyed while a preset is being laid out is skipped by
// reopenDocks instead of being used after its end.
QList<QPointer<ads::CDockWidget>> openDocksOf(const ads::CDockManager& manager)
{
    QList<QPointer<ads::CDockWidget>> open;
    for (ads::CDockWidget* dock : manager.dockWidgetsMap()) {
        if (dock && !dock->isClosed())
            open.append(dock);
    }
    return open;
}

void reopenDocks(const QList<QPointer<ads::CDockWidget>>& docks)
{
    for (const QPointer<ads::CDockWidget>& dock : docks) {
        if (dock)
            dock->toggleView(true);
    }
}

// The steps a preset is written in; every step skips a null dock. A dock the preset asked
// for but that could not be made is remembered, so the status line can name it.
class PresetSteps {
public:
    // Binds the dock manager by reference, so one must exist; applyPreset returns early when there
    // is none.
    explicit PresetSteps(MainShellWindow& shell) : shell_(shell), manager_(*shell.dockManager) {}
    // Covers every way out of a layout, so no body stays detached. After an explicit
    // putBodiesBack() the list is already empty and nothing is attached a second time.
    ~PresetSteps() { putBodiesBack(); }
    // A copy would hold the same detached bodies and hand them back twice.
    PresetSteps(const PresetSteps&) = delete;
    PresetSteps& operator=(const PresetSteps&) = delete;

    // The bodies of the docks the desk opened, each back in its dock where the desk put it.
    void putBodiesBack() { reattachDockBodies(std::exchange(bodies_, {})); }

    MainShellWindow& shell() { return shell_; }
    const QStringList& missing() const { return missing_; }

    // Opens a singleton panel by name and hands back the dock its slot filled.
    ads::CDockWidget* open(const char* panel) { return open(QString::fromLatin1(panel)); }

    // The slot runs first and its dock is looked up afterwards. The lookup also runs when the slot
    // is not found, so a dock that already exists under the key is still used; if there is none,
    // the name goes on the missing list.
    ads::CDockWidget* open(const QString& panel)
    {
        const QByteArray opener = panelOpener(panel);
        if (!runPanelOpener(&shell_, opener))
            logFormat(LogLevel::Error, "preset: no add-panel slot '{}' — '{}' not opened", opener.toStdString(),
                      panel.toStdString());
        return outOfWindow(noted(panelDock(shell_, panel), panel));
    }

    // The dock of a catalog id, made on first use.
    ads::CDockWidget* catalog(const QString& id) { return outOfWindow(noted(shell_.ensureCatalogDock(id), id)); }

    // A plain lookup: null is an ordinary answer here and is not noted as missing.
    ads::CDockWidget* named(const QString& objectName) { return manager_.findDockWidget(objectName); }

    // The dock of that name, else the one `make` creates under it.
    template <typename Make>
    ads::CDockWidget* namedOrMade(const QString& objectName, Make make)
    {
        // Reuse is what keeps a preset from piling up docks when it is applied again. `make` must
        // give its dock exactly this object name, or the next run would not find it and would make
        // another.
        if (ads::CDockWidget* dock = named(objectName))
            return dock;
        return noted(make(objectName), objectName);
    }

    // Only looks the dock up. The scanner must have been opened before, as pennyStocks does, or
    // the id is noted as missing.
    ads::CDockWidget* scanner(const QString& scannerId)
    {
        return noted(shell_.panelState->scannerPresetDocks.value(scannerId).data(), scannerId);
    }

    // Places the dock against a side, or in the centre, of the whole workspace, so the order of
    // calls shapes the result: a later side dock is laid against everything placed so far.
    void at(ads::CDockWidget* dock, ads::DockWidgetArea area)
    {
        if (!dock)
            return;
        manager_.addDockWidget(area, dock);
        reopen(dock);
    }

    // A new area below or to the right of the anchor's area; the whole workspace's side
    // when the anchor is in none.
    void beside(ads::CDockWidget* dock, ads::DockWidgetArea side, ads::CDockWidget* anchor)
    {
        if (!dock)
            return;
        ads::CDockAreaWidget* area = anchor ? anchor->dockAreaWidget() : nullptr;
        manager_.addDockWidget(side, dock, area);
        reopen(dock);
    }

    void below(ads::CDockWidget* dock, ads::CDockWidget* anchor) { beside(dock, ads::BottomDockWidgetArea, anchor); }
    void rightOf(ads::CDockWidget* dock, ads::CDockWidget* anchor) { beside(dock, ads::RightDockWidgetArea, anchor); }

    void tab(ads::CDockWidget* dock, ads::CDockWidget* anchor)
    {
        if (!dock)
            return;
        // With no anchor, or an anchor that is in no area, the dock goes to the workspace centre,
        // so it is still shown.
        if (ads::CDockAreaWidget* area = anchor ? anchor->dockAreaWidget() : nullptr)
            manager_.addDockWidgetTabToArea(dock, area);
        else
            manager_.addDockWidget(ads::CenterDockWidgetArea, dock);
        reopen(dock);
    }

    // Brings docks to the front of their tab groups. The layout functions call it as their last
    // step, since a tab added afterwards could cover the chosen one.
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

    // A built-in row: its singleton panels opened in the order the row first names them,
    // then the placements in order (a catalog dock fetched where first named), then the
    // current tabs.
    void run(const PresetLayout& layout)
    {
        // Works in two passes, so that all singleton panels are open before the first one is
        // placed. Anchors are read from the same maps: a singleton anchor that no step names as
        // its own dock comes out null, and the placement then falls back to the workspace.
        QHash<QString, ads::CDockWidget*> panels;
        for (const PresetLayoutStep& step : layout.steps) {
            // Tests for the key, not for a dock, so a panel that could not be opened is stored as
            // null and not tried again at its next step.
            if (!step.catalog && !panels.contains(step.dock))
                panels.insert(step.dock, open(step.dock));
        }
        QHash<QString, ads::CDockWidget*> catalogs;
        const auto dockOf = [&](const QString& name, bool isCatalog) {
            if (!isCatalog)
                return panels.value(name);
            // Catalog docks are fetched when first needed, as a step's dock or as an anchor, and a
            // failed one is likewise remembered as null.
            if (!catalogs.contains(name))
                catalogs.insert(name, catalog(name));
            return catalogs.value(name);
        };
        using Kind = PresetLayoutStep::Kind;
        for (const PresetLayoutStep& step : layout.steps) {
            ads::CDockWidget* dock = dockOf(step.dock, step.catalog);
            switch (step.kind) {
            // Nothing left to place: the first pass opened a singleton, and dockOf has just
            // fetched a catalog dock.
            case Kind::Open:
                break;
            case Kind::Centre:
                at(dock, ads::CenterDockWidgetArea);
                break;
            case Kind::Left:
                at(dock, ads::LeftDockWidgetArea);
                break;
            case Kind::Right:
                at(dock, ads::RightDockWidgetArea);
                break;
            case Kind::Bottom:
                at(dock, ads::BottomDockWidgetArea);
                break;
            case Kind::Below:
                // The anchor should have been placed by an earlier step. One that sits in no area
                // yet sends this dock to the bottom of the whole workspace.
                below(dock, dockOf(step.anchor, step.anchorCatalog));
                break;
            case Kind::RightOf:
                rightOf(dock, dockOf(step.anchor, step.anchorCatalog));
                break;
            case Kind::Tab:
                tab(dock, dockOf(step.anchor, step.anchorCatalog));
                break;
            case Kind::Current:
                current({dock});
                break;
            }
        }
    }

private:
    // A dock closed by the previous desk stays closed when it is only moved; a catalog
    // panel has no slot that would show it again.
    static void reopen(ads::CDockWidget* dock)
    {
        if (dock->isClosed())
            dock->toggleView(true);
    }

    // The desk's docks are moved without their bodies: each dock put beside the whole
    // window wraps its layout in a new splitter, which polishes every widget in it again
    // under the application style sheet.
    ads::CDockWidget* outOfWindow(ads::CDockWidget* dock)
    {
        // The detached body is recorded in bodies_, from which putBodiesBack returns it once the
        // docks are in place.
        if (dock)
            detachDockBody(*dock, bodies_);
        return dock;
    }

    ads::CDockWidget* noted(ads::CDockWidget* dock, const QString& name)
    {
        // Each name is listed once, in the order of the failures, because the list is shown to the
        // user as it stands.
        if (!dock && !missing_.contains(name))
            missing_ << name;
        return dock;
    }

    // The shell and its dock manager are borrowed, so this object must not outlive the window;
    // applyPreset keeps it as a local.
    MainShellWindow& shell_;
    ads::CDockManager& manager_;
    QStringList missing_;
    QList<DetachedDockBody> bodies_;
};

// Three columns: gainers, most active and catalysts on the left, premarket and losers in the
// centre, low float, runners and halts on the right, with corporate actions as a tab beside halts.
void pennyStocks(PresetSteps& s)
{
    // All scanners are opened before the lookups below, because scanner() finds only docks that
    // exist.
    for (const MainShellWindow::ScannerPreset& preset : MainShellWindow::scannerPresets())
        s.shell().openScannerPreset(preset.id, preset.title);
    ads::CDockWidget* halts = s.open("Halts");
    ads::CDockWidget* catalysts = s.open("CatalystFeed");
    ads::CDockWidget* corpActions = s.open("CorpActionsFeed");
    ads::CDockWidget* gainers = s.scanner(QStringLiteral("gainers"));
    ads::CDockWidget* mostActive = s.scanner(QStringLiteral("most_active"));
    ads::CDockWidget* premarket = s.scanner(QStringLiteral("premarket"));
    ads::CDockWidget* losers = s.scanner(QStringLiteral("losers"));
    ads::CDockWidget* lowFloat = s.scanner(QStringLiteral("lowfloat"));
    ads::CDockWidget* runners = s.scanner(QStringLiteral("runners"));
    // Each column starts with its top dock and grows downwards, so every anchor already has its
    // place when the next dock refers to it.
    s.at(gainers, ads::LeftDockWidgetArea);
    s.below(mostActive, gainers);
    s.below(catalysts, mostActive);
    s.at(premarket, ads::CenterDockWidgetArea);
    s.below(losers, premarket);
    s.at(lowFloat, ads::RightDockWidgetArea);
    s.below(runners, lowFloat);
    s.below(halts, runners);
    s.tab(corpActions, halts);
    s.current({gainers});
}

// The comparison is exact and minds case, so the caller passes trimmed, upper-case text.
bool isEquityFuturesRoot(const QString& symbol)
{
    for (const std::string_view root : kEquityFuturesRoots) {
        if (symbol == text(root))
            return true;
    }
    return false;
}

// A research desk around one stock: chart and blueprint in the centre over the catalysts, company
// data on the left, ratings and ownership on the right.
void equityResearch(PresetSteps& s)
{
    if (SymbolBus* bus = s.shell().symbolBus) {
        const QString symbol = bus->symbol().trimmed().toUpper();
        // An empty symbol, a perpetual or a futures root gives way to AAPL. With " es " on the bus
        // the text becomes "ES" and is replaced, while "MSFT" stays.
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
    // Opened after the first placements; each of these joins a tab group whose anchor (ratings,
    // catalysts or chart) is already in place.
    ads::CDockWidget* shortInterest = s.open("ShortInterest");
    ads::CDockWidget* earnings = s.open("EarningsCalendar");
    ads::CDockWidget* optionsChain = s.open("OptionsChain");
    ads::CDockWidget* gex = s.open("GexProfile");
    s.tab(shortInterest, ratings);
    s.tab(earnings, catalysts);
    s.tab(optionsChain, chart);
    s.tab(gex, chart);
    // The blueprint shares its tab group with the chart, the options chain and the gamma profile;
    // naming it here makes it the visible one.
    s.current({blueprint, master, ratings, ownership, catalysts});
}

// The ladder stands in the centre, with the chart over the prints on its left and the derivatives
// panels tabbed on its right.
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
    // Placed last against the whole workspace, the funding panel gets a row under all three
    // columns.
    s.at(funding, ads::BottomDockWidgetArea);
    s.current({dom, chart, deribit});
}

// Shared by the China, Europe and US tape presets, which differ in the board's preset and in
// usTape. That flag adds a chart, a ladder and the prints, and moves the terminal to SPY; without
// it only the board and the clock are laid out.
void marketBoardWall(PresetSteps& s, const QString& boardPreset, bool usTape)
{
    ads::CDockWidget* board = s.open("MarketBoard");
    ads::CDockWidget* clock = s.open("MarketClock");
    ads::CDockWidget* chart = usTape ? s.open("ChartCanvasV3") : nullptr;
    ads::CDockWidget* dom = usTape ? s.open("DomV2") : nullptr;
    ads::CDockWidget* timeSales = usTape ? s.open("TimeSales") : nullptr;
    // Comes after the board was opened, since the window may not exist before. If it could not be
    // made, choosing the board's preset is skipped.
    if (MarketBoardWindow* window = s.shell().workspaceState->marketBoardWindow)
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
    // The chart sits under the board in an area of its own, so both stay visible; the ladder's
    // group on the right is left as the tab steps left it.
    s.current({chart, board});
}

void chinaDuza(PresetSteps& s) { marketBoardWall(s, QStringLiteral("cn-main"), false); }
void europeDuza(PresetSteps& s) { marketBoardWall(s, QStringLiteral("eu-ams"), false); }
void usTapeDuza(PresetSteps& s) { marketBoardWall(s, QStringLiteral("us-live"), true); }

// The main chart with the gamma walls and the volume profile drawn over it.
void showMainChartOverlays(MainShellWindow& shell)
{
    if (ChartCanvasV3* chart = shell.chartCanvas) {
        chart->setGexEnabled(true);
        chart->setVolumeProfileEnabled(true);
    }
}

// The desk before the open. The window's height decides where the footprint goes: were the
// ladder's least height 400 and the order bar 30, the limit would be 400 + 2 * 30 + 300 = 760, so
// a window 700 high tabs the footprint and one 800 high puts it below the ladder.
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
    showMainChartOverlays(s.shell());
    s.at(dom, ads::LeftDockWidgetArea);
    // The footprint under the ladder, the calendar's row and the window's own bars take some
    // 300 px besides the ladder's least height: a shorter window (a laptop's) tabs the
    // footprint behind the ladder.
    if (s.shell().height() < domLadderMinimumHeight() + 2 * DomV2Window::kOrderBarHeight + 300)
        s.tab(footprint, dom);
    else
        s.below(footprint, dom);
    s.at(overview, ads::RightDockWidgetArea);
    s.tab(gex, overview);
    s.below(watchlist, overview);
    // Placed after the three columns, so the calendar's row runs under all of them.
    s.at(calendar, ads::BottomDockWidgetArea);
    s.tab(news, calendar);
    // Brings the ladder to the front as well, because in a short window the footprint shares its
    // tab group.
    s.current({chart, calendar, dom});
}

// Three docks only. The ladder splits the chart's own area, and the statistics then take a row
// under both.
void oneScreen(PresetSteps& s)
{
    ads::CDockWidget* chart = s.open("ChartCanvasV3");
    ads::CDockWidget* dom = s.open("DomV2");
    ads::CDockWidget* stats = s.open("SessionStats");
    s.at(chart, ads::CenterDockWidgetArea);
    showMainChartOverlays(s.shell());
    s.rightOf(dom, chart);
    s.at(stats, ads::BottomDockWidgetArea);
    s.current({chart});
}

// The chart of an extra chart dock; null for a dock the registry does not hold as a chart.
ChartCanvasV3* extraChartOf(const MainShellWindow& shell, const ads::CDockWidget* dock)
{
    if (!dock)
        return nullptr;
    for (const MainShellWindow::ExtraPanel& entry : shell.extraPanels) {
        // The kind is tested along with the dock, so only chart entries reach the cast. A window
        // already deleted gives null, which setUpDeckChart skips.
        if (entry.dock == dock && entry.kind == QLatin1String(kExtraChartKind))
            return qobject_cast<ChartCanvasV3*>(entry.window.data());
    }
    return nullptr;
}

// Sets the profile and the gamma lines in both directions, on or off, because a reused deck chart
// may still carry settings the user changed since.
void setUpDeckChart(ChartCanvasV3* chart, bool volumeProfile, bool gex)
{
    if (!chart)
        return;
    chart->setTimeframe(QStringLiteral("1m"));
    chart->setVolumeProfileEnabled(volumeProfile);
    chart->setGexEnabled(gex);
    chart->setHeatmapEnabled(true);
}

// Moves a profile window and its trade subscription to the symbol.
template <typename Window>
void retargetProfileWindow(MainShellWindow& shell, Window* window, QString& subscribed, const QString& symbol)
{
    if (!window)
        return;
    // `subscribed` is the shell's own record of the symbol this window takes trades for. It is
    // passed by reference so that the record can follow the move.
    shell.retargetTradeSubscription(subscribed, symbol);
    window->setSymbol(symbol);
}

// The symbol counts only when the dock is made. A chart already there under the name is handed
// back as it is, with whatever symbol it shows now.
ads::CDockWidget* extraChart(PresetSteps& s, const QString& objectName, const QString& symbol)
{
    return s.namedOrMade(objectName,
                         [&](const QString& name) { return s.shell().openExtraChartDock(symbol, name); });
}

// The first deck chart: one minute, volume profile, gamma lines and heatmap on.
void configureDeckChart(MainShellWindow& shell, const ads::CDockWidget* dock)
{
    setUpDeckChart(extraChartOf(shell, dock), true, true);
}

ads::CDockWidget* fleetExecChart(PresetSteps& s, const QString& symbol)
{
    // For ES this gives "chartV3-fleet-exec-ES", the very name in kFleetHeroDock; fitPresetLayout
    // finds the fleet's hero by it, so the two must change together.
    return extraChart(s, QStringLiteral("chartV3-fleet-exec-%1").arg(symbol), symbol);
}

// A trading desk with the ladder in the centre and a row of deck chart, market profile and heat
// chart beneath it. The two profile windows follow the terminal's symbol, while the deck charts
// are made on ES and NQ.
void flightDeck(PresetSteps& s)
{
    ads::CDockWidget* footprint = s.open("FootprintV2");
    ads::CDockWidget* dom = s.open("DomV2");
    ads::CDockWidget* tpo = s.open("TpoV2");
    ads::CDockWidget* overview = s.open("Overview");
    ads::CDockWidget* watchlist = s.open("Watchlist");
    MainShellWindow& shell = s.shell();
    QString symbol = shell.symbolBus ? shell.symbolBus->symbol() : QString();
    // With no symbol bus, or with an empty symbol on it, the profile windows go to ES.
    if (symbol.isEmpty())
        symbol = QStringLiteral("ES");
    // Read after the panels were opened, so that windows made just now are found; one that is
    // still null is skipped.
    ShellMarketDockState& market = *shell.marketDockState;
    retargetProfileWindow(shell, market.footprintV2Window.data(), market.footprintTradeSymbol, symbol);
    retargetProfileWindow(shell, market.tpoV2Window.data(), market.tpoTradeSymbol, symbol);
    // The name is fixed, so applying the desk again reuses this chart instead of adding another.
    ads::CDockWidget* deckChart = extraChart(s, QStringLiteral("chartV3-deck-ES"), QStringLiteral("ES"));
    configureDeckChart(shell, deckChart);
    ads::CDockWidget* heatChart = extraChart(s, QStringLiteral("chartV3-deck-HEAT"), QStringLiteral("NQ"));
    // The heat chart differs from the first deck chart by having the volume profile and the gamma
    // lines off; the heatmap and the one-minute bars are the same.
    setUpDeckChart(extraChartOf(shell, heatChart), false, false);
    s.at(dom, ads::CenterDockWidgetArea);
    // This opens the lower row. The next two docks are put to the right of its members, which
    // gives deck chart, profile and heat chart from left to right.
    s.below(deckChart, dom);
    s.rightOf(tpo, deckChart);
    s.rightOf(heatChart, tpo);
    s.at(footprint, ads::LeftDockWidgetArea);
    s.at(overview, ads::RightDockWidgetArea);
    s.below(watchlist, overview);
    collapseEmptyAreas(shell.dockManager);
    // The docks of the lower row are opened and raised once the empty areas are gone; one that
    // could not be made is skipped.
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
    // Starts out as null pointers. Each slot matches the symbol at the same index, and the
    // placements below rely on that.
    std::array<ads::CDockWidget*, kMultiDomSymbols.size()> docks{};
    for (std::size_t i = 0; i < kMultiDomSymbols.size(); ++i) {
        const QString symbol = text(kMultiDomSymbols[i]);
        // ES, for example, gets the dock "domV2-wall-ES", which is separate from the main ladder
        // opened under "DomV2".
        docks[i] = s.namedOrMade(QStringLiteral("domV2-wall-%1").arg(symbol), [&](const QString& name) {
            return s.shell().createExtraDomV2Dock(symbol, name, false);
        });
    }
    s.at(docks[0], ads::CenterDockWidgetArea);
    s.rightOf(docks[1], docks[0]);
    // A window too narrow for four ladders at their least width (a laptop's 1366 pixels)
    // shows two side by side, each with the other two behind it as tabs.
    // A ladder at its least width takes its dock's borders and a splitter's handle besides.
    if (s.shell().width() < 4 * (domLadderMinimumWidth() + 12)) {
        // Leaves ES with QQQ behind it and NQ with SPY behind it. Were the least width 340, the
        // limit would be 4 * 352 = 1408, so a window of 1366 comes here.
        s.tab(docks[2], docks[0]);
        s.tab(docks[3], docks[1]);
    } else {
        s.rightOf(docks[2], docks[1]);
        s.rightOf(docks[3], docks[2]);
    }
    s.show({docks[0], docks[1], docks[2], docks[3]});
    // In the narrow layout this puts ES and NQ in front of the ladders tabbed with them; in the
    // wide one each ladder has its own area.
    s.current({docks[0], docks[1]});
}

void gexBoard(PresetSteps& s)
{
    std::array<ads::CDockWidget*, kGexBoardCells.size()> docks{};
    for (std::size_t i = 0; i < kGexBoardCells.size(); ++i) {
        const QString symbol = text(kGexBoardCells[i].symbol);
        // The names come out as "gexProfile-board-ES-spot", "gexProfile-board-ES-levels" and so
        // on, and a board applied again finds its four docks by them.
        docks[i] = s.namedOrMade(QStringLiteral("gexProfile-board-%1-%2").arg(symbol, text(kGexBoardCells[i].tag)),
                                 [&](const QString& name) { return s.shell().openExtraGexDock(symbol, name); });
    }
    s.at(docks[0], ads::CenterDockWidgetArea);
    s.rightOf(docks[1], docks[0]);
    // Splits only the area of the dock above it, so each levels panel stays in its symbol's column
    // and the result is a two by two grid.
    s.below(docks[2], docks[0]);
    s.below(docks[3], docks[1]);
    s.show({docks[0], docks[1], docks[2], docks[3]});
    s.current({docks[0]});
}

// The ES and NQ execution charts are stacked on the left, beside the chart grid in the centre. The
// ES chart is the hero whose width fitPresetLayout sets.
void chartFleet(PresetSteps& s)
{
    ads::CDockWidget* esExec = fleetExecChart(s, QStringLiteral("ES"));
    ads::CDockWidget* nqExec = fleetExecChart(s, QStringLiteral("NQ"));
    ads::CDockWidget* grid = s.open("ChartGrid");
    s.at(esExec, ads::LeftDockWidgetArea);
    s.below(nqExec, esExec);
    s.at(grid, ads::CenterDockWidgetArea);
    s.show({esExec, nqExec});
    s.current({esExec});
}

// Serves the "minimal" preset and is also what applyPreset falls back to for an unknown id.
void minimal(PresetSteps& s)
{
    ads::CDockWidget* chart = s.open("ChartCanvasV3");
    s.at(chart, ads::CenterDockWidgetArea);
    s.current({chart});
}

// A row without a function of its own is laid out from its built-in steps.
struct PresetLayoutRow {
    // The id is the key for everything else about a preset: its title, its built-in steps, its
    // hero share, its menu mark and its thumbnail.
    std::string_view id;
    void (*layout)(PresetSteps&);
};

// Match order; the first equal id wins.
constexpr std::array kPresetTable{
    PresetLayoutRow{"opening", nullptr},         PresetLayoutRow{"pennystocks", pennyStocks},
    PresetLayoutRow{"shortsqueeze", nullptr},    PresetLayoutRow{"voldesk", nullptr},
    PresetLayoutRow{"policydesk", nullptr},      PresetLayoutRow{"stock-scorecard", nullptr},
    PresetLayoutRow{"stock-hunt", nullptr},      PresetLayoutRow{"company-blueprint", nullptr},
    PresetLayoutRow{"financials-lab", nullptr},  PresetLayoutRow{"equity-research", equityResearch},
    PresetLayoutRow{"systemic-risk", nullptr},   PresetLayoutRow{"command-center", nullptr},
    PresetLayoutRow{"pre-market-prep", preMarketPrep}, PresetLayoutRow{"flight-deck", flightDeck},
    PresetLayoutRow{"wall-of-data", nullptr},    PresetLayoutRow{"market-pulse", nullptr},
    PresetLayoutRow{"china-duza", chinaDuza},          PresetLayoutRow{"europe-duza", europeDuza},
    PresetLayoutRow{"us-tape-duza", usTapeDuza},       PresetLayoutRow{"crypto-duza", cryptoDuza},
    PresetLayoutRow{"global-macro", nullptr},    PresetLayoutRow{"day-trader", nullptr},
    PresetLayoutRow{"scalper", nullptr},         PresetLayoutRow{"order-flow", nullptr},
    PresetLayoutRow{"veltrane", nullptr},        PresetLayoutRow{"market-brief", nullptr},
    PresetLayoutRow{"footprint", nullptr},       PresetLayoutRow{"dom-only", nullptr},
    PresetLayoutRow{"multi-dom", multiDom},            PresetLayoutRow{"gex-board", gexBoard},
    PresetLayoutRow{"chart-fleet", chartFleet},        PresetLayoutRow{"analysis", nullptr},
    PresetLayoutRow{"swing", nullptr},           PresetLayoutRow{"options-duza", nullptr},
    PresetLayoutRow{"options-analyst", nullptr}, PresetLayoutRow{"cpi-day", nullptr},
    PresetLayoutRow{"fomc-day", nullptr},        PresetLayoutRow{"nfp-day", nullptr},
    PresetLayoutRow{"opex-day", nullptr},        PresetLayoutRow{"macro-duza", nullptr},
    PresetLayoutRow{"energy-duza", nullptr},     PresetLayoutRow{"research", nullptr},
    PresetLayoutRow{"scanner", nullptr},         PresetLayoutRow{"portfolio", nullptr},
    PresetLayoutRow{"rates-duza", nullptr},      PresetLayoutRow{"liquidity-duza", nullptr},
    PresetLayoutRow{"econ-data", nullptr},       PresetLayoutRow{"credit-duza", nullptr},
    PresetLayoutRow{"fx-duza", nullptr},         PresetLayoutRow{"smart-money", nullptr},
    PresetLayoutRow{"earnings-duza", nullptr},   PresetLayoutRow{"morning-brief", nullptr},
    PresetLayoutRow{"quant-duza", nullptr},      PresetLayoutRow{"risk-monitor", nullptr},
    PresetLayoutRow{"geo-risk-duza", nullptr},   PresetLayoutRow{"trade-flows", nullptr},
    PresetLayoutRow{"energy-geo", nullptr},      PresetLayoutRow{"fx-flows", nullptr},
    PresetLayoutRow{"risk-regime-map", nullptr}, PresetLayoutRow{"labor-duza", nullptr},
    PresetLayoutRow{"oil-duza", nullptr},        PresetLayoutRow{"fiscal-duza", nullptr},
    PresetLayoutRow{"consumer-duza", nullptr},   PresetLayoutRow{"events-duza", nullptr},
    PresetLayoutRow{"ag-duza", nullptr},         PresetLayoutRow{"euro-duza", nullptr},
    PresetLayoutRow{"edgar-duza", nullptr},      PresetLayoutRow{"rates-board", nullptr},
    PresetLayoutRow{"inflation-board", nullptr}, PresetLayoutRow{"credit-board", nullptr},
    PresetLayoutRow{"em-duza", nullptr},         PresetLayoutRow{"power-duza", nullptr},
    PresetLayoutRow{"euro-detail", nullptr},     PresetLayoutRow{"awards-duza", nullptr},
    PresetLayoutRow{"sovereign-duza", nullptr},  PresetLayoutRow{"fx-rates-duza", nullptr},
    PresetLayoutRow{"fiscal-balance-duza", nullptr}, PresetLayoutRow{"current-account-duza", nullptr},
    PresetLayoutRow{"euro-compare-duza", nullptr},   PresetLayoutRow{"one-screen", oneScreen},
    PresetLayoutRow{"review-duza", nullptr},     PresetLayoutRow{"minimal", minimal},
};
// The array takes its size from its entries, so a row lost or added by accident would go unnoticed
// without this count. Change it together with the table.
static_assert(kPresetTable.size() == 82);

// The pointer refers to the constant table, so it stays valid for the whole run; null means an
// unknown id.
const PresetLayoutRow* findPreset(const QString& id)
{
    for (const PresetLayoutRow& row : kPresetTable) {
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
    // An id without a catalog entry is its own title, so messages always have something to name.
    return id;
}

// The share of the width a desk's hero column takes and, for some, the share of the
// height of a second dock's row. An empty hero is the fleet's execution chart.
struct PresetHeroShare {
    // Shares are fractions: 0.46 asks for 46 percent of the width. A row with an empty secondPanel
    // leaves the heights alone, and its 0 is never used.
    std::string_view presetId;
    std::string_view heroPanel;
    double widthShare;
    std::string_view secondPanel;
    double heightShare;
};

// Must match the name fleetExecChart builds for ES, or the fleet's width share would find no dock.
constexpr char kFleetHeroDock[] = "chartV3-fleet-exec-ES";

constexpr std::array kPresetHeroShares{
    PresetHeroShare{"opening", "DomV2", 0.46, {}, 0},
    PresetHeroShare{"command-center", "DomV2", 0.56, {}, 0},
    PresetHeroShare{"pre-market-prep", "ChartCanvasV3", 0.46, "EconCalendar", 0.24},
    PresetHeroShare{"one-screen", "ChartCanvasV3", 0.60, "SessionStats", 0.15},
    PresetHeroShare{"flight-deck", "DomV2", 0.42, {}, 0},
    PresetHeroShare{"day-trader", "DomV2", 0.54, {}, 0},
    PresetHeroShare{"market-pulse", "ChartCanvasV3", 0.50, {}, 0},
    PresetHeroShare{"crypto-duza", "ChartCanvasV3", 0.56, {}, 0},
    PresetHeroShare{"research", "ChartCanvasV3", 0.50, {}, 0},
    PresetHeroShare{"equity-research", "ChartCanvasV3", 0.50, {}, 0},
    PresetHeroShare{"scanner", "ChartCanvasV3", 0.52, {}, 0},
    PresetHeroShare{"swing", "ChartCanvasV3", 0.60, {}, 0},
    PresetHeroShare{"scalper", "DomV2", 0.56, {}, 0},
    PresetHeroShare{"options-duza", "ChartCanvasV3", 0.46, {}, 0},
    PresetHeroShare{"global-macro", "WorldMap", 0.52, {}, 0},
    PresetHeroShare{"macro-duza", "MacroDashboard", 0.46, {}, 0},
    PresetHeroShare{"energy-duza", "GridLmp", 0.46, {}, 0},
    PresetHeroShare{"ag-duza", "ChartCanvasV3", 0.40, {}, 0},
    PresetHeroShare{"order-flow", "DomV2", 0.52, {}, 0},
    PresetHeroShare{"veltrane", "DomV2", 0.50, {}, 0},
    PresetHeroShare{"wall-of-data", "DomV2", 0.46, {}, 0},
    PresetHeroShare{"rates-duza", "YieldCurve", 0.44, "TreasuryAuctions", 0.26},
    PresetHeroShare{"liquidity-duza", "NetLiquidity", 0.46, "MoneySupply", 0.26},
    PresetHeroShare{"econ-data", "GdpNowcast", 0.44, "ConfidenceHeatmap", 0.24},
    PresetHeroShare{"credit-duza", "CreditSpreads", 0.46, "LoanDelinquency", 0.24},
    PresetHeroShare{"fx-duza", "FxMatrix", 0.46, "IntlMacro", 0.26},
    PresetHeroShare{"smart-money", "ChartCanvasV3", 0.50, "CotReport", 0.26},
    PresetHeroShare{"earnings-duza", "ChartCanvasV3", 0.50, "EarningsCalendar", 0.26},
    PresetHeroShare{"morning-brief", "DailyBriefing", 0.46, "NewsFeed", 0.26},
    PresetHeroShare{"quant-duza", "StatArbScanner", 0.44, "PairSpread", 0.24},
    PresetHeroShare{"risk-monitor", "VolTerm", 0.44, "FinancialStress", 0.24},
    PresetHeroShare{"geo-risk-duza", "WorldMap", 0.54, "CurrencyStrength", 0.24},
    PresetHeroShare{"trade-flows", "WorldMap", 0.54, "CotReport", 0.24},
    PresetHeroShare{"energy-geo", "WorldMap", 0.52, "ProductSupplied", 0.24},
    PresetHeroShare{"fx-flows", "WorldMap", 0.52, "FxSwapLines", 0.24},
    PresetHeroShare{"risk-regime-map", "WorldMap", 0.54, "Recession", 0.24},
    PresetHeroShare{"review-duza", "Journal", 0.50, {}, 0},
    PresetHeroShare{"chart-fleet", {}, 0.40, {}, 0},
};
// Like the preset table's count, this must be changed along with the rows.
static_assert(kPresetHeroShares.size() == 38);

// Puts a flag back on every way out of the apply.
class FlagRestorer {
public:
    // The old value is saved by the initialiser, before the body overwrites the flag, so the
    // destructor restores whatever was set before, be it true or false.
    FlagRestorer(bool& flag, bool during) : flag_(flag), saved_(flag) { flag_ = during; }
    ~FlagRestorer() { flag_ = saved_; }
    // A copy would restore the flag a second time, possibly over a value set in between.
    FlagRestorer(const FlagRestorer&) = delete;
    FlagRestorer& operator=(const FlagRestorer&) = delete;

private:
    bool& flag_;
    const bool saved_;
};

// Laid out step by step, a desk may grow the window on the way (docks stacked before they
// find their places), and a window never shrinks back by itself: the laid-out desk takes
// the window's size again, or its least size where that is more.
void restoreWindowSize(QWidget& window, const QSize& before)
{
    // The desktop decides the size of a maximized or full-screen window, so that is left alone.
    if (window.isMaximized() || window.isFullScreen() || window.size() == before)
        return;
    // Width and height are raised separately: 1400 x 800 before and a least size of 1500 x 700
    // give 1500 x 800.
    window.resize(before.expandedTo(window.minimumSizeHint()));
}

} // namespace

// Collects the symbols of the three tables, each once and in order of first appearance. ES and NQ
// occur in all of them, so the twelve roots gain only QQQ and SPY, which makes fourteen.
QStringList presetSymbols()
{
    QStringList symbols;
    const auto add = [&symbols](std::string_view symbol) {
        if (!symbols.contains(text(symbol)))
            symbols.append(text(symbol));
    };
    for (const std::string_view root : kEquityFuturesRoots)
        add(root);
    for (const std::string_view symbol : kMultiDomSymbols)
        add(symbol);
    for (const GexBoardCell& cell : kGexBoardCells)
        add(cell.symbol);
    return symbols;
}

// Returns whether any dock is open at the end, not whether everything opened: a desk with missing
// panels still gives true and names them in the status line. An unknown id also gives true when
// the chart opened, though it does not become the current preset.
bool MainShellWindow::applyPreset(const QString& id)
{
    // The cue answers the request itself, so an unknown id hears it too.
    if (workspaceReady)
        SoundEngine::instance().play(SoundEvent::preset_applied);
    if (!dockManager)
        return false;
    // Declared in this order so restoringWorkspace is put back first, on leaving.
    const FlagRestorer quietCues(layoutChangeInProgress, true);
    // Set only while the window is hidden. For a visible window the flag is held at false during
    // the apply, whatever it was before.
    const FlagRestorer centreNewDocks(restoringWorkspace, !isVisible());
    // None is deleted on close: a preset that opens nothing shows them again.
    const QList<QPointer<ads::CDockWidget>> wereOpen = openDocksOf(*dockManager);
    // Taken before anything moves, because the steps below may enlarge the window.
    const QSize windowBefore = size();
    closeAllDocks();
    PresetSteps steps(*this);

    const PresetLayoutRow* preset = findPreset(id);
    if (!preset) {
        logFormat(LogLevel::Warn, "preset: unknown id '{}' — falling back to the chart", id.toStdString());
        minimal(steps);
        // Not left to the destructor, so that the bodies are back before the open docks are
        // checked and the old ones possibly reopened.
        steps.putBodiesBack();
        const bool opened = anyDockOpen(*dockManager);
        if (!opened)
            reopenDocks(wereOpen);
        const QString message = steps.missing().isEmpty()
                                    ? QStringLiteral("Unknown workspace preset \"%1\" — opened the chart instead")
                                    : QStringLiteral("Unknown workspace preset \"%1\" — the chart could not be opened");
        statusBar()->showMessage(translate(message).arg(id), kProblemMessageMs);
        // Leaves without touching currentPresetId or starting the fit timers, so no thumbnail is
        // stored under an id that does not exist.
        return opened;
    }
    // A row with neither a function nor built-in steps opens nothing and ends in the empty-desk
    // branch below.
    if (preset->layout)
        preset->layout(steps);
    else if (const PresetLayout* layout = findBuiltInPresetLayout(id))
        steps.run(*layout);
    steps.putBodiesBack();
    // The prep board's Overview follows the market the terminal is on.
    if (id == QLatin1String("pre-market-prep") && symbolBus)
        pointOverviewAtBasket(symbolBus->symbol());

    const QString title = translateOrKeep(presetTitle(id));
    const QString missing = steps.missing().join(QStringLiteral(", "));
    // Asks the dock manager instead of the missing list: a desk counts as applied if even one of
    // its docks is open.
    if (!anyDockOpen(*dockManager)) {
        // Nothing to show: the preset is not reported as applied, and the layout that was
        // comes back with the menu's mark.
        logFormat(LogLevel::Warn, "preset: '{}' laid out nothing (could not open: {})", id.toStdString(),
                  missing.toStdString());
        reopenDocks(wereOpen);
        // currentPresetId still holds the previous preset, so this moves the mark back from the
        // entry the user has just picked.
        syncPresetMenuChecks();
        const QString message =
            missing.isEmpty()
                ? translate(QStringLiteral("Workspace \"%1\" laid out nothing")).arg(title)
                : translate(QStringLiteral("Workspace \"%1\" laid out nothing — could not open: %2")).arg(title, missing);
        statusBar()->showMessage(message, kProblemMessageMs);
        return false;
    }

    // Must be set before the menu marks are refreshed and before the thumbnail timer fires, as
    // both compare against it.
    currentPresetId = id;
    syncPresetMenuChecks();
    hideEmptySplitters();
    restoreWindowSize(*this, windowBefore);
    // The id is captured by value because the caller's string may be gone by then. With the window
    // as context, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(kFirstFitDelayMs, this, [this, id] { fitPresetLayout(id); });
    QTimer::singleShot(kSecondFitDelayMs, this, [this, id] { fitPresetLayout(id); });
    QTimer::singleShot(kThumbnailDelayMs, this, [this, id] { capturePresetThumbnail(id); });
    if (missing.isEmpty()) {
        statusBar()->showMessage(translate(QStringLiteral("Applied \"%1\" workspace")).arg(title), kAppliedMessageMs);
        return true;
    }
    logFormat(LogLevel::Warn, "preset: '{}' could not open: {}", id.toStdString(), missing.toStdString());
    statusBar()->showMessage(
        translate(QStringLiteral("Applied \"%1\" workspace — could not open: %2")).arg(title, missing),
        kProblemMessageMs);
    return true;
}

// Closes the docks without destroying them, so a preset can open the same ones again.
void MainShellWindow::closeAllDocks()
{
    if (!dockManager)
        return;
    // The manager hands out its map by value, so closing docks cannot disturb this loop.
    const auto docks = dockManager->dockWidgetsMap();
    for (ads::CDockWidget* dock : docks) {
        if (dock)
            dock->toggleView(false);
    }
}

// Rewrites every mark, not just the new one, so a mark left on the previous preset, or set by a
// click, is corrected too.
void MainShellWindow::syncPresetMenuChecks()
{
    for (auto it = presetActions.cbegin(); it != presetActions.cend(); ++it) {
        if (QAction* action = it.value())
            action->setChecked(it.key() == currentPresetId);
    }
}

void MainShellWindow::capturePresetThumbnail(const QString& id)
{
    // If another preset was applied during the delay, the layout on screen belongs to that one,
    // and storing it here would put the wrong picture under this id.
    if (!dockManager || !workspaceReady || currentPresetId != id)
        return;
    storeTemplateWireframe(id, dockManager->saveState(0));
    refreshPresetIcon(this, id);
}

void MainShellWindow::hideEmptySplitters()
{
    // The namespace is needed: inside the class, the plain name would find this member and not the
    // free function.
    veltrane::hideEmptySplitters(dockManager);
}

// Empty areas and splitters go first so that they take no part in the widths. The columns are then
// balanced, and the hero's share comes last, because balancing afterwards would undo it.
void MainShellWindow::fitPresetLayout(const QString& id)
{
    if (!dockManager)
        return;
    collapseEmptyAreas(dockManager);
    hideEmptySplitters();
    balanceColumnWidths(dockManager);
    for (const PresetHeroShare& row : kPresetHeroShares) {
        if (id != text(row.presetId))
            continue;
        // The fleet's hero is an extra chart, found by name when the fit runs.
        ads::CDockWidget* hero = row.heroPanel.empty() ? dockManager->findDockWidget(QLatin1String(kFleetHeroDock))
                                                       : panelDock(*this, text(row.heroPanel));
        setDockWidthShare(hero, row.widthShare);
        if (!row.secondPanel.empty())
            setDockHeightShare(panelDock(*this, text(row.secondPanel)), row.heightShare);
        // At most one row applies to an id. A preset without a row keeps the balanced columns.
        return;
    }
}

} // namespace veltrane
