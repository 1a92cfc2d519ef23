/*
 * Opens the film room, Eval Gym, Sim Gym, pattern memory and wind tunnel windows, as floating
 * docks on the main window's screen. Replays from the journal, instant replay, the Sim Gym and the
 * two research windows meet in openGameFilmSession, which builds a title, has ensureGameFilmDock
 * make a fresh dock and then loads the time range. Eval Gym calls ensureGameFilmDock directly and
 * starts an evaluation instead. Film docks are deleted on close and tracked in extraPanels, while
 * the two research docks are made once, kept in replayDockState and reused.
 */
#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "marketdata/DepthBook.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/duzatools/EvalGymDialog.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/quant/PatternMemoryWindow.h"
#include "panels/quant/WindTunnelWindow.h"
#include "replay/GameFilmWindow.h"
#include "replay/PracticeDialogs.h"
#include "shell/DockPlacement.h"
#include "shell/ShellChartState.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellReplayDockState.h"
#include "shell/ShellChartHelpers.h"
#include "studies/ChartStudyList.h"
#include "ui/Prompt.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "voice/InstrumentHours.h"
#include "voice/SpokenLines.h"
#include "voice/SquawkEngine.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QDateTime>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace veltrane {

namespace {

// Identifies film docks in extraPanels. The entry and the later forgetExtraPanel call must use the
// same text, or a closed dock's entry would not be found.
constexpr char kGameFilmKind[] = "gameFilm";
constexpr char kFilmFixedMarketNote[] = "Plays its own session: no link group moves it";
constexpr char kPatternMemoryTitle[] = "What Happened Last Time";
constexpr char kWindTunnelTitle[] = "Study Wind Tunnel";
constexpr char kWindTunnelPromptTitle[] = "Wind Tunnel";
// Holds a character outside Latin-1, so it has to be read with fromUtf8. The plain ASCII texts
// here go through fromLatin1.
constexpr char kNoTunnelStudiesText[] = "No studies on the chart. Add one from Custom Studies › Add Study, then test it here.";
constexpr char kStudyChoiceLabel[] = "Study to test:";
constexpr char kEvalGymTitle[] = "Eval Gym";
constexpr char kNoFinishedSessionText[] = "No finished session from that date on - pick an earlier start.";
constexpr char kNoActiveSymbolText[] = "Instant replay: no active symbol";
constexpr char kInstantReplayCaption[] = "Instant replay — last 5 minutes";
// Five minutes, as the caption above says in words; the two have to change together.
constexpr qint64 kInstantReplayMs = 300000;
constexpr int kNoActiveSymbolMessageMs = 4000;
// Eval Gym asks for this many sessions beyond the preset's count.
constexpr int kExtraScheduleSessions = 10;

// Inset from the screen's edges: the replay window's placement.
QRect replayGeometry(const QRect& a)
{
    // On a 1920 by 1040 area at 0,0 this gives 1560 by 940 at 80,60. On 1280 by 720 it gives 1200
    // by 640, and x becomes 79, because QRect's right() is left plus width minus one.
    const int w = std::min(a.width() - 80, 1560);
    const int h = std::min(a.height() - 80, 940);
    // The inner min pulls the window back from the far edge, and the outer max then wins, so the
    // top-left corner stays inside the area even when the window does not fit.
    const int x = std::max(a.left(), std::min(a.right() - w, a.left() + 80));
    const int y = std::max(a.top(), std::min(a.bottom() - h, a.top() + 60));
    return {x, y, w, h};
}

// The research windows sit near the right edge.
QRect sideGeometry(const QRect& a, int maxWidth, int maxHeight, int topInset)
{
    // For the pattern memory window's 620 by 640 with inset 80, a 1920 by 1040 area at 0,0 gives x
    // = 1919 - 620 - 60 = 1239 and y = 80.
    const int w = std::min(a.width() - 80, maxWidth);
    const int h = std::min(a.height() - 80, maxHeight);
    const int x = std::max(a.left(), a.right() - w - 60);
    const int y = std::max(a.top(), std::min(a.bottom() - h, a.top() + topInset));
    return {x, y, w, h};
}

// Brings a floating dock's own window to the front. A dock the user has docked into the main
// window has no floating container, and nothing happens.
void showContainer(ads::CDockWidget* dock)
{
    if (ads::CFloatingDockContainer* container = dock->floatingDockContainer()) {
        container->show();
        container->raise();
        container->activateWindow();
    }
}

// Runs `steps` in order, each on its own turn of the event loop, while `alive` lives.
void runStepsOnePerTurn(QObject* context, const QPointer<QObject>& alive, QList<std::function<void()>> steps)
{
    // Ends the chain: each turn passes on the remaining steps, and the last one passes an empty
    // list.
    if (steps.isEmpty())
        return;
    // A zero timer waits for the next turn of the event loop and is dropped if the context dies
    // first. The lambda is mutable because it takes steps out of its own copy of the list.
    QTimer::singleShot(0, context, [context, alive, steps = std::move(steps)]() mutable {
        // Checked anew on each turn, since the user may close the dock between two steps. The
        // remaining steps are then dropped.
        if (!alive)
            return;
        const std::function<void()> step = steps.takeFirst();
        step();
        runStepsOnePerTurn(context, alive, std::move(steps));
    });
}

// Floats the dock on the main window's screen, placed by `place` over the available area.
void floatOnMainScreen(ads::CDockManager* manager, ads::CDockWidget* dock, const QWidget* mainWindow,
                       const std::function<QRect(const QRect&)>& place)
{
    // Without a manager or a container the dock is left unplaced, and callers get no signal of it.
    ads::CFloatingDockContainer* container = manager ? manager->addDockWidgetFloating(dock) : nullptr;
    if (!container)
        return;
    // Set before show(), so the window does not first appear elsewhere and then jump.
    container->setGeometry(place(screenAvailableGeometry(screenIndexOf(mainWindow))));
    container->show();
    container->raise();
    container->activateWindow();
}

} // namespace

void MainShellWindow::openGameFilmSession(const QString& symbol, qint64 fromMs, qint64 toMs, bool practice,
                                          const QString& contextLine, bool blind, qint64 retradeTradeId)
{
    // Records the request with the symbol as it was passed; everything after this uses the
    // upper-case form.
    chartState->filmRoomRequests.append({symbol, fromMs, toMs, practice, contextLine, blind, retradeTradeId});
    const QString sym = symbol.toUpper();
    QString title;
    // Blind is tested first, so a blind session that also has a trade id takes the blind title,
    // which leaves out the symbol. Blind and trade id count only in practice.
    if (practice && blind)
        title = translate(QStringLiteral("Vir Ado · BLIND"));
    else if (practice && retradeTradeId != 0)
        title = translate(QStringLiteral("Vir Ado · RE-TRADE %1")).arg(sym);
    else
        title = QStringLiteral("%1 · %2").arg(translate(practice ? QStringLiteral("Vir Ado") : QStringLiteral("Game Film")), sym);
    GameFilmWindow* window = ensureGameFilmDock(sym, practice, title, blind, retradeTradeId);
    // Runs while the window is still hidden and outside its floating dock, which it joins two
    // event-loop turns later, so loading must not depend on the window being visible.
    window->loadWindow(sym, fromMs, toMs, contextLine);
}

// Makes a new dock on each call rather than looking for an open one, so several films can be open
// side by side. The returned window belongs to its dock and is already usable, though not yet
// shown.
GameFilmWindow* MainShellWindow::ensureGameFilmDock(const QString& symbol, bool drill, const QString& title, bool blind,
                                                    qint64 retradeTradeId)
{
    const int number = nextExtraPanelNumber(this);
    // The dock manager's until its floating window takes it a few turns later: a shell that
    // goes meanwhile takes it down with the manager, while its panel list is still whole.
    auto* dock = new ads::CDockWidget(title, dockManager);
    dock->setObjectName(QStringLiteral("gameFilm#%1").arg(number));
    auto* window = new GameFilmWindow(engine_, drill, dock);
    // Blind mode and the trade to retake are set before the caller loads any session, and are
    // ignored outside a drill.
    if (drill && blind)
        window->setBlind(true);
    if (drill && retradeTradeId != 0)
        window->loadRetradeTrade(retradeTradeId);
    // Put in its dock once the dock floats, below.
    window->hide();
    // Closing the film destroys the dock and the window with it, which sets off the destroyed
    // handler below.
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, true);
    // The film chart keeps drawings and takes studies and overlay switches as every chart does.
    applyMenuChartOverlays(this, window->chart());
    connectChartDrawingsAndStudies(this, window->chart());
    ExtraPanel entry{dock, window, QString::fromLatin1(kGameFilmKind), symbol, title};
    entry.number = number;
    extraPanels.append(entry);
    // By the time destroyed is emitted the dock is only a bare QObject, so the pointer may serve
    // to find the entry but not to call dock methods.
    connect(dock, &QObject::destroyed, this,
            [this](QObject* gone) { forgetExtraPanel(this, QString::fromLatin1(kGameFilmKind), gone); });

    // The film plays the session it was opened on: no link group moves it.
    setDockLinkGroup(linkGroupManager, dock, 0);
    installLinkGroupMenu(linkGroupManager, dock, QString::fromLatin1(kFilmFixedMarketNote));
    // A chart, a ladder and a floating window of their own take more than a frame to make
    // and show on a busy desk: the window is made now, the dock floats empty on the next turn
    // of the event loop and takes the window on the one after, so that no turn holds the desk
    // for longer than a frame.
    const QPointer<ads::CDockWidget> made(dock);
    // The steps hold the dock by QPointer, and the same dock serves as the alive check. The raw
    // window pointer relies on that check too, since the window is the dock's child and goes with
    // it.
    runStepsOnePerTurn(this, QPointer<QObject>(dock),
                       {[this, made] { floatOnMainScreen(dockManager, made, this, replayGeometry); },
                        [made, window] {
                            made->setWidget(window);
                            window->show();
                            showDock(made);
                        }});
    // Runs for Eval Gym as well, which asks for a drill window.
    if (drill) {
        SoundEngine::instance().play(SoundEvent::drill_start);
        SquawkEngine::instance().readBack(drillArmedLine());
    }
    return window;
}

void openInstantReplay(MainShellWindow* win)
{
    const QString sym = win->symbolBus ? win->symbolBus->symbol() : QString();
    // Covers both a missing symbol bus and a bus with no symbol set.
    if (sym.isEmpty()) {
        win->statusBar()->showMessage(translate(QString::fromLatin1(kNoActiveSymbolText)), kNoActiveSymbolMessageMs);
        return;
    }
    // Shut, the replay shows the last minutes of its market's session that ended last; crypto
    // never shuts.
    const qint64 now = instrumentLastSessionEndMs(sym, depthClockMs());
    // If the end comes out as 10,000,000, the film runs from 9,700,000 to 10,000,000.
    win->openGameFilmSession(sym, now - kInstantReplayMs, now, false, translate(QString::fromUtf8(kInstantReplayCaption)));
}

void MainShellWindow::openEvalGym()
{
    // On the heap because open() returns at once and the dialog outlives this call. Deletion on
    // close is deferred to the event loop, so the accepted handler can still read the answers.
    auto* dialog = new EvalGymDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { startEvalGym(this, *dialog); });
    dialog->open();
}

void startEvalGym(MainShellWindow* win, const EvalGymDialog& answer)
{
    const EvalAccountRules spec = answer.currentSpec();
    QStringList labels;
    // Asks for more sessions than the preset counts: a preset of 20 requests 30. The labels are
    // filled by the same call and travel with the sessions to beginEvaluation.
    const QList<SessionWindow> sessions =
        EvalGymDialog::buildSchedule(answer.firstSession, answer.eachSession, spec.sessions + kExtraScheduleSessions,
                                     QDateTime::currentMSecsSinceEpoch(), &labels);
    // Checked before any dock is made, so a start date with no finished session leaves no empty
    // film window behind.
    if (sessions.isEmpty()) {
        ToastManager::instance().showToast(ToastManager::Info, translate(QString::fromLatin1(kEvalGymTitle)),
                                           translate(QString::fromLatin1(kNoFinishedSessionText)));
        return;
    }
    const QString symbol = answer.symbol;
    // Shared ownership lets the run outlive this function once the window has it.
    auto run = std::make_shared<EvalRun>(spec, pointValueFor(symbol));
    GameFilmWindow* window =
        win->ensureGameFilmDock(symbol, true, QStringLiteral("%1 · %2 · %3").arg(translate(QString::fromLatin1(kEvalGymTitle)), spec.name, symbol), false, 0);
    window->beginEvaluation(symbol, run, sessions, labels);
}

void MainShellWindow::openSimGym()
{
    SimGymDialog dialog(this);
    // A runSimGymDialog set in promptState answers in place of the modal loop. Either way the
    // dialog stays on the stack, so its fields can be read after it closes.
    const bool accepted = promptState->runSimGymDialog ? promptState->runSimGymDialog(dialog) : dialog.exec() == QDialog::Accepted;
    const QString symbol = dialog.symbolText().trimmed().toUpper();
    if (!accepted || symbol.isEmpty())
        return;
    openGameFilmSession(symbol, dialog.fromMs(), dialog.toMs(), true, dialog.contextLine(), dialog.isBlind(), 0);
}

// Call once per chart: Qt does not merge repeated connections, and a second one would run each
// request twice.
void MainShellWindow::connectPatternMemory(ChartCanvasV3* chart)
{
    if (chart)
        connect(chart, &ChartCanvasV3::patternMemoryRequested, this, &MainShellWindow::openPatternMemoryDock);
}

void MainShellWindow::openPatternMemoryDock(const QString& symbol, qint64 lastMinuteStartMs, const QString& contextLine)
{
    chartState->patternMemoryRequests.append({symbol, lastMinuteStartMs, contextLine});
    // Building, wiring and placing happen on the first request only. Closing merely hides the
    // dock, so later requests reuse it where the user left it, without a second replay connection.
    if (!replayDockState->patternMemoryDock) {
        auto* dock = new ads::CDockWidget(QString::fromLatin1(kPatternMemoryTitle));
        dock->setObjectName(QStringLiteral("patternMemory"));
        auto* window = new PatternMemoryWindow(dock);
        dock->setWidget(window);
        dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
        connect(window, &PatternMemoryWindow::replayRequested, this,
                [this](const QString& s, qint64 fromMs, qint64 toMs, const QString& line) {
                    openGameFilmSession(s, fromMs, toMs, false, line);
                });
        // Dock and window are stored together: the code below tests only the dock and then uses
        // the window unchecked.
        replayDockState->patternMemoryDock = dock;
        replayDockState->patternMemoryWindow = window;
        floatOnMainScreen(dockManager, dock, this, [](const QRect& a) { return sideGeometry(a, 620, 640, 80); });
    }
    // Each request runs its query, including one that finds the dock already open.
    replayDockState->patternMemoryWindow->query(symbol, lastMinuteStartMs, contextLine);
    showDock(replayDockState->patternMemoryDock);
    showContainer(replayDockState->patternMemoryDock);
}

void MainShellWindow::openWindTunnel()
{
    auto* chart = qobject_cast<ChartCanvasV3*>(chartCanvas.data());
    if (!chart || chart->studyCount() == 0) {
        prompt::info(this, translate(QString::fromLatin1(kWindTunnelPromptTitle)),
                     translate(QString::fromUtf8(kNoTunnelStudiesText)));
        return;
    }
    const QStringList studies = ChartStudyList::typeIdsOf(chart->studyList());
    // With a single study there is nothing to choose, so the prompt is skipped.
    if (studies.size() == 1) {
        openWindTunnelDock(chart, studies.first());
        return;
    }
    bool ok = false;
    const QString choice =
        prompt::getItem(this, translate(QString::fromLatin1(kWindTunnelPromptTitle)),
                        translate(QString::fromLatin1(kStudyChoiceLabel)), studies, 0, false, &ok);
    // The first study of that label, as the list shows them in order.
    if (ok && !choice.isEmpty() && studies.contains(choice))
        openWindTunnelDock(chart, choice);
}

// Same life cycle as the pattern memory dock: built once, hidden on close, then bound again to the
// chart and study of each new request.
void MainShellWindow::openWindTunnelDock(ChartCanvasV3* chart, const QString& study)
{
    if (!replayDockState->windTunnelDock) {
        auto* dock = new ads::CDockWidget(QString::fromLatin1(kWindTunnelTitle));
        dock->setObjectName(QStringLiteral("windTunnel"));
        auto* window = new WindTunnelWindow(dock);
        dock->setWidget(window);
        dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
        connect(window, &WindTunnelWindow::replayRequested, this,
                [this](const QString& s, qint64 fromMs, qint64 toMs, const QString& line) {
                    openGameFilmSession(s, fromMs, toMs, false, line);
                });
        replayDockState->windTunnelDock = dock;
        replayDockState->windTunnelWindow = window;
        floatOnMainScreen(dockManager, dock, this, [](const QRect& a) { return sideGeometry(a, 760, 760, 60); });
    }
    // The first study of that type in the chart's list, as the chooser offered them.
    quint64 studyId = 0;
    // With types vwap, ema, ema under ids 3, 5 and 9, "ema" gives 5. If no spec matches, the id
    // stays 0 and is passed on as such.
    for (const studies::StudySpec& spec : chart->studyContext().specs) {
        if (QString::fromStdString(spec.typeId) == study) {
            studyId = quint64(spec.id);
            break;
        }
    }
    replayDockState->windTunnelWindow->bindChart(chart, studyId);
    showDock(replayDockState->windTunnelDock);
    showContainer(replayDockState->windTunnelDock);
}

} // namespace veltrane
