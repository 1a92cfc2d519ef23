/*
 * Exercises the shell's dock handling with real dock widgets: the manager's configuration flags,
 * the docks that makePanelDock builds, and what the shell does when a dock is added, shown,
 * floated or focused. Tests call the docking library or emit its signals directly, then read the
 * effect from recorders: the sound engine's raised events, the session recording, the presence and
 * a scripted HTTP server. Much of that state is process-wide, so set-up clears the recorders and
 * tear-down undoes the language choice. Two shell flags, set through setReady, decide whether a
 * cue plays; the first of them also gates the focus trail.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellVoiceState.h"
#include "shell/ShellPanelHelpers.h"

#include "audio/SoundEngine.h"
#include "marketdata/SymbolBus.h"
#include "RecordedSession.h"
#include "services/BackendAddress.h"
#include "services/DiscordPresence.h"
#include "ui/Translate.h"

#include "ShellTestSupport.h"
#include "TestHttpServer.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <DockWidgetTab.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// The shell comes from the base fixture as an owning pointer, which lets a test destroy it and
// build another one in the middle of its body.
class DockManagerTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so sounds raised or events recorded while it runs are wiped
        // below and cannot count towards a test's expectations. Unmuting matters because the
        // engine is a singleton that an earlier test may have left muted.
        SkippedStartupShellFixture::SetUp();
        SoundEngine::instance().setMuted(false);
        SoundEngine::instance().clearRaisedEvents();
        testing_support::restartTestRecording();
    }

    void TearDown() override
    {
        // The language key and the translation state both outlast the shell. Removing the key
        // without the reset, or the reverse, could let the German chosen by runIn leak into the
        // next test.
        SkippedStartupShellFixture::TearDown();
        testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
        detail::resetTranslationStateForTesting();
    }

    // A dock as the builders make it: named, filled, not deleted on close, then placed.
    ads::CDockWidget* placeDock(const QString& objectName, const QString& title,
                                ads::DockWidgetArea area = ads::CenterDockWidgetArea)
    {
        ads::CDockWidget* dock = shell->makePanelDock(title);
        // Name and content are set before the dock is added. The manager files docks in its map
        // under the object name they have at that moment, and makePanelDock leaves the name empty,
        // so two docks added without this line would share one key.
        dock->setObjectName(objectName);
        dock->setWidget(new QLabel(title, dock));
        // The same pointer stays usable after a close, so a test may toggle a dock shut and open
        // again.
        dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
        shell->dockManager->addDockWidget(area, dock);
        return dock;
    }

    // Cues need ready to be true and applyingLayout to be false. The focus trail needs just the
    // first, and the presence needs neither, so tests pick the pair that isolates the reaction
    // they look at.
    void setReady(bool ready, bool applyingLayout)
    {
        shell->workspaceReady = ready;
        shell->layoutChangeInProgress = applyingLayout;
    }

    // Returns a reference to the engine's own list and not a snapshot, so it shows whatever was
    // raised since the last clearRaisedEvents.
    static const QList<SoundEvent>& played() { return SoundEngine::instance().raisedEvents(); }
    // Picks the panel_focus entries out of the whole session recording and keeps their order;
    // other event types may be mixed in without disturbing a comparison.
    static QStringList focusTrail()
    {
        QStringList details;
        for (const SessionEvent& event : testing_support::recordedEvents()) {
            if (event.type == SessionEventType::panel_focus)
                details << event.detail;
        }
        return details;
    }

    // The setting is written first and the cached state dropped after it, so the next translation
    // starts from the new language. Text translated earlier does not change by this call.
    static void runIn(const char* language)
    {
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QString::fromLatin1(language));
        detail::resetTranslationStateForTesting();
    }

    // Returns a list and not a single action, so that a second help action on the same title bar
    // shows up as a wrong size.
    static QList<QAction*> helpActions(const ads::CDockWidget& dock)
    {
        QList<QAction*> found;
        for (QAction* action : dock.titleBarActions()) {
            if (action->objectName() == QLatin1String("panel-help-action"))
                found << action;
        }
        return found;
    }
};

TEST_F(DockManagerTest, ManagerIsConfiguredByItsFlagsAndFillsTheWindow)
{
    struct Case {
        const char* name;
        ads::CDockManager::eConfigFlag flag;
        bool on;
    };
    // The expected value stands beside its flag, and the loop before the new shell is built sets
    // the opposite. A flag the constructor forgot would therefore keep the wrong value and fail
    // under its own name.
    const std::vector<Case> cases = {
        {"OpaqueSplitterResize", ads::CDockManager::OpaqueSplitterResize, true},
        {"XmlAutoFormattingEnabled", ads::CDockManager::XmlAutoFormattingEnabled, true},
        {"FocusHighlighting", ads::CDockManager::FocusHighlighting, true},
        {"EqualSplitOnInsertion", ads::CDockManager::EqualSplitOnInsertion, true},
        {"DockAreaHasUndockButton", ads::CDockManager::DockAreaHasUndockButton, false},
        {"DockAreaHasCloseButton", ads::CDockManager::DockAreaHasCloseButton, true},
        {"MiddleMouseButtonClosesTab", ads::CDockManager::MiddleMouseButtonClosesTab, true},
        {"DockAreaCloseButtonClosesTab", ads::CDockManager::DockAreaCloseButtonClosesTab, true},
        {"FloatingContainerHasWidgetTitle", ads::CDockManager::FloatingContainerHasWidgetTitle, true},
        {"XmlCompressionEnabled: plain XML", ads::CDockManager::XmlCompressionEnabled, false},
    };
    // Flags are process-wide: turn each the wrong way so that only a new shell can fix them.
    shell.reset();
    for (const Case& c : cases)
        ads::CDockManager::setConfigFlag(c.flag, !c.on);
    // Must come after the loop above: the flags are static members of the manager class, so a
    // shell built earlier would have its settings overwritten.
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ads::CDockManager::testConfigFlag(c.flag), c.on);
    }
    ASSERT_NE(shell->dockManager, nullptr);
    EXPECT_EQ(shell->centralWidget(), shell->dockManager);
    EXPECT_EQ(shell->dockManager->parent(), shell.get());
    EXPECT_TRUE(shell->dockManager->styleSheet().isEmpty()) << "the library's own style sheet is replaced";
    // Checks the effect of the compression flag as well as its value. With compression on,
    // saveState would return compressed bytes that do not begin with an XML declaration.
    const QByteArray state = shell->dockManager->saveState();
    EXPECT_TRUE(state.startsWith("<?xml")) << "the saved state is plain XML";
}

TEST_F(DockManagerTest, PanelDockIsUnplacedEmptyAndTitledInTheLanguageInForce)
{
    struct Case {
        const char* name;
        const char* language;
        QString english;
        QString shown;
    };
    // The third row covers a title the German table lacks: translate hands back its input, so the
    // dock reads Watchlist in both languages.
    const std::vector<Case> cases = {
        {"English", "en", QStringLiteral("Watchlist"), QStringLiteral("Watchlist")},
        {"German", "de", QStringLiteral("Alpaca error"), QStringLiteral("Alpaca-Fehler")},
        {"German, no phrase: English stays", "de", QStringLiteral("Watchlist"), QStringLiteral("Watchlist")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runIn(c.language);
        // The dock has no parent and no manager has it in its map, so the caller owns it. The
        // unique_ptr deletes it at the end of each round, before the next language is set.
        std::unique_ptr<ads::CDockWidget> dock(shell->makePanelDock(c.english));

        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->windowTitle(), c.shown);
        EXPECT_EQ(dock->windowTitle(), translate(c.english));
        // The untranslated title stays on the dock as a property, so the source phrase is still at
        // hand once the window title shows German.
        EXPECT_EQ(dock->property("i18nEnglish").toString(), c.english);
        EXPECT_TRUE(dock->objectName().isEmpty());
        EXPECT_EQ(dock->widget(), nullptr);
        EXPECT_EQ(dock->dockAreaWidget(), nullptr);
        EXPECT_EQ(dock->parent(), nullptr);
        EXPECT_TRUE(shell->dockManager->dockWidgetsMap().isEmpty());
    }
}

TEST_F(DockManagerTest, DocksMadeInOnePassShareOneRetranslationWalk)
{
    runIn("de");
    // A panel built with English text, as new panels are, waits for the walk.
    QWidget panel;
    // The label sits in a top-level widget outside the shell, so its change of text shows that the
    // walk reaches beyond the shell's own children.
    auto* label = new QLabel(QStringLiteral("Alpaca error"), &panel);

    // Counted relative to this value, because building the shell may already have caused walks of
    // its own.
    const int before = shell->panelState->retranslateWalkCount;
    std::vector<std::unique_ptr<ads::CDockWidget>> docks;
    for (int i = 0; i < 10; ++i)
        docks.emplace_back(shell->makePanelDock(QStringLiteral("Watchlist")));
    // The pending property is what merges the requests: the first dock sets it and queues a walk,
    // and the next nine find it set. Ten docks thus raise the count by one, not by ten.
    EXPECT_TRUE(shell->property("i18nWalkPending").toBool());
    EXPECT_EQ(shell->panelState->retranslateWalkCount, before) << "the walk never runs inside a builder";
    EXPECT_EQ(label->text(), QStringLiteral("Alpaca error"));

    // The queued walk runs here, in the event loop. It also clears the pending property; if that
    // stayed set, the dock made further down could not queue the second walk.
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->panelState->retranslateWalkCount, before + 1);
    EXPECT_FALSE(shell->property("i18nWalkPending").toBool());
    EXPECT_EQ(label->text(), QStringLiteral("Alpaca-Fehler"));

    docks.emplace_back(shell->makePanelDock(QStringLiteral("Watchlist")));
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->panelState->retranslateWalkCount, before + 2) << "a dock made after the walk queues a new one";
}

class FirstPanelReportTest : public DockManagerTest {
protected:
    // Adds a local server that stands in for the backend. Listening has to come first, since the
    // base URL is known after that, and the environment variable must be set before a test makes
    // its first dock.
    void SetUp() override
    {
        DockManagerTest::SetUp();
        ASSERT_TRUE(server.listen());
        // A bare 204 with no body is enough of an answer, because the tests look at the request
        // and not at what comes back.
        server.script(kActivationPath, {test::HttpReply{204, {}, {}, 0}});
        backend.emplace("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
        setSessionTokenSource([] { return QStringLiteral("tok-first-panel"); });
    }

    void TearDown() override
    {
        // The token source is global, so it is emptied here; otherwise docks made by later tests
        // would still find this token.
        setSessionTokenSource({});
        DockManagerTest::TearDown();
    }

    // Declared before backend and so destroyed after it: the variable stops pointing at the server
    // while the server still exists.
    test::TestHttpServer server;
    std::optional<ScopedEnv> backend;
};

TEST_F(FirstPanelReportTest, FirstDockOfTheInstallationIsReportedOnceWithItsEnglishTitle)
{
    runIn("de");
    std::unique_ptr<ads::CDockWidget> first(shell->makePanelDock(QStringLiteral("Alpaca error")));
    // Waiting here puts the second dock clearly after the first report has arrived, so its silence
    // is due to the remembered report and not to a race between two requests.
    ASSERT_TRUE(server.waitForRequests(1));
    std::unique_ptr<ads::CDockWidget> second(shell->makePanelDock(QStringLiteral("Watchlist")));
    // A later run on the same installation reports nothing either.
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    // Made by a new window, so the fact that the report was sent must be kept somewhere that
    // outlives the window object.
    std::unique_ptr<ads::CDockWidget> third(shell->makePanelDock(QStringLiteral("Watchlist")));
    // Absence cannot be waited for, so the test gives a stray second report 150 ms to show up
    // before it counts.
    QTest::qWait(150);

    // The panels the shell opens poll their own paths; only the activation report counts here.
    const QList<test::HttpRequestRecord> reports = server.requestsTo(kActivationPath);
    ASSERT_EQ(reports.size(), 1);
    const test::HttpRequestRecord& request = reports.first();
    EXPECT_EQ(request.path, kActivationPath);
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-first-panel");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value(QStringLiteral("event")).toString(), QStringLiteral("first_panel"));
    // The window title is the German one at this point; the report carries the English source,
    // which keeps the value the same whatever language the user runs.
    EXPECT_EQ(body.value(QStringLiteral("detail")).toString(), QStringLiteral("Alpaca error"));
}

TEST_F(FirstPanelReportTest, TokenNeverTravelsToAPlainRemoteAddressNorIntoTheLog)
{
    // Overrides the address from SetUp for this test's scope. Names under the reserved .invalid
    // domain do not resolve, so nothing could be reached even if a request went out.
    const ScopedEnv remote("VELTRANE_BACKEND_URL", std::string("http://veltrane.invalid"));
    std::unique_ptr<ads::CDockWidget> dock(shell->makePanelDock(QStringLiteral("Watchlist")));
    QTest::qWait(150);
    // The log is read between shutdown and the new initLogging at the end; later tests need
    // logging running again.
    shutdownLogging();

    EXPECT_NE(dock, nullptr) << "a refused report does not affect the dock";
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(logged("activation: first_panel not sent"));
    EXPECT_FALSE(logged("tok-first-panel"));
    initLogging();
}

TEST_F(DockManagerTest, DockCuesPlayOnlyForTheUserOutsideLayouts)
{
    struct Case {
        const char* name;
        bool ready;
        bool applyingLayout;
        QList<SoundEvent> expected;
    };
    // Placing a dock already counts as opening it, hence three cues for one placement and two
    // toggles. In the other two rows the same steps must stay silent.
    const std::vector<Case> cases = {
        {"user opens, closes, opens", true, false,
         {SoundEvent::ui_dock_open, SoundEvent::ui_dock_close, SoundEvent::ui_dock_open}},
        {"start-up before the workspace is up", false, false, {}},
        {"a layout being applied", true, true, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEngine::instance().clearRaisedEvents();
        setReady(c.ready, c.applyingLayout);

        // The docks of earlier rounds stay in the manager, so the counter gives each one its own
        // object name.
        ads::CDockWidget* dock = placeDock(QStringLiteral("cue-%1-panel").arg(++n), QStringLiteral("Watchlist"));
        dock->toggleView(false);
        dock->toggleView(true);

        EXPECT_EQ(played(), c.expected);
    }
}

TEST_F(DockManagerTest, DockAddedAgainKeepsOneCueAndOneHelpAction)
{
    setReady(true, false);
    ads::CDockWidget* dock = placeDock(QStringLiteral("watchlist-panel"), QStringLiteral("Watchlist"));
    // Taking the dock out and adding it again sends the same object through the shell's reaction
    // to new docks twice. The property checked below marks a dock whose cue is already connected;
    // without such a guard one toggle would play two cues.
    shell->dockManager->removeDockWidget(dock);
    shell->dockManager->addDockWidget(ads::LeftDockWidgetArea, dock);
    // Placing the dock and adding it again raise open cues of their own, which would otherwise
    // precede the pair expected here.
    SoundEngine::instance().clearRaisedEvents();

    dock->toggleView(false);
    dock->toggleView(true);

    EXPECT_EQ(played(), (QList<SoundEvent>{SoundEvent::ui_dock_close, SoundEvent::ui_dock_open}));
    EXPECT_TRUE(dock->property("veltrane_dock_cue_wired").toBool());
    EXPECT_EQ(helpActions(*dock).size(), 1);
    EXPECT_EQ(dock->widget()->accessibleName(), QStringLiteral("Watchlist"));
}

TEST_F(DockManagerTest, FloatingWindowPlaysItsCueOnlyForTheUser)
{
    struct Case {
        const char* name;
        bool ready;
        bool applyingLayout;
        int cues;
    };
    const std::vector<Case> cases = {
        {"user drags a tab out", true, false, 1},
        {"wall layout being applied", true, true, 0},
        {"start-up", false, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setReady(c.ready, c.applyingLayout);
        ads::CDockWidget* dock = shell->makePanelDock(QStringLiteral("Tape"));
        dock->setObjectName(QStringLiteral("float-%1-panel").arg(++n));
        SoundEngine::instance().clearRaisedEvents();

        shell->dockManager->addDockWidgetFloating(dock);

        // Counts this one sound and ignores the rest, since opening a floating dock may raise an
        // open cue too.
        EXPECT_EQ(played().count(SoundEvent::ui_panel_float), c.cues);
    }
}

TEST_F(DockManagerTest, FocusTrailRecordsEachNewPanelOnce)
{
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    ads::CDockWidget* a = placeDock(QStringLiteral("watchlist-panel"), QStringLiteral("Watchlist"));
    ads::CDockWidget* b = placeDock(QStringLiteral("market-clock-panel"), QStringLiteral("Market Clock"));
    std::unique_ptr<ads::CDockWidget> unnamed(shell->makePanelDock(QStringLiteral("Scratch")));
    // Emits the manager's signal by hand, so the test needs neither a shown window nor real
    // keyboard focus, both of which depend on the platform.
    auto focus = [this](ads::CDockWidget* now) { emit shell->dockManager->focusedDockWidgetChanged(nullptr, now); };

    focus(a); // before the workspace is up
    setReady(true, true);
    focus(b); // while a layout is applied: recorded all the same
    setReady(true, false);
    // Of these six, a, b and the last a are recorded. The second b repeats the panel in front, the
    // unnamed dock has no object name to record, and null means no dock. The cast gives the braced
    // list a single element type. With the b recorded during the layout, the trail reads b, a, b,
    // a.
    for (ads::CDockWidget* now : {a, b, b, unnamed.get(), static_cast<ads::CDockWidget*>(nullptr), a})
        focus(now);

    EXPECT_EQ(focusTrail(), (QStringList{QStringLiteral("market-clock-panel"), QStringLiteral("watchlist-panel"),
                                         QStringLiteral("market-clock-panel"), QStringLiteral("watchlist-panel")}));
    EXPECT_EQ(shell->panelState->lastFocusedPanel, QStringLiteral("watchlist-panel"));
    const SessionEvent event = testing_support::recordedEvents().first();
    EXPECT_EQ(event.symbol, shell->symbolBus->symbol());
    EXPECT_FALSE(event.symbol.isEmpty());
}

// The kind follows from the panel: 2 for the ladder, 1 for the chart, 0 with no dock focused.
// Update requests are compared with an earlier reading because the presence is a singleton whose
// counter may not start at zero.
TEST_F(DockManagerTest, FocusTellsThePresenceWhatKindOfPanelIsInFront)
{
    ads::CDockWidget* ladder = placeDock(QStringLiteral("dom-v2-panel"), QStringLiteral("DOM · ESZ5"));
    ads::CDockWidget* chart = placeDock(QStringLiteral("chart-panel"), QStringLiteral("Chart"));
    auto focus = [this](ads::CDockWidget* now) { emit shell->dockManager->focusedDockWidgetChanged(nullptr, now); };

    // The presence does not wait for the workspace.
    focus(ladder);
    EXPECT_EQ(DiscordPresence::instance().kind(), 2);
    focus(chart);
    EXPECT_EQ(DiscordPresence::instance().kind(), 1);
    const int requests = DiscordPresence::instance().activityUpdateRequests();
    focus(chart);
    EXPECT_EQ(DiscordPresence::instance().activityUpdateRequests(), requests) << "same kind, no update";
    focus(nullptr);
    EXPECT_EQ(DiscordPresence::instance().kind(), 0);
}

TEST_F(DockManagerTest, ContentIsNamedForAccessibilityKeepingItsOwnDescription)
{
    ads::CDockWidget* plain = placeDock(QStringLiteral("watchlist-panel"), QStringLiteral("Watchlist"));
    ads::CDockWidget* described = shell->makePanelDock(QStringLiteral("Tape"));
    described->setObjectName(QStringLiteral("tape-panel"));
    auto* content = new QLabel(described);
    // Set before the dock is added, which is when the shell fills in the accessible texts. A dock
    // without a description gets its title followed by the word panel; this one must keep its own.
    content->setAccessibleDescription(QStringLiteral("Prints as they trade"));
    described->setWidget(content);
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, described);

    EXPECT_EQ(plain->widget()->accessibleName(), QStringLiteral("Watchlist"));
    EXPECT_EQ(plain->widget()->accessibleDescription(), QStringLiteral("Watchlist panel"));
    EXPECT_EQ(content->accessibleName(), QStringLiteral("Tape"));
    EXPECT_EQ(content->accessibleDescription(), QStringLiteral("Prints as they trade"));
}

TEST_F(DockManagerTest, HelpActionIsInstalledOnceAndNamesItsPanel)
{
    ads::CDockWidget* dock = placeDock(QStringLiteral("watchlist-panel"), QStringLiteral("Watchlist"));
    // placeDock has already led to one action, so this call must find it and add nothing. The null
    // call checks that a missing dock is tolerated.
    shell->installPanelHelpButtons(dock);
    shell->installPanelHelpButtons(nullptr);

    const QList<QAction*> actions = helpActions(*dock);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first()->toolTip(),
              QStringLiteral("Explain this panel — the ship tells you what it is and how to read it"));
    EXPECT_FALSE(actions.first()->icon().isNull());
    actions.first()->trigger();
    // The request carries the object name, not the title, so it does not change with the language.
    EXPECT_EQ(shell->voiceState->lastPanelHelpRequest, QStringLiteral("watchlist-panel"));
}

TEST_F(DockManagerTest, DockButtonsShowTheStyleIconsLoadedOnceForAllAreas)
{
    const ads::CDockWidget* left = placeDock(QStringLiteral("watchlist-panel"), QStringLiteral("Watchlist"),
                                             ads::LeftDockWidgetArea);
    const ads::CDockWidget* right = placeDock(QStringLiteral("market-clock-panel"), QStringLiteral("Market Clock"),
                                              ads::RightDockWidgetArea);
    // Two separate areas are needed, since docks tabbed into one area would share a title bar and
    // the comparison of cache keys would prove nothing.
    ASSERT_NE(left->dockAreaWidget(), right->dockAreaWidget());
    const QIcon leftClose = left->dockAreaWidget()->titleBarButton(ads::TitleBarButtonClose)->icon();
    const QIcon rightClose = right->dockAreaWidget()->titleBarButton(ads::TitleBarButtonClose)->icon();
    const auto* tabClose = left->tabWidget()->findChild<QAbstractButton*>();
    ASSERT_NE(tabClose, nullptr);

    // Copies of one QIcon share a cache key, while icons loaded separately get different ones, so
    // equal keys show a single load.
    EXPECT_EQ(leftClose.cacheKey(), rightClose.cacheKey());
    const QImage standard = QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16).toImage();
    // Guards the comparisons below: two null images are equal, and a style without this icon would
    // let them pass.
    EXPECT_FALSE(standard.isNull());
    EXPECT_EQ(leftClose.pixmap(16).toImage(), standard);
    EXPECT_EQ(tabClose->icon().pixmap(16).toImage(), standard);
    const QIcon menu = left->dockAreaWidget()->titleBarButton(ads::TitleBarButtonTabsMenu)->icon();
    EXPECT_EQ(menu.pixmap(16).toImage(),
              QApplication::style()->standardIcon(QStyle::SP_TitleBarUnshadeButton).pixmap(16).toImage());
}

TEST_F(DockManagerTest, ShownDockBringsBackEveryHiddenSplitterAboveIt)
{
    shell->show();
    // isVisible is true just when the ancestors are shown as well, so the splitter checks mean
    // nothing until the window is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    ads::CDockWidget* left = placeDock(QStringLiteral("watchlist-panel"), QStringLiteral("Watchlist"),
                                       ads::LeftDockWidgetArea);
    placeDock(QStringLiteral("market-clock-panel"), QStringLiteral("Market Clock"), ads::RightDockWidgetArea);
    QList<QSplitter*> splitters;
    // Walks from the dock's area up to the manager and collects the splitters on the way. The walk
    // ends at the manager, so a splitter outside it would not be touched.
    for (QWidget* w = left->dockAreaWidget(); w && w != shell->dockManager; w = w->parentWidget()) {
        if (auto* splitter = qobject_cast<QSplitter*>(w))
            splitters << splitter;
    }
    ASSERT_FALSE(splitters.isEmpty());

    auto hideAll = [&] {
        for (QSplitter* splitter : splitters)
            splitter->hide();
    };
    auto allVisible = [&] {
        return std::all_of(splitters.begin(), splitters.end(), [](QSplitter* s) { return s->isVisible(); });
    };

    // The library's own show path may already help; the shell's reaction must not rely on it.
    hideAll();
    // Emitting the signal skips the library's toggleView, so what follows is the work of the
    // shell's own handler.
    emit left->viewToggled(false);
    EXPECT_FALSE(std::any_of(splitters.begin(), splitters.end(), [](QSplitter* s) { return s->isVisible(); }))
        << "hiding repairs nothing";
    emit left->viewToggled(true);
    EXPECT_TRUE(allVisible());

    hideAll();
    repairHiddenSplitters(shell.get(), left);
    repairHiddenSplitters(shell.get(), left);
    EXPECT_TRUE(allVisible()) << "a second repair changes nothing";
    EXPECT_TRUE(shell->dockManager->isVisible());
}

} // namespace
} // namespace veltrane
