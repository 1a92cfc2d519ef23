#pragma once

// The window's helpers of its charts: their inputs, studies menus, extra docks and contexts,
// the start-up wiring of the trade context (journal, sign-in, narration) and the replays.
// Each takes the window whose state it reads; none of them is named on the window itself.

#include "shell/ExtraPanel.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QJsonObject;
class QObject;
class QPoint;

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

class ChartCanvasV3;
class DomV2Window;
class DorizarSignIn;
class MainShellWindow;

// The main chart's studies and view settings, as the next start's chart dock reads them back.
void collectMainChartSettings(const MainShellWindow* win, QVariantMap& keys);
// Opens the main chart first when there is none.
void addStudyToActiveChart(MainShellWindow* win, const QString& typeId);
// The chart the studies menu acts on; with `openMain` the main chart is opened when
// there is none to act on.
ChartCanvasV3* studiesMenuTarget(MainShellWindow* win, bool openMain);
void popStudiesMenuFor(MainShellWindow* win, ChartCanvasV3* chart, const QPoint& globalPos);
// Modal through `runModalBox` when set; deleted once closed.
void runStudyConfigDialog(MainShellWindow* win, class StudyConfigDialog* dialog);
// Every chart dock, main or extra, takes its live inputs and link group through here.
void wireChartDock(MainShellWindow* win, ads::CDockWidget* dock, ChartCanvasV3* chart,
                   const std::function<void(const QString& symbol)>& onLinkSymbol);
// Every chart, docked or a grid cell: prints, books, market overlays and context
// requests; the two stream sources reach the charts once both exist.
void connectChartInputs(MainShellWindow* win, ChartCanvasV3* chart);
void connectChartFeeds(MainShellWindow* win);
// Every chart, the film chart too: its drawings go to the level store and come back for
// its symbol, its undo and mute act on its symbol, its studies button opens the studies
// menu on it, its legend's gear that study's settings.
void connectChartDrawingsAndStudies(MainShellWindow* win, ChartCanvasV3* chart);
// A chart's level cards and touch counts, read for its own symbol, and the backfill of its
// symbol's levels; the backfills of symbols no chart shows are dropped. Every chart takes
// them when it joins and at each symbol change.
void showChartLevelTouches(MainShellWindow* win, ChartCanvasV3& chart);
// The level summaries of every chart showing `symbol` (in any case).
void refreshLevelSummariesOf(MainShellWindow* win, const QString& symbol);
// The touch engine watches the levels of every open chart's symbol (main, extra, grid
// cells, the film chart), whichever chart drew them.
void watchChartedLevels(MainShellWindow* win);
// A broker's own depth snapshot, {"bids": [...], "asks": [...]}, for every chart.
void onDepthSnapshotForCharts(MainShellWindow* win, const QString& symbol, const QJsonObject& depth);
// Every chart fed above, and the main chart where a test set it alone.
QList<ChartCanvasV3*> tradingCharts(MainShellWindow* win);
// Every open chart: the main chart, extra chart docks, grid cells and film charts.
QList<ChartCanvasV3*> everyChart(MainShellWindow* win);
// The market overlays as they stand, for one chart: gamma feed, econ events, period levels.
void pushMarketOverlays(MainShellWindow* win, ChartCanvasV3& chart);
void buildCustomStudiesMenu(MainShellWindow* win, class QMenuBar& bar);
// A ladder made after the menus takes their Order-Flow DOM and GEX checks.
void applyMenuLadderSwitches(MainShellWindow* win, DomV2Window* ladder);
// A chart made after the menus takes their overlay switches: the stored keys, and over
// them the checks the menu keeps (they follow presets that leave the keys alone).
void applyMenuChartOverlays(MainShellWindow* win, ChartCanvasV3* chart);
// Heat history and period levels of the main chart and of every extra chart.
void requestChartContexts(MainShellWindow* win);
// The main chart and the grid cells hold their own symbol, whoever moved them; held only
// while a stream takes the ask, so a release never drops what another panel holds.
void holdChartSymbolStream(MainShellWindow* win, ChartCanvasV3* chart);
// The same hold for any panel (a ladder off the bus's symbol), released when it goes.
void holdSymbolStream(MainShellWindow* win, QObject* holder, const QString& symbol);
void releaseSymbolStream(MainShellWindow* win, QObject* holder);
// The number of the next extra dock: one more than the counter, or, once the counter is
// spent, the lowest number no dock of this window carries.
int nextExtraPanelNumber(MainShellWindow* win);
// Drops the first entry of the kind whose dock is gone (or is `gone`); returns it.
std::optional<ExtraPanel> forgetExtraPanel(MainShellWindow* win, const QString& kind, QObject* gone);
// The same for a panel's depth subscription.
void retargetDepthSubscription(MainShellWindow* win, QString& storedSymbol, const QString& symbol);
// The same without the log line; the number of docks re-created. At most 24 of each kind
// are made; the rows past that are refused with one warning toast.
int recreateExtraPanels(MainShellWindow* win, const QString& json);
// The saved groups leave group 1 out, where every dock but an extra starts: each extra dock
// of `json` (saved as above) that `groups` (dock name to group) does not name goes back to
// group 1.
void rejoinSavedExtrasToGroupOne(MainShellWindow* win, const QString& json, const QJsonObject& groups);
// The TPO window's gamma levels: the cached levels of its market.
void pushTpoGexLevels(MainShellWindow* win);

// The start-up wiring's share, in its order: journal store and import folder after the
// commands; sign-in right after the auth manager exists; narration once the stream
// client exists; context timers and kicks before the alert consumers; the legacy
// import, milestones and automated duza after them.
void wireJournalStore(MainShellWindow* win);
void wireSignIn(MainShellWindow* win);
// The sign-in gate shown while signed out, hidden (and back to idle) once a token is there.
void syncLoginGate(MainShellWindow* win);
// The outcome of one browser sign-in attempt, which is released afterwards.
void onBrowserSignedIn(MainShellWindow* win, DorizarSignIn* attempt, const QString& access, const QString& refresh,
                       int accessTtlSecs, const QString& role);
void wireNarration(MainShellWindow* win);
void wireContextKicks(MainShellWindow* win);
void wireJournalFollowUps(MainShellWindow* win);
void decodeHeatHistoryReply(ChartCanvasV3* chart, const QString& symbol, const QByteArray& body);
qint64 contextNowMs(const MainShellWindow* win);
// Queued call of a stream client slot taking one symbol; nothing without a client.
void invokeStreamSymbol(MainShellWindow* win, const char* method, const QString& symbol);
// The last 5 minutes of the bus symbol; a toast when there is none.
void openInstantReplay(MainShellWindow* win);
// The evaluation of an accepted set-up: its schedule, or the toast when none is finished.
void startEvalGym(MainShellWindow* win, const class EvalGymDialog& answer);
void onPaperBookForCharts(MainShellWindow* win, const QString& symbol);
// A chart's cancel of a working paper order: sounded and recorded once the book took it;
// nothing without a paper engine or for an id it does not hold.
void cancelChartOrder(MainShellWindow* win, quint64 orderId);
void onPaperPositionForCharts(MainShellWindow* win, const QString& symbol);
// The undo history of level edits, shared by every symbol and cleared when a link
// group moves the main chart; made on first use as a child of the window.
class LevelUndoStack& levelUndoStack(MainShellWindow* win);
void editChartLevel(MainShellWindow* win, const struct LevelObject& obj);
void deleteChartLevel(MainShellWindow* win, qint64 id);

} // namespace veltrane
