#include "selftest/ChartOpenMode.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/TimeframeIds.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/PresetWorkspaceMode.h"
#include "shell/MainShellWindow.h"
#include "shell/PhraseParsing.h"
#include "shell/ShellProbes.h"
#include "shell/WorkspaceCommit.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QPixmap>
#include <QSettings>

#include <cmath>
#include <optional>

namespace veltrane {

namespace {

constexpr QSize kChartOpenWindowSize(1400, 900);
constexpr char kRealWorkspaceVariable[] = "VELTRANE_CHARTOPENTEST_REALWS";
constexpr char kDeckShotVariable[] = "VELTRANE_DECKSHOT";
constexpr char kMainStateKey[] = "shell/mainState";
constexpr char kMainGeometryKey[] = "shell/mainGeometry";
constexpr char kOpenPanelsKey[] = "workspace/open_panels";
constexpr char kOpenPanelsVisibleKey[] = "workspace/open_panels_visible";
constexpr int kRestoredWorkspaceVersion = 3;
constexpr double kTestTradePrice = 21345.75;

void pump(int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        QCoreApplication::processEvents();
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString shortestNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString trueFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The user's saved workspace, read before anything is redirected.
struct SavedWorkspace {
    QByteArray dockState;
    QByteArray mainState;
    QByteArray mainGeometry;
    int workspaceVersion = 0;
    QStringList openPanels;
    QStringList openPanelsVisible;
};

SavedWorkspace readSavedWorkspace()
{
    const SettingsBatch settings;
    SavedWorkspace saved;
    saved.dockState = settings.value(QLatin1String(kDockStateKey)).toByteArray();
    saved.mainState = settings.value(QLatin1String(kMainStateKey)).toByteArray();
    saved.mainGeometry = settings.value(QLatin1String(kMainGeometryKey)).toByteArray();
    saved.workspaceVersion = settings.value(QLatin1String(kWorkspaceVersionKey), 0).toInt();
    saved.openPanels = settings.value(QLatin1String(kOpenPanelsKey)).toStringList();
    saved.openPanelsVisible = settings.value(QLatin1String(kOpenPanelsVisibleKey)).toStringList();
    return saved;
}

// Into the sandboxed store, never back into the user's.
void writeSavedWorkspace(const SavedWorkspace& saved)
{
    SettingsBatch settings;
    settings.setValue(QLatin1String(kDockStateKey), saved.dockState);
    settings.setValue(QLatin1String(kMainStateKey), saved.mainState);
    settings.setValue(QLatin1String(kMainGeometryKey), saved.mainGeometry);
    settings.setValue(QLatin1String(kWorkspaceVersionKey),
                      saved.workspaceVersion == 0 ? kRestoredWorkspaceVersion : saved.workspaceVersion);
    settings.setValue(QLatin1String(kOpenPanelsKey), saved.openPanels);
    settings.setValue(QLatin1String(kOpenPanelsVisibleKey), saved.openPanelsVisible);
    settings.sync();
}

// None with the fixture left empty: the ES charts then have no walls to show.
QList<DorizarGexLevel> esTestLevels()
{
    if (shotFixtureLeftEmpty())
        return {};
    return {{5320.0, QStringLiteral("CALL WALL"), DorizarGexLevel::CallWall},
            {5285.0, QStringLiteral("PUT WALL"), DorizarGexLevel::PutWall}};
}

QList<DorizarGexLevel> nqTestLevels()
{
    return {{21500.0, QStringLiteral("CALL WALL"), DorizarGexLevel::CallWall},
            {21200.0, QStringLiteral("PUT WALL"), DorizarGexLevel::PutWall},
            {21380.0, QStringLiteral("GEX FLIP"), DorizarGexLevel::GammaFlip}};
}

bool relativelyEqual(double a, double b)
{
    return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

void checkChartOpenIntent(CheckReporter& report, const ChartOpenParser& parseChartOpenIntent, const char* line,
                          bool wantOpen, const char* wantSymbol, const char* wantTimeframe)
{
    const ChartOpenIntent got = parseChartOpenIntent(QString::fromUtf8(line));
    const bool passed = got.open == wantOpen &&
                        (!wantOpen || (got.symbol == QLatin1String(wantSymbol) &&
                                       got.timeframe == QLatin1String(wantTimeframe)));
    report.check(passed, QStringLiteral("parseChartOpenIntent(\"%1\") -> open=%2 sym='%3' tf='%4' (want open=%5 sym='%6' tf='%7')")
                             .arg(QString::fromUtf8(line), flag(got.open), got.symbol, got.timeframe, flag(wantOpen),
                                  QLatin1String(wantSymbol), QLatin1String(wantTimeframe)));
}

void checkCanonicalTimeframe(CheckReporter& report, const char* input, const char* want)
{
    const QString got = canonicalTimeframe(QLatin1String(input));
    report.check(got == QLatin1String(want), QStringLiteral("canonicalTimeframe(\"%1\") -> '%2' (want '%3')")
                                                  .arg(QLatin1String(input), got, QLatin1String(want)));
}

void checkTimeframeMinutes(CheckReporter& report, const char* input, int wantMinutes, int wantCustom)
{
    const int minutes = timeframeMinutes(QLatin1String(input));
    const int custom = customTimeframeMinutes(QLatin1String(input));
    report.check(minutes == wantMinutes && custom == wantCustom,
                 QStringLiteral("timeframeMinutes(\"%1\")=%2/custom=%3 (want %4/%5)")
                     .arg(QLatin1String(input), QString::number(minutes), QString::number(custom),
                          QString::number(wantMinutes), QString::number(wantCustom)));
}

void chartOpenDockReport(CheckReporter& report, const QString& step, const ChartDockState& probe)
{
    report.note(QStringLiteral("chartopentest:   [%1] dockNull=%2 areaNull=%3 closed=%4 floating=%5 autoHide=%6 "
                               "dockVisible=%7 currentTab=%8 areaVisible=%9 surfaced=%10")
                    .arg(step, flag(probe.dockNull), flag(probe.areaNull), flag(probe.closed), flag(probe.floating),
                         flag(probe.autoHide), flag(probe.dockVisible), flag(probe.currentTab), flag(probe.areaVisible),
                         flag(chartDockSurfaced(probe))));
}

// The shell checks, against one shell the caller built and showed.
class ChartOpenRun {
public:
    ChartOpenRun(MainShellWindow& shell, CheckReporter& report) : shell_(shell), report_(report) {}

    ChartDockState probe(const QString& step)
    {
        const ChartDockState state = shell_.probes->chartDockProbe();
        chartOpenDockReport(report_, step, state);
        return state;
    }

    void realWorkspace(bool launchSurfaced)
    {
        report_.note(QStringLiteral("chartopentest: REAL founder workspace replayed (launch-surfaced=%1)")
                         .arg(flag(launchSurfaced)));
        shell_.onAddChartCanvasV3Panel();
        pump(12);
        report_.check(chartDockSurfaced(probe(QStringLiteral("after-menu-open (real-ws)"))),
                      QStringLiteral("REAL founder workspace: chart SURFACED after menu open"));
    }

    void lossScenarios()
    {
        for (const char* scenario : {"restore", "drop", "close", "autohide"}) {
            const QString name = QLatin1String(scenario);
            shell_.exerciseChartDock(name);
            pump(8);
            const ChartDockState state = shell_.probes->chartDockProbe();
            report_.note(QStringLiteral("chartopentest: --- scenario '%1' ---").arg(name));
            chartOpenDockReport(report_, QStringLiteral("after-simulated-loss"), state);
            if (chartDockSurfaced(state)) {
                report_.note(QStringLiteral("chartopentest: SKIP scenario '%1' — simulated loss had no effect "
                                            "(chart still surfaced; mode not applicable here)")
                                 .arg(name));
                continue;
            }
            shell_.onAddChartCanvasV3Panel();
            pump(12);
            report_.check(chartDockSurfaced(probe(QStringLiteral("after-menu-open"))),
                          QStringLiteral("scenario '%1': chart SURFACED after menu open").arg(name));
        }
    }

    void chatOpen()
    {
        const bool handled = shell_.dispatchChatIntent(QStringLiteral("open a 1 minute ES chart"));
        pump(12);
        const bool surfaced = chartDockSurfaced(shell_.probes->chartDockProbe());
        const QString symbol = shell_.probes->busSymbol();
        const QString timeframe = shell_.probes->primaryChartTimeframe();
        report_.note(QStringLiteral("chartopentest: chat 'open a 1 minute ES chart' -> handled=%1 sym='%2' tf='%3' surfaced=%4")
                         .arg(flag(handled), symbol, timeframe, flag(surfaced)));
        report_.check(handled, QStringLiteral("chat: chart-open intent HANDLED the line"));
        report_.check(surfaced, QStringLiteral("chat: chart dock SURFACED after 'open ES chart'"));
        report_.check(symbol == QLatin1String("ES"), QStringLiteral("chat: active symbol == ES after open"));
        report_.check(timeframe == QLatin1String("1m"), QStringLiteral("chat: chart timeframe == 1m after open"));
    }

    void multiChart()
    {
        report_.note(QStringLiteral("chartopentest: multi-chart BEFORE add: visibleChartDocks=%1 extras=%2 "
                                    "(OLD code: 'add another' is a no-op → stays 1 dock)")
                         .arg(QString::number(shell_.probes->visibleChartDockCount()),
                              QString::number(shell_.probes->extraChartCount())));
        report_.check(shell_.probes->visibleChartDockCount() == 1,
                      QStringLiteral("multi-chart: exactly 1 chart dock before adds (the singleton)"));
        report_.check(shell_.probes->extraChartCount() == 0, QStringLiteral("multi-chart: 0 chartV3 extras before adds"));
        for (int add = 0; add < 3; ++add) {
            shell_.onAddChartCanvasV3Panel();
            pump(8);
        }
        report_.note(QStringLiteral("chartopentest: multi-chart OLD singleton slot ×3: visibleChartDocks=%1 "
                                    "(proves 'add another' on the old wiring = no-op)")
                         .arg(shell_.probes->visibleChartDockCount()));
        report_.check(shell_.probes->visibleChartDockCount() == 1,
                      QStringLiteral("multi-chart: OLD singleton slot ×3 stays at 1 dock (the founder's 'can't add charts' bug)"));
        for (int add = 0; add < 3; ++add) {
            shell_.onAddAnotherChartV3();
            pump(10);
        }
        report_.note(QStringLiteral("chartopentest: multi-chart AFTER 3 adds: visibleChartDocks=%1 extras=%2 "
                                    "(want 4 docks / 3 extras)")
                         .arg(QString::number(shell_.probes->visibleChartDockCount()),
                              QString::number(shell_.probes->extraChartCount())));
        report_.check(shell_.probes->visibleChartDockCount() == 4,
                      QStringLiteral("multi-chart: singleton + 3 extras = 4 VISIBLE chart docks after 3 'add another' "
                                     "clicks (OLD code = 1 = FAIL)"));
        report_.check(shell_.probes->extraChartCount() == 3, QStringLiteral("multi-chart: 3 chartV3 ExtraPanel rows tracked"));
        const ChartDockState state = shell_.probes->chartDockProbe();
        report_.note(QStringLiteral("chartopentest: singleton after adds: dockNull=%1 areaNull=%2 closed=%3 autoHide=%4 "
                                    "areaVisible=%5 currentTab=%6 (alive=%7)")
                         .arg(flag(state.dockNull), flag(state.areaNull), flag(state.closed), flag(state.autoHide),
                              flag(state.areaVisible), flag(state.currentTab), flag(chartDockAlive(state))));
        report_.check(chartDockAlive(state), QStringLiteral("multi-chart: singleton chart still OPEN + in a visible area "
                                                            "(first-add path intact, no regression)"));
    }

    void independence()
    {
        const QString before0 = shell_.probes->extraChartSymbol(0);
        const QString before1 = shell_.probes->extraChartSymbol(1);
        shell_.probes->setExtraChartSymbol(0, QStringLiteral("NQ"));
        pump(10);
        const QString after0 = shell_.probes->extraChartSymbol(0);
        const QString after1 = shell_.probes->extraChartSymbol(1);
        const QString singleton = shell_.probes->primaryChartSymbol();
        report_.note(QStringLiteral("chartopentest: independence: extra0 '%1'->'%2', extra1 '%3'->'%4', singleton sym='%5'")
                         .arg(before0, after0, before1, after1, singleton));
        report_.check(after0 == QLatin1String("NQ"), QStringLiteral("independence: extra #0 repointed to NQ"));
        report_.check(after1 == before1 && !after1.isEmpty(),
                      QStringLiteral("independence: extra #1 UNCHANGED by extra #0 symbol switch"));
        report_.check(singleton != QLatin1String("NQ") || before1 == QLatin1String("NQ"),
                      QStringLiteral("independence: singleton NOT dragged to NQ by the extra's per-chart switch"));
    }

    void selfFilter()
    {
        shell_.probes->injectTrade(QStringLiteral("NQ"), kTestTradePrice);
        pump(12);
        const double last0 = shell_.probes->extraChartLastPrice(0);
        const double last1 = shell_.probes->extraChartLastPrice(1);
        report_.note(QStringLiteral("chartopentest: self-filter: NQ trade %1 -> extra0(NQ) last=%2 extra1(ES) last=%3")
                         .arg(shortestNumber(kTestTradePrice), shortestNumber(last0), shortestNumber(last1)));
        report_.check(relativelyEqual(last0, kTestTradePrice), QStringLiteral("self-filter: extra #0 (NQ) RECEIVED the NQ trade"));
        report_.check(!relativelyEqual(last1, kTestTradePrice),
                      QStringLiteral("self-filter: extra #1 (ES) did NOT receive the NQ trade (per-chart symbol filter holds)"));
    }

    void gammaFanOut()
    {
        shell_.probes->injectGammaLevels(QStringLiteral("ES"), esTestLevels());
        shell_.probes->injectGammaLevels(QStringLiteral("NQ"), nqTestLevels());
        pump(8);
        const int primary = shell_.probes->primaryChartGammaWalls();
        const int esExtra = shell_.probes->extraChartGammaWalls(QStringLiteral("ES"));
        const int nqExtra = shell_.probes->extraChartGammaWalls(QStringLiteral("NQ"));
        report_.note(QStringLiteral("chartopentest: GEX fan-out: primaryChart=%1 esExtra=%2 nqExtra=%3 "
                                    "(want 2 / 2 / 3 — OLD code feeds extras 0)")
                         .arg(QString::number(primary), QString::number(esExtra), QString::number(nqExtra)));
        report_.check(primary == 2, QStringLiteral("GEX: primary (bus=ES) chart holds its 2 ES walls"));
        report_.check(esExtra == 2, QStringLiteral("GEX: an ES extra chart RECEIVED 2 walls (OLD code = 0 = the reported gap)"));
        report_.check(nqExtra == 3,
                      QStringLiteral("GEX: the NQ extra chart RECEIVED its 3 NQ walls (per-symbol fan-out, OLD code = 0)"));
        report_.check(shell_.probes->extraChartGammaOverlayOn(QStringLiteral("NQ")),
                      QStringLiteral("GEX: the NQ extra chart has the overlay ENABLED"));
    }

    void flightDeck(const QString& deckShotPath)
    {
        shell_.applyPreset(QStringLiteral("flight-deck"));
        pump(24);
        shell_.probes->injectGammaLevels(QStringLiteral("ES"), esTestLevels());
        pump(8);
        const int extras = shell_.probes->extraChartCount();
        const int deckWalls = shell_.probes->extraChartGammaWallsByDock(QStringLiteral("chartV3-deck-ES"));
        const bool domSurfaced = shell_.probes->isDomDockSurfaced();
        report_.note(QStringLiteral("chartopentest: flight-deck: extraCharts=%1 deckEsWalls=%2 domSurfaced=%3 "
                                    "(want >=5 / 2 / true)")
                         .arg(QString::number(extras), QString::number(deckWalls), trueFalse(domSurfaced)));
        report_.check(extras >= 5, QStringLiteral("flight-deck: preset spawned the ES mini + NQ heatmap charts "
                                                  "(>=5 chartV3 extras: 3 prior + 2 deck)"));
        report_.check(deckWalls == 2,
                      QStringLiteral("flight-deck: pinned ES mini chart holds its 2 GEX walls (deck chart wired into the fan-out)"));
        report_.check(domSurfaced,
                      QStringLiteral("flight-deck: the order-flow DOM is SURFACED as the center hero after applying the preset"));
        if (deckShotPath.isEmpty())
            return;
        pump(10);
        const bool saved = shell_.grab().save(deckShotPath);
        report_.note(QStringLiteral("chartopentest: deck shot %1 -> %2")
                         .arg(deckShotPath, saved ? QStringLiteral("saved") : QStringLiteral("FAILED")));
        reportWorkspaceContent(shell_, deckShotPath);
    }

    void footprint()
    {
        shell_.onAddFootprintV2Panel();
        pump(12);
        shell_.probes->injectGammaLevels(QStringLiteral("ES"), esTestLevels());
        pump(6);
        const int walls = shell_.probes->footprintGammaWalls();
        const bool enabled = shell_.probes->footprintGammaOverlayOn();
        report_.note(QStringLiteral("chartopentest: footprint GEX: walls=%1 enabled=%2 (want 2 / true)")
                         .arg(QString::number(walls), trueFalse(enabled)));
        report_.check(walls == 2,
                      QStringLiteral("footprint: panel RECEIVED its 2 ES GEX walls (OLD code had no GEX support at all)"));
        report_.check(enabled, QStringLiteral("footprint: GEX overlay enabled by default"));
    }

    void profile()
    {
        shell_.onAddTpoV2Panel();
        pump(12);
        shell_.probes->injectGammaLevels(QStringLiteral("ES"), esTestLevels());
        pump(6);
        const int walls = shell_.probes->tpoGammaWalls();
        const bool enabled = shell_.probes->tpoGammaOverlayOn();
        const QString symbol = shell_.probes->tpoSymbol();
        const int cached = shell_.probes->cachedGammaWallCount(QStringLiteral("ES"));
        const int primary = shell_.probes->primaryChartGammaWalls();
        report_.note(QStringLiteral("chartopentest: TPO GEX: walls=%1 enabled=%2 sym=%3 realCachedES=%4 primaryChartES=%5 "
                                    "(want 2/true/ES/2/2)")
                         .arg(QString::number(walls), trueFalse(enabled), symbol, QString::number(cached),
                              QString::number(primary)));
        report_.check(walls == 2, QStringLiteral("TPO: profile RECEIVED its 2 ES GEX walls (OLD code seeded an FNV-hash of the symbol)"));
        report_.check(enabled, QStringLiteral("TPO: GEX overlay enabled by default"));
        report_.check(symbol.toUpper() == QLatin1String("ES"), QStringLiteral("TPO: panel follows the bus symbol (ES)"));
        report_.check(cached == walls && primary == walls,
                      QStringLiteral("TPO: wall count == the REAL cached ES walls == the chart's ES walls "
                                     "(identical per-symbol feed, not a hash)"));

        shell_.probes->injectGammaLevels(QStringLiteral("ES"), {});
        pump(6);
        const int noGamma = shell_.probes->tpoGammaWalls();
        report_.note(QStringLiteral("chartopentest: TPO GEX no-gamma: walls=%1 (want 0 — never a fake wall)").arg(noGamma));
        report_.check(noGamma == 0, QStringLiteral("TPO: a symbol with NO gamma data draws ZERO walls "
                                                   "(no FNV fabrication — no-fake-data contract)"));
        shell_.probes->injectGammaLevels(QStringLiteral("ES"), esTestLevels());
        pump(4);
    }

    void chatForecasts()
    {
        bool handled = shell_.dispatchChatIntent(QStringLiteral("give me a forcast for XLK"));
        pump(12);
        report_.note(QStringLiteral("chartopentest: chat 'give me a forcast for XLK' -> handled=%1 sym='%2'")
                         .arg(flag(handled), shell_.probes->busSymbol()));
        report_.check(handled, QStringLiteral("chat: forecast fast-lane HANDLED the typo'd line"));
        report_.check(shell_.probes->busSymbol() == QLatin1String("XLK"), QStringLiteral("chat: forecast linked the board to XLK"));

        handled = shell_.dispatchChatIntent(QStringLiteral("give me an overview of macro oil"));
        pump(12);
        report_.check(handled, QStringLiteral("chat: topic route HANDLED 'overview of macro oil'"));

        handled = shell_.dispatchChatIntent(QStringLiteral("forecast ES"));
        pump(12);
        report_.check(handled && shell_.probes->busSymbol() == QLatin1String("ES"),
                      QStringLiteral("chat: futures forecast laid out ES prep board"));
        report_.check(shell_.probes->overviewSymbols() == QStringList{"ES", "NQ", "YM", "RTY", "VIX"},
                      QStringLiteral("chat: ES prep Overview = index complex"));

        shell_.dispatchChatIntent(QStringLiteral("forecast CL"));
        pump(12);
        report_.check(shell_.probes->overviewSymbols() == QStringList{"CL", "NG", "RB", "HO"},
                      QStringLiteral("chat: CL prep Overview = energy complex"));
    }

private:
    MainShellWindow& shell_;
    CheckReporter& report_;
};

// A value other than empty or "1" names the log file; one that cannot be opened loses
// only the file.
void writeChartOpenLog(const QString& selectorValue, const QStringList& log)
{
    if (selectorValue.isEmpty() || selectorValue == QLatin1String("1"))
        return;
    QFile file(selectorValue);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    file.write((log.join(u'\n') + u'\n').toUtf8());
}

} // namespace

bool chartDockSurfaced(const ChartDockState& probe)
{
    return !probe.dockNull && !probe.areaNull && !probe.closed && probe.currentTab && probe.areaVisible &&
           !probe.autoHide;
}

bool chartDockAlive(const ChartDockState& probe)
{
    return !probe.dockNull && !probe.areaNull && !probe.closed && !probe.autoHide && probe.areaVisible;
}

void runChartOpenParserChecks(CheckReporter& report)
{
    runChartOpenParserChecks(report, parseChartOpenIntent);
}

void runChartOpenParserChecks(CheckReporter& report, const ChartOpenParser& parse)
{
    checkChartOpenIntent(report, parse, "open a 1 minute ES chart", true, "ES", "1m");
    checkChartOpenIntent(report, parse, "show me the NQ chart", true, "NQ", "");
    checkChartOpenIntent(report, parse, "pull up a 5 min chart on the nasdaq", true, "NQ", "5m");
    checkChartOpenIntent(report, parse, "what is the price of ES", false, "", "");
    checkChartOpenIntent(report, parse, "open the DOM", false, "", "");
    checkChartOpenIntent(report, parse, "open a 30 minute ES chart", true, "ES", "30m");
    checkChartOpenIntent(report, parse, "open a 30m ES chart", true, "ES", "30m");
    checkChartOpenIntent(report, parse, "open a 4 hour ES chart", true, "ES", "4h");
    checkChartOpenIntent(report, parse, "show me the 4h NQ chart", true, "NQ", "4h");
    checkChartOpenIntent(report, parse, "open the weekly ES chart", true, "ES", "1W");
    checkChartOpenIntent(report, parse, "pull up a 1w NQ chart", true, "NQ", "1W");
    checkChartOpenIntent(report, parse, "open the daily ES chart", true, "ES", "1D");
    checkChartOpenIntent(report, parse, "open the ES chart, 24h session", true, "ES", "");
    checkChartOpenIntent(report, parse, "open the ES chart with 130m of volume", true, "ES", "");

    checkCanonicalTimeframe(report, "1d", "1D");
    checkCanonicalTimeframe(report, "1D", "1D");
    checkCanonicalTimeframe(report, "1w", "1W");
    checkCanonicalTimeframe(report, "4H", "4h");
    checkCanonicalTimeframe(report, "30M", "30m");
    checkCanonicalTimeframe(report, "vol", "VOL");
    checkCanonicalTimeframe(report, "R1", "R1");
    checkCanonicalTimeframe(report, "T500", "T500");
    checkCanonicalTimeframe(report, "PF1x3", "PF1x3");
    checkCanonicalTimeframe(report, "45m", "45m");

    // Both wordings list these; "1d" and "vol" in one, "1D" and "VOL" in the other.
    checkTimeframeMinutes(report, "45m", 45, 45);
    checkTimeframeMinutes(report, "30m", 30, 0);
    checkTimeframeMinutes(report, "4h", 240, 0);
    checkTimeframeMinutes(report, "2h", 120, 120);
    checkTimeframeMinutes(report, "1d", 0, 0);
    checkTimeframeMinutes(report, "1D", 0, 0);
    checkTimeframeMinutes(report, "vol", 0, 0);
    checkTimeframeMinutes(report, "VOL", 0, 0);
    checkTimeframeMinutes(report, "T500", 0, 0);
    checkTimeframeMinutes(report, "2000m", 0, 0);

    report.check(minuteTimeframeToken(60) == QLatin1String("1h") && minuteTimeframeToken(240) == QLatin1String("4h") &&
                     minuteTimeframeToken(1440) == QLatin1String("1D") && minuteTimeframeToken(45) == QLatin1String("45m"),
                 QStringLiteral("minuteTimeframeToken folds 60/240/1440 onto the named tokens"));
}

int runChartOpenMode(QApplication* app, const QString& selectorValue)
{
    const bool realWorkspace = qEnvironmentVariableIsSet(kRealWorkspaceVariable);
    // Read only, and before the sandbox renames the application (the store's path follows
    // the name): nothing of the run is ever written back to the user's store.
    const SavedWorkspace saved = realWorkspace ? readSavedWorkspace() : SavedWorkspace{};
    // The shell records a session and opens the journal under the data folder.
    enterHarnessSandbox(app, QStringLiteral("chartopentest"));
    applyApplicationStyle(app);
    const TemporarySettingsSandbox settings;
    QStringList log;
    CheckReporter report(QStringLiteral("chartopentest"));
    report.keepLinesIn(&log);
    // Without the throw-away store the shell would save its layout over the user's.
    if (!settings.isActive()) {
        report.check(false, QStringLiteral("settings sandbox created"));
        writeChartOpenLog(selectorValue, log);
        return 1;
    }
    if (realWorkspace && !saved.dockState.isEmpty())
        writeSavedWorkspace(saved);
    runChartOpenParserChecks(report);

    {
        EngineHandle engine;
        EventDispatcher dispatcher(app);
        MainShellWindow shell(&engine, &dispatcher);
        shell.resize(kChartOpenWindowSize);
        shell.show();
        pump(20);

        ChartOpenRun run(shell, report);
        const ChartDockState baseline = run.probe(QStringLiteral("baseline-after-launch"));
        if (realWorkspace) {
            run.realWorkspace(chartDockSurfaced(baseline));
        } else {
            report.check(chartDockSurfaced(baseline), QStringLiteral("baseline: chart surfaced after normal launch"));
            run.lossScenarios();
            run.chatOpen();
            run.multiChart();
            run.independence();
            run.selfFilter();
            run.gammaFanOut();
            run.flightDeck(qEnvironmentVariable(kDeckShotVariable));
            run.footprint();
            run.profile();
            run.chatForecasts();
        }
    }

    report.note(QStringLiteral("chartopentest: %1 failure(s)").arg(report.failures()));
    writeChartOpenLog(selectorValue, log);
    std::fflush(stderr);
    return report.failures() > 0 ? 1 : 0;
}

} // namespace veltrane
