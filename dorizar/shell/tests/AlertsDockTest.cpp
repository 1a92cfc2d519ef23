/*
 * Drives a shell window through opening the alerts dock, loading its saved entries and firing
 * alerts, then checks what reaches the status bar, toasts, sounds, speech, tray and settings. The
 * fixture replaces the outward effects with recorders, so the tests compare plain lists instead of
 * watching a desktop. Most tests open the dock through openAlerts and emit the model's alertFired
 * themselves, so no market price has to cross a threshold. Several services are process-wide,
 * which is why they are reset before and after each test. Saved entries have to be stored before
 * the dock is first built, because that is when they are loaded.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"

#include "settings/AlertPrefs.h"
#include "alerts/AlertsWindow.h"
#include "audio/SoundEngine.h"
#include "localfeed/AlertWebhook.h"
#include "marketdata/SnapshotStore.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "services/WinShell.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTrayState.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/TurretStrip.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"

#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include "services/SettingsBehind.h"

#include <QSettings>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <vector>

namespace veltrane {
namespace {

// Has to match the logged text exactly. If the wording drifted, the checks that expect no such
// line would go on passing without proving anything.
constexpr char kHeadlessLog[] = "deferStartupKicks: alerts evaluator started headless";
constexpr char kUnreadableToast[] = "I couldn't read your saved alerts — I kept a copy and started with none.";

// Sets only what a price rule needs and leaves the other fields at their defaults, so the entry is
// not marked as fired.
AlertEntry priceAlert(const char* symbol, int op, double threshold)
{
    AlertEntry entry;
    entry.symbol = QLatin1String(symbol);
    entry.op = op;
    entry.threshold = threshold;
    return entry;
}

// Has no threshold; the detail text takes the place of the comparison in the alert line, as in
// "ALERT  NQ  ask wall pulled".
AlertEntry bookAlert(const char* symbol, const char* detail)
{
    AlertEntry entry;
    entry.symbol = QLatin1String(symbol);
    entry.book_metric = 2;
    entry.firedDetail = QLatin1String(detail);
    return entry;
}

// Resumes one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t occurrences(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// The recorders capture this fixture, so they must leave the process-wide services before it is
// destroyed. A test that replaces the shell has to do so through freshShell, or the new shell's
// balloon and beep go unrecorded.
class AlertsDockTest : public testing_support::SkippedStartupShellFixture {
protected:
    // The icon is kept as a plain int, so tests cast the QSystemTrayIcon value before comparing.
    struct Balloon {
        QString title;
        QString body;
        int icon = 0;
        int ms = 0;
    };
    struct DesktopToast {
        QString title;
        QString body;
        int urgency = 0;
        WinShell::ToastRefused refuse;  // the desktop's late refusal
    };

    void SetUp() override
    {
        // Runs before the base class sets up, so the shell starts on services already reset.
        // installRecorders comes last because it reaches into the shell's tray state.
        resetServices();
        SkippedStartupShellFixture::SetUp();
        installRecorders();
    }

    // A new shell takes over the toast host, so the recorders go in again after it.
    void installRecorders()
    {
        // Stores level and text as a pair in arrival order, so tests can check both how many
        // toasts came and how severe they were.
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
        WinShell::instance().setToastSender([this](const QString& title, const QString& body, int urgency,
                                                   const WinShell::ToastRefused& refused) {
            // The refusal callback is kept with the toast, which lets a test play the desktop's
            // late answer. The returned flag is the immediate answer: false means the toast was
            // not accepted at all.
            desktopToasts.push_back({title, body, urgency, refused});
            return desktopToastsWork;
        });
        // The process-wide shell has no main window here: ask about this test's shell.
        WinShell::instance().setBackgroundProbe([this] { return WinShell().isInBackground(shell.get()); });
        // Balloon and beep are hooks on this shell's own tray state, not on a shared service, so
        // each new shell needs them set again.
        shell->trayState->trayBalloon = [this](const QString& title, const QString& body, int icon, int ms) {
            balloons.push_back({title, body, icon, ms});
        };
        shell->trayState->systemBeep = [this] { ++beeps; };
    }

    // A fresh shell over fresh settings and an empty store, for one case of a table.
    void freshShell()
    {
        // The new shell is built before the assignment destroys the old one, so the two overlap
        // for a moment. The store and settings are cleared once that is over. Of the recorded
        // lists only toasts is emptied; balloons, desktop toasts, the beep count and
        // desktopToastsWork carry over from case to case.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        SnapshotStore::instance().clear();
        testing_support::TestSettings().clear();
        toasts.clear();
        installRecorders();
    }

    void TearDown() override
    {
        // Empty functions take out the lambdas that hold this fixture, so a later toast or probe
        // cannot call into a destroyed object.
        ToastManager::instance().setRecorder({});
        WinShell::instance().setToastSender({});
        WinShell::instance().setBackgroundProbe({});
        SkippedStartupShellFixture::TearDown();
        resetServices();
    }

    // Static and independent of the shell, so it can run both before one exists and after it has
    // gone.
    static void resetServices()
    {
        SnapshotStore::instance().clear();
        AlertWebhook::instance().abortAll();
        // Drops a hook that may refer to a finished test's local variables.
        AlertWebhook::instance().setQueuedHook({});
        SoundEngine& sound = SoundEngine::instance();
        sound.setMuted(false);
        // Without this, a cue file picked by one test would decide which cue the next test's alert
        // raises.
        testing_support::TestSettings().remove(QStringLiteral("audio/event/alert_info/file"));
        sound.clearRaisedEvents();
        SquawkEngine::instance().silence();
        WinShell::instance().setUnseenAlerts(0);
    }

    // Returns null when no alerts window came up, so callers assert on it before use. Calling it
    // again brings back the same dock instead of building a second one.
    AlertsModel* openAlerts()
    {
        shell->onAddAlertsPanel();
        return shell->marketDockState->alertsWindow ? shell->marketDockState->alertsWindow->model() : nullptr;
    }

    // value() gives null for a missing key and inserts nothing, so tests can also use this to show
    // that no dock was built.
    ads::CDockWidget* alertsDock() const { return shell->panelState->singletonDocks.value(QStringLiteral("alerts")); }

    // A window the application holds in front, or one minimised behind other programs.
    void bringShellToFront()
    {
        shell->show();
        shell->activateWindow();
        // A failed ASSERT in a helper returns from the helper only; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    }
    void sendShellToBackground()
    {
        shell->showMinimized();
        // A minimised window may never count as exposed, so the minimised state is accepted when
        // the wait runs out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()) || shell->isMinimized());
    }

    QList<QPair<int, QString>> toasts;
    std::vector<DesktopToast> desktopToasts;
    std::vector<Balloon> balloons;
    // Read at every send, so a test can make the desktop start refusing halfway through.
    bool desktopToastsWork = true;
    int beeps = 0;
};

// -- building the dock --

TEST_F(AlertsDockTest, FireReachesTurretWebhookThenTheShellInConnectionOrder)
{
    // The webhook is switched on and given its address before the dock opens, so that the fire
    // below has something to queue.
    testing_support::TestSettings().setValue(QLatin1String(kWebhookEnabledKey), true);
    // A receiver address that passes the loopback rules; nothing needs to answer there.
    testing_support::TestSettings().setValue(QLatin1String(kWebhookUrlKey), QStringLiteral("http://127.0.0.1:9/hook"));
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(shell->turretStrip->isWired(TurretStrip::Alerts));
    EXPECT_EQ(shell->turretStrip->source(TurretStrip::Alerts), QStringLiteral("an alert firing"));

    // Each receiver records what the earlier ones have already done.
    QStringList seen;
    AlertWebhook::instance().setQueuedHook([&](const AlertWebhook::QueuedFire&) {
        seen << QStringLiteral("webhook: turret '%1', status '%2'")
                    .arg(shell->turretStrip->detail(TurretStrip::Alerts), shell->statusBar()->currentMessage());
    });
    QObject::connect(shell->statusBar(), &QStatusBar::messageChanged, shell.get(), [&](const QString& message) {
        // The status bar also emits messageChanged with empty text when a message is cleared;
        // those are not counted as the shell's reaction.
        if (!message.isEmpty())
            seen << QStringLiteral("shell: %1 queued").arg(AlertWebhook::instance().queue().size());
    });

    // Emitted by hand, so only the receivers are under test. The values 5000 and 5001.25 must come
    // out with two decimals each.
    emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001.25);

    // The order is proved by what each receiver finds. The webhook sees the turret text already
    // set and the status line still empty, so it runs second; the shell sees one queued fire, so
    // it runs after the webhook.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("webhook: turret 'ES >= 5000.00 @ 5001.25', status ''"),
                                 QStringLiteral("shell: 1 queued")}));
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("ALERT  ES  >= 5000.00  @  5001.25"));
    // The status bar's own timer holds the message for its time-out.
    const auto* timer = shell->statusBar()->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 8000);
}

TEST_F(AlertsDockTest, DockIsNamedKeptOnCloseAndTabbedBesideThePositions)
{
    // Plays the positions panel: a dock with that object name, registered under the "positions"
    // key, whose area the alerts dock must join.
    auto* positions = shell->makePanelDock(QStringLiteral("Positions"));
    positions->setObjectName(QStringLiteral("positions-panel"));
    shell->dockManager->addDockWidget(ads::BottomDockWidgetArea, positions);
    shell->panelState->singletonDocks.insert(QStringLiteral("positions"), positions);

    openAlerts();
    ads::CDockWidget* dock = alertsDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("alerts-panel"));
    EXPECT_EQ(dock->property("i18nEnglish").toString(), QStringLiteral("Alerts"));
    // With this feature off, closing only hides the dock. The dock and window pointers therefore
    // stay valid across the close and reopen below.
    EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    EXPECT_EQ(dock->dockAreaWidget(), positions->dockAreaWidget());
    EXPECT_TRUE(dock->isCurrentTab());

    // Closes the dock as a user would, so that the next openAlerts has to show it again and not
    // merely find it open.
    dock->toggleView(false);
    AlertsWindow* window = shell->marketDockState->alertsWindow;
    openAlerts();
    EXPECT_EQ(alertsDock(), dock) << "built once";
    EXPECT_EQ(shell->marketDockState->alertsWindow, window);
    EXPECT_FALSE(dock->isClosed()) << "surfaced again";
}

TEST_F(AlertsDockTest, WithoutPositionsTheDockGoesToTheBottom)
{
    auto* chart = shell->makePanelDock(QStringLiteral("Chart"));
    chart->setObjectName(QStringLiteral("chart-panel"));
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, chart);
    openAlerts();
    ads::CDockWidget* dock = alertsDock();
    ASSERT_NE(dock, nullptr);
    ASSERT_NE(dock->dockAreaWidget(), nullptr);
    EXPECT_NE(dock->dockAreaWidget(), chart->dockAreaWidget());
    // The areas have their real geometry only after the window has been sized, shown and laid out,
    // so the rectangles are taken after the wait.
    shell->resize(1000, 800);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    // Both areas are mapped into the shell's coordinates, since positions relative to different
    // parents could not be compared.
    const QRect chartArea(chart->dockAreaWidget()->mapTo(shell.get(), QPoint()), chart->dockAreaWidget()->size());
    const QRect alertsArea(dock->dockAreaWidget()->mapTo(shell.get(), QPoint()), dock->dockAreaWidget()->size());
    // QRect::bottom() is top + height - 1: a chart area from 0 with height 400 ends at 399, so an
    // alerts area starting at 400 or lower passes.
    EXPECT_GE(alertsArea.top(), chartArea.bottom()) << "below the chart";
    EXPECT_EQ(alertsArea.width(), chartArea.width()) << "across the whole window";
}

// -- saved entries --

TEST_F(AlertsDockTest, SavedEntriesLoadAsBareArrayOrWrapped)
{
    // The two literals join into one array of three elements. The last, 42, is not an object and
    // must be skipped without spoiling the list, which is why two rows are expected.
    const QByteArray rules =
        R"([{"id":"a1","symbol":"ES","op":"above","threshold":5000,"armed":true},)"
        R"({"id":"a2","symbol":"NQ","op":"crosses_down","threshold":18000.5,"armed":false,"note":"level:7"},42])";
    struct Case {
        const char* name;
        QByteArray saved;
        int rows;
    };
    // "[]" and {} are different cases: the first stores an empty list, while the second is a null
    // byte array, so the key is never written.
    const std::vector<Case> cases = {
        {"bare array", rules, 2},
        {"wrapped", "{\"alerts\":" + rules + "}", 2},
        {"empty array", "[]", 0},
        {"nothing saved", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        if (!c.saved.isNull())
            testing_support::TestSettings().setValue(QLatin1String(kAlertEntriesKey), c.saved);

        AlertsModel* model = openAlerts();
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->rowCount(), c.rows);
        EXPECT_TRUE(toasts.isEmpty());
        // Settings may reach the file later than the call that set them. Without the wait, a
        // set-aside copy still on its way would be missed and the check below would pass too
        // early.
        waitForSettingsBehind();
        EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kUnreadableAlertEntriesKey)));
        if (c.rows == 0)
            continue;
        // The second entry is the telling one: its operator is given as a word, its threshold has
        // a fraction, it is disarmed and it carries a note.
        const AlertEntry& second = model->entries().at(1);
        EXPECT_EQ(second.id, QStringLiteral("a2"));
        EXPECT_EQ(second.op, AlertEntry::CrossesDown);
        EXPECT_DOUBLE_EQ(second.threshold, 18000.5);
        EXPECT_FALSE(second.armed);
        EXPECT_EQ(second.note, QStringLiteral("level:7"));
    }
}

TEST_F(AlertsDockTest, WorkspaceSaveWritesTheAlertListUnlessItCouldNotBeRead)
{
    const QByteArray saved = R"([{"id":"s1","symbol":"ES","op":"below","threshold":5000}])";
    testing_support::TestSettings().setValue(QLatin1String(kAlertEntriesKey), saved);
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 1);
    // Set by hand so that the save counts as one from a ready workspace; the test needs it to
    // succeed.
    shell->workspaceReady = true;

    AlertEntry added;
    added.symbol = QStringLiteral("NQ");
    added.threshold = 21000;
    model->addAlert(added);
    ASSERT_TRUE(shell->saveWorkspace(true));
    // Compared with the model's own JSON, so the check holds whatever fields an entry writes, and
    // it covers the added NQ rule as well as the loaded ES one.
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kAlertEntriesKey)).toByteArray(), model->alertEntriesToJson());

    // A list the start could not read is not replaced by what the model holds.
    const QByteArray kept = testing_support::TestSettings().value(QLatin1String(kAlertEntriesKey)).toByteArray();
    model->setEntriesLoaded(false);
    // Emptying the model makes the two outcomes differ: a save that ignored the flag would put an
    // empty list over the kept one.
    model->clearAlerts();
    shell->saveWorkspace(true);
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kAlertEntriesKey)).toByteArray(), kept);
}

TEST_F(AlertsDockTest, UnreadableSavedEntriesAreKeptAsideAndTheTraderIsTold)
{
    // Each case fails in its own way: no JSON at all, a bare number, an object without an "alerts"
    // key, and an "alerts" key that holds an object where an array is needed.
    const std::vector<QByteArray> cases = {
        "not json at all",
        "5",
        R"({"rules":[{"symbol":"ES"}]})",
        R"({"alerts":{"symbol":"ES"}})",
    };
    for (const QByteArray& saved : cases) {
        SCOPED_TRACE(saved.toStdString());
        freshShell();
        // The last case's shell lands its changes first: the file then holds this case's list.
        waitForSettingsBehind();
        testing_support::TestSettings().setValue(QLatin1String(kAlertEntriesKey), saved);

        AlertsModel* model = openAlerts();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->rowCount(), 0);
        EXPECT_NE(alertsDock(), nullptr) << "the dock still opens";
        waitForSettingsBehind();
        // The same bytes must be under both keys: copied to the set-aside one and still untouched
        // under the original.
        EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kUnreadableAlertEntriesKey)).toByteArray(), saved);
        EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kAlertEntriesKey)).toByteArray(), saved) << "left as it was";
        // freshShell empties the list for each case, so this means exactly one toast per
        // unreadable value.
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts.first().first, int(ToastManager::Warning));
        EXPECT_EQ(toasts.first().second, QString::fromUtf8(kUnreadableToast));
    }
    // Read after the loop because the log runs on across the fresh shells; the count at the end
    // must equal the four cases.
    const std::string log = logText();
    const std::size_t line = log.find("alerts: saved entries unreadable");
    ASSERT_NE(line, std::string::npos);
    const std::size_t lineStart = log.rfind('\n', line) + 1;  // npos + 1 is the start of the file
    // Looks only between the start of the line and the message, so a WARN on some other line
    // cannot satisfy it.
    EXPECT_NE(log.substr(lineStart, line - lineStart).find("WARN"), std::string::npos) << "logged as a warning";
    EXPECT_EQ(occurrences(log, "alerts: saved entries unreadable"), cases.size());
}

// -- start-up --

TEST_F(AlertsDockTest, StartupOpensTheDockHiddenOnlyForSavedAlerts)
{
    struct Case {
        const char* name;
        QByteArray saved;
        bool built;
    };
    // Only a list with a rule in it justifies building the dock at start-up; a stored empty list
    // must behave like no list at all.
    const std::vector<Case> cases = {
        {"rules saved", R"([{"symbol":"ES","op":0,"threshold":5000}])", true},
        {"empty array", "[]", false},
        {"nothing saved", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        if (!c.saved.isNull())
            testing_support::storeSetting(QLatin1String(kAlertEntriesKey), c.saved);
        // Earlier cases have already written to the same log, so each case compares the count
        // before and after.
        const std::size_t headlessBefore = occurrences(logText(), kHeadlessLog);

        shell->deferStartupKicks();
        // deferStartupKicks only queues the work. The dock must be absent here and appear once
        // processEvents has run the queue.
        EXPECT_EQ(alertsDock(), nullptr) << "not before the next turn";
        QCoreApplication::processEvents();

        ASSERT_EQ(alertsDock() != nullptr, c.built);
        EXPECT_EQ(occurrences(logText(), kHeadlessLog) - headlessBefore, c.built ? 1u : 0u);
        if (!c.built)
            continue;
        // The dock exists but is closed, and its model already holds the saved rule, so alerts can
        // be evaluated without the panel taking up space.
        EXPECT_TRUE(alertsDock()->isClosed()) << "evaluating, not shown";
        EXPECT_EQ(shell->marketDockState->alertsWindow->model()->rowCount(), 1);
    }
}

TEST_F(AlertsDockTest, TheHiddenStartupDockPlaysNoDockCues)
{
    const auto dockCues = [] {
        int count = 0;
        // The comparison yields a bool that adds 0 or 1, so opening and closing cues are counted
        // together.
        for (SoundEvent event : SoundEngine::instance().raisedEvents())
            count += event == SoundEvent::ui_dock_open || event == SoundEvent::ui_dock_close;
        return count;
    };
    testing_support::TestSettings().setValue(QLatin1String(kAlertEntriesKey), QByteArray(R"([{"symbol":"ES"}])"));
    shell->workspaceReady = true;
    // Clears whatever the shell's own start raised, so that the count covers just the deferred
    // start-up.
    SoundEngine::instance().clearRaisedEvents();
    shell->deferStartupKicks();
    QCoreApplication::processEvents();
    ASSERT_NE(alertsDock(), nullptr);
    ASSERT_TRUE(alertsDock()->isClosed());
    EXPECT_EQ(dockCues(), 0);

    // The counterpart to the zero above: in the same state a normal opening does raise the cue, so
    // the silence is not due to sounds being off altogether.
    openAlerts();
    EXPECT_FALSE(alertsDock()->isClosed());
    EXPECT_EQ(SoundEngine::instance().raisedEvents().count(SoundEvent::ui_dock_open), 1)
        << "the trader opening it later hears it";
}

TEST_F(AlertsDockTest, StartupLeavesAnExistingDockAlone)
{
    testing_support::TestSettings().setValue(QLatin1String(kAlertEntriesKey), QByteArray(R"([{"symbol":"ES"}])"));
    // The dock is opened by the user's route first, so the start-up step finds it present and must
    // neither hide it nor log a headless start.
    openAlerts();
    ads::CDockWidget* dock = alertsDock();
    ASSERT_NE(dock, nullptr);
    shell->deferStartupKicks();
    QCoreApplication::processEvents();
    EXPECT_EQ(alertsDock(), dock);
    EXPECT_FALSE(dock->isClosed());
    EXPECT_FALSE(logged(kHeadlessLog));
}

// -- alert fired --

TEST_F(AlertsDockTest, FireFillsStatusChipAndCalloutByKind)
{
    struct Case {
        const char* name;
        AlertEntry entry;
        double price;
        QString line;
        QString chip;
        bool callout;
    };
    // A price alert gives its price in the chip and is spoken. A book alert shows BOOK in the
    // chip, ignores the price of 0 and is not spoken.
    const std::vector<Case> cases = {
        {"price alert", priceAlert("ES", AlertEntry::Above, 5000), 5001.25,
         QStringLiteral("ALERT  ES  >= 5000.00  @  5001.25"), QStringLiteral("ALERTS  2 ARMED  -  LAST ES @ 5001.25"),
         true},
        {"book alert with detail", bookAlert("NQ", "ask wall pulled"), 0,
         QStringLiteral("ALERT  NQ  ask wall pulled"), QStringLiteral("ALERTS  2 ARMED  -  LAST NQ BOOK"), false},
    };
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    model->addAlert(priceAlert("ES", AlertEntry::Below, 4900));
    model->addAlert(priceAlert("NQ", AlertEntry::CrossesUp, 18000));
    // The third rule is already marked fired, so the chip must say 2 ARMED, not 3. The entries
    // emitted below are never added to the model, which keeps that number the same in both cases.
    AlertEntry fired = priceAlert("ES", AlertEntry::Above, 5000);
    fired.fired = true;
    model->addAlert(fired);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::SquawkTestRig squawk;
        toasts.clear();
        emit model->alertFired(c.entry, c.price);
        EXPECT_EQ(shell->statusBar()->currentMessage(), c.line);
        EXPECT_EQ(shell->alertsLabel->text(), c.chip);
        EXPECT_TRUE(logged("Shell received alertFired — " + c.line.toStdString()));
        ASSERT_EQ(toasts.size(), 1);
        // The toast puts its own title before the whole status line, so its text begins "Alert —
        // ALERT  ES".
        EXPECT_EQ(toasts.first(), qMakePair(int(ToastManager::Warning), QStringLiteral("Alert — ") + c.line));
        // The level broken is said, not the print that broke it.
        EXPECT_EQ(squawk.drain(), c.callout ? QStringList{QStringLiteral("ES through five thousand.")} : QStringList());
    }
}

// A fired alert reads in the language shown, on the status line and in its toast.
TEST_F(AlertsDockTest, FiredAlertReadsInTheLanguageShown)
{
    // The language is process-wide. The guard restores English even when an ASSERT leaves the test
    // early, so later tests still find the English texts they compare.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* title;
        const char* line;
    } cases[] = {
        {"de", "Alarm", "ALARM  ES  >= 5000.00  @  5001.25"},
        {"ja", "アラート", "アラート  ES  >= 5000.00  @  5001.25"},
        {"ar", "تنبيه", "تنبيه  ES  >= 5000.00  @  5001.25"},
    };
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        testing_support::SquawkTestRig squawk;
        toasts.clear();
        emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001.25);
        const QString line = QString::fromUtf8(c.line);
        // Compared as std::string so that a failure prints UTF-8 text that can be read.
        EXPECT_EQ(shell->statusBar()->currentMessage().toStdString(), line.toStdString());
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts.first().second.toStdString(), (QString::fromUtf8(c.title) + QStringLiteral(" — ") + line).toStdString());
        squawk.drain();
    }
}

TEST_F(AlertsDockTest, AlertSoundPicksItsCueAndBeepsWhenNothingPlays)
{
    QTemporaryDir cues;
    const QString infoCue = cues.filePath(QStringLiteral("alert_info.wav"));
    QFile file(infoCue);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four bytes are enough, because what matters is that the file exists; the test looks at which
    // event is raised, not at sound played.
    file.write("RIFF");
    file.close();

    struct Case {
        const char* name;
        bool audio;
        bool muted;
        QString cue;
        QList<SoundEvent> played;
        int beeps;
    };
    // The pick decides the event: a file that exists raises alert_info, and a missing one falls
    // back to plain alert. A muted engine raises nothing but still leaves the beep, while alert
    // audio off silences both.
    const std::vector<Case> cases = {
        // A silent run plays nothing, so every alert with audio on also beeps.
        {"info cue on disk", true, false, infoCue, {SoundEvent::alert_info}, 1},
        {"info cue missing", true, false, cues.filePath(QStringLiteral("gone.wav")), {SoundEvent::alert}, 1},
        {"engine muted", true, true, infoCue, {}, 1},
        {"alert audio off", false, true, infoCue, {}, 0},
    };
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    // Without the ship palette beside the program, so that a missing pick has nothing to fall to.
    const QString shippedAudio = SoundEngine::instance().audioDir();
    SoundEngine::instance().setAudioDir(cues.filePath(QStringLiteral("no-palette")));
    // Puts the shared engine's folder back on every way out. shippedAudio is declared earlier and
    // so outlives the guard that refers to it.
    const auto restoreAudio = qScopeGuard([&shippedAudio] { SoundEngine::instance().setAudioDir(shippedAudio); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEngine& sound = SoundEngine::instance();
        sound.clearRaisedEvents();
        sound.setMuted(c.muted);
        testing_support::TestSettings().setValue(QStringLiteral("audio/event/alert_info/file"), c.cue);
        testing_support::TestSettings().setValue(QLatin1String(kAlertAudioKey), c.audio);
        beeps = 0;
        // The counter keeps rising over the cases, so the difference is what counts. One reload
        // per alert with audio on, even when muted, is how a setting changed between alerts takes
        // effect.
        const int reloads = sound.settingsReloads();
        emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001);
        EXPECT_EQ(sound.raisedEvents(), c.played);
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(sound.settingsReloads() - reloads, c.audio ? 1 : 0);
    }
}

// The alert's cue is looked up once: the alerts after it ask the disk nothing of it on the
// GUI thread, and still play it; a new pick is looked up again.
TEST_F(AlertsDockTest, AnAlertAfterTheFirstLooksNoCueUpOnTheGuiThread)
{
    QTemporaryDir cues;
    // Two different files, so the second pass shows that a changed pick is looked up again and the
    // first result is not kept for good.
    const QStringList picks{cues.filePath(QStringLiteral("alert_info.wav")), cues.filePath(QStringLiteral("other.wav"))};
    for (const QString& pick : picks) {
        QFile file(pick);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    SoundEngine& sound = SoundEngine::instance();
    sound.setMuted(false);
    testing_support::TestSettings().setValue(QLatin1String(kAlertAudioKey), true);
    for (const QString& pick : picks) {
        SCOPED_TRACE(pick.toStdString());
        testing_support::TestSettings().setValue(QStringLiteral("audio/event/alert_info/file"), pick);
        sound.clearRaisedEvents();
        emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001);
        ASSERT_EQ(sound.raisedEvents(), QList<SoundEvent>{SoundEvent::alert_info}) << "the new pick is found";

        // Created only after the first alert, whose lookup is allowed; from here on no call may
        // touch the picked file.
        const testing_support::FileCallRecorder calls{testing_support::ReadsToo{}};
        emit model->alertFired(priceAlert("NQ", AlertEntry::Above, 5000), 5001);
        emit model->alertFired(priceAlert("CL", AlertEntry::Above, 50), 51);
        EXPECT_EQ(calls.callsOn(pick.toUtf8()), 0) << "the cue was looked up again on the GUI thread";
        // Three events, one from before the recorder and two after, show that the cue was still
        // used and that the lookup was not simply skipped along with the sound.
        EXPECT_EQ(sound.raisedEvents(), (QList<SoundEvent>{SoundEvent::alert_info, SoundEvent::alert_info,
                                                            SoundEvent::alert_info}));
    }
}

// A new install's first alert writes the built-in cues on a worker: the alert's frame
// waits on no disk.
TEST_F(AlertsDockTest, TheFirstAlertWritesTheBuiltInCuesOffTheGuiThread)
{
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    testing_support::TestSettings().setValue(QLatin1String(kAlertAudioKey), true);
    SoundEngine& sound = SoundEngine::instance();
    // The pack the shell's start began is on disk; then gone, as on a new install.
    QThreadPool::globalInstance()->waitForDone();
    // waitForDone waits for the worker alone; what the worker posted back to the GUI thread is
    // delivered here. Without it, the engine could still regard the pack as being written.
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(sound.factoryPackBeingWritten());
    // QDir takes an empty path to mean the working directory, so without this check
    // removeRecursively could delete that instead.
    if (!sound.factoryPackDir().isEmpty())
        ASSERT_TRUE(QDir(sound.factoryPackDir()).removeRecursively());
    // Deleting the folder is not enough: the engine must also drop its memory of the pack, or the
    // next alert would have no reason to write it again.
    sound.forgetFactoryPack();
    {
        // The inner block ends the recording before the worker is waited for, so it covers just
        // the alert's own handling.
        const testing_support::FileCallRecorder recorder;
        emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001);
        EXPECT_EQ(recorder.callsOn("sfx-factory"), 0) << "the cues were written on the GUI thread";
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    // Shows that the pack was written after all; zero calls above would also be seen if nothing
    // had been done.
    EXPECT_FALSE(sound.factoryPackDir().isEmpty());
    EXPECT_TRUE(QFileInfo(sound.factoryPackDir()).isDir());
    // The folder goes with this test's home.
    sound.forgetFactoryPack();
}

TEST_F(AlertsDockTest, PopFrontMakesTheDockTheCurrentTabWhenAsked)
{
    for (const bool popFront : {true, false}) {
        SCOPED_TRACE(popFront ? "pop front on" : "pop front off");
        freshShell();
        testing_support::storeSetting(QLatin1String(kAlertPopFrontKey), popFront);
        AlertsModel* model = openAlerts();
        ASSERT_NE(model, nullptr);
        auto* other = shell->makePanelDock(QStringLiteral("Notes"));
        other->setObjectName(QStringLiteral("notes-panel"));
        shell->dockManager->addDockWidgetTabToArea(other, alertsDock()->dockAreaWidget());
        // Puts the alerts tab behind another one first. If it were already in front, the case with
        // the setting on would pass without anything happening.
        other->setAsCurrentTab();
        ASSERT_FALSE(alertsDock()->isCurrentTab());

        emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001);
        EXPECT_EQ(alertsDock()->isCurrentTab(), popFront);
    }
}

TEST_F(AlertsDockTest, MorningPacketGetsTheRulesAndFollowedSymbols)
{
    // The packet exists before the alerts dock does, so opening the dock is what must hand over
    // the model and the symbols.
    auto* packet = new MorningPacketWindow(shell.get());
    shell->panelState->morningPacketWindow = packet;
    // Split at the commas, trimmed, and with the blank piece dropped, this gives ES, CL and BTC.
    testing_support::TestSettings().setValue(QLatin1String(kMarqueeSymbolsKey), QStringLiteral(" ES, ,CL ,BTC"));
    // grab() paints the window without showing it, which gives the paint counter a starting value
    // for the later comparison.
    packet->grab();
    const int paintsBefore = packet->regenCount();

    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    // The very same model is shared, not a copy, so the packet sees later changes to the rules.
    EXPECT_EQ(packet->alertsModel, model);
    EXPECT_EQ(packet->followedSymbols, (QStringList{"ES", "CL", "BTC"}));
    // The recap was rebuilt for the new symbols, and the page is painted afresh.
    ASSERT_EQ(packet->overnight.size(), 3u);
    EXPECT_EQ(packet->overnight[1].symbol, QStringLiteral("CL"));
    packet->grab();
    EXPECT_GT(packet->regenCount(), paintsBefore);
}

// -- in the background --

TEST_F(AlertsDockTest, ForegroundFireRaisesNoBadgeToastOrBalloon)
{
    // The icon is there so that a balloon would be possible; without one, the empty list below
    // would prove nothing about the foreground.
    shell->trayState->trayIcon = new QSystemTrayIcon(shell.get());
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    bringShellToFront();

    emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001.25);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("ALERT  ES  >= 5000.00  @  5001.25"));
    EXPECT_EQ(toasts.size(), 1) << "the in-app toast still shows";
    // Two counters have to agree: the shell's own and the process-wide one.
    EXPECT_EQ(shell->unseenAlertCount, 0);
    EXPECT_EQ(WinShell::instance().unseenAlerts(), 0);
    EXPECT_TRUE(desktopToasts.empty());
    EXPECT_TRUE(balloons.empty());
}

TEST_F(AlertsDockTest, BackgroundFireCountsUnseenAndShowsADesktopToast)
{
    shell->trayState->trayIcon = new QSystemTrayIcon(shell.get());
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    sendShellToBackground();

    emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001.25);
    emit model->alertFired(priceAlert("NQ", AlertEntry::Below, 18000), 17999);
    EXPECT_EQ(shell->unseenAlertCount, 2);
    EXPECT_EQ(WinShell::instance().unseenAlerts(), 2);
    ASSERT_EQ(desktopToasts.size(), 2u);
    EXPECT_EQ(desktopToasts[0].title, QStringLiteral("Alert fired"));
    EXPECT_EQ(desktopToasts[0].body, QStringLiteral("ALERT  ES  >= 5000.00  @  5001.25"));
    EXPECT_EQ(desktopToasts[0].urgency, 1);
    // The tray icon is present, so it is the accepted desktop toast that keeps the balloon away.
    // One alert must not be announced by both.
    EXPECT_TRUE(balloons.empty());
}

TEST_F(AlertsDockTest, AfterOneFailedDesktopToastTheRunUsesTheTrayBalloon)
{
    desktopToastsWork = false;
    shell->trayState->trayIcon = new QSystemTrayIcon(shell.get());
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    sendShellToBackground();

    emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001.25);
    emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5010), 5010.5);

    // The first alert is tried as a desktop toast, refused, and shown as a balloon. The second
    // goes straight to the balloon: one attempt, two balloons.
    EXPECT_EQ(desktopToasts.size(), 1u) << "not tried again in this run";
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[0].title, QStringLiteral("Veltrane alert fired"));
    EXPECT_EQ(balloons[0].body, QStringLiteral("ALERT  ES  >= 5000.00  @  5001.25"));
    EXPECT_EQ(balloons[0].icon, int(QSystemTrayIcon::Information));
    EXPECT_EQ(balloons[0].ms, 6000);
    // The failure is remembered, so it is logged for the first alert and not again for the second.
    EXPECT_EQ(occurrences(logText(), WinShell::kToastFailedLog), 1u);
}

TEST_F(AlertsDockTest, ADesktopToastRefusedLaterShowsTheBalloonForThatAlert)
{
    shell->trayState->trayIcon = new QSystemTrayIcon(shell.get());
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    sendShellToBackground();

    emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001.25);
    ASSERT_EQ(desktopToasts.size(), 1u);
    EXPECT_TRUE(balloons.empty()) << "sent; the desktop has not answered yet";

    // The toast was accepted when sent, and only now does the desktop turn it down. The callback
    // must still know its own alert, since the balloon has to carry that title and text.
    desktopToasts[0].refuse();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].title, QStringLiteral("Veltrane alert fired"));
    EXPECT_EQ(balloons[0].body, QStringLiteral("ALERT  ES  >= 5000.00  @  5001.25"));

    emit model->alertFired(priceAlert("NQ", AlertEntry::Below, 18000), 17999);
    EXPECT_EQ(desktopToasts.size(), 1u) << "the refusal counts as the run's failure";
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[1].body, QStringLiteral("ALERT  NQ  <= 18000.00  @  17999.00"));
}

TEST_F(AlertsDockTest, NoTrayIconNoBalloon)
{
    desktopToastsWork = false;
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    sendShellToBackground();
    emit model->alertFired(priceAlert("ES", AlertEntry::Above, 5000), 5001.25);
    EXPECT_TRUE(balloons.empty());
    // With the toast refused and no tray icon, nothing appears on the desktop, yet the alert still
    // counts as unseen.
    EXPECT_EQ(shell->unseenAlertCount, 1);
}

// -- scanner hits --

TEST_F(AlertsDockTest, ScannerHitIsSpokenShownAndNotifiedOnlyInTheBackground)
{
    shell->trayState->trayIcon = new QSystemTrayIcon(shell.get());
    AlertsModel* model = openAlerts();
    ASSERT_NE(model, nullptr);
    bringShellToFront();

    testing_support::SquawkTestRig squawk;
    SoundEngine::instance().clearRaisedEvents();  // the launch cue of the shell's start
    model->noteExternalFire(QStringLiteral("TSLA"), QStringLiteral("TSLA RVOL spike"));
    // The spoken line is the symbol, a dash and the hit's text closed with a full stop, so TSLA is
    // heard twice when the text names it too.
    EXPECT_EQ(squawk.drain(), QStringList{QStringLiteral("TSLA — TSLA RVOL spike.")});
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("TSLA RVOL spike"));
    EXPECT_TRUE(desktopToasts.empty());
    EXPECT_TRUE(toasts.isEmpty()) << "no in-app toast for a hit";
    // The spoken line's key-up click is the squawk's; the hit itself sounds no cue.
    EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{SoundEvent::ui_click}) << "no cue for a hit";

    sendShellToBackground();
    model->noteExternalFire(QStringLiteral("NFLX"), QStringLiteral("Gap up > 4%"));
    // Only this hit is counted; the one that came while the window was in front left the count at
    // 0.
    EXPECT_EQ(shell->unseenAlertCount, 1);
    ASSERT_EQ(desktopToasts.size(), 1u);
    EXPECT_EQ(desktopToasts[0].title, QStringLiteral("Scanner hit"));
    EXPECT_TRUE(balloons.empty());

    // Refusal starts midway. The 6% hit is tried, refused and shown as a balloon; the 8% hit goes
    // directly to a balloon. That makes two desktop attempts in all, two balloons and three
    // unseen.
    desktopToastsWork = false;
    model->noteExternalFire(QStringLiteral("NFLX"), QStringLiteral("Gap up > 6%"));
    model->noteExternalFire(QStringLiteral("NFLX"), QStringLiteral("Gap up > 8%"));
    EXPECT_EQ(desktopToasts.size(), 2u) << "after the failure notify shows nothing";
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[1].title, QStringLiteral("Scanner hit"));
    EXPECT_EQ(balloons[1].body, QStringLiteral("Gap up > 8%"));
    // A scanner hit's balloon carries the Warning icon, unlike a fired alert's, which carries
    // Information.
    EXPECT_EQ(balloons[1].icon, int(QSystemTrayIcon::Warning));
    EXPECT_EQ(shell->unseenAlertCount, 3);
}

} // namespace
} // namespace veltrane
