/*
 * Runs the start-up restore of a workspace against a shell that records the calls it gets by name.
 * restoreWorkspaceState chooses a preset or the saved panel list, applyState brings the dock state
 * back, and finalizeRestore reattaches docks and restores link groups and the bus symbol;
 * restoreWorkspace drives the whole sequence. The stages pass their decisions on through flags on
 * the shell, such as presetApplied and openingLayoutActive, so a test can set these by hand and
 * enter at a later stage. Settings, environment and log are shared state: a test seeds the first
 * two before the stage that reads them and searches the log afterwards.
 */
#include "shell/MainShellWindow.h"
#include "shell/PanelKindSlots.h"
#include "shell/ShellPanelState.h"

#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "shell/NewsPanelDock.h"
#include "shell/PanelKeys.h"
#include "shell/PresetLayouts.h"
#include "shell/ShellInvoke.h"
#include "shell/WallScreen.h"
#include "shell/WorkspaceBackup.h"
#include "shell/WorkspaceCommit.h"

#include "LogTestSupport.h"
#include "ShellTestSupport.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <DockWidgetTab.h>
#include <FloatingDockContainer.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMetaMethod>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace veltrane {

// The stages reach presets, panel openers and deferred work by name; this shell answers
// those names itself and records each call.
class RecordingShell : public MainShellWindow {
    Q_OBJECT
public:
    RecordingShell() : MainShellWindow(nullptr, nullptr, nullptr, true) {}

    // Kept in call order. An entry is the method's name, followed by a colon and the argument
    // where there is one.
    QStringList calls;
    // The answer applyPreset gives. False plays a preset that opened nothing, after which the
    // stages have to turn to the saved panels.
    bool presetsLayOut = true;

    // A call by name searches the most derived class first, so this method answers even where the
    // window has one of the same signature. Its name and parameter types must match the text the
    // stage calls, or the call goes past it.
    Q_INVOKABLE bool applyPreset(const QString& id)
    {
        calls << QStringLiteral("applyPreset:") + id;
        return presetsLayOut;
    }
    Q_INVOKABLE void deferStartupKicks() { calls << QStringLiteral("deferStartupKicks"); }
    Q_INVOKABLE void onAddTpoV2Panel() { calls << QStringLiteral("onAddTpoV2Panel"); }
    Q_INVOKABLE void onAddMorningPacketPanel() { calls << QStringLiteral("onAddMorningPacketPanel"); }
    Q_INVOKABLE void restoreExtraPanels(const QString& json) { calls << QStringLiteral("restoreExtraPanels:") + json; }
    // Notes the phase and closes nothing. Tests that need the real sweep call
    // MainShellWindow::sweepSliverDocks by its qualified name.
    Q_INVOKABLE void sweepSliverDocks(const QString& phase) { calls << QStringLiteral("sweepSliverDocks:") + phase; }

    // Callers compare the whole list, so a second preset applied after the first fails them just
    // as a missing one does.
    QStringList presetsApplied() const { return calls.filter(QStringLiteral("applyPreset:")); }
};

namespace {

using testing_support::ScopedEnv;

// Spelled out as stored. If the shell used another key, marks already written would go unread and
// the hand-over backup would be taken again.
constexpr char kHandoverDoneKey[] = "shell/opening_handover_done";

class WorkspaceRestoreTest : public testing_support::ShellFixture {
protected:
    // A committed workspace of the given version, as the save of that build left it.
    static void seedSavedWorkspace(int version, bool withSnapshot = true)
    {
        testing_support::TestSettings settings;
        settings.setValue(kWorkspaceVersionKey, version);
        // Without the snapshot only the version number is left, and the first stage then finds
        // nothing to back up: version 2 alone gives no backup and no version warning.
        if (withSnapshot)
            settings.setValue(kWsCommittedSnapshotKey, serializeWorkspaceSnapshot({{kWorkspaceVersionKey, version}}));
    }

    // Writes to the shared settings as well as building the shell. A test that clears the settings
    // must therefore do so before this call, and one that wants the morning packet must remove its
    // date key after it.
    static std::unique_ptr<RecordingShell> makeShell()
    {
        auto shell = std::make_unique<RecordingShell>();
        // The shell owns the action. It starts disabled, so finding it enabled later shows that
        // the restore did it.
        shell->restorePreviousAction = new QAction(QStringLiteral("Restore &Previous Workspace"), shell.get());
        shell->restorePreviousAction->setEnabled(false);
        // No morning packet in these tests unless one asks for it.
        testing_support::TestSettings().setValue(MorningPacketWindow::kLastShownDateKey,
                             QDate::currentDate().toString(Qt::ISODate));
        return shell;
    }

    // The new dock gets one name three times: as title, as object name and as the text of its
    // label. The last lets a test trace a body back to the dock it belongs in.
    static ads::CDockWidget* addDock(MainShellWindow& shell, const QString& name,
                                     ads::DockWidgetArea area = ads::CenterDockWidgetArea)
    {
        auto* dock = new ads::CDockWidget(name);
        dock->setObjectName(name);
        dock->setWidget(new QLabel(name));
        // The manager registers the dock under its object name at this point and later looks it up
        // by that name, so the name has to be set first.
        shell.dockManager->addDockWidget(area, dock);
        return dock;
    }

    // Table cases share one log file: each reads only what was written after its start.
    struct LogMark {
        // Fixed when the mark is made. Create the mark just before the call under test: made any
        // later, it would lie beyond the lines the test is looking for.
        std::size_t offset = logText().size();
        bool has(const std::string& line) const { return logText().find(line, offset) != std::string::npos; }
    };

    static int backupFromVersionStored() { return testing_support::TestSettings().value("workspacebak/fromVersion", 0).toInt(); }
};

// -- first stage: what a start opens on --

struct OpeningCase {
    const char* name;
    int savedVersion;  // 0: nothing saved
    bool snapshot;
    // nullopt leaves the variable unset, so the platform decides. The case without it relies on
    // the tests running offscreen, where no opening layout applies.
    std::optional<std::string> openingEnv;
    std::optional<QString> openingSetting;
    const char* preset;
    bool openingActive;
    bool handover;
    // Set for a version change but not for a hand-over. Version 2 with the opening layout on keeps
    // 0 here while the stored backup says 2; with the layout off both are 2.
    int backupFrom;  // backupFromVersion
    int backupStored;  // the backup group's fromVersion, 0 when none was taken
    bool versionWarning;
};

// With the opening layout on, the start opens "opening" whatever was saved. With it off, a missing
// or older workspace gets "one-screen". A committed version 2 is backed up either way, as a
// hand-over without a warning or as a version change with one. Version 3 is the current version,
// so only the hand-over backs it up.
TEST_F(WorkspaceRestoreTest, FirstStageChoosesWhatTheStartOpensOn)
{
    const OpeningCase cases[] = {
        {"first launch, opening layout on", 0, false, "1", std::nullopt, "opening", true, false, 0, 0, false},
        {"first launch, opening layout off", 0, false, "0", std::nullopt, "one-screen", false, false, 0, 0, false},
        {"version 2, opening blank", 2, true, "1", QString(), "one-screen", false, false, 2, 2, true},
        {"version 2, opening forced off", 2, true, "0", std::nullopt, "one-screen", false, false, 2, 2, true},
        {"version 2, offscreen without the variable", 2, true, std::nullopt, std::nullopt, "one-screen", false, false,
         2, 2, true},
        {"version 2, opening layout on", 2, true, "1", std::nullopt, "opening", true, true, 0, 2, false},
        {"version 3, opening layout on", 3, true, "1", std::nullopt, "opening", true, true, 0, 3, false},
        {"version 2 without a committed snapshot", 2, false, "0", std::nullopt, "one-screen", false, false, 0, 0,
         false},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store. A backup or hand-over mark left by the case before would
        // change what this one does.
        testing_support::TestSettings().clear();
        if (c.savedVersion != 0)
            seedSavedWorkspace(c.savedVersion, c.snapshot);
        if (c.openingSetting)
            testing_support::storeSetting("shell/opening_preset", *c.openingSetting);
        // Has to live until the end of the case, because the choice is made inside
        // restoreWorkspaceState and not when the shell is built.
        ScopedEnv opening("VELTRANE_OPENING_LAYOUT", c.openingEnv);
        const auto shell = makeShell();
        const LogMark log;

        shell->restoreWorkspaceState();

        EXPECT_EQ(shell->presetsApplied(), QStringList{QStringLiteral("applyPreset:") + c.preset});
        EXPECT_TRUE(shell->presetApplied);
        EXPECT_EQ(shell->openingLayoutActive, c.openingActive);
        // Kept means that an opening layout was put over a saved workspace. A first launch has
        // nothing to keep, and a "one-screen" start after a version change does not count.
        EXPECT_EQ(shell->savedLayoutKept, c.openingActive && c.savedVersion != 0);
        EXPECT_EQ(shell->handoverBackupMade, c.handover);
        EXPECT_EQ(shell->backupFromVersion, c.backupFrom);
        EXPECT_EQ(backupFromVersionStored(), c.backupStored);
        EXPECT_EQ(shell->restorePreviousAction->isEnabled(), c.backupStored != 0);
        EXPECT_EQ(log.has("workspace: version change 2 -> 3 — previous layout backed up (Workspace > Restore Previous "
                         "Workspace)"),
                  c.versionWarning);
        if (c.openingActive) {
            EXPECT_TRUE(log.has(c.savedVersion != 0 ? "(saved layout kept, not restored)"
                                                   : "workspace: opening layout 'opening' (saved layout absent — first launch)"));
        }
        // An opening layout leaves the saved workspace in the store.
        EXPECT_EQ(testing_support::TestSettings().value(kWorkspaceVersionKey, 0).toInt(), c.savedVersion);
    }
}

TEST_F(WorkspaceRestoreTest, HandOverBackupIsTakenOnlyOnce)
{
    seedSavedWorkspace(3);
    ScopedEnv opening("VELTRANE_OPENING_LAYOUT", "1");
    {
        // The inner scope destroys the first shell before the second is built, as in two program
        // runs one after the other.
        const auto first = makeShell();
        first->restoreWorkspaceState();
        EXPECT_TRUE(first->handoverBackupMade);
    }
    EXPECT_TRUE(testing_support::TestSettings().value(kHandoverDoneKey).toBool());
    const qint64 savedAt = testing_support::TestSettings().value("workspacebak/savedAtMs").toLongLong();
    // Gives the second start a different workspace to back up. The unchanged time stamp, together
    // with the flag staying false, then means that the first backup was left as it was.
    testing_support::TestSettings().setValue(kWsCommittedSnapshotKey, serializeWorkspaceSnapshot({{"marker", 2}}));

    const auto second = makeShell();
    second->restoreWorkspaceState();
    EXPECT_FALSE(second->handoverBackupMade);
    EXPECT_TRUE(second->savedLayoutKept);
    EXPECT_EQ(testing_support::TestSettings().value("workspacebak/savedAtMs").toLongLong(), savedAt);
    // The stage enables the action when it makes a backup itself. A start that merely finds an
    // older one leaves the action as makeShell set it.
    EXPECT_FALSE(second->restorePreviousAction->isEnabled());
}

// With nothing saved there is nothing to hand over. Writing the mark anyway would use up the
// single hand-over backup, and a workspace saved later would be replaced without one.
TEST_F(WorkspaceRestoreTest, FirstLaunchWithOpeningLayoutWritesNoHandOverMark)
{
    ScopedEnv opening("VELTRANE_OPENING_LAYOUT", "1");
    const auto shell = makeShell();
    shell->restoreWorkspaceState();
    EXPECT_FALSE(testing_support::TestSettings().contains(kHandoverDoneKey));
    EXPECT_FALSE(hasWorkspaceBackup(*std::make_unique<SettingsBatch>(), kWorkspaceBackupGroup));
}

// -- first stage: the saved panels of the current version --

struct PanelListCase {
    const char* name;
    std::optional<QStringList> visible;
    bool restoreClosed;
    QStringList expected;
    const char* skippingLine;  // empty: no such line
};

// The visible list only filters; the order comes from the list of open panels. With dom,
// timeSales, journal, alerts, chartCanvas open and chartCanvas, journal, dom visible, the result
// is dom, journal, chartCanvas, and timeSales and alerts are skipped. Without a visible list, or
// with the variable at "1", nothing is filtered.
TEST_F(WorkspaceRestoreTest, SavedPanelsAreTheVisibleOnesInSavedOrder)
{
    const QStringList open{"dom", "timeSales", "journal", "alerts", "chartCanvas"};
    const PanelListCase cases[] = {
        {"closed panels skipped", QStringList{"chartCanvas", "journal", "dom"}, false, {"dom", "journal", "chartCanvas"},
         "restore: skipping 2 closed panels [timeSales,alerts]"},
        {"closed panels restored on request", QStringList{"journal"}, true, open, ""},
        {"older save without a visible list", std::nullopt, false, open, ""},
        {"every panel visible", open, false, open, ""},
    };
    for (const PanelListCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().clear();
        seedSavedWorkspace(3);
        testing_support::storeSetting("workspace/open_panels", open);
        if (c.visible)
            testing_support::storeSetting("workspace/open_panels_visible", *c.visible);
        // Even an empty list is handed on, as its unchanged text, which the recorded call
        // "restoreExtraPanels:[]" shows.
        testing_support::storeSetting("workspace/extra_panels", "[]");
        // The first branch is written as an optional because a plain string and nullopt have no
        // common type for the ?: operator.
        ScopedEnv closed("VELTRANE_RESTORE_CLOSED_PANELS",
                         c.restoreClosed ? std::optional<std::string>("1") : std::nullopt);
        const auto shell = makeShell();
        const LogMark log;

        shell->restoreWorkspaceState();

        EXPECT_FALSE(shell->presetApplied);
        EXPECT_EQ(shell->panelsToRestore, c.expected);
        EXPECT_TRUE(shell->calls.contains("restoreExtraPanels:[]"));
        // Built from the expected list, so the first case looks for "restore: 3 saved panels
        // [dom,journal,chartCanvas]".
        const std::string countLine = "restore: " + std::to_string(c.expected.size()) + " saved panels ["
                                      + c.expected.join(',').toStdString() + "]";
        EXPECT_TRUE(log.has(countLine));
        if (*c.skippingLine)
            EXPECT_TRUE(log.has(c.skippingLine));
        else
            EXPECT_FALSE(log.has("restore: skipping"));
    }
}

// The blank text has to be stored: without the key, the variable at "1" would open the "opening"
// preset. As the saved version is the current one, no other preset takes its place and the panel
// list goes on to the next stage.
TEST_F(WorkspaceRestoreTest, BlankOpeningSettingBringsTheLastLayoutBack)
{
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        SCOPED_TRACE("setting '" + blank.toStdString() + "'");
        testing_support::TestSettings().clear();
        seedSavedWorkspace(3);
        testing_support::storeSetting("workspace/open_panels", QStringList{"dom", "journal"});
        testing_support::storeSetting("shell/opening_preset", blank);
        ScopedEnv opening("VELTRANE_OPENING_LAYOUT", "1");
        const auto shell = makeShell();

        shell->restoreWorkspaceState();

        EXPECT_TRUE(shell->presetsApplied().isEmpty());
        EXPECT_FALSE(shell->presetApplied);
        EXPECT_FALSE(shell->openingLayoutActive);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(shell->panelsToRestore, (QStringList{"dom", "journal"}));
    }
}

TEST_F(WorkspaceRestoreTest, PipelineReopensSavedPanelsInOrderThenFinishes)
{
    seedSavedWorkspace(3);
    testing_support::TestSettings().setValue("workspace/open_panels", QStringList{"journal", "timeSales", "dom", "chartCanvas"});
    testing_support::TestSettings().setValue("workspace/open_panels_visible", QStringList{"chartCanvas", "dom", "journal"});
    const auto shell = makeShell();

    shell->restoreWorkspace();

    // The saved key "dom" ends up as the "domV2" dock, while the log line still calls it "dom". A
    // test on docks and a test on the log therefore need different names.
    for (const char* key : {"journal", "domV2", "chartCanvas"})
        EXPECT_TRUE(shell->panelState->singletonDocks.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(shell->panelState->singletonDocks.contains(QStringLiteral("timeSales"))) << "saved open but not visible";
    EXPECT_TRUE(logged("restore: 3 saved panels [journal,dom,chartCanvas]"));
    EXPECT_TRUE(logged("applyState: restoreState done"));
    EXPECT_TRUE(logged("finalize: TPO done, force-creating Chart V3"));
    EXPECT_TRUE(shell->calls.contains("onAddTpoV2Panel"));
    // The deferred start-up work waits for the event loop.
    EXPECT_FALSE(shell->calls.contains("deferStartupKicks"));
    QCoreApplication::processEvents();
    // The exact count also catches work that was queued twice.
    EXPECT_EQ(shell->calls.count("deferStartupKicks"), 1);
}

// An opening desk that opened nothing is no reason to skip the saved panels or the chart.
TEST_F(WorkspaceRestoreTest, AnOpeningDeskThatOpensNothingLeavesTheStartToTheSavedPanels)
{
    seedSavedWorkspace(3);
    testing_support::TestSettings().setValue("workspace/open_panels", QStringList{"journal"});
    ScopedEnv opening("VELTRANE_OPENING_LAYOUT", "1");
    const auto shell = makeShell();
    // Must be set before the pipeline runs, as the first stage decides on the answer of
    // applyPreset whether presetApplied is set, and the later stages depend on that flag.
    shell->presetsLayOut = false;

    shell->restoreWorkspace();

    // One attempt and no "one-screen" after it: the saved panels are what the start falls back on,
    // not another preset.
    EXPECT_EQ(shell->presetsApplied(), QStringList{QStringLiteral("applyPreset:opening")});
    EXPECT_FALSE(shell->presetApplied);
    EXPECT_FALSE(shell->openingLayoutActive);
    EXPECT_TRUE(shell->panelState->singletonDocks.contains(QStringLiteral("journal")));
    EXPECT_TRUE(logged("applyState: restoreState done"));
    EXPECT_TRUE(logged("finalize: TPO done, force-creating Chart V3"));
}

TEST_F(WorkspaceRestoreTest, AppliedPresetSkipsPanelsDockStateAndFinalSteps)
{
    // First launch with the opening layout off; panel keys without a saved version are stale.
    testing_support::TestSettings().setValue("workspace/open_panels", QStringList{"journal"});
    // A value the stage could pick up by mistake. The last check of this test shows that the bus
    // did not take it.
    testing_support::TestSettings().setValue("workspace/bus_symbol", "NQ");
    ScopedEnv opening("VELTRANE_OPENING_LAYOUT", "0");
    const auto shell = makeShell();

    shell->restoreWorkspace();

    EXPECT_FALSE(shell->panelState->singletonDocks.contains(QStringLiteral("journal")));
    // The bare prefix matches whatever line this stage logs, so its absence means the stage wrote
    // none at all.
    EXPECT_FALSE(logged("applyState:"));
    EXPECT_FALSE(logged("finalize: begin"));
    EXPECT_NE(shell->symbolBus->symbol(), QStringLiteral("NQ"));
}

// -- second stage: the dock state --

class DockStateRestoreTest : public WorkspaceRestoreTest {
protected:
    // Three docks side by side in `saved`, saved; then stacked as tabs in `target`.
    QByteArray savedSideBySide()
    {
        RecordingShell saved;
        addDock(saved, "alpha", ads::LeftDockWidgetArea);
        addDock(saved, "beta", ads::RightDockWidgetArea);
        addDock(saved, "gamma", ads::BottomDockWidgetArea);
        // The bytes outlive this shell, which is destroyed on return; the restoring shell needs
        // docks of the same names. The 0 is a user version stored with the state, and the library
        // refuses a state whose version differs from the one asked for at restore.
        return saved.dockManager->saveState(0);
    }
};

// Both ways of restoring have to end in the same place. The default takes the bodies out of their
// docks for the time of the restore and puts them back, which is why it counts 3 bodies; the
// classic way leaves them in and counts 0.
TEST_F(DockStateRestoreTest, SavedLayoutComesBackWithEveryBodyInItsDock)
{
    struct Case {
        const char* name;
        bool classic;
        // Ends in a blank so that "bodies=3 " cannot match a count such as 30.
        const char* timings;
    };
    const Case cases[] = {
        {"bodies detached", false, "applyState: timings shell=true bodies=3 "},
        {"classic restore", true, "applyState: timings shell=false bodies=0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().clear();
        ScopedEnv classic("VELTRANE_RESTORE_CLASSIC", c.classic ? std::optional<std::string>("1") : std::nullopt);
        const QByteArray state = savedSideBySide();
        testing_support::storeSetting(kDockStateKey, state);
        const auto shell = makeShell();
        // The pointers are taken before the restore, so the checks below prove that the very same
        // widgets came back and not just docks with the right names.
        QList<QWidget*> bodies;
        for (const char* name : {"alpha", "beta", "gamma"})
            bodies << addDock(*shell, name)->widget();
        const LogMark log;

        shell->applyState();
        QCoreApplication::processEvents();

        const auto* alpha = shell->dockManager->findDockWidget("alpha");
        const auto* beta = shell->dockManager->findDockWidget("beta");
        ASSERT_TRUE(alpha && beta);
        // Separate areas show that the saved arrangement was applied, as the saving shell had put
        // the two on opposite sides.
        EXPECT_NE(alpha->dockAreaWidget(), beta->dockAreaWidget());
        for (const QWidget* body : bodies) {
            ASSERT_NE(body, nullptr);
            const auto* dock = shell->dockManager->findDockWidget(qobject_cast<const QLabel*>(body)->text());
            EXPECT_EQ(dock->widget(), body);
            // widget() may name the right body while that body still hangs outside the dock or is
            // hidden. This check covers its parent, and the next its visibility, which isVisibleTo
            // can answer although the window was never shown.
            EXPECT_TRUE(dock->isAncestorOf(body));
            EXPECT_TRUE(body->isVisibleTo(dock));
        }
        // A restore that switched painting off and did not switch it on again would leave the
        // window frozen.
        EXPECT_TRUE(shell->updatesEnabled());
        EXPECT_TRUE(log.has("applyState: restoreState begin (" + std::to_string(state.size()) + " bytes)"));
        EXPECT_TRUE(log.has(c.timings));
        EXPECT_TRUE(log.has("applyState: restoreState done"));
    }
}

// The saved state names alpha, beta and gamma. Both extra panels are candidates for closing, but
// only "chartV3extra#4" is missing from the state, so one is swept and "beta" stays. Closing is
// decided by the object name, not by the panel's kind or symbol.
TEST_F(DockStateRestoreTest, GhostExtraPanelsAreClosedAndSliversSweptLater)
{
    testing_support::TestSettings().setValue(kDockStateKey, savedSideBySide());
    const auto shell = makeShell();
    addDock(*shell, "alpha");
    ads::CDockWidget* named = addDock(*shell, "beta");
    ads::CDockWidget* ghost = addDock(*shell, "chartV3extra#4");
    shell->extraPanels.append({named, named->widget(), "chartV3", "ES", "Chart · ES"});
    shell->extraPanels.append({ghost, ghost->widget(), "chartV3", "NQ", "Chart · NQ"});

    shell->applyState();

    EXPECT_TRUE(ghost->isClosed());
    EXPECT_FALSE(named->isClosed());
    EXPECT_TRUE(logged("applyState: swept 1 ghost extra panel(s) the dock state never names"));
    EXPECT_FALSE(shell->calls.contains("sweepSliverDocks:bootRestore"));
    // Runs the event loop beyond the delay of the sliver sweep. The check before it shows that the
    // sweep does not happen within applyState, where sizes are not settled yet.
    QTest::qWait(1100);
    EXPECT_TRUE(shell->calls.contains("sweepSliverDocks:bootRestore"));
}

TEST_F(DockStateRestoreTest, SliverDocksAreClosedOnlyInASettledVisibleWindow)
{
    const auto shell = makeShell();
    ads::CDockWidget* sliver = addDock(*shell, "alpha", ads::LeftDockWidgetArea);
    ads::CDockWidget* roomy = addDock(*shell, "beta", ads::RightDockWidgetArea);
    const auto squeeze = [&] {
        // Pending layout work would give the dock its proper size back, so it has to run before
        // the resize and not after it.
        QCoreApplication::processEvents();
        sliver->resize(12, 300);
    };

    squeeze();
    shell->MainShellWindow::sweepSliverDocks(QStringLiteral("bootRestore"));
    EXPECT_FALSE(sliver->isClosed()) << "a hidden window is left alone";

    shell->show();
    // Showing the window lays the docks out again and undoes the first squeeze, so it has to be
    // repeated.
    squeeze();
    shell->MainShellWindow::sweepSliverDocks(QStringLiteral("loadLayout"));
    EXPECT_TRUE(sliver->isClosed());
    EXPECT_FALSE(roomy->isClosed());
    EXPECT_TRUE(logged("loadLayout: swept 1 sliver dock(s) squeezed to a degenerate size"));
}

// A small size alone does not make a sliver. A background tab can keep an outdated size such as 98
// x 14 and still be one click away at full size, so closing it would take a usable panel from the
// user.
TEST_F(DockStateRestoreTest, SliverSweepLeavesBackgroundTabsOpen)
{
    const auto shell = makeShell();
    shell->resize(1200, 800);
    ads::CDockWidget* front = addDock(*shell, "alpha", ads::LeftDockWidgetArea);
    ads::CDockWidget* behind = addDock(*shell, "beta");
    shell->dockManager->addDockWidgetTabToArea(behind, front->dockAreaWidget());
    // Puts "beta" behind, which hides it; the sweep has to tell this state from a dock that is
    // squeezed in plain sight.
    front->setAsCurrentTab();
    shell->show();
    QCoreApplication::processEvents();
    // A tab never shown where it now sits keeps a size of its own.
    behind->resize(98, 14);
    // Stops here if the tab is in front after all, as the rest would then no longer be about a
    // background tab.
    ASSERT_FALSE(behind->isVisible());

    shell->MainShellWindow::sweepSliverDocks(QStringLiteral("bootRestore"));

    EXPECT_FALSE(behind->isClosed());
    EXPECT_FALSE(front->isClosed());
    EXPECT_FALSE(logged("bootRestore: swept"));
}

// An empty state names no dock, so sweeping by it would close every extra panel. The ghost sweep
// has to be left out together with the layout, while the stage still logs its start and its end.
TEST_F(DockStateRestoreTest, EmptyDockStateSkipsTheLayoutButStillFinishesTheStage)
{
    const auto shell = makeShell();
    ads::CDockWidget* ghost = addDock(*shell, "domV2#2");
    shell->extraPanels.append({ghost, ghost->widget(), "domV2", "ES", "DOM · ES"});

    shell->applyState();

    EXPECT_TRUE(logged("applyState: restoreState begin (0 bytes)"));
    EXPECT_FALSE(logged("applyState: timings"));
    EXPECT_TRUE(logged("applyState: restoreState done"));
    EXPECT_FALSE(ghost->isClosed());
}

// A table body that counts the style-change notices it is sent and notes whether it sat
// in its dock when the last one came.
class NoticeCountingTable : public QTableWidget {
public:
    explicit NoticeCountingTable(int rows) : QTableWidget(rows, 4)
    {
        for (int row = 0; row < rows; ++row)
            setItem(row, 0, new QTableWidgetItem(QString::number(row * 1000)));
    }

    // Set by whoever builds the table. While it is null, a notice counts as received outside the
    // dock.
    const ads::CDockWidget* dock = nullptr;
    int styleNotices = 0;
    bool lastNoticeInDock = false;

protected:
    // Looks at the event and then passes it on; without the base class the table would not restyle
    // itself, and its header sizes would no longer be comparable.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange) {
            ++styleNotices;
            // Overwritten by each notice, so an early one sent while the body is detached does not
            // hide a later one that arrives in the dock.
            lastNoticeInDock = dock && dock->isAncestorOf(this);
        }
        return QTableWidget::event(event);
    }
};

class RestoredBodiesTest : public DockStateRestoreTest {
protected:
    // Six docks: two stacks of tabs and a dock of its own, saved from a shown window.
    static QByteArray savedStacks()
    {
        RecordingShell saved;
        // The same size as in shownShellWithTables, so the saved splitter sizes apply to a window
        // of equal extent.
        saved.resize(1200, 800);
        saved.show();
        // The area is kept so that later docks can be stacked on it. alpha, beta and gamma become
        // tabs of one area, delta and epsilon tabs of another, and zeta stands alone: three areas
        // for six docks.
        ads::CDockAreaWidget* left = addDock(saved, "alpha", ads::LeftDockWidgetArea)->dockAreaWidget();
        ads::CDockAreaWidget* right = addDock(saved, "delta", ads::RightDockWidgetArea)->dockAreaWidget();
        for (const char* name : {"beta", "gamma"})
            saved.dockManager->addDockWidget(ads::CenterDockWidgetArea, namedDock(name), left);
        saved.dockManager->addDockWidget(ads::CenterDockWidgetArea, namedDock("epsilon"), right);
        addDock(saved, "zeta", ads::BottomDockWidgetArea);
        // Lets the layout settle before saving, since the state records the sizes the areas have
        // at that moment.
        QCoreApplication::processEvents();
        return saved.dockManager->saveState(0);
    }

    // Like addDock but without a manager, so the caller can choose the area the dock is stacked on
    // and must hand it over itself.
    static ads::CDockWidget* namedDock(const char* name)
    {
        auto* dock = new ads::CDockWidget(QLatin1String(name));
        dock->setObjectName(QLatin1String(name));
        dock->setWidget(new QLabel(QLatin1String(name)));
        return dock;
    }

    // A shown window whose docks, each holding a table, sit side by side as a start leaves them.
    static std::unique_ptr<RecordingShell> shownShellWithTables(QList<NoticeCountingTable*>& tables)
    {
        auto shell = makeShell();
        shell->resize(1200, 800);
        shell->show();
        int rows = 8;
        for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"}) {
            auto* dock = new ads::CDockWidget(QLatin1String(name));
            dock->setObjectName(QLatin1String(name));
            // Each table gets four more rows than the one before, from 12 for alpha to 32 for
            // zeta, so no two bodies are alike.
            auto* table = new NoticeCountingTable(rows += 4);
            // Set before the table goes into the dock, so that a notice sent by the insertion is
            // already judged against the right dock.
            table->dock = dock;
            dock->setWidget(table);
            shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
            // Only a pointer is noted; the table belongs to its dock and is valid no longer than
            // the returned shell.
            tables << table;
        }
        QCoreApplication::processEvents();
        return shell;
    }

    // Where each dock ended up and how its table measured itself once the window settled.
    static QStringList settledLayout(RecordingShell& shell)
    {
        // Handling the first round of events can queue more layout work, which the second call
        // then runs.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QStringList lines;
        for (ads::CDockAreaWidget* area : shell.dockManager->openedDockAreas()) {
            QStringList tabs;
            for (ads::CDockWidget* dock : area->dockWidgets()) {
                // A body that is missing or no table gives null here. The line then shows a header
                // of -1x-1 instead of failing, and the loss appears as a difference in the text.
                const auto* table = qobject_cast<const QTableWidget*>(dock->widget());
                tabs << QStringLiteral("%1 body=%2 header=%3x%4")
                            .arg(dock->objectName())
                            .arg(dock->isAncestorOf(table))
                            .arg(table ? table->verticalHeader()->width() : -1)
                            .arg(table ? table->horizontalHeader()->height() : -1);
            }
            // Measured from the shell's own corner, so the position of the window on the screen
            // does not enter the comparison.
            const QRect frame(area->mapTo(&shell, QPoint(0, 0)), area->size());
            lines << QStringLiteral("[%1] current=%2 at %3,%4 %5x%6")
                         .arg(tabs.join(QLatin1String(", ")),
                              area->currentDockWidget() ? area->currentDockWidget()->objectName() : QString())
                         .arg(frame.x())
                         .arg(frame.y())
                         .arg(frame.width())
                         .arg(frame.height());
        }
        return lines;
    }
};

TEST_F(RestoredBodiesTest, EveryBodyHearsOfItsStyleOnceBackInItsDock)
{
    testing_support::TestSettings().setValue(kDockStateKey, savedStacks());
    QList<NoticeCountingTable*> tables;
    const auto shell = shownShellWithTables(tables);
    // Building and showing the window sends notices too. Clearing the counts here leaves only
    // those that applyState causes.
    for (NoticeCountingTable* table : std::as_const(tables))
        table->styleNotices = 0;

    shell->applyState();

    for (const NoticeCountingTable* table : std::as_const(tables)) {
        SCOPED_TRACE(table->dock->objectName().toStdString());
        // Exactly one notice: with none, the body would keep what it worked out outside its dock,
        // and further ones would repeat the styling for nothing. As it is the only one, the next
        // check shows that it came after the body was back.
        EXPECT_EQ(table->styleNotices, 1);
        EXPECT_TRUE(table->lastNoticeInDock);
    }
}

TEST_F(RestoredBodiesTest, DetachedRestoreLaysOutAsThePlainLibraryRestore)
{
    // Stored once, ahead of both rounds, so the two restores start from identical bytes.
    testing_support::storeSetting(kDockStateKey, savedStacks());
    QStringList layouts[2];
    for (const bool classic : {true, false}) {
        ScopedEnv mode("VELTRANE_RESTORE_CLASSIC", classic ? std::optional<std::string>("1") : std::nullopt);
        QList<NoticeCountingTable*> tables;
        const auto shell = shownShellWithTables(tables);

        shell->applyState();

        // Slot 0 holds the classic result, the reference the detached one is compared with. It is
        // reduced to text because the shell is gone after each round.
        layouts[classic ? 0 : 1] = settledLayout(*shell);
    }
    // Equal results alone would also come from two restores that did nothing. Three areas is the
    // saved shape, so this shows that the reference really was restored.
    ASSERT_EQ(layouts[0].size(), 3);
    EXPECT_EQ(layouts[1].join(QLatin1Char('\n')).toStdString(), layouts[0].join(QLatin1Char('\n')).toStdString());
}

// -- floating windows back on their monitors --

TEST_F(WorkspaceRestoreTest, FloatingWindowsGoBackToTheirMonitorOrFoldIntoTheWindow)
{
    const auto shell = makeShell();
    ads::CDockWidget* kept = addDock(*shell, "kept-panel");
    ads::CDockWidget* orphan = addDock(*shell, "orphan-panel");
    shell->dockManager->addDockWidgetFloating(kept);
    shell->dockManager->addDockWidgetFloating(orphan);

    const WallScreenRecord here = screenRecordFor(QGuiApplication::primaryScreen());
    // Describes a monitor that is not connected, with a name and an area of its own. A float
    // recorded on it has nowhere to return to.
    WallScreenRecord gone;
    gone.name = "DP-9";
    gone.geometry = QRect(5000, 0, 2560, 1440);
    // Offset from the corner of the real screen, so the rectangle lies on that monitor wherever
    // its origin is.
    const QRect savedRect(here.geometry.x() + 40, here.geometry.y() + 30, 500, 300);
    // "never-made", "missing-panel" and "hidden-panel" name docks this shell does not have. The
    // second record still folds its "orphan-panel", although the other name beside it leads
    // nowhere.
    QList<WallFloatRecord> records{
        {{"kept-panel"}, savedRect, here, true},
        {{"orphan-panel", "never-made"}, QRect(5100, 100, 400, 300), gone, true},
        {{"missing-panel"}, savedRect, here, true},
        {{"hidden-panel"}, savedRect, gone, false},
    };
    testing_support::storeSetting(kFloatScreensKey, floatRecordsToJson(records));

    shell->remapFloatingPanels();

    ASSERT_TRUE(kept->floatingDockContainer());
    EXPECT_EQ(kept->floatingDockContainer()->geometry(), savedRect);
    EXPECT_FALSE(orphan->isFloating());
    // No longer floating is not enough: a dock taken out of its window without an area would be
    // out of reach.
    EXPECT_NE(orphan->dockAreaWidget(), nullptr);
    EXPECT_TRUE(logged("floats: monitor remap - 1 re-placed, 1 folded to main (monitor gone), 2 unresolved"));
    // Only the folded panel is reported to the user; the log line has the full count.
    EXPECT_EQ(shell->statusBar()->currentMessage(),
              "1 floating panel(s) came back on a monitor that is no longer connected - docked them here.");
}

TEST_F(WorkspaceRestoreTest, NoFloatRecordsLogNothing)
{
    // Text that is not valid JSON counts as no records, so the remap ends without a log line and
    // without touching a window.
    testing_support::storeSetting(kFloatScreensKey, "not json");
    const auto shell = makeShell();
    shell->remapFloatingPanels();
    EXPECT_FALSE(logged("floats:"));
}

// -- third stage --

TEST_F(WorkspaceRestoreTest, FinalStageReattachesCoreDocksAndRestoresLinkGroupsAndSymbol)
{
    const auto shell = makeShell();
    ads::CDockWidget* chart = addDock(*shell, "chartCanvasV3");
    shell->panelState->singletonDocks.insert("chartCanvas", chart);
    ads::CDockWidget* orders = addDock(*shell, "orders-panel");
    // A core dock the restored state left in no area.
    auto* watchlist = new ads::CDockWidget("Watchlist", shell.get());
    watchlist->setObjectName("watchlist-panel");
    shell->panelState->singletonDocks.insert("watchlist", watchlist);
    testing_support::storeSetting("workspace/linkGroups", R"({"orders-panel":3,"no-such-dock":5})");
    testing_support::storeSetting("workspace/linkGroupSyncTf", R"(["orders-panel","chartCanvasV3"])");
    testing_support::storeSetting("workspace/bus_symbol", "NQ");
    // Set before the spy exists. The chart is already in sync, so restoring it changes nothing and
    // signals nothing; of the two saved names only "orders-panel" is signalled, which gives the
    // count of one.
    shell->linkGroupManager->setSyncTf("chartCanvasV3", true);
    QSignalSpy syncSpy(shell->linkGroupManager, &LinkGroupManager::dockSyncTfChanged);

    shell->finalizeRestore();

    // The stranded dock joins the chart's area but stays closed: it can be opened again without
    // appearing uninvited after the start.
    EXPECT_EQ(watchlist->dockAreaWidget(), chart->dockAreaWidget());
    EXPECT_TRUE(watchlist->isClosed());
    EXPECT_TRUE(logged("finalize: re-attaching stranded dock 'watchlist-panel' (closed)"));
    EXPECT_EQ(shell->linkGroupManager->groupOf("orders-panel"), 3);
    // The group is also written to the tab as a property, so the manager and the tab have to
    // agree.
    EXPECT_EQ(orders->tabWidget()->property("linkGroup").toInt(), 3);
    // The saved 5 for a dock that does not exist is dropped, and groupOf answers 1.
    EXPECT_EQ(shell->linkGroupManager->groupOf("no-such-dock"), 1);
    EXPECT_TRUE(shell->linkGroupManager->syncTf("orders-panel"));
    ASSERT_EQ(syncSpy.count(), 1);
    EXPECT_EQ(syncSpy.at(0).at(0).toString(), QStringLiteral("orders-panel"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
}

TEST_F(WorkspaceRestoreTest, OpeningLayoutOverKeptWorkspaceRestoresOnlyLinkGroups)
{
    const auto shell = makeShell();
    // The three flags as the first stage leaves them after an opening layout over a saved
    // workspace. They let the final stage run for the link groups alone, without the TPO and chart
    // steps.
    shell->presetApplied = true;
    shell->openingLayoutActive = true;
    shell->savedLayoutKept = true;
    addDock(*shell, "orders-panel");
    testing_support::storeSetting("workspace/linkGroups", R"({"orders-panel":4})");

    shell->finalizeRestore();

    EXPECT_TRUE(logged("finalize: begin"));
    EXPECT_FALSE(logged("finalize: TPO done"));
    EXPECT_FALSE(shell->calls.contains("onAddTpoV2Panel"));
    EXPECT_EQ(shell->linkGroupManager->groupOf("orders-panel"), 4);
}

TEST_F(WorkspaceRestoreTest, MorningPacketOpensOnceOnAWeekdayWithoutOpeningLayout)
{
    const QDate today = QDate::currentDate();
    testing_support::TestSettings().remove(MorningPacketWindow::kLastShownDateKey);
    const auto shell = makeShell();
    // makeShell has just stored today as the last shown date, so the mark has to be removed again
    // for the packet to be due.
    testing_support::TestSettings().remove(MorningPacketWindow::kLastShownDateKey);
    shell->presetApplied = true;

    shell->finalizeRestore();
    // The recording opener stores no date, so the stage itself has to remember that the packet was
    // opened; otherwise this second run would add another call.
    shell->finalizeRestore();

    // dayOfWeek counts from 1 for Monday to 7 for Sunday. On a weekend the expected number of
    // calls is therefore 0.
    const bool weekday = today.dayOfWeek() <= 5;
    EXPECT_EQ(shell->calls.count("onAddMorningPacketPanel"), weekday ? 1 : 0);

    const auto opening = makeShell();
    testing_support::TestSettings().remove(MorningPacketWindow::kLastShownDateKey);
    opening->presetApplied = true;
    // An opening layout keeps the packet away even though the date mark is gone, on weekdays too.
    opening->openingLayoutActive = true;
    opening->finalizeRestore();
    EXPECT_FALSE(opening->calls.contains("onAddMorningPacketPanel"));
}

TEST_F(WorkspaceRestoreTest, MorningPacketShowsOnWeekdaysUntilMarkedForTheDay)
{
    const QDate saturday(2026, 3, 7);
    const QDate monday(2026, 3, 9);
    // The mark is that of the Friday before, so Saturday is refused for being a weekend and not
    // for being marked. Monday is due until the mark carries its own date.
    testing_support::storeSetting(MorningPacketWindow::kLastShownDateKey, "2026-03-06");
    EXPECT_FALSE(MorningPacketWindow::shouldShowOn(saturday));
    EXPECT_TRUE(MorningPacketWindow::shouldShowOn(monday));
    testing_support::storeSetting(MorningPacketWindow::kLastShownDateKey, "2026-03-09");
    EXPECT_FALSE(MorningPacketWindow::shouldShowOn(monday));
}

// -- methods reached by name --

// Every method the restore stages, the panel-key dispatcher and the built-in presets reach
// by name is an invokable method of the shell; a misspelt name would skip its stage.
TEST(ShellStageNamesTest, EveryNameTheRestoreAndThePresetsCallIsAnInvokableShellMethod)
{
    struct Named {
        // Says where the name came from, so a failure points to the table row with the misspelt
        // entry.
        std::string table;
        QByteArray signature;
        // True for names that may sit on a slot host and must also pass isAddPanelSlot; false for
        // the stages, which are looked for on the window alone.
        bool addPanelSlot;
    };
    std::vector<Named> names;
    for (const char* stage : kRestoreStageMethods)
        names.push_back({"restore stage", QByteArray(stage), false});
    for (const SingletonPanelKey& row : singletonPanelKeys())
        names.push_back({"panel key " + row.key.toStdString(), row.opener + "()", true});
    // Builds the name the way the presets spell it: "TpoV2" becomes "onAddTpoV2Panel()". The case
    // of the panel's name counts.
    const auto presetOpener = [](const QString& panel) { return "onAdd" + panel.toLatin1() + "Panel()"; };
    for (const PresetLayout& layout : builtInPresetLayouts()) {
        const std::string table = "preset " + layout.id.toStdString();
        for (const PresetLayoutStep& step : layout.steps) {
            // Only steps outside the catalogue are opened through a named slot. The same holds for
            // anchors, which may also be empty.
            if (!step.catalog)
                names.push_back({table, presetOpener(step.dock), true});
            if (!step.anchor.isEmpty() && !step.anchorCatalog)
                names.push_back({table, presetOpener(step.anchor), true});
        }
    }
    // Empty tables would let the loop below pass without checking anything, so a plausible number
    // of names is required first.
    ASSERT_GT(names.size(), 200u);

    // A stage is the window's own; an add-panel slot may sit on one of its slot hosts.
    const QMetaObject* const slotOwners[] = {&MainShellWindow::staticMetaObject, &NewsPanelDock::staticMetaObject,
                                             &PanelKindSlots::staticMetaObject};
    for (const Named& named : names) {
        SCOPED_TRACE(named.table + ": " + named.signature.toStdString());
        // Brings the text into the form Qt stores, without blanks and const references, so
        // "applyPreset(const QString&)" would become "applyPreset(QString)". Without this, a
        // correct name could go unfound.
        const QByteArray signature = QMetaObject::normalizedSignature(named.signature.constData());
        // Starts from the window and not from RecordingShell, whose own methods would cover up a
        // name the window lacks. If no owner has the slot, this stays and the lookup gives -1.
        const QMetaObject* meta = &MainShellWindow::staticMetaObject;
        for (const QMetaObject* owner : slotOwners) {
            if (named.addPanelSlot && owner->indexOfMethod(signature.constData()) >= 0)
                meta = owner;
        }
        const int index = meta->indexOfMethod(signature.constData());
        EXPECT_GE(index, 0);
        // EXPECT_GE does not end the test, so an index of -1 has to be kept away from method().
        if (index >= 0) {
            // A signal can be called by name as well, but does nothing unless something is
            // connected to it.
            EXPECT_NE(meta->method(index).methodType(), QMetaMethod::Signal);
        }
        if (named.addPanelSlot) {
            // isAddPanelSlot takes the bare name, so the closing "()" is cut off.
            EXPECT_TRUE(isAddPanelSlot(named.signature.chopped(2)));
        }
    }
}

TEST_F(WorkspaceRestoreTest, AStageNameThatFindsNoMethodLogsAnErrorAndIsNotDone)
{
    const auto shell = makeShell();
    QObject bare;
    // A wrong name compiles without complaint, so the false result and the log line are the only
    // signs that a stage was left out. The same call on the shell then succeeds, which shows that
    // the name itself is right.
    EXPECT_FALSE(invokeShellStage(&bare, kApplyPresetStage, Q_ARG(QString, QStringLiteral("one-screen"))));
    EXPECT_TRUE(logged("ERROR shell: no method 'applyPreset(QString)' to call — the stage is not done"));
    EXPECT_TRUE(invokeShellStage(shell.get(), kApplyPresetStage, Q_ARG(QString, QStringLiteral("one-screen"))));
    EXPECT_EQ(shell->presetsApplied(), QStringList{QStringLiteral("applyPreset:one-screen")});
}

} // namespace
} // namespace veltrane

#include "WorkspaceRestoreTest.moc"
