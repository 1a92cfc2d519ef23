// A dock state the shell's own reader refuses (50,000 nested splitters, a few KB stored)
// on every road a state comes in by: none hands it to the docking library, whose restore
// would recurse until the stack runs out; the panels on screen stay and a toast says why.

#include "shell/MainShellWindow.h"

#include "shell/DockStateRepair.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellWorkspaceState.h"
#include "services/SettingsBehind.h"
#include "shell/WallLayoutManager.h"
#include "shell/WorkspaceCommit.h"
#include "shell/WorkspaceJson.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include "DockStateFixture.h"
#include "ShellTestSupport.h"
#include "WorkspaceFileFixture.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::nestedSplitterState;

constexpr int kCraftedDepth = 50000;

class DockStateRefusalTest : public testing_support::ShellFixture {
protected:
    // Two docks side by side, as a user left them before choosing the crafted state.
    std::unique_ptr<MainShellWindow> makeShell()
    {
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->promptState->infoPrompt = [this](const QString&, const QString& text) { told << text; };
        shell->promptState->confirmPrompt = [](const QString&, const QString&, const QString&) { return false; };
        addDock(*shell, QStringLiteral("alpha"), ads::LeftDockWidgetArea);
        addDock(*shell, QStringLiteral("beta"), ads::RightDockWidgetArea);
        // After the shell, whose build step installs its own recorder.
        ToastManager::instance().setRecorder([this](int level, const QString& text) {
            if (level == ToastManager::Warning)
                toasts << text;
        });
        return shell;
    }

    void TearDown() override
    {
        ToastManager::instance().setRecorder({});
        testing_support::ShellFixture::TearDown();
    }

    static void addDock(MainShellWindow& shell, const QString& name, ads::DockWidgetArea area)
    {
        auto* dock = new ads::CDockWidget(name);
        dock->setObjectName(name);
        dock->setWidget(new QLabel(name));
        shell.dockManager->addDockWidget(area, dock);
    }

    // The arrangement on screen stayed: both docks open, each in its own area.
    static void expectArrangementKept(MainShellWindow& shell)
    {
        const ads::CDockWidget* alpha = shell.dockManager->findDockWidget(QStringLiteral("alpha"));
        const ads::CDockWidget* beta = shell.dockManager->findDockWidget(QStringLiteral("beta"));
        ASSERT_TRUE(alpha && beta);
        EXPECT_FALSE(alpha->isClosed());
        EXPECT_FALSE(beta->isClosed());
        EXPECT_NE(alpha->dockAreaWidget(), beta->dockAreaWidget());
    }

    static QString refusedToast(const QString& what,
                                const QString& why = QStringLiteral("its panels nest deeper than 256 levels"))
    {
        return QStringLiteral("Layout not restored — ") + what + QStringLiteral(" was not restored: ") + why
               + QStringLiteral(". The panels stay as they are.");
    }

    // A saved layout named `name` that holds the crafted state.
    static void storeCraftedLayout(const QString& name)
    {
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("layouts/%1/dockState").arg(name), nestedSplitterState(kCraftedDepth, "alpha"));
        settings.setValue(QStringLiteral("layouts/%1/openPanels").arg(name), QStringList{});
    }

    static QAction* menuEntry(const QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    QStringList toasts;
    QStringList told;
};

TEST_F(DockStateRefusalTest, TheStartKeepsItsPanelsAndSaysWhyTheSavedLayoutWasNotRestored)
{
    const QByteArray crafted = nestedSplitterState(kCraftedDepth, "alpha");
    testing_support::TestSettings().setValue(QLatin1String(kDockStateKey), crafted);
    const auto shell = makeShell();

    shell->applyState();

    expectArrangementKept(*shell);
    EXPECT_EQ(toasts, QStringList{refusedToast(QStringLiteral("The saved panel layout"))});
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kDockStateKey)).toByteArray(), crafted) << "what was stored stays";
}

// Small and well nested, but shaped as the docking library never writes: an element after
// the dock in its area, which misaligns the library's reader.
TEST_F(DockStateRefusalTest, AMisshapenSavedLayoutKeepsThePanelsAndNamesWhatIsOutOfPlace)
{
    QByteArray misshapen = testing_support::dockStateXml({{{QStringLiteral("alpha")}, QStringLiteral("alpha")}});
    misshapen.replace("<Widget Name=\"alpha\" Closed=\"0\"/>", "<Widget Name=\"alpha\" Closed=\"0\"/><Bogus/>");
    testing_support::TestSettings().setValue(QLatin1String(kDockStateKey), qCompress(misshapen, 9));
    const auto shell = makeShell();

    shell->applyState();

    expectArrangementKept(*shell);
    EXPECT_EQ(toasts, QStringList{refusedToast(QStringLiteral("The saved panel layout"),
                                               QStringLiteral("its Area holds a misplaced element Bogus"))});
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kDockStateKey)).toByteArray(), qCompress(misshapen, 9));
}

// One dock in every one of thousands of floating windows, a few KB compressed: the library
// would build each window anew. Refused at the start, the panels stay and the toast says why.
TEST_F(DockStateRefusalTest, TheStartRefusesFloatingWindowsPastTheBoundAndADockInTwoPlaces)
{
    using testing_support::floatingWindowsXml;
    const auto mainWithFloats = [](const QByteArray& floats) {
        return qCompress(testing_support::dockStateXml({{{QStringLiteral("alpha")}, QStringLiteral("alpha")}}, floats), 9);
    };
    const struct {
        const char* name;
        QByteArray state;
        QString refusal;
    } cases[] = {
        {"16,000 floating windows of one dock", mainWithFloats(floatingWindowsXml(16000, "beta")),
         QStringLiteral("it opens more than 32 floating windows")},
        {"one dock in two floating windows", mainWithFloats(floatingWindowsXml(2, "beta")),
         QStringLiteral("the Widget \"beta\" appears in two windows")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::storeSetting(QLatin1String(kDockStateKey), c.state);
        const auto shell = makeShell();

        shell->applyState();

        expectArrangementKept(*shell);
        EXPECT_EQ(toasts, QStringList{refusedToast(QStringLiteral("The saved panel layout"), c.refusal)});
        toasts.clear();
    }
}

// The reason and the layout's name are filled into the toast at run time; both read in
// the language shown, as the toast around them does.
TEST_F(DockStateRefusalTest, TheReasonAndTheLayoutsNameReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    QByteArray misshapen = testing_support::dockStateXml({{{QStringLiteral("alpha")}, QStringLiteral("alpha")}});
    misshapen.replace("<Widget Name=\"alpha\" Closed=\"0\"/>", "<Widget Name=\"alpha\" Closed=\"0\"/><Bogus/>");
    const struct {
        const char* language;
        const char* tooDeep;
        const char* misplaced;
        const char* layoutNamed;
    } cases[] = {
        {"de", "die Panels des Layouts sind tiefer als 256 Ebenen verschachtelt",
         "das Element Area enthält ein falsch platziertes Element Bogus", "Layout „Deep“"},
        {"ja", "パネルの入れ子が 256 階層を超えています", "Area 要素に場違いな要素 Bogus があります", "レイアウト「Deep」"},
        {"ar", "اللوحات فيه متداخلة لأكثر من 256 مستويات", "العنصر Area يحتوي على عنصر في غير موضعه Bogus",
         "التخطيط \"Deep\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        const QString title = translate(QStringLiteral("Layout not restored"));
        const auto toast = [&title](const QString& what, const char* why) {
            return ToastManager::recordText(
                title, translate(QStringLiteral("%1 was not restored: %2. The panels stay as they are."))
                           .arg(what, QString::fromUtf8(why)));
        };
        const QString savedLayout = translate(QStringLiteral("The saved panel layout"));
        storeCraftedLayout(QStringLiteral("Deep"));
        for (const QByteArray& stored : {nestedSplitterState(kCraftedDepth, "alpha"), qCompress(misshapen, 9)}) {
            testing_support::storeSetting(QLatin1String(kDockStateKey), stored);
            const auto shell = makeShell();
            shell->applyState();
            shell->rebuildDesksMenu();
            QAction* entry = menuEntry(shell->desksMenu, QStringLiteral("Deep"));
            ASSERT_NE(entry, nullptr);
            entry->trigger();
        }
        EXPECT_EQ(toasts, (QStringList{toast(savedLayout, c.tooDeep), toast(QString::fromUtf8(c.layoutNamed), c.tooDeep),
                                       toast(savedLayout, c.misplaced), toast(QString::fromUtf8(c.layoutNamed), c.tooDeep)}));
        toasts.clear();
    }
}

TEST_F(DockStateRefusalTest, ChoosingASavedLayoutOrItsDeskLeavesTheArrangementAsItIs)
{
    storeCraftedLayout(QStringLiteral("Deep"));
    testing_support::TestSettings().setValue(QStringLiteral("desks/4"), QStringLiteral("Deep"));
    const auto shell = makeShell();
    shell->rebuildDesksMenu();
    QAction* entry = menuEntry(shell->desksMenu, QStringLiteral("Deep"));
    ASSERT_NE(entry, nullptr);

    entry->trigger();
    expectArrangementKept(*shell);
    shell->switchToDuza(4);
    expectArrangementKept(*shell);

    EXPECT_EQ(toasts, QStringList(2, refusedToast(QStringLiteral("Layout \"Deep\""))));
    EXPECT_TRUE(shell->currentLayoutName.isEmpty());
    EXPECT_NE(shell->statusBar()->currentMessage(), QStringLiteral("Layout \"Deep\" loaded"));
}

TEST_F(DockStateRefusalTest, AWallLayoutHoldingItOpensNoPanelAndSaysWhy)
{
    const auto shell = makeShell();
    shell->workspaceReady = true;
    shell->setupWallLayouts();
    ASSERT_TRUE(shell->wallLayoutManager->captureLayout(QStringLiteral("Deep wall")));
    // The capture lands before the file is tampered with.
    waitForSettingsBehind();
    testing_support::TestSettings settings;
    settings.beginGroup(QLatin1String(kWallLayoutsGroup));
    const QStringList slugs = settings.childGroups();
    ASSERT_EQ(slugs.size(), 1);
    settings.setValue(slugs.first() + QStringLiteral("/dockState"), nestedSplitterState(kCraftedDepth, "alpha"));
    settings.endGroup();
    shell->rebuildWallLayoutsMenu();
    QAction* entry = menuEntry(shell->wallLayoutsMenu, QStringLiteral("Deep wall"));
    ASSERT_NE(entry, nullptr);

    entry->trigger();

    expectArrangementKept(*shell);
    EXPECT_EQ(toasts, QStringList{QStringLiteral(
                          "Wall layout — Could not apply \"Deep wall\": its panels nest deeper than 256 levels")});
}

// Every dock state of the file is read before the store is touched; the ones refused keep
// this machine's values, the rest of the file comes in, and the start that follows runs.
TEST_F(DockStateRefusalTest, AnImportKeepsThisMachinesLayoutsForEveryStateItRefuses)
{
    const QByteArray crafted = nestedSplitterState(kCraftedDepth, "alpha");
    const QByteArray mine = testing_support::dockStateXml({{{QStringLiteral("alpha")}, QStringLiteral("alpha")},
                                                           {{QStringLiteral("beta")}, QStringLiteral("beta")}});
    testing_support::TestSettings().setValue(QLatin1String(kDockStateKey), mine);
    testing_support::TestSettings().setValue(QStringLiteral("layouts/Scalp/dockState"), mine);
    const auto bytes = [](const QByteArray& value) { return encodeWorkspaceValue(value); };
    const QJsonObject keys{
        {QStringLiteral("shell/dockState"), bytes(crafted)},
        {QStringLiteral("layouts/Scalp/dockState"), bytes(crafted)},
        {QStringLiteral("layouts/Scalp/openPanels"), encodeWorkspaceValue(QStringList{})},
        {QStringLiteral("layouts/Wide/dockState"), bytes(qCompress(mine))},
        {QStringLiteral("desks/1"), encodeWorkspaceValue(QStringLiteral("Scalp"))},
        {QStringLiteral("wallLayouts/deep/dockState"), bytes(crafted)},
    };
    const QString path = dir.filePath(QStringLiteral("crafted.json"));
    ASSERT_TRUE(testing_support::writeWorkspaceFile(path, keys));
    const auto shell = makeShell();
    shell->workspaceState->openFilePrompt = [&path](const QString&) { return path; };

    shell->onImportWorkspaceJson();
    testing_support::landWorkspaceStore(*shell);

    testing_support::TestSettings settings;
    EXPECT_EQ(settings.value(QLatin1String(kDockStateKey)).toByteArray(), mine);
    EXPECT_EQ(settings.value(QStringLiteral("layouts/Scalp/dockState")).toByteArray(), mine);
    EXPECT_FALSE(settings.contains(QStringLiteral("wallLayouts/deep/dockState")));
    EXPECT_EQ(settings.value(QStringLiteral("layouts/Wide/dockState")).toByteArray(), qCompress(mine));
    EXPECT_EQ(settings.value(QStringLiteral("desks/1")).toString(), QStringLiteral("Scalp"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral(
                          "Workspace import — These panel layouts were not imported, because its panels nest deeper "
                          "than 256 levels; they keep their values here: layouts/Scalp/dockState, shell/dockState, "
                          "wallLayouts/deep/dockState")});
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(shell->statusBar()->currentMessage().startsWith(QStringLiteral("Workspace imported from ")));
}

} // namespace
} // namespace veltrane
