// A saved workspace whose panels wait behind other tabs: restored unbuilt, each built the
// first time it is shown, with its saved state and its live inputs.
#include "shell/MainShellWindow.h"

#include "journal/JournalWindow.h"
#include "journal/PlaybookTreeWindow.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "panels/duzatools/BacktestWindow.h"
#include "panels/duzatools/NotesWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "panels/news/WikiBuzzWindow.h"
#include "shell/PanelKeys.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellPanelState.h"

#include "ShellTestSupport.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <DockWidgetTab.h>

#include <QSettings>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace veltrane {
namespace {

// Panels saved as tabs of one area, the last of them in front: kinds of the panel table,
// panels their own slots build, and the journal board. Each with the panel it builds.
struct TabbedPanel {
    const char* opener;
    QWidget* (*built)(const MainShellWindow& shell);
};

template <const char* Stem>
QWidget* kindWindowOf(const MainShellWindow& shell)
{
    return shell.panelState->panelKindWindows.value(QLatin1String(Stem));
}

constexpr char kNotes[] = "Notes";
constexpr char kWikiBuzz[] = "WikiBuzz";
constexpr char kSessionStats[] = "SessionStats";
constexpr char kNewsFeed[] = "NewsFeed";
constexpr char kVolumeProfile[] = "VolumeProfile";

const TabbedPanel kTabbedPanels[] = {
    {"onAddNotesPanel", &kindWindowOf<kNotes>},
    {"onAddWikiBuzzPanel", &kindWindowOf<kWikiBuzz>},
    {"onAddSessionStatsPanel", &kindWindowOf<kSessionStats>},
    {"onAddNewsFeedPanel", &kindWindowOf<kNewsFeed>},
    {"onAddJournalPanel", [](const MainShellWindow& shell) -> QWidget* { return shell.panelState->journalWindow; }},
    {"onAddBacktestPanel", [](const MainShellWindow& shell) -> QWidget* { return shell.panelState->backtestWindow; }},
    {"onAddPlaybookPanel",
     [](const MainShellWindow& shell) -> QWidget* { return shell.panelState->playbookTreeWindow; }},
    {"onAddVolumeProfilePanel", &kindWindowOf<kVolumeProfile>},
};
const QByteArray kFrontOpener = QByteArrayLiteral("onAddVolumeProfilePanel");
constexpr int kWikiGroup = 3;

class DeferredDockPanelTest : public testing_support::SkippedStartupShellFixture {
protected:
    QWidget* kindWindow(const char* stem) const { return shell->panelState->panelKindWindows.value(QLatin1String(stem)); }

    ads::CDockWidget* dockOf(const QByteArray& opener) const
    {
        return shell->dockManager->findDockWidget(savedNames_.value(opener));
    }

    // The dock the opener adds to the window.
    ads::CDockWidget* open(const QByteArray& opener)
    {
        const QList<QString> before = shell->dockManager->dockWidgetsMap().keys();
        if (!runPanelOpener(shell.get(), opener))
            return nullptr;
        for (ads::CDockWidget* dock : shell->dockManager->dockWidgetsMap()) {
            if (!before.contains(dock->objectName()))
                return dock;
        }
        return nullptr;
    }

    // The panels opened, tabbed in one area with the front one current, the wiki panel in
    // a link group, the bus on ES; saved as a session ends, then a fresh start's window.
    void saveTabbedWorkspace()
    {
        testing_support::TestSettings().setValue(QLatin1String(MorningPacketWindow::kLastShownDateKey),
                             QDate::currentDate().toString(Qt::ISODate));
        shell->buildDefaultDocks();
        ads::CDockAreaWidget* area = nullptr;
        for (const TabbedPanel& panel : kTabbedPanels) {
            ads::CDockWidget* dock = open(panel.opener);
            ASSERT_NE(dock, nullptr) << panel.opener;
            savedNames_.insert(panel.opener, dock->objectName());
            if (area)
                shell->dockManager->addDockWidgetTabToArea(dock, area);
            else
                area = shell->dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
        }
        dockOf(kFrontOpener)->setAsCurrentTab();
        setDockLinkGroup(shell->linkGroupManager, dockOf("onAddWikiBuzzPanel"), kWikiGroup);
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        shell->workspaceReady = true;
        ASSERT_TRUE(shell->saveWorkspace(true));
        savedTabs_ = tabNames(*area);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->buildDefaultDocks();
    }

    void restoreAndShow()
    {
        shell->restoreWorkspace();
        shell->resize(1200, 800);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    static QStringList tabNames(const ads::CDockAreaWidget& area)
    {
        QStringList names;
        for (const ads::CDockWidget* dock : area.dockWidgets())
            names << dock->objectName() + (area.currentDockWidget() == dock ? QStringLiteral("*") : QString());
        return names;
    }

    QHash<QByteArray, QString> savedNames_;
    QStringList savedTabs_;
};

TEST_F(DeferredDockPanelTest, ARestoredWorkspaceBuildsThePanelInFrontAndNoneBehindIt)
{
    saveTabbedWorkspace();
    restoreAndShow();

    ads::CDockWidget* front = dockOf(kFrontOpener);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->dockAreaWidget(), nullptr);
    EXPECT_EQ(tabNames(*front->dockAreaWidget()), savedTabs_) << "the tabs came back in order";
    for (const TabbedPanel& panel : kTabbedPanels) {
        SCOPED_TRACE(panel.opener);
        ads::CDockWidget* dock = dockOf(panel.opener);
        ASSERT_NE(dock, nullptr);
        EXPECT_FALSE(dock->isClosed());
        EXPECT_FALSE(dock->tabWidget()->text().isEmpty()) << "titled before it is built";
        QWidget* built = panel.built(*shell);
        if (dock == front) {
            ASSERT_NE(built, nullptr);
            EXPECT_TRUE(built->isVisible());
        } else {
            EXPECT_EQ(built, nullptr) << "built behind another tab";
        }
    }
}

TEST_F(DeferredDockPanelTest, APanelBuiltAtItsFirstShowReadsItsSavedStateAndFollowsItsInputs)
{
    testing_support::TestSettings().setValue(NotesWindow::notesKey(QStringLiteral("ES")), QStringLiteral("ES: fade the open"));
    testing_support::TestSettings().setValue(NotesWindow::notesKey(QStringLiteral("NQ")), QStringLiteral("NQ: wait for 18k"));
    saveTabbedWorkspace();
    restoreAndShow();
    ads::CDockWidget* notesDock = dockOf("onAddNotesPanel");
    ads::CDockWidget* wikiDock = dockOf("onAddWikiBuzzPanel");
    ASSERT_TRUE(notesDock && wikiDock);
    ASSERT_EQ(kindWindow(kNotes), nullptr) << "the notes wait behind another tab";
    ASSERT_EQ(kindWindow(kWikiBuzz), nullptr);
    // The group's symbol moves while the wiki panel is not built yet.
    EXPECT_EQ(shell->linkGroupManager->groupOf(wikiDock->objectName()), kWikiGroup);
    EXPECT_EQ(wikiDock->tabWidget()->property("linkGroup").toInt(), kWikiGroup);
    shell->linkGroupManager->publish(kWikiGroup, QStringLiteral("MSFT"));

    notesDock->setAsCurrentTab();
    auto* notes = qobject_cast<NotesWindow*>(kindWindow(kNotes));
    ASSERT_NE(notes, nullptr) << "built when shown";
    EXPECT_TRUE(notes->isVisible()) << "shown with its dock";
    EXPECT_TRUE(notesDock->isAncestorOf(notes));
    EXPECT_EQ(notes->symbol(), QStringLiteral("ES"));
    EXPECT_EQ(notes->editor()->toPlainText(), QStringLiteral("ES: fade the open"));
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(notes->editor()->toPlainText(), QStringLiteral("NQ: wait for 18k"));

    wikiDock->setAsCurrentTab();
    auto* wiki = qobject_cast<WikiBuzzWindow*>(kindWindow(kWikiBuzz));
    ASSERT_NE(wiki, nullptr);
    EXPECT_EQ(wiki->symbol(), QStringLiteral("MSFT")) << "the group's symbol reached the panel built after it";
    shell->linkGroupManager->publish(kWikiGroup, QStringLiteral("NVDA"));
    EXPECT_EQ(wiki->symbol(), QStringLiteral("NVDA"));

    // Built once: shown again, the dock keeps the panel it built.
    notesDock->setAsCurrentTab();
    EXPECT_EQ(kindWindow(kNotes), notes);
    EXPECT_EQ(notesDock->findChildren<NotesWindow*>().size(), 1);
}

TEST_F(DeferredDockPanelTest, OpeningAWaitingPanelBuildsItBeforeTheWindowShows)
{
    saveTabbedWorkspace();
    shell->restoreWorkspace();
    ASSERT_EQ(kindWindow(kNotes), nullptr);

    // What a menu entry does before it acts on the panel it opened.
    ads::CDockWidget* dock = openPanelKind(shell.get(), QLatin1String(kNotes));

    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock, dockOf("onAddNotesPanel")) << "the restored dock, not a second one";
    auto* notes = qobject_cast<NotesWindow*>(kindWindow(kNotes));
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(dock->isAncestorOf(notes));
    EXPECT_TRUE(dock->isCurrentTab());
}

} // namespace
} // namespace veltrane
