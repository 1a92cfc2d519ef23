/*
 * Drives a main window that skips its startup through the entry points that open replay docks,
 * then reads the result back from the shell's own state. Films, drills and evaluations are
 * appended to extraPanels, so most tests look at its last entry; the pattern memory and the wind
 * tunnel have one slot each in replayDockState. Dialogs are answered in code, through the prompt
 * hook, by clicking a dialog already on screen, or from a zero timer queued before a call that
 * blocks. The last three tests add a loopback backend with a fixed clock, so that recorded data is
 * requested for a known moment.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellReplayDockState.h"
#include "shell/ShellChartHelpers.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "panels/quant/WindTunnelWindow.h"
#include "panels/quant/PatternMemoryWindow.h"
#include "replay/EvalRun.h"
#include "replay/GameFilmWindow.h"
#include "panels/duzatools/EvalGymDialog.h"
#include "replay/PracticeDialogs.h"
#include "settings/DisplayZone.h"
#include "studies/ChartStudyList.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include "ShellTestSupport.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"

#include <DockWidget.h>

#include <QApplication>
#include <QScopeGuard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTimeZone>

#include <vector>

namespace veltrane {
namespace {

// Each test starts with a shell of its own from the base fixture, so dock numbers and panel counts
// begin afresh. Process-wide things such as the language, the sound engine and the toast recorder
// do not, and the tests that change them set them back.
class ReplayDocksTest : public testing_support::SkippedStartupShellFixture {
protected:
    // The newest panel's window as a film, or null when that window is gone or of another type.
    // The panel list must hold at least one entry, since last() may not be called on an empty
    // list; tests that expect no dock check the list itself instead.
    GameFilmWindow* lastFilm() const
    {
        return qobject_cast<GameFilmWindow*>(shell->extraPanels.last().window.data());
    }
};

TEST_F(ReplayDocksTest, ReplayRequestsOpenANewNumberedDockTitledByUse)
{
    // The title follows the flags in a fixed precedence seen here: no drill gives the film title,
    // blind hides the symbol, and a trade id turns a plain drill into a re-trade.
    const struct {
        const char* name;
        bool drill;
        bool blind;
        qint64 tradeId;
        const char* title;
    } cases[] = {
        {"game film", false, false, 0, "Game Film · ES"},
        {"drill", true, false, 0, "Vir Ado · ES"},
        {"blind drill", true, true, 0, "Vir Ado · BLIND"},
        {"re-trade", true, false, 42, "Vir Ado · RE-TRADE ES"},
    };
    // Counts the docks opened so far. All four kinds share one sequence, so the blind drill,
    // opened third, must be named gameFilm#3 and not start a count of its own. The name has to be
    // unique because the dock manager finds docks by it.
    int number = 0;
    for (const auto& c : cases) {
        // The symbol goes in as lower case and is expected back as ES, both in the title and from
        // the film.
        shell->openGameFilmSession(QStringLiteral("es"), 1000, 2000, c.drill, QStringLiteral("ctx"), c.blind, c.tradeId);
        ++number;
        const MainShellWindow::ExtraPanel& entry = shell->extraPanels.last();
        EXPECT_EQ(entry.dock->windowTitle(), QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(entry.dock->objectName(), QStringLiteral("gameFilm#%1").arg(number)) << c.name;
        EXPECT_EQ(entry.kind, QStringLiteral("gameFilm")) << c.name;
        GameFilmWindow* film = lastFilm();
        ASSERT_NE(film, nullptr) << c.name;
        EXPECT_EQ(film->isBlind(), c.blind) << c.name;
        // The journal knows no trade 42: the drill runs as a plain one.
        EXPECT_EQ(film->retradeTradeId(), 0) << c.name;
        EXPECT_EQ(film->symbol(), QStringLiteral("ES")) << c.name;
        EXPECT_EQ(film->contextLine(), QStringLiteral("ctx")) << c.name;
    }
    // The dock is only marked for deletion here. No event loop is running, so the deferred deletes
    // are delivered by hand; after that the shell must have dropped the entry by itself, leaving 3
    // of the 4.
    shell->extraPanels.first().dock->deleteDockWidget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->extraPanels.size(), 3);
}

TEST_F(ReplayDocksTest, TheReplayDocksTitlesReadInTheLanguageShown)
{
    // The language outlives the shell, so it is put back by a guard that runs however the test is
    // left; later tests compare English titles.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* film;
        const char* blind;
        const char* retrade;
        const char* eval;
    } cases[] = {
        {"de", "Spielaufzeichnung · ES", "Vir Ado · BLIND-DRILL", "Vir Ado · RE-TRADE ES", "Eval-Gym · 50K · NQ"},
        {"ja", "振り返り映像 · ES", "Vir Ado · ブラインド", "Vir Ado · 再トレード ES", "評価ジム · 50K · NQ"},
        {"ar", "شريط المراجعة · ES", "Vir Ado · أعمى", "Vir Ado · إعادة التداول ES", "صالة التقييم · 50K · NQ"},
    };
    // Used only to carry the answers: the dialog is never shown, and its fields are filled
    // directly as an accepted form would leave them.
    EvalGymDialog evaluation;
    evaluation.spec.name = QStringLiteral("50K");
    evaluation.spec.sessions = 5;
    evaluation.firstSession = QDate(2020, 1, 1);
    evaluation.symbol = QStringLiteral("NQ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language changes while docks opened in the previous one are still there. Only the
        // newest dock is read after each open, so this checks the title at the time of opening,
        // not a retranslation of older docks.
        setLanguage(QString::fromLatin1(c.language));
        shell->openGameFilmSession(QStringLiteral("es"), 1000, 2000, false, QString(), false, 0);
        EXPECT_EQ(shell->extraPanels.last().dock->windowTitle(), QString::fromUtf8(c.film));
        shell->openGameFilmSession(QStringLiteral("es"), 1000, 2000, true, QString(), true, 0);
        EXPECT_EQ(shell->extraPanels.last().dock->windowTitle(), QString::fromUtf8(c.blind));
        // The re-trade title comes from the requested id 42 alone; it stands even though no such
        // trade is found and the film runs as a plain drill.
        shell->openGameFilmSession(QStringLiteral("es"), 1000, 2000, true, QString(), false, 42);
        EXPECT_EQ(shell->extraPanels.last().dock->windowTitle(), QString::fromUtf8(c.retrade));
        startEvalGym(shell.get(), evaluation);
        EXPECT_EQ(shell->extraPanels.last().dock->windowTitle(), QString::fromUtf8(c.eval));
    }
}

// The film's window is made at once and floats a few turns of the event loop later, each
// step on a turn of its own; a shell that goes before then takes the film down with it.
TEST_F(ReplayDocksTest, AFilmFloatsAFewTurnsAfterItsWindowAndGoesWithAShellThatGoesFirst)
{
    shell->openGameFilmSession(QStringLiteral("ES"), 1000, 2000, false, QString(), false, 0);
    // Guarded pointers, which turn null when their object is destroyed. The end of the test relies
    // on that to see the films go without touching freed memory.
    const QPointer<GameFilmWindow> film = lastFilm();
    const QPointer<ads::CDockWidget> dock = shell->extraPanels.last().dock.data();
    ASSERT_NE(film, nullptr);
    EXPECT_FALSE(dock->isFloating());
    // Delivers the posted events by hand in place of a running event loop, which lets the test
    // stop between the steps and look at the dock half way.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(dock->isFloating()) << "the dock floats on the next turn";
    EXPECT_NE(dock->widget(), film.data()) << "and takes its window on a turn of its own";
    // Five more rounds at the most: a window that never reaches its dock then fails the check
    // below instead of looping for ever.
    for (int turn = 0; turn < 5 && dock->widget() != film.data(); ++turn)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dock->widget(), film.data());
    EXPECT_FALSE(film->isHidden());

    // The second film is left before any posted event is delivered, so it has a window but no
    // floating dock yet. Destroying the shell must take down both this one and the film already
    // docked.
    shell->openGameFilmSession(QStringLiteral("NQ"), 1000, 2000, false, QString(), false, 0);
    const QPointer<GameFilmWindow> unshown = lastFilm();
    ASSERT_NE(unshown, nullptr);
    shell.reset();
    EXPECT_EQ(unshown, nullptr);
    EXPECT_EQ(film, nullptr);
}

// Only a drill sounds its cue, once per dock it opens; a replay stays silent.
TEST_F(ReplayDocksTest, ADrillDockSoundsTheDrillCueAndAReplayDoesNot)
{
    SoundEngine& sound = SoundEngine::instance();
    // The engine is shared by the whole process, so its mute setting is remembered and put back at
    // the end. The checks in between are EXPECTs, which do not leave the test early.
    const bool wasMuted = sound.isMuted();
    sound.setMuted(false);
    const struct {
        const char* name;
        bool drill;
        bool blind;
        QList<SoundEvent> played;
    } cases[] = {
        {"game film", false, false, {}},
        {"drill", true, false, {SoundEvent::drill_start}},
        {"blind drill", true, true, {SoundEvent::drill_start}},
    };
    for (const auto& c : cases) {
        // Cleared before each open, so the list compared holds the cues of that one dock and not
        // those of the cases before it.
        sound.clearRaisedEvents();
        shell->openGameFilmSession(QStringLiteral("ES"), 1000, 2000, c.drill, QString(), c.blind, 0);
        EXPECT_EQ(sound.raisedEvents(), c.played) << c.name;
    }
    sound.clearRaisedEvents();
    sound.setMuted(wasMuted);
}

// No symbol is set on the shell's symbol bus here, and the request must end in a status message
// without opening a dock.
TEST_F(ReplayDocksTest, InstantReplayWithoutASymbolSaysSo)
{
    openInstantReplay(shell.get());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Instant replay: no active symbol"));
    EXPECT_TRUE(shell->extraPanels.isEmpty());
}

TEST_F(ReplayDocksTest, ScheduleKeepsFinishedWeekdaySessionsInNewYork)
{
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    // Wednesday 2026-12-16, 11:00 New York: that morning's first hour is over, its cash session is not.
    const qint64 now = QDateTime(QDate(2026, 12, 16), QTime(11, 0), newYork).toMSecsSinceEpoch();
    QStringList labels;
    // From Friday the 11th the weekend is skipped and Wednesday the 16th is left out, because its
    // cash session ends at 16:00 and now is 11:00. That leaves Friday, Monday and Tuesday.
    const QList<SessionWindow> full = buildSchedule(QDate(2026, 12, 11), SessionSpan::FullCash, 15, now, &labels);
    EXPECT_EQ(labels, (QStringList{"2026-12-11", "2026-12-14", "2026-12-15"}));
    ASSERT_EQ(full.size(), 3);
    EXPECT_EQ(full[0].startMs, QDateTime(QDate(2026, 12, 11), QTime(9, 30), newYork).toMSecsSinceEpoch());
    // 390 minutes is 9:30 to 16:00, the full cash session.
    EXPECT_EQ(full[0].endMs - full[0].startMs, qint64(390) * 60000);
    // The same start gives one session more when only the first hour counts: Wednesday's ran from
    // 9:30 to 10:30 and is over by 11:00. The labels are optional, so null is passed.
    EXPECT_EQ(buildSchedule(QDate(2026, 12, 11), SessionSpan::FirstHour, 15, now, nullptr).size(), 4);
    // A start in January offers far more than 15 finished weekdays, so here the requested count is
    // what ends the list.
    EXPECT_EQ(buildSchedule(QDate(2026, 1, 1), SessionSpan::FullCash, 15, now, nullptr).size(), 15);
}

TEST_F(ReplayDocksTest, EvalGymAsksForTenSessionsMoreThanThePresetAndToastsWithoutAny)
{
    QStringList toasts;
    // The recorder writes into a local list while the manager outlives the test, so an empty
    // recorder replaces it on the last line.
    ToastManager::instance().setRecorder([&](int, const QString& text) { toasts.append(text); });
    EvalGymDialog answer;
    answer.spec.name = QStringLiteral("50K");
    answer.spec.sessions = 5;
    answer.firstSession = QDate(2020, 1, 1);
    answer.symbol = QStringLiteral("NQ");
    startEvalGym(shell.get(), answer);
    ASSERT_EQ(shell->extraPanels.size(), 1);
    EXPECT_EQ(shell->extraPanels.last().dock->windowTitle(), QStringLiteral("Eval Gym · 50K · NQ"));
    GameFilmWindow* film = lastFilm();
    // The preset's 5 sessions plus 10 spare ones. The early first date makes sure that 15 finished
    // sessions exist.
    EXPECT_EQ(film->evalSessions.size(), 15);
    EXPECT_EQ(film->evalRun->pointValue(), 20.0);

    // A week ahead of today nothing can have finished. The dock count stays at the 1 opened above,
    // and the single toast explains why.
    answer.firstSession = QDate::currentDate().addDays(7);
    startEvalGym(shell.get(), answer);
    EXPECT_EQ(shell->extraPanels.size(), 1);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Eval Gym — No finished session from that date on - pick an earlier start.")});
    ToastManager::instance().setRecorder({});
}

TEST_F(ReplayDocksTest, SimGymOpensADrillOnlyWhenAcceptedWithASymbol)
{
    const struct {
        const char* name;
        bool accept;
        const char* symbol;
        bool opens;
    } cases[] = {{"cancelled", false, "ES", false}, {"blank", true, "  ", false}, {"accepted", true, " nq ", true}};
    for (const auto& c : cases) {
        // Forgets the panels of the case before, so that the size below counts only what this case
        // opened.
        shell->extraPanels.clear();
        // The hook takes the place of running the dialog: it fills the form, and its return value
        // tells whether the user accepted. It refers to the loop's current case, so it is set anew
        // on every pass, before the call that uses it.
        shell->promptState->runSimGymDialog = [&](SimGymDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("simSymbol"))->setText(QString::fromUtf8(c.symbol));
            // A blind drill brings its own window, 1000 to 5000, which must reach the film
            // unchanged. The symbol typed does not show in the title.
            dialog.blind = true;
            dialog.blindFromMs = 1000;
            dialog.blindToMs = 5000;
            return c.accept;
        };
        shell->openSimGym();
        ASSERT_EQ(shell->extraPanels.size(), c.opens ? 1 : 0) << c.name;
        if (c.opens) {
            EXPECT_EQ(shell->extraPanels.last().dock->windowTitle(), QStringLiteral("Vir Ado · BLIND"));
            EXPECT_EQ(lastFilm()->contextLine(), QStringLiteral("BLIND DRILL"));
            EXPECT_EQ(lastFilm()->fromMs(), 1000);
            EXPECT_EQ(lastFilm()->toMs(), 5000);
        }
    }
}

// The dialogs as a user fills them: the form's symbol, date and window reach the replay dock,
// the start read in the display zone the form names.
TEST_F(ReplayDocksTest, SimGymFormPickedAndStartedOpensThatWindow)
{
    // Three days back, so the chosen 45 minutes lie in the past whatever the time of day the test
    // runs.
    const QDate day = QDate::currentDate().addDays(-3);
    shell->promptState->runSimGymDialog = [&](SimGymDialog& dialog) {
        auto* symbol = dialog.findChild<QLineEdit*>(QStringLiteral("simSymbol"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        // A missing widget counts as a cancelled dialog, so the test fails on the panel count
        // below instead of crashing here.
        if (!symbol || !buttons)
            return false;
        symbol->setText(QStringLiteral("   "));
        buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << "a blank symbol keeps the dialog open";
        symbol->setText(QStringLiteral("nq"));
        dialog.findChild<QDateEdit*>(QStringLiteral("simDate"))->setDate(day);
        dialog.findChild<QTimeEdit*>(QStringLiteral("simStart"))->setTime(QTime(9, 30));
        dialog.findChild<QSpinBox*>(QStringLiteral("simDuration"))->setValue(45);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Start Drill"));
        buttons->button(QDialogButtonBox::Ok)->click();
        // The click on Start Drill has already set the result; the dialog is never run in a loop
        // of its own.
        return dialog.result() == QDialog::Accepted;
    };
    shell->openSimGym();
    ASSERT_EQ(shell->extraPanels.size(), 1);
    GameFilmWindow* film = lastFilm();
    // The form's date and time are converted by the same display zone function the expectation
    // names, so the test holds in any zone. 45 minutes make 2,700,000 ms.
    const qint64 from = displayWallTimeToMs(day, QTime(9, 30));
    EXPECT_EQ(film->fromMs(), from);
    EXPECT_EQ(film->toMs(), from + 45 * 60000);
    EXPECT_EQ(film->contextLine(), QStringLiteral("SIM DRILL"));
}

TEST_F(ReplayDocksTest, EvalGymFormPickedAndStartedOpensTheEvaluation)
{
    // The call returns with the set-up on screen: no nested loop behind the menu.
    shell->openEvalGym();
    auto* dialog = shell->findChild<EvalGymDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* account = dialog->findChild<QComboBox*>(QStringLiteral("evalAccount"));
    auto* symbol = dialog->findChild<QComboBox*>(QStringLiteral("evalSymbol"));
    auto* first = dialog->findChild<QDateEdit*>(QStringLiteral("evalFirstSession"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(account && symbol && first && buttons);
    // The account is picked by its visible text, and the sessions box must then show that preset's
    // 5.
    account->setCurrentIndex(account->findText(QStringLiteral("100K")));
    EXPECT_EQ(dialog->findChild<QSpinBox*>(QStringLiteral("evalSessions"))->value(), 5);
    symbol->setCurrentIndex(symbol->findText(QStringLiteral("MNQ")));
    // The earliest date the form allows leaves enough finished sessions for the 5 of the preset
    // and the 10 spare ones.
    first->setDate(first->minimumDate());
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Start the evaluation"));
    buttons->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(shell->extraPanels.size(), 1);
    EXPECT_EQ(shell->extraPanels.last().dock->windowTitle(), QStringLiteral("Eval Gym · 100K · MNQ"));
    GameFilmWindow* film = lastFilm();
    EXPECT_EQ(film->evalSessions.size(), 15);
    // MNQ counts 2.0 a point against 20.0 for NQ, so the value must follow the symbol picked in
    // the form.
    EXPECT_EQ(film->evalRun->pointValue(), 2.0);
}

TEST_F(ReplayDocksTest, EvalGymCancelledStartsNothing)
{
    shell->openEvalGym();
    auto* dialog = shell->findChild<EvalGymDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(shell->extraPanels.isEmpty());
}

TEST_F(ReplayDocksTest, PatternMemoryDockIsMadeOnceAndRequeried)
{
    shell->openPatternMemoryDock(QStringLiteral("ES"), 10, QStringLiteral("a"));
    // The second request must reuse the dock and replace its query: the name carries no number,
    // and symbol and time are those of the later call.
    shell->openPatternMemoryDock(QStringLiteral("NQ"), 20, QStringLiteral("b"));
    ASSERT_TRUE(shell->replayDockState->patternMemoryDock);
    EXPECT_EQ(shell->replayDockState->patternMemoryDock->objectName(), QStringLiteral("patternMemory"));
    ASSERT_TRUE(shell->replayDockState->patternMemoryWindow);
    EXPECT_EQ(shell->replayDockState->patternMemoryWindow->querySymbol(), QStringLiteral("NQ"));
    EXPECT_EQ(shell->replayDockState->patternMemoryWindow->queryTimeMs(), 20);
    EXPECT_EQ(shell->replayDockState->patternMemoryWindow->statusWord(), QStringLiteral("READING TAPE"));
}

TEST_F(ReplayDocksTest, WindTunnelExplainsAMissingStudyAndBindsTheOnlyOne)
{
    QString shown;
    // Queues the answer before the call that needs it. openWindTunnel blocks while its message is
    // up, and the zero timer fires inside that dialog's own event loop, notes the title and text,
    // and closes it. Without a dialog nothing is noted and the text stays empty.
    const auto readAndClose = [&] {
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = dialog->windowTitle() + QStringLiteral(" | ") + dialog->findChild<QLabel*>()->text();
                dialog->reject();
            }
        });
    };
    readAndClose();
    shell->openWindTunnel();
    EXPECT_EQ(shown, QStringLiteral("Wind Tunnel | No studies on the chart. Add one from Custom Studies › Add "
                                    "Study, then test it here."));
    EXPECT_FALSE(shell->replayDockState->windTunnelDock);

    // The shell is the chart's parent and deletes it; chartCanvas only tells the shell which chart
    // to use.
    auto* chart = new ChartCanvasV3(nullptr, shell.get());
    shell->chartCanvas = chart;
    shown.clear();
    readAndClose();
    shell->openWindTunnel();
    EXPECT_FALSE(shown.isEmpty()) << "a chart without studies still explains";

    // With a single study there is nothing to ask, so no answer is queued for the two calls that
    // follow. The checks read the state after the second call, which finds the tunnel already
    // open.
    chart->addStudy(QStringLiteral("vwap"));
    shell->openWindTunnel();
    shell->openWindTunnel();
    ASSERT_TRUE(shell->replayDockState->windTunnelWindow);
    EXPECT_EQ(shell->replayDockState->windTunnelDock->objectName(), QStringLiteral("windTunnel"));
    // The tunnel is bound to the chart's study and reads its context to compute it.
    EXPECT_EQ(shell->replayDockState->windTunnelWindow->boundStudyId(), chart->activeStudies().first().id);
    ASSERT_EQ(shell->replayDockState->windTunnelWindow->currentStudyContext().specs.size(), 1u);
    EXPECT_EQ(shell->replayDockState->windTunnelWindow->currentStudyContext().specs[0].typeId, "vwap");
    EXPECT_EQ(shell->replayDockState->windTunnelWindow->statusWord(), QStringLiteral("SET IT UP, THEN RUN"));
    EXPECT_EQ(shell->replayDockState->windTunnelWindow->condition(), 4) << "VWAP is drawn over price";
}


TEST_F(ReplayDocksTest, WindTunnelAsksWhichOfSeveralStudiesToTest)
{
    auto* chart = new ChartCanvasV3(nullptr, shell.get());
    shell->chartCanvas = chart;
    chart->addStudy(QStringLiteral("vwap"));
    chart->addStudy(QStringLiteral("rsi"));
    struct Case {
        const char* name;
        QDialogButtonBox::StandardButton button;
        bool bound;
    };
    // Cancelling comes first because it expects no tunnel window, and the accepted case leaves one
    // behind.
    const std::vector<Case> cases = {{"cancelled", QDialogButtonBox::Cancel, false}, {"chosen", QDialogButtonBox::Ok, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        QStringList offered;
        // Queued before the blocking call, as the dialog can be answered only from inside its own
        // event loop. A failed ASSERT in here leaves just this function; the title and the offered
        // list checked afterwards then show the failure too.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            auto* combo = dialog->findChild<QComboBox*>();
            ASSERT_NE(combo, nullptr);
            for (int i = 0; i < combo->count(); ++i)
                offered << combo->itemText(i);
            // The second study is picked in both cases, so the cancelled one also shows that a
            // pick without OK binds nothing. In the accepted case it tells the choice apart from
            // the default first entry.
            combo->setCurrentIndex(1);
            dialog->findChild<QDialogButtonBox*>()->button(c.button)->click();
        });
        shell->openWindTunnel();
        EXPECT_EQ(title, QStringLiteral("Wind Tunnel"));
        EXPECT_EQ(offered, ChartStudyList::typeIdsOf(chart->studyList()));
        EXPECT_EQ(bool(shell->replayDockState->windTunnelWindow), c.bound);
    }
    ASSERT_TRUE(shell->replayDockState->windTunnelWindow);
    EXPECT_EQ(shell->replayDockState->windTunnelWindow->boundStudyId(), chart->activeStudies()[1].id);
    EXPECT_EQ(shell->replayDockState->windTunnelWindow->condition(), 0) << "RSI has a pane of its own";
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

TEST_F(ReplayDocksTest, AFilmOpenedFromTheShellPlaysTheRecordedWindowFromTheBackend)
{
    standin::StandinOptions options;
    // Tuesday 2024-07-02, 11:30 in New York: the hour before is inside the futures' session.
    const qint64 nowMs = 1'719'934'200'000;
    // The backend's clock stands still at this moment, so what it has recorded does not depend on
    // when the test runs.
    options.clockMs = [nowMs] { return nowMs; };
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin(options));
    const qint64 from = nowMs - 3'600'000;
    // Two minutes of tape, beginning one hour before the backend's now: 10:30 to 10:32 in New
    // York.
    shell->openGameFilmSession(QStringLiteral("es"), from, from + 120'000, false, QStringLiteral("ctx"), false, 0);
    GameFilmWindow* film = lastFilm();
    ASSERT_NE(film, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return film->playButton->isEnabled(); }, 5000)) << "the tape arrived";
    EXPECT_EQ(backend.requestCount(QStringLiteral("/replay/ticks")), 1);
    // At 16 times the speed, the 2000 ms of tape awaited below pass in about an eighth of a
    // second.
    film->feed()->setSpeed(16);
    film->playButton->click();
    EXPECT_EQ(film->feed()->state(), ReplayFeed::State::Playing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return film->feed()->positionMs() > from + 2000; }, 5000));
    EXPECT_EQ(film->stateLabel->text(), QStringLiteral("PLAYING"));
    EXPECT_TRUE(film->clockLabel->text().startsWith(QStringLiteral("+0:")));
    // The same button pauses a film that is playing.
    film->playButton->click();
    EXPECT_EQ(film->feed()->state(), ReplayFeed::State::Paused);
}

// Saturday 2024-07-06, 11:00 in New York: the instant replay shows the five minutes before
// the futures shut on Friday at 17:00.
TEST_F(ReplayDocksTest, AnInstantReplayAtAWeekendPlaysTheLastMinutesOfFridaysSession)
{
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const qint64 saturdayMs = QDateTime(QDate(2024, 7, 6), QTime(11, 0), newYork).toMSecsSinceEpoch();
    const qint64 fridayCloseMs = QDateTime(QDate(2024, 7, 5), QTime(17, 0), newYork).toMSecsSinceEpoch();
    standin::StandinOptions options;
    options.clockMs = [saturdayMs] { return saturdayMs; };
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin(options));
    // The shell must see the same Saturday as the backend. The depth clock is changed only around
    // the open, which is where the replay's window is chosen.
    setDepthClockMs(saturdayMs);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    openInstantReplay(shell.get());
    setDepthClockMs(0);
    GameFilmWindow* film = lastFilm();
    ASSERT_NE(film, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return film->playButton->isEnabled(); }, 5000)) << "the tape arrived";
    const QList<standin::HttpRequest> requests = backend.requestsTo(QStringLiteral("/replay/ticks"));
    ASSERT_EQ(requests.size(), 1);
    // The requested end is 18 hours before the clock's Saturday 11:00, so it was taken from the
    // last close and not from now.
    EXPECT_EQ(requests[0].queryItem(QStringLiteral("to")).toLongLong(), fridayCloseMs);
}

TEST_F(ReplayDocksTest, TheWindTunnelRunsTheChartsStudyOnRecordedBarsAndReplaysAFiring)
{
    standin::StandinOptions options;
    // Exactly two days, 172,800,000 ms, before the moment used for the film test above, so a
    // Sunday at 11:30 in New York.
    const qint64 nowMs = 1'719'761'400'000;
    options.clockMs = [nowMs] { return nowMs; };
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin(options));
    auto* chart = new ChartCanvasV3(nullptr, shell.get());
    chart->setSymbol(QStringLiteral("ES"));
    chart->setTimeframe(QStringLiteral("1h"));
    chart->addStudy(QStringLiteral("rsi"));
    chart->prepareFrame();
    shell->chartCanvas = chart;
    shell->openWindTunnel();
    ASSERT_TRUE(shell->replayDockState->windTunnelWindow);
    WindTunnelWindow& tunnel = *shell->replayDockState->windTunnelWindow;
    // The tunnel has a clock of its own and must agree with the backend's, or it would ask for a
    // range of bars the backend does not place at its now.
    tunnel.setClockForTests([nowMs] { return nowMs; });
    tunnel.setControls(0, 0, 50, -1, true);
    tunnel.validateSetup();
    // The wait ends on state 3 or any higher one, and the next line accepts only 3. A run that
    // ends otherwise is thus reported at once with the tunnel's message instead of using up the 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tunnel.runState() >= 3; }, 20000));
    ASSERT_EQ(tunnel.runState(), 3) << tunnel.messageText().toStdString();
    const QList<standin::HttpRequest> requests = backend.requestsTo(QStringLiteral("/api/chart"));
    ASSERT_EQ(requests.size(), 1) << "thirteen weeks of hours are one range";
    EXPECT_EQ(requests[0].query().queryItemValue(QStringLiteral("resolution")), QStringLiteral("1h"));
    // Firing 0 exists only if the study fired at least once, so this has to stop the test before
    // it is replayed.
    ASSERT_GT(tunnel.firingCount(), 0);
    EXPECT_TRUE(tunnel.replayFiring(0));
    EXPECT_NE(lastFilm(), nullptr) << "the shell opened the replay of the firing";
}

} // namespace
} // namespace veltrane
