#include "shell/MainShellWindow.h"

#include "panels/briefings/MorningPacketWindow.h"
#include "shell/DockStateRepair.h"
#include "shell/RestoreDockStaging.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/WorkspaceCommit.h"

#include "DockStateFixture.h"
#include "ShellTestSupport.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <DockWidgetTab.h>

#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QTest>

#include <memory>
#include <string>

namespace veltrane {
namespace {

// Panels whose openers put their docks on every side of the window, one beside another
// panel, two data panels of the catalog, and an extra ladder.
const QStringList kStagedPanelKeys{"journal",        "volumeProfile", "newsFeed",  "sessionStats", "notes",
                                   "macroDashboard", "timeSales",     "hedgeTape", "fxEurUsd"};
constexpr char kExtraLadders[] = R"([{"type":"domV2","symbol":"NQ","objName":"domV2#7","minimal":false}])";

// Per dock, how often its tab went into a tab bar, became the active tab and heard of a
// style change, counted from the application's events.
class DockTabCounts final : public QObject {
public:
    DockTabCounts() { qApp->installEventFilter(this); }
    ~DockTabCounts() override { qApp->removeEventFilter(this); }
    DockTabCounts(const DockTabCounts&) = delete;
    DockTabCounts& operator=(const DockTabCounts&) = delete;

    QHash<QString, int> inserted;
    QHash<QString, int> activated;
    QHash<QString, int> restyled;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* tab = qobject_cast<ads::CDockWidgetTab*>(watched);
        if (!tab || !tab->dockWidget())
            return false;
        const QString name = tab->dockWidget()->objectName();
        if (event->type() == QEvent::StyleChange)
            ++restyled[name];
        if (event->type() != QEvent::ParentChange || !tab->parentWidget())
            return false;
        ++inserted[name];
        if (!watched_.contains(tab)) {
            watched_.insert(tab);
            connect(tab, &ads::CDockWidgetTab::activeTabChanged, this, [this, tab, name] {
                if (tab->isActiveTab())
                    ++activated[name];
            });
        }
        return false;
    }

private:
    QSet<const QObject*> watched_;
};

class RestoreDockStagingTest : public testing_support::ShellFixture {
protected:
    static ads::CDockWidget* dockOf(const MainShellWindow& shell, const char* key)
    {
        return shell.panelState->singletonDocks.value(QLatin1String(key));
    }

    static std::unique_ptr<MainShellWindow> startShell()
    {
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->buildDefaultDocks();
        return shell;
    }

    // A workspace of the current version naming the panels, the ladder and `dockState`.
    static void seedWorkspace(const QByteArray& dockState)
    {
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(kWorkspaceVersionKey), ShellWorkspaceState::kWorkspaceVersion);
        settings.setValue(QStringLiteral("workspace/open_panels"), kStagedPanelKeys);
        settings.setValue(QStringLiteral("workspace/extra_panels"), QString::fromLatin1(kExtraLadders));
        settings.setValue(QLatin1String(kDockStateKey), dockState);
        settings.setValue(QLatin1String(MorningPacketWindow::kLastShownDateKey),
                          QDate::currentDate().toString(Qt::ISODate));
    }

    // The dock state a shell saves once the panels are open, two of them share an area with
    // a dock of the window behind them, and the panel of `closedKey`, if any, is closed.
    static QByteArray savedDockState(const char* closedKey = nullptr)
    {
        auto shell = startShell();
        for (const QString& key : kStagedPanelKeys)
            shell->restorePanel(key);
        ads::CDockManager& manager = *shell->dockManager;
        manager.addDockWidget(ads::RightDockWidgetArea,
                              shell->createExtraDomV2Dock(QStringLiteral("NQ"), QStringLiteral("domV2#7"), false));
        ads::CDockAreaWidget* journalArea = dockOf(*shell, "journal")->dockAreaWidget();
        manager.addDockWidgetTabToArea(dockOf(*shell, "timeSales"), journalArea);
        manager.addDockWidgetTabToArea(dockOf(*shell, "marketClock"), journalArea);
        if (closedKey)
            dockOf(*shell, closedKey)->toggleView(false);
        return manager.saveState(0);
    }

    // The stages one after another, each opener placing its own dock: the restore as it
    // ran before the docks waited for the saved state.
    static void restoreStageByStage(MainShellWindow& shell)
    {
        shell.restoreWorkspaceState();
        for (const QString& key : std::as_const(shell.panelsToRestore))
            shell.restorePanel(key);
        shell.applyState();
        shell.finalizeRestore();
    }

    static QString outline(QWidget* node)
    {
        if (auto* area = qobject_cast<ads::CDockAreaWidget*>(node)) {
            QStringList docks;
            for (ads::CDockWidget* dock : area->dockWidgets()) {
                const bool current = dock == area->currentDockWidget();
                docks << dock->objectName() + (current ? QStringLiteral("*") : QString())
                             + (dock->isClosed() ? QStringLiteral(" closed") : QString());
            }
            return QStringLiteral("[%1]%2").arg(docks.join(QLatin1Char(',')), area->isHidden() ? "h" : "");
        }
        auto* splitter = qobject_cast<QSplitter*>(node);
        if (!splitter)
            return QStringLiteral("?");
        QStringList parts;
        for (int i = 0; i < splitter->count(); ++i)
            parts << outline(splitter->widget(i));
        return QStringLiteral("%1(%2)").arg(splitter->orientation() == Qt::Horizontal ? "H" : "V",
                                            parts.join(QLatin1Char(' ')));
    }

    // The window's layout as nested splitters and tabbed areas, the current tab of each
    // marked, and where each body sits.
    static std::string layoutOf(MainShellWindow& shell)
    {
        ads::CDockManager& manager = *shell.dockManager;
        QStringList lines{outline(manager.layout()->itemAt(0)->widget())};
        for (ads::CDockWidget* dock : manager.dockWidgetsMap()) {
            QWidget* body = dock->widget();
            lines << QStringLiteral("%1 area=%2 body-in-dock=%3")
                         .arg(dock->objectName())
                         .arg(dock->dockAreaWidget() != nullptr)
                         .arg(body && dock->isAncestorOf(body));
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    }
};

TEST_F(RestoreDockStagingTest, RestoredWorkspaceLaysOutAsWhenEachOpenerPlacedItsDock)
{
    struct Case {
        const char* name;
        QByteArray dockState;
        bool applied;
    };
    const QByteArray saved = savedDockState("notes");
    const Case cases[] = {
        {"saved dock state", saved, true},
        {"no dock state", QByteArray(), false},
        {"a state the docking library refuses", QByteArrayLiteral("<?xml version=\"1.0\"?><Other/>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().clear();
        seedWorkspace(c.dockState);
        auto stageByStage = startShell();
        restoreStageByStage(*stageByStage);
        const std::string expected = layoutOf(*stageByStage);
        stageByStage.reset();

        auto restored = startShell();
        restored->restoreWorkspace();

        EXPECT_EQ(restored->workspaceState->restoreStaging, nullptr);
        EXPECT_EQ(layoutOf(*restored), expected);
        ads::CDockWidget* ladder = restored->dockManager->findDockWidget(QStringLiteral("domV2#7"));
        ASSERT_NE(ladder, nullptr);
        EXPECT_FALSE(ladder->isClosed());
        for (const char* key : {"journal", "timeSales", "newsFeed", "volumeProfile", "sessionStats"})
            ASSERT_NE(dockOf(*restored, key), nullptr) << key;
        for (const char* id : {"hedgeTape", "fxEurUsd"})
            EXPECT_NE(restored->panelState->catalogDocks.value(QLatin1String(id)), nullptr) << id;
        EXPECT_NE(dockOf(*restored, "newsFeed")->dockAreaWidget(), dockOf(*restored, "volumeProfile")->dockAreaWidget());
        // The openers put these two apart; only the saved state tabs them together.
        EXPECT_EQ(dockOf(*restored, "timeSales")->dockAreaWidget() == dockOf(*restored, "journal")->dockAreaWidget(),
                  c.applied);
    }
}

TEST_F(RestoreDockStagingTest, RestoredBodiesAreShownInTheirDocksAndOutlastTheSliverSweep)
{
    seedWorkspace(savedDockState());
    auto shell = startShell();
    shell->resize(1200, 800);

    shell->restoreWorkspace();
    shell->show();
    // Past the sweep of squeezed docks that follows a start's restore.
    QTest::qWait(1100);

    int shown = 0;
    for (ads::CDockWidget* dock : shell->dockManager->dockWidgetsMap()) {
        SCOPED_TRACE(dock->objectName().toStdString());
        QWidget* body = dock->widget();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(dock->isAncestorOf(body));
        EXPECT_FALSE(body->isWindow());
        EXPECT_FALSE(dock->isClosed());
        if (dock->isCurrentTab()) {
            EXPECT_TRUE(body->isVisible());
            ++shown;
        }
    }
    EXPECT_GT(shown, 3);
}


TEST_F(RestoreDockStagingTest, EachDockARestoreOpensGoesIntoItsSavedAreaOnce)
{
    seedWorkspace(savedDockState("notes"));
    auto shell = startShell();
    const QList<QString> before = shell->dockManager->dockWidgetsMap().keys();
    DockTabCounts counts;

    shell->restoreWorkspace();

    int opened = 0;
    for (ads::CDockWidget* dock : shell->dockManager->dockWidgetsMap()) {
        const QString name = dock->objectName();
        if (before.contains(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        ++opened;
        EXPECT_EQ(counts.inserted.value(name), 1) << "tab inserted";
        EXPECT_EQ(counts.activated.value(name), 1) << "tab activated";
        EXPECT_LE(counts.restyled.value(name), 1) << "tab polished";
    }
    EXPECT_EQ(opened, 10) << "the panels, the catalog's two and the ladder";
}

// The library is given only XML the gate has read. Here the stand-in an area of held docks
// keeps would take the name of a dock the state already places, so the rewrite names that
// dock twice: the gate refuses it, and the library gets the state the gate read, with the
// held docks handed to it as docks of the window.
TEST_F(RestoreDockStagingTest, ARewriteTheGateRefusesIsNotWhatTheLibraryIsGiven)
{
    QMainWindow window;
    auto* manager = new ads::CDockManager(&window);
    auto* held = new ads::CDockWidget(QStringLiteral("held"));
    held->setObjectName(QStringLiteral("held"));
    held->setWidget(new QLabel(QStringLiteral("held")));
    RestoreDockStaging staging(*manager);
    staging.hold(held, {});
    const QString taken = QStringLiteral("restore-stand-in-0");
    const QByteArray xml = testing_support::dockStateXml({{{taken}, taken}, {{QStringLiteral("held")}, QStringLiteral("held")}});
    ASSERT_EQ(dockXmlForLibrary(xml), xml);

    const QByteArray given = staging.stateWithoutHeld(xml);

    EXPECT_EQ(given, xml);
    EXPECT_EQ(dockLayoutRefusal(given), QString());
    EXPECT_EQ(held->dockManager(), manager);
}

} // namespace
} // namespace veltrane
