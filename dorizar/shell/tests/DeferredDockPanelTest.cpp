// A saved workspace whose panels wait behind other tabs: restored unbuilt, each built the
// first time it is shown, with its saved state and its live inputs.
#include "shell/MainShellWindow.h"

#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "panels/duzatools/NotesWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/news/WikiBuzzWindow.h"
#include "panels/briefings/MorningPacketWindow.h"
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

// Kinds saved as tabs of one area, the last of them in front.
const QStringList kTabbedKinds{"Notes", "WikiBuzz", "SessionStats", "NewsFeed", "CorrelationMatrix", "VolumeProfile"};
const QString kFrontKind = QStringLiteral("VolumeProfile");
constexpr int kWikiGroup = 3;

class DeferredDockPanelTest : public testing_support::SkippedStartupShellFixture {
protected:
    QWidget* kindWindow(const QString& stem) const { return shell->panelState->panelKindWindows.value(stem); }

    ads::CDockWidget* kindDock(const QString& stem) const
    {
        return shell->dockManager->findDockWidget(savedNames_.value(stem));
    }

    // The kinds opened, tabbed in one area with the front kind current, the wiki panel in
    // a link group, the bus on ES; saved as a session ends, then a fresh start's window.
    void saveTabbedWorkspace()
    {
        QSettings().setValue(QLatin1String(MorningPacketWindow::kLastShownDateKey),
                             QDate::currentDate().toString(Qt::ISODate));
        shell->buildDefaultDocks();
        ads::CDockAreaWidget* area = nullptr;
        for (const QString& stem : kTabbedKinds) {
            ads::CDockWidget* dock = openPanelKind(shell.get(), stem);
            ASSERT_NE(dock, nullptr) << stem.toStdString();
            savedNames_.insert(stem, dock->objectName());
            if (area)
                shell->dockManager->addDockWidgetTabToArea(dock, area);
            else
                area = shell->dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
        }
        kindDock(kFrontKind)->setAsCurrentTab();
        setDockLinkGroup(shell->linkGroupManager, kindDock(QStringLiteral("WikiBuzz")), kWikiGroup);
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

    QHash<QString, QString> savedNames_;
    QStringList savedTabs_;
};

TEST_F(DeferredDockPanelTest, ARestoredWorkspaceBuildsThePanelInFrontAndNoneBehindIt)
{
    saveTabbedWorkspace();
    restoreAndShow();

    ads::CDockWidget* front = kindDock(kFrontKind);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->dockAreaWidget(), nullptr);
    EXPECT_EQ(tabNames(*front->dockAreaWidget()), savedTabs_) << "the tabs came back in order";
    ASSERT_NE(kindWindow(kFrontKind), nullptr);
    EXPECT_TRUE(kindWindow(kFrontKind)->isVisible());
    for (const QString& stem : kTabbedKinds) {
        if (stem == kFrontKind)
            continue;
        SCOPED_TRACE(stem.toStdString());
        ads::CDockWidget* dock = kindDock(stem);
        ASSERT_NE(dock, nullptr);
        EXPECT_FALSE(dock->isClosed());
        EXPECT_FALSE(dock->tabWidget()->text().isEmpty()) << "titled before it is built";
        EXPECT_EQ(kindWindow(stem), nullptr) << "built behind another tab";
    }
}

TEST_F(DeferredDockPanelTest, APanelBuiltAtItsFirstShowReadsItsSavedStateAndFollowsItsInputs)
{
    QSettings().setValue(NotesWindow::notesKey(QStringLiteral("ES")), QStringLiteral("ES: fade the open"));
    QSettings().setValue(NotesWindow::notesKey(QStringLiteral("NQ")), QStringLiteral("NQ: wait for 18k"));
    saveTabbedWorkspace();
    restoreAndShow();
    ads::CDockWidget* notesDock = kindDock(QStringLiteral("Notes"));
    ads::CDockWidget* wikiDock = kindDock(QStringLiteral("WikiBuzz"));
    ASSERT_TRUE(notesDock && wikiDock);
    ASSERT_EQ(kindWindow(QStringLiteral("Notes")), nullptr) << "the notes wait behind another tab";
    ASSERT_EQ(kindWindow(QStringLiteral("WikiBuzz")), nullptr);
    // The group's symbol moves while the wiki panel is not built yet.
    EXPECT_EQ(shell->linkGroupManager->groupOf(wikiDock->objectName()), kWikiGroup);
    EXPECT_EQ(wikiDock->tabWidget()->property("linkGroup").toInt(), kWikiGroup);
    shell->linkGroupManager->publish(kWikiGroup, QStringLiteral("MSFT"));

    notesDock->setAsCurrentTab();
    auto* notes = qobject_cast<NotesWindow*>(kindWindow(QStringLiteral("Notes")));
    ASSERT_NE(notes, nullptr) << "built when shown";
    EXPECT_TRUE(notes->isVisible()) << "shown with its dock";
    EXPECT_TRUE(notesDock->isAncestorOf(notes));
    EXPECT_EQ(notes->symbol(), QStringLiteral("ES"));
    EXPECT_EQ(notes->editor()->toPlainText(), QStringLiteral("ES: fade the open"));
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(notes->editor()->toPlainText(), QStringLiteral("NQ: wait for 18k"));

    wikiDock->setAsCurrentTab();
    auto* wiki = qobject_cast<WikiBuzzWindow*>(kindWindow(QStringLiteral("WikiBuzz")));
    ASSERT_NE(wiki, nullptr);
    EXPECT_EQ(wiki->symbol(), QStringLiteral("MSFT")) << "the group's symbol reached the panel built after it";
    shell->linkGroupManager->publish(kWikiGroup, QStringLiteral("NVDA"));
    EXPECT_EQ(wiki->symbol(), QStringLiteral("NVDA"));

    // Built once: shown again, the dock keeps the panel it built.
    notesDock->setAsCurrentTab();
    EXPECT_EQ(kindWindow(QStringLiteral("Notes")), notes);
    EXPECT_EQ(notesDock->findChildren<NotesWindow*>().size(), 1);
}

} // namespace
} // namespace veltrane
