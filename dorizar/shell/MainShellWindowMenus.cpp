/*
 * Builds the window's menu bar with English source texts, translates it in place, and carries out
 * several of its entries: the palette, the welcome choice, signing out and restoring the previous
 * workspace. The bar is put together by one builder after another, and translation runs once all
 * menus stand. Translatable actions carry their source wording in dynamic properties, so the
 * translation can be repeated from the source and not from its own output. A restore passes from a
 * question to a job on the settings store and then to a message. An environment variable adds a
 * dump of the texts at the end.
 */
#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"
#include "shell/ShellMenuState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/StatusStripRoom.h"
#include "shell/ShellWorkspaceSave.h"

#include "marketdata/SymbolBus.h"
#include "panels/framework/AliveLayerWidget.h"
#include "services/AuthManager.h"
#include "services/Logger.h"
#include "settings/SettingsDialog.h"
#include "settings/onboarding/FirstVoyage.h"
#include "shell/CommandPalette.h"
#include "shell/MenuText.h"
#include "shell/MultiMonitorLayout.h"
#include "shell/ShellHelpers.h"
#include "shell/TranslationDump.h"
#include "shell/WorkspaceBackup.h"
#include "shell/WorkspacePresets.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/LiteralMenuText.h"
#include "ui/PopupMenuTranslator.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>

namespace veltrane {

namespace {

constexpr int kMonitorRefreshDelayMs = 400;

constexpr char kRestorePreviousTitle[] = "Restore Previous Workspace";
constexpr char kNoBackupText[] = "There is no previous workspace backup to restore.";
constexpr char kRestoreConfirmText[] =
    "Restore the workspace layout saved the last time something replaced it — a version change, or the fixed "
    "opening duza taking over? Restart the terminal afterwards to land on it.";
constexpr char kRestoreOkText[] = "RESTORE";
constexpr char kBackupUnreadableText[] = "The backup could not be read — nothing was changed.";
constexpr char kRestoredText[] =
    "Your previous workspace was restored, and the terminal will open on it from now on instead of the fixed "
    "opening duza. Please restart Veltrane Dorizar to see it.";

// The first variable holds the path of the file to write and so turns the dump on. The second is a
// plain switch and is read only when the first is set.
constexpr char kI18nDumpEnvVar[] = "VELTRANE_I18N_DUMP";
constexpr char kI18nDumpDialogsEnvVar[] = "VELTRANE_I18N_DUMP_DIALOGS";
constexpr char kWidgetDumpSuffix[] = ".widgets.tsv";
constexpr int kWidgetDumpDelayMs = 8000;
constexpr char kSignedOutText[] = "Signed out — sign in to continue";
constexpr int kSignedOutMessageMs = 4000;

// These properties hold an action's source text, status tip and tooltip. The last one, when true,
// makes retranslateAction leave the action alone.
constexpr char kEnglishProperty[] = "i18nEnglish";
constexpr char kTipProperty[] = "i18nTip";
constexpr char kToolTipProperty[] = "i18nToolTip";
constexpr char kDynamicProperty[] = "i18nDynamic";

// "&Command Palette..." -> "Command Palette".
QString plainActionText(const QString& text)
{
    // Both ways of writing an ellipsis are removed, three dots and the single character, so "Sign
    // in to &Veltrane…" gives "Sign in to Veltrane".
    QString plain = plainMenuText(text);
    plain.remove(QStringLiteral("..."));
    plain.remove(QChar(0x2026));
    return plain.trimmed();
}

// A tooltip Qt derived from the text is not the action's own and is not kept. Qt's own
// form keeps a "…", so that form counts as derived as well.
bool isOwnToolTip(const QString& toolTip, const QString& text)
{
    // For "&Preferences..." a tooltip "Preferences" counts as derived from the text, while a
    // sentence of its own counts as the action's. Keeping a derived one would freeze it as source
    // text although it should follow the entry's wording.
    if (toolTip.isEmpty() || toolTip == text)
        return false;
    const QString plain = plainActionText(text);
    QString qtForm = plainMenuText(text);
    qtForm.remove(QStringLiteral("..."));
    return toolTip != plain && toolTip.trimmed() != plain && toolTip != qtForm.trimmed();
}

// The first run records the source strings and later runs only read them, so this can be repeated
// for each change of language.
void retranslateAction(QAction* action)
{
    if (!action || action->isSeparator() || action->property(kDynamicProperty).toBool())
        return;
    if (!action->property(kEnglishProperty).isValid()) {
        // Nothing is recorded for an action without text, so one that gets its text later is still
        // picked up by a later run.
        if (action->text().isEmpty())
            return;
        // Recorded once: a second run would otherwise take the translation for the source. Code
        // that changes the text afterwards must update this property or mark the action dynamic,
        // or the next run brings the old wording back.
        action->setProperty(kEnglishProperty, action->text());
    }
    // Read before the text changes, against the text shown now: an automatic tooltip
    // follows whatever language that text is in.
    const QString toolTip = action->toolTip();
    const QString english = action->property(kEnglishProperty).toString();
    if (!action->property(kToolTipProperty).isValid() && isOwnToolTip(toolTip, action->text()))
        action->setProperty(kToolTipProperty, toolTip);
    action->setText(translateMenuText(english));
    // Qt does not derive a status tip from the text, so this one can be read after the text has
    // changed.
    if (!action->property(kTipProperty).isValid() && !action->statusTip().isEmpty())
        action->setProperty(kTipProperty, action->statusTip());
    if (action->property(kTipProperty).isValid())
        action->setStatusTip(translate(action->property(kTipProperty).toString()));
    if (action->property(kToolTipProperty).isValid())
        action->setToolTip(translate(action->property(kToolTipProperty).toString()));
}

// A submenu's title is the text of its own action, so titles are translated on the way down.
// Entries added to a menu later need another run.
void retranslateActionTree(QAction* action)
{
    retranslateAction(action);
    if (QMenu* menu = action->menu()) {
        for (QAction* child : menu->actions())
            retranslateActionTree(child);
    }
}

void buildFileMenu(MainShellWindow& shell, QMenuBar& bar)
{
    QMenu* menu = bar.addMenu(QStringLiteral("&File"));
    QAction* palette = menu->addAction(QStringLiteral("&Command Palette..."));
    palette->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    QObject::connect(palette, &QAction::triggered, &shell, &MainShellWindow::onShowCommandPalette);
    QAction* welcome = menu->addAction(QString::fromUtf8("&Welcome — choose your duza…"));
    QObject::connect(welcome, &QAction::triggered, &shell, [win = &shell] { showWelcomeChooser(win); });
    menu->addSeparator();
    QAction* signIn = menu->addAction(QString::fromUtf8("Sign in to &Veltrane…"));
    QObject::connect(signIn, &QAction::triggered, &shell, &MainShellWindow::onSignInToVeltrane);
    QAction* signOutAction = menu->addAction(QStringLiteral("Sign &out"));
    QObject::connect(signOutAction, &QAction::triggered, &shell, [win = &shell] { signOut(win); });
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    // Goes through the window's close event, so whatever the window does on closing also happens
    // here.
    QObject::connect(quit, &QAction::triggered, &shell, &QWidget::close);
}

void buildEditMenu(MainShellWindow& shell, QMenuBar& bar)
{
    QMenu* menu = bar.addMenu(QStringLiteral("&Edit"));
    QAction* preferences = menu->addAction(QStringLiteral("&Preferences..."));
    preferences->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    // The reference is to the window itself, which is also the connection's context, so the
    // capture is valid for as long as the connection exists.
    QObject::connect(preferences, &QAction::triggered, &shell, [&shell] { shell.showPreferences(QString()); });
    menu->addSeparator();
    QAction* minimal = menu->addAction(QStringLiteral("&Minimal mode (quiet, no theatre)"));
    minimal->setCheckable(true);
    // The tick is set before toggled is connected, so building the menu does not switch the mode.
    minimal->setChecked(minimalModeEnabled());
    QObject::connect(minimal, &QAction::toggled, &shell, &MainShellWindow::setMinimalMode);
    QAction* alive = menu->addAction(QStringLiteral("Ambient &alive layer (status bar)"));
    alive->setCheckable(true);
    alive->setChecked(settingValue(QLatin1String(kAliveLayerKey), true).toBool());
    QObject::connect(alive, &QAction::toggled, &shell, [&shell](bool on) {
        writeSettingBehind(QLatin1String(kAliveLayerKey), on);
        // Where the strip has a room object, the wish is handed to that; the widget is shown or
        // hidden directly only without one. The setting is written in both cases, and also when
        // there is no layer at all.
        if (shell.aliveLayer && shell.stripState->room)
            shell.stripState->room->setWanted(shell.aliveLayer, on);
        else if (shell.aliveLayer)
            shell.aliveLayer->setVisible(on);
    });
}

} // namespace

// Meant to run once per window: menuBar returns the same bar each time, so a second call would
// append all the menus again. The order of the calls is the order of the menus on the bar.
void MainShellWindow::buildMenuBar()
{
    // The catalog first: the Add Panel submenus and the toggle commands list its entries.
    buildPanelCatalog();
    QMenuBar* bar = menuBar();
    buildFileMenu(*this, *bar);
    buildEditMenu(*this, *bar);
    buildAddPanelMenu(this);
    buildChartMenu(this, *bar);
    buildJournalMenu(this, *bar);
    buildToolsMenu(this, *bar);

    QMenu* presetsMenu = bar->addMenu(QStringLiteral("&Presets"));
    // Only groups that hold a desk get a sub-menu: an empty one opens as a blank popup.
    QSet<QString> filledGroups;
    // The group is mapped through presetMenuGroup here and again when the entries are added; both
    // must use the same mapping, or a group found in one pass would be missed in the other.
    for (const WorkspacePresetInfo& preset : openingPresetCatalog())
        filledGroups.insert(presetMenuGroup(preset.group));
    QHash<QString, QMenu*> groupMenus;
    // The submenus follow the order of the group list, not the order in which presets happen to
    // name them.
    for (const WorkspacePresetGroup& group : workspacePresetGroups())
        if (filledGroups.contains(group.id))
            groupMenus.insert(group.id, presetsMenu->addMenu(group.menuTitle));
    // Made only when a preset's group has no submenu, so it comes after the regular groups and is
    // never empty.
    QMenu* otherMenu = nullptr;
    for (const WorkspacePresetInfo& preset : openingPresetCatalog()) {
        QMenu* menu = groupMenus.value(presetMenuGroup(preset.group));
        if (!menu) {
            if (!otherMenu)
                otherMenu = presetsMenu->addMenu(QString::fromLatin1(kOtherPresetMenuTitle));
            menu = otherMenu;
        }
        QAction* action = menu->addAction(literalMenuText(preset.title));
        action->setToolTip(preset.description);
        // No action group is set here, so a click by itself changes only the tick of the picked
        // entry and does not clear another preset's.
        action->setCheckable(true);
        const QString id = preset.id;
        // Has to precede the icon refresh, which finds the action through this map and does
        // nothing for an unknown id.
        presetActions.insert(id, action);
        refreshPresetIcon(this, id);
        connect(action, &QAction::triggered, this, [this, id] { applyPreset(id); });
    }
    // Comes after the loop, when the map holds all preset entries.
    syncPresetMenuChecks();
    addLayoutMenuEntries(this, presetsMenu);
    buildDuzaShortcuts(this, *presetsMenu);

    QMenu* windowMenu = bar->addMenu(QStringLiteral("&Window"));
    QMenu* multiMonitorMenu = windowMenu->addMenu(QStringLiteral("&Multi-Monitor"));
    QAction* detachAll = multiMonitorMenu->addAction(QStringLiteral("&Detach All Panels"));
    detachAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F11")));
    detachAll->setToolTip(QStringLiteral("Float every open panel, tiled across all connected monitors"));
    connect(detachAll, &QAction::triggered, this, &MainShellWindow::onDetachAllPanels);
    multiMonitorMenu->addSeparator();
    for (const MultiMonitorLayout& layout : multiMonitorLayouts()) {
        QAction* action = multiMonitorMenu->addAction(literalMenuText(layout.title));
        action->setToolTip(layout.description);
        const QString id = layout.id;
        connect(action, &QAction::triggered, this, [this, id] { applyMultiMonitorLayout(id); });
    }
    multiMonitorMenu->addSeparator();
    // This is the whole Multi-Monitor menu and not a submenu of its own, so a rebuild must leave
    // the fixed entries above the last separator in place.
    popToMonitorMenu = multiMonitorMenu;
    rebuildPopToMonitorMenu();

    // A burst of screen changes rebuilds the entries once, after the last of them.
    auto* monitorRefreshTimer = new QTimer(this);
    monitorRefreshTimer->setObjectName(QStringLiteral("monitorRefreshTimer"));
    monitorRefreshTimer->setSingleShot(true);
    // Each start resets the running timer: screen changes at 0, 100 and 250 ms lead to one rebuild
    // at 650 ms.
    monitorRefreshTimer->setInterval(kMonitorRefreshDelayMs);
    connect(monitorRefreshTimer, &QTimer::timeout, this, &MainShellWindow::rebuildPopToMonitorMenu);
    auto restartRefresh = [monitorRefreshTimer] { monitorRefreshTimer->start(); };
    // The application object outlives the window. With the timer as context, these connections end
    // with the timer and cannot start a deleted one.
    connect(qGuiApp, &QGuiApplication::screenAdded, monitorRefreshTimer, restartRefresh);
    connect(qGuiApp, &QGuiApplication::screenRemoved, monitorRefreshTimer, restartRefresh);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, monitorRefreshTimer, restartRefresh);

    windowMenu->addSeparator();
    addWorkspaceWindowEntries(this, windowMenu);
    QAction* restorePrevious = windowMenu->addAction(QStringLiteral("Restore &Previous Workspace"));
    {
        SettingsBatch settings;
        // Evaluated once, as the menu is built. The action is kept in a member so that it can be
        // reached later, and the restore itself checks for a backup again.
        restorePrevious->setEnabled(hasWorkspaceBackup(settings, QString::fromLatin1(kWorkspaceBackupGroup)));
    }
    connect(restorePrevious, &QAction::triggered, this, &MainShellWindow::restorePreviousWorkspace);
    restorePreviousAction = restorePrevious;

    buildCustomStudiesMenu(this, *bar);
    buildBrokerMenu(this, *bar);
    applyDatabankTooltips(this);
    installLanguageButton(this);
    installThemeToggle(this);
    buildHelpMenu(this, *bar);

    // Runs after the last menu is built, so that the entries of all builders above are included.
    retranslateMenus();
    retranslateTopLevels();
    installPopupMenuTranslator(qApp);
    // An unset variable reads as an empty path and skips the dump. It stands last so that the
    // menus are complete and translated when they are written out.
    const QString dumpPath = qEnvironmentVariable(kI18nDumpEnvVar);
    if (!dumpPath.isEmpty())
        writeTranslationDump(this, dumpPath);
}

void MainShellWindow::retranslateMenus()
{
    // Reads the menu widget because menuBar would create an empty bar if the window had none.
    QMenuBar* bar = qobject_cast<QMenuBar*>(menuWidget());
    if (!bar)
        return;
    // The bar's menus with every entry under them, wherever their menus live, then any
    // other action below the bar.
    for (QAction* action : bar->actions())
        retranslateActionTree(action);
    // This pass meets many of the same actions again. That does no harm, because the text is set
    // from the recorded source each time.
    const QList<QAction*> below = bar->findChildren<QAction*>();
    for (QAction* action : below)
        retranslateAction(action);
}

void showWelcomeChooser(MainShellWindow* win)
{
    // The answers may come after the window is gone, so each callback tests the guarded pointer
    // before using it. An empty symbol leaves the bus as it is.
    const QPointer<MainShellWindow> self(win);
    FirstVoyage::promptWelcome(
        win,
        [self](const QString& presetId) {
            if (self)
                self->applyPreset(presetId);
        },
        [self](const QString& symbol) {
            if (self && self->symbolBus && !symbol.isEmpty())
                self->symbolBus->setSymbol(symbol);
        },
        [self](bool light) {
            if (self)
                self->applyTheme(light, true);
        });
}

void signOut(MainShellWindow* win)
{
    if (win->authManager)
        win->authManager->clearToken();
    showStatus(*win, translate(QString::fromUtf8(kSignedOutText)), kSignedOutMessageMs);
}

// Writes the menu texts now and the widget texts later, into a second file. A file that cannot be
// opened is logged and does not stop the second part.
void writeTranslationDump(MainShellWindow* win, const QString& path)
{
    if (auto* bar = qobject_cast<QMenuBar*>(win->menuWidget())) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            QTextStream out(&file);
            out.setEncoding(QStringConverter::Utf8);
            for (const QString& line : menuTranslationDumpLines(*bar))
                out << line << '\n';
        } else {
            logFormat(LogLevel::Warn, "i18n: translation dump skipped, cannot write {}", path.toStdString());
        }
    }
    // Tests only whether the variable exists, so any value turns it on, even "0" or an empty one.
    if (qEnvironmentVariableIsSet(kI18nDumpDialogsEnvVar)) {
        auto* dialog = new SettingsDialog(win);
        // The dialog must survive being closed, because its widgets are still to be read by the
        // delayed dump and menuState keeps a pointer to it.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        win->menuState->dumpPreferencesDialog = dialog;
    }
    // The delay gives windows that open during startup time to appear. The path is copied since
    // the function has long returned by then, and no dump is made if the window has gone. For
    // "out.tsv" the second file is "out.tsv.widgets.tsv".
    QTimer::singleShot(kWidgetDumpDelayMs, win,
                       [path] { dumpWidgetStrings(path + QLatin1String(kWidgetDumpSuffix)); });
}

void MainShellWindow::onShowCommandPalette()
{
    if (menuState->commandPalette)
        menuState->commandPalette->popup();
}

namespace {
// Declared ahead because the caller stands above the definition; both unnamed blocks belong to the
// same namespace within this file.
void restoreWorkspaceBackupConfirmed(MainShellWindow* win, const QString& title, const QString& group);
} // namespace

// Checks, asks and hands over; no setting is changed before the user has agreed. The backup is
// looked for again because the menu entry's state may be out of date.
void MainShellWindow::restorePreviousWorkspace()
{
    const QString title = QString::fromLatin1(kRestorePreviousTitle);
    // Captures by reference, which is fine for a helper used only during this call. The answer
    // handler below copies its values instead, since the reply can arrive after this function has
    // returned.
    const auto tell = [&](const char* text) { showInfoPrompt(this, title, QString::fromUtf8(text)); };
    SettingsBatch settings;
    const QString group = QString::fromLatin1(kWorkspaceBackupGroup);
    if (!hasWorkspaceBackup(settings, group)) {
        tell(kNoBackupText);
        return;
    }
    const QString confirmText = QString::fromUtf8(kRestoreConfirmText);
    const QString okText = QString::fromLatin1(kRestoreOkText);
    // Cancel is the prompt's default button: a stray Return overwrites nothing. Asked without
    // a nested loop; the question is the window's, so its answer never outlives it.
    const auto answered = [this, title, group](bool confirmed) {
        if (confirmed)
            restoreWorkspaceBackupConfirmed(this, title, group);
    };
    // A prompt function set in promptState answers at once and takes the place of the dialog; both
    // ways end in the same handler.
    if (promptState->confirmPrompt)
        answered(promptState->confirmPrompt(title, confirmText, okText));
    else
        prompt::ask(this, title, confirmText, answered, okText);
}

namespace {

// Written back on the commit thread, after any commit on its way; told once stored.
void restoreWorkspaceBackupConfirmed(MainShellWindow* win, const QString& title, const QString& group)
{
    // Carries the result from the store job to the message step. Both lambdas share ownership, so
    // it lives until the later of them is done, and the second reads it only after the first has
    // written it.
    struct Restored {
        int keys = 0;
        bool openingCleared = false;
    };
    const auto restored = std::make_shared<Restored>();
    onWorkspaceStore(
        win,
        [group, restored](SettingsBatch& store) {
            restored->keys = restoreWorkspaceBackup(store, group);
            // A fixed opening preset would open at the next launch in place of the restored
            // layout, so it is cleared along with the restore. When no key was restored, the
            // user's choice of opening stays as it was.
            if (restored->keys > 0 && !effectiveOpeningPreset(store).isEmpty()) {
                setOpeningPreset(store, QString());
                restored->openingCleared = true;
            }
        },
        [win, title, restored] {
            const auto told = [&](const char* text) { showInfoPrompt(win, title, QString::fromUtf8(text)); };
            // Zero keys means the backup gave nothing back, so the window's state is left alone
            // and no success is reported.
            if (restored->keys <= 0) {
                told(kBackupUnreadableText);
                return;
            }
            win->lastWorkspaceHash.clear();
            if (restored->openingCleared)
                logMessage(LogLevel::Info,
                           "workspace: opening layout switched to restore-last (the customer restored their previous "
                           "workspace)");
            logFormat(LogLevel::Info, "workspace: restored previous workspace backup ({} keys)", restored->keys);
            // The layout is only stored at this point and not applied to the open window, hence
            // the request to restart.
            told(kRestoredText);
        });
}

} // namespace

} // namespace veltrane
