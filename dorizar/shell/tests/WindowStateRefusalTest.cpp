// The window's own state (its tool bars) with one count raised to billions: a few bytes
// that held Qt's restore for minutes. On the start-up road and on the import road the
// shell's own reader refuses it before Qt sees it, the window stays as it is and the user
// hears why; the start sets the stored value aside, the import keeps this machine's.

#include "shell/MainShellWindow.h"

#include "services/SettingsBehind.h"
#include "shell/MainWindowState.h"
#include "shell/MessageMonitorLog.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/WorkspaceCommit.h"
#include "shell/WorkspaceJson.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include "ShellTestSupport.h"
#include "WorkspaceFileFixture.h"
#include "WindowStateFixture.h"

#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::craftedWindowState;

constexpr char kMarqueeToolBar[] = "index-marquee-toolbar";
const QString kCraftedRefusal = QStringLiteral("it names more than 16 tool bars");

class WindowStateRefusalTest : public testing_support::ShellFixture {
protected:
    static QToolBar* marquee(const MainShellWindow& shell)
    {
        return shell.findChild<QToolBar*>(QLatin1String(kMarqueeToolBar));
    }

    // The window's own state once the trader moved its tool bar to the bottom.
    static QByteArray ownState()
    {
        MainShellWindow shell(nullptr, nullptr, nullptr, true);
        shell.addToolBar(Qt::BottomToolBarArea, marquee(shell));
        return shell.saveState(kMainWindowStateVersion);
    }

    static void seedWorkspace(const QByteArray& mainState)
    {
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(kWorkspaceVersionKey), ShellWorkspaceState::kWorkspaceVersion);
        settings.setValue(QLatin1String(kMainStateKey), mainState);
    }

    // What the start told the user about a layout it did not restore.
    static QStringList layoutWarnings()
    {
        QStringList told;
        for (const MessageMonitorEntry& entry : MessageMonitorLog::instance().entries()) {
            if (entry.level == MessageWarn && entry.text.startsWith(QStringLiteral("Layout not restored")))
                told << entry.text;
        }
        return told;
    }

    QTemporaryDir dir;
};

TEST_F(WindowStateRefusalTest, TheStartSetsACraftedWindowStateAsideKeepsTheWindowAndSaysWhy)
{
    const QByteArray own = ownState();
    ASSERT_EQ(mainWindowStateRefusal(own), QString());
    const struct {
        const char* name;
        QByteArray stored;
        Qt::ToolBarArea area;
        QStringList told;
        bool kept;
    } cases[] = {
        {"the window's own state", own, Qt::BottomToolBarArea, {}, true},
        {"its tool bars counted in billions", craftedWindowState(own), Qt::TopToolBarArea,
         {QStringLiteral("Layout not restored — The saved tool bar arrangement was not restored: ")
          + kCraftedRefusal + QStringLiteral(". The panels stay as they are.")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seedWorkspace(c.stored);
        MessageMonitorLog::instance().clear();

        const auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
        waitForSettingsBehind();

        ASSERT_TRUE(shell->workspaceReady);
        EXPECT_EQ(shell->toolBarArea(marquee(*shell)), c.area);
        EXPECT_EQ(layoutWarnings(), c.told);
        // Set aside, the value is never read again: the next start opens without it.
        EXPECT_EQ(testing_support::TestSettings().contains(QLatin1String(kMainStateKey)), c.kept);
    }
}

// The file's window state is read before the store is touched: refused, this machine's
// value stays and is the one the restore that follows applies; the rest of the file comes in.
TEST_F(WindowStateRefusalTest, AnImportKeepsThisMachinesWindowStateAndSaysWhy)
{
    const QByteArray own = ownState();
    testing_support::TestSettings().setValue(QLatin1String(kMainStateKey), own);
    const QJsonObject keys{
        {QLatin1String(kMainStateKey), encodeWorkspaceValue(craftedWindowState(own))},
        {QLatin1String(kWorkspaceVersionKey), encodeWorkspaceValue(ShellWorkspaceState::kWorkspaceVersion)},
        {QLatin1String(kChartTimeframeKey), encodeWorkspaceValue(QStringLiteral("5m"))},
    };
    const QString path = dir.filePath(QStringLiteral("crafted.json"));
    ASSERT_TRUE(testing_support::writeWorkspaceFile(path, keys));
    MainShellWindow shell(nullptr, nullptr, nullptr, true);
    shell.workspaceState->openFilePrompt = [&path](const QString&) { return path; };
    QStringList toasts;
    ToastManager::instance().setRecorder([&toasts](int level, const QString& text) {
        if (level == ToastManager::Warning)
            toasts << text;
    });

    shell.onImportWorkspaceJson();
    testing_support::landWorkspaceStore(shell);
    ToastManager::instance().setRecorder({});

    testing_support::TestSettings settings;
    EXPECT_EQ(settings.value(QLatin1String(kMainStateKey)).toByteArray(), own);
    EXPECT_EQ(settings.value(QLatin1String(kChartTimeframeKey)).toString(), QStringLiteral("5m"));
    EXPECT_EQ(shell.toolBarArea(marquee(shell)), Qt::BottomToolBarArea) << "this machine's state, restored";
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Workspace import — The arrangement of the window's tool bars was "
                                                 "not imported, because ")
                                  + kCraftedRefusal + QStringLiteral("; it keeps its value here.")});
    EXPECT_TRUE(shell.statusBar()->currentMessage().startsWith(QStringLiteral("Workspace imported from ")));
}

// The reason is filled into the import's toast at run time; it reads in the language shown.
TEST_F(WindowStateRefusalTest, TheImportsReasonReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const QByteArray own = ownState();
    const QString path = dir.filePath(QStringLiteral("crafted.json"));
    ASSERT_TRUE(testing_support::writeWorkspaceFile(
        path, QJsonObject{{QLatin1String(kMainStateKey), encodeWorkspaceValue(craftedWindowState(own))},
                          {QLatin1String(kChartTimeframeKey), encodeWorkspaceValue(QStringLiteral("5m"))}}));
    const struct {
        const char* language;
        const char* body;
    } cases[] = {
        {"de", "Die Anordnung der Symbolleisten des Fensters wurde nicht importiert (Grund: die Anordnung nennt mehr als "
               "16 Symbolleisten); sie behält hier ihren Wert."},
        {"ja", "ウィンドウのツールバーの配置はインポートしませんでした（理由: ツールバーを 16 個を超えて挙げています）。"
               "ここでの値のままです。"},
        {"ar", "لم يُستورد ترتيب أشرطة أدوات النافذة، لأن الترتيب يسمّي أكثر من 16 أشرطة أدوات؛ ويحتفظ بقيمته هنا."},
    };
    QStringList toasts;
    const auto unhook = qScopeGuard([] { ToastManager::instance().setRecorder({}); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        toasts.clear();
        MainShellWindow shell(nullptr, nullptr, nullptr, true);
        shell.workspaceState->openFilePrompt = [&path](const QString&) { return path; };
        ToastManager::instance().setRecorder([&toasts](int level, const QString& text) {
            if (level == ToastManager::Warning)
                toasts << text;
        });

        shell.onImportWorkspaceJson();
        testing_support::landWorkspaceStore(shell);

        EXPECT_EQ(toasts, QStringList{ToastManager::recordText(translate(QStringLiteral("Workspace import")),
                                                               QString::fromUtf8(c.body))});
    }
}

} // namespace
} // namespace veltrane
