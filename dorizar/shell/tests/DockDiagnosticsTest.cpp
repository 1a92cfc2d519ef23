#include "shell/DockDiagnostics.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellInvoke.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace veltrane {
namespace {

// The tree as written to a real file, read back whole.
QString layoutTreeOf(QWidget* dockManager)
{
    std::FILE* file = std::tmpfile();
    writeDockLayoutTree(file, dockManager);
    std::rewind(file);
    QFile reader;
    reader.open(file, QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(reader.readAll());
    reader.close();
    std::fclose(file);
    return text;
}

QSplitter* splitterAt(QWidget* host, Qt::Orientation orientation, const QRect& geometry)
{
    auto* splitter = new QSplitter(orientation, host);
    splitter->addWidget(new QLabel(QStringLiteral("a")));
    splitter->addWidget(new QLabel(QStringLiteral("b")));
    splitter->setGeometry(geometry);
    return splitter;
}

TEST(DockLayoutTree, OnlyHiddenSplitterPrintsHeaderAndNoRoot)
{
    testing_support::shellTestApp();
    QWidget host;
    host.resize(400, 300);
    splitterAt(&host, Qt::Horizontal, QRect(0, 0, 400, 300))->hide();
    host.show();
    EXPECT_EQ(layoutTreeOf(&host), QStringLiteral("── ADS layout tree ──\n(no root splitter found)\n"));
}

TEST(DockLayoutTree, RootIsTheLargestOutermostSplitterAndTheFirstOnEqualArea)
{
    testing_support::shellTestApp();
    struct Case {
        const char* name;
        QRect second;
        const char* rootLine;
    };
    const Case cases[] = {
        {"equal areas keep the first found", QRect(0, 150, 200, 100), "[splitter H] sizes="},
        {"a larger second wins", QRect(0, 150, 300, 100), "[splitter V] sizes="},
    };
    for (const Case& c : cases) {
        QWidget host;
        host.resize(400, 300);
        QSplitter* first = splitterAt(&host, Qt::Horizontal, QRect(0, 0, 200, 100));
        splitterAt(&host, Qt::Vertical, c.second);
        // Nested splitters never count as roots, however large.
        first->addWidget(new QSplitter(Qt::Vertical));
        host.show();
        const QStringList lines = layoutTreeOf(&host).split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2) << c.name;
        EXPECT_TRUE(lines[1].startsWith(QLatin1String(c.rootLine))) << c.name << ": " << lines[1].toStdString();
        ASSERT_GE(lines.size(), 3) << c.name;
        EXPECT_TRUE(lines[2].startsWith(QLatin1String("  [QLabel] vis=1 geo="))) << c.name << ": " << lines[2].toStdString();
    }
}

class DockDiagnosticsManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        testing_support::shellTestApp();
        window.resize(900, 600);
        manager = new ads::CDockManager(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    ads::CDockWidget* addDock(const QString& objectName, QWidget* content, ads::CDockAreaWidget* area = nullptr)
    {
        auto* dock = new ads::CDockWidget(objectName);
        dock->setObjectName(objectName);
        dock->setWidget(content);
        if (area)
            manager->addDockWidgetTabToArea(dock, area);
        else
            manager->addDockWidget(ads::CenterDockWidgetArea, dock);
        return dock;
    }

    QMainWindow window;
    ads::CDockManager* manager = nullptr;
};

TEST_F(DockDiagnosticsManagerTest, AreaListsClosedAndOpenDocksInTabOrder)
{
    ads::CDockWidget* positions = addDock(QStringLiteral("positions-panel"), new QLabel(QStringLiteral("p")));
    addDock(QStringLiteral("account-panel"), new QLabel(QStringLiteral("a")), positions->dockAreaWidget());
    positions->toggleView(false);
    QCoreApplication::processEvents();
    const QString tree = layoutTreeOf(manager);
    EXPECT_TRUE(tree.contains(QStringLiteral("open=1 docks=positions-panel(closed) account-panel\n"))) << tree.toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("\n  [area] vis=1 geo="))) << tree.toStdString();
}

TEST_F(DockDiagnosticsManagerTest, PlaceholderAfterAllPassesIsDetachedAndTraced)
{
    QTemporaryDir dir;
    const QString tracePath = dir.filePath(QStringLiteral("trace.txt"));
    qputenv(kPanelShotTraceEnv, tracePath.toUtf8());
    auto* placeholder = new QWidget;
    ads::CDockWidget* dock = addDock(QStringLiteral("tape-panel"), placeholder);
    dock->setWindowTitle(QStringLiteral("Tape"));
    dock->toggleView(false);

    std::unique_ptr<QWidget> detached(detachPanelForShot(dock));
    qunsetenv(kPanelShotTraceEnv);

    EXPECT_EQ(detached.get(), placeholder);
    EXPECT_EQ(dock->widget(), nullptr);
    EXPECT_FALSE(dock->isClosed());
    QFile trace(tracePath);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_EQ(trace.readAll(), QByteArray("add: dock='tape-panel' title='Tape' widget=QWidget\n"));
    EXPECT_EQ(detachPanelForShot(nullptr), nullptr);
}

TEST(DockSlotNameMatch, LongestDockSlugInsideTheSlotSlugWins)
{
    testing_support::shellTestApp();
    struct Case {
        const char* name;
        QStringList docks;
        const char* slot;
        const char* expected; // object name, or nullptr for no match
    };
    const Case cases[] = {
        {"watchlist by name", {QStringLiteral("account-panel"), QStringLiteral("watchlist-panel")}, "onAddWatchlistPanel",
         "watchlist-panel"},
        {"longer slug beats a shorter one", {QStringLiteral("list"), QStringLiteral("watchlist-panel")},
         "onAddWatchlistPanel", "watchlist-panel"},
        {"two characters never match", {QStringLiteral("a-d"), QStringLiteral("o-n")}, "onAddWatchlistPanel", nullptr},
        {"three characters do", {QStringLiteral("a-d-d")}, "onAddWatchlistPanel", "a-d-d"},
        {"equal length keeps the first by name", {QStringLiteral("tch"), QStringLiteral("add")}, "onAddWatchlistPanel",
         "add"},
        {"no dock in the slot's name", {QStringLiteral("account-panel")}, "onAddWatchlistPanel", nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<ads::CDockWidget>> owned;
        QMap<QString, ads::CDockWidget*> docks;
        for (const QString& name : c.docks) {
            owned.push_back(std::make_unique<ads::CDockWidget>(name));
            owned.back()->setObjectName(name);
            docks.insert(name, owned.back().get());
        }
        docks.insert(QStringLiteral("null-entry"), nullptr);
        const ads::CDockWidget* match = dockMatchingSlotName(docks, QLatin1String(c.slot));
        EXPECT_EQ(match ? match->objectName() : QString(), c.expected ? QLatin1String(c.expected) : QString()) << c.name;
    }
}

TEST(DockSlotNameMatch, SlugKeepsLettersAndDigitsLowerCased)
{
    EXPECT_EQ(panelSlug(QStringLiteral("onAddWatchlistPanel")), QStringLiteral("onaddwatchlistpanel"));
    EXPECT_EQ(panelSlug(QStringLiteral("watchlist-panel")), QStringLiteral("watchlistpanel"));
    EXPECT_EQ(panelSlug(QStringLiteral("Dom V2 (x)")), QStringLiteral("domv2x"));
}

class InvokeAddPanelSlotTest : public testing_support::SkippedStartupShellFixture {
protected:
    void showShell()
    {
        shell->resize(1400, 900);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }
};

TEST_F(InvokeAddPanelSlotTest, NewDockGivesItsPanelAndAnExistingOneIsFoundByName)
{
    showShell();
    std::unique_ptr<QWidget> opened(shell->invokeAddPanelSlot(QStringLiteral("onAddOrderEntryPanel")));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->parent(), nullptr);

    ASSERT_TRUE(callAddPanelSlot(shell->addPanelSlotHosts(), "onAddWatchlistPanel"));
    ads::CDockWidget* watchlist = shell->dockManager->findDockWidget(QStringLiteral("watchlist-panel"));
    ASSERT_NE(watchlist, nullptr);
    QWidget* panel = watchlist->widget();
    ASSERT_NE(panel, nullptr);
    const int docksBefore = shell->dockManager->dockWidgetsMap().size();
    std::unique_ptr<QWidget> surfaced(shell->invokeAddPanelSlot(QStringLiteral("onAddWatchlistPanel")));
    EXPECT_EQ(surfaced.get(), panel);
    EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), docksBefore);
}

TEST_F(InvokeAddPanelSlotTest, NamesOutsideTheSlotTableOpenNothing)
{
    showShell();
    const QStringList keysBefore = shell->dockManager->dockWidgetsMap().keys();
    for (const char* name : {"onAddNoSuchPanel", "close", "deleteLater", "dumpDockLayoutTree", "onAddWatchlistPanel()", ""}) {
        EXPECT_EQ(shell->invokeAddPanelSlot(QLatin1String(name)), nullptr) << name;
        EXPECT_TRUE(shell->isVisible()) << name;
    }
    EXPECT_EQ(shell->dockManager->dockWidgetsMap().keys(), keysBefore);
}

TEST_F(InvokeAddPanelSlotTest, TreeGoesToTheNamedFile)
{
    showShell();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tree.txt"));
    qputenv(kPresetWorkspaceDumpEnv, path.toUtf8());
    shell->dumpDockLayoutTree();
    shell->dumpDockLayoutTree();
    qunsetenv(kPresetWorkspaceDumpEnv);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Replaced, not appended, on each call.
    EXPECT_TRUE(text.startsWith("── ADS layout tree ──\n")) << text.toStdString();
    EXPECT_EQ(text.count("── ADS layout tree ──"), 1);
}

} // namespace
} // namespace veltrane
