#include "shell/MainShellWindow.h"

#include "services/Logger.h"
#include "shell/CommandPalette.h"
#include "shell/ShellInvoke.h"
#include "shell/WorkspaceBackup.h"
#include "shell/WorkspacePresets.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace veltrane {

namespace {

constexpr int kMonitorRefreshDelayMs = 400;
constexpr int kConnectionsMissingMessageMs = 4000;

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
constexpr char kConnectionsTip[] =
    "Open the Broker Connections dialog — edit credentials, plant URLs, account routing, session schedule, and "
    "recovery tunables.";
constexpr char kConnectionsMissing[] = "Broker connections are not available in this build";

// Cancel is the default button: a stray Return must not overwrite anything.
bool runConfirmBox(QWidget* parent, const QString& title, const QString& text, const QString& okText)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(okText, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

void runInfoBox(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void MainShellWindow::buildMenuBar()
{
    QMenuBar* bar = menuBar();

    QMenu* fileMenu = bar->addMenu(QStringLiteral("&File"));
    QAction* paletteAction = fileMenu->addAction(QStringLiteral("&Command Palette..."));
    paletteAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    connect(paletteAction, &QAction::triggered, this, &MainShellWindow::showCommandPalette);

    // The catalog's data panels: the ten macro groups under "&Macro", then "&Workflow".
    static constexpr const char* kMacroCatalogGroups[][2] = {
        {"Rates", "&Rates && Curve"},
        {"Liquidity", "&Liquidity && Central Banks"},
        {"Growth", "&Growth && Inflation"},
        {"Credit", "&Credit && Stress"},
        {"Fiscal", "&Fiscal && Government"},
        {"Global", "Global && F&X"},
        {"Equities", "&Equities && Breadth"},
        {"Positioning", "&Positioning && Options"},
        {"Catalysts", "Ca&talysts && Securities"},
        {"Crypto", "Crypto && Energ&y"},
    };
    QMenu* addPanelMenu = bar->addMenu(QStringLiteral("&Add Panel"));
    QMenu* macroMenu = addPanelMenu->addMenu(QStringLiteral("&Macro"));
    QHash<QString, QMenu*> macroGroupMenus;
    for (const auto& [group, title] : kMacroCatalogGroups)
        macroGroupMenus.insert(QLatin1String(group), macroMenu->addMenu(QString::fromLatin1(title)));
    QMenu* workflowMenu = addPanelMenu->addMenu(QStringLiteral("&Workflow"));
    populateCatalogMenus(macroGroupMenus);
    populateCatalogMenus({{QStringLiteral("Workflow"), workflowMenu}});

    QMenu* presetsMenu = bar->addMenu(QStringLiteral("&Presets"));
    QHash<QString, QMenu*> groupMenus;
    for (const WorkspacePresetGroup& group : workspacePresetGroups())
        groupMenus.insert(group.id, presetsMenu->addMenu(group.menuTitle));
    QMenu* otherMenu = nullptr;
    // No loader for the stored wireframes exists yet, so the entries carry no icon.
    for (const WorkspacePresetInfo& preset : openingPresetCatalog()) {
        QMenu* menu = groupMenus.value(preset.group);
        if (!menu) {
            if (!otherMenu)
                otherMenu = presetsMenu->addMenu(QString::fromLatin1(kOtherPresetMenuTitle));
            menu = otherMenu;
        }
        QAction* action = menu->addAction(preset.title);
        action->setToolTip(preset.description);
        action->setCheckable(true);
        const QString id = preset.id;
        connect(action, &QAction::triggered, this, [this, id] { applyPreset(id); });
        presetActions.insert(id, action);
    }
    syncPresetMenuChecks();

    QMenu* windowMenu = bar->addMenu(QStringLiteral("&Window"));
    QMenu* multiMonitorMenu = windowMenu->addMenu(QStringLiteral("&Multi-Monitor"));
    QAction* detachAll = multiMonitorMenu->addAction(QStringLiteral("&Detach All Panels"));
    detachAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F11")));
    detachAll->setToolTip(QStringLiteral("Float every open panel, tiled across all connected monitors"));
    connect(detachAll, &QAction::triggered, this, &MainShellWindow::onDetachAllPanels);
    multiMonitorMenu->addSeparator();
    // The multi-monitor layout entries go here once their table exists.
    multiMonitorMenu->addSeparator();
    popToMonitorMenu = multiMonitorMenu;
    rebuildPopToMonitorMenu();

    // A burst of screen changes rebuilds the entries once, after the last of them.
    auto* monitorRefreshTimer = new QTimer(this);
    monitorRefreshTimer->setObjectName(QStringLiteral("monitorRefreshTimer"));
    monitorRefreshTimer->setSingleShot(true);
    monitorRefreshTimer->setInterval(kMonitorRefreshDelayMs);
    connect(monitorRefreshTimer, &QTimer::timeout, this, &MainShellWindow::rebuildPopToMonitorMenu);
    auto restartRefresh = [monitorRefreshTimer] { monitorRefreshTimer->start(); };
    connect(qGuiApp, &QGuiApplication::screenAdded, monitorRefreshTimer, restartRefresh);
    connect(qGuiApp, &QGuiApplication::screenRemoved, monitorRefreshTimer, restartRefresh);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, monitorRefreshTimer, restartRefresh);

    windowMenu->addSeparator();
    QAction* restorePrevious = windowMenu->addAction(QStringLiteral("Restore &Previous Workspace"));
    {
        QSettings settings;
        restorePrevious->setEnabled(hasWorkspaceBackup(settings, QString::fromLatin1(kWorkspaceBackupGroup)));
    }
    connect(restorePrevious, &QAction::triggered, this, &MainShellWindow::restorePreviousWorkspace);
    restorePreviousAction = restorePrevious;

    QMenu* brokerMenu = bar->addMenu(QStringLiteral("&Broker"));
    QAction* connections = brokerMenu->addAction(QStringLiteral("&Connections..."));
    connections->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    connections->setToolTip(QString::fromUtf8(kConnectionsTip));
    connect(connections, &QAction::triggered, this, [this] {
        if (!invokeShellMethod(this, "showConnectionsDialog()"))
            statusBar()->showMessage(QString::fromUtf8(kConnectionsMissing), kConnectionsMissingMessageMs);
    });
    connectionsAction = connections;
}

void MainShellWindow::showCommandPalette()
{
    if (commandPalette)
        commandPalette->popup();
}

void MainShellWindow::restorePreviousWorkspace()
{
    const QString title = QString::fromLatin1(kRestorePreviousTitle);
    const auto tell = [&](const char* text) {
        const QString message = QString::fromUtf8(text);
        if (infoPrompt)
            infoPrompt(title, message);
        else
            runInfoBox(this, title, message);
    };
    QSettings settings;
    const QString group = QString::fromLatin1(kWorkspaceBackupGroup);
    if (!hasWorkspaceBackup(settings, group)) {
        tell(kNoBackupText);
        return;
    }
    const QString confirmText = QString::fromUtf8(kRestoreConfirmText);
    const QString okText = QString::fromLatin1(kRestoreOkText);
    const bool confirmed =
        confirmPrompt ? confirmPrompt(title, confirmText, okText) : runConfirmBox(this, title, confirmText, okText);
    if (!confirmed)
        return;
    const int keys = restoreWorkspaceBackup(settings, group);
    if (keys <= 0) {
        tell(kBackupUnreadableText);
        return;
    }
    lastWorkspaceHash.clear();
    if (!effectiveOpeningPreset(settings).isEmpty()) {
        setOpeningPreset(settings, QString());
        logMessage(LogLevel::Info,
                   "workspace: opening layout switched to restore-last (the customer restored their previous "
                   "workspace)");
    }
    logFormat(LogLevel::Info, "workspace: restored previous workspace backup ({} keys)", keys);
    tell(kRestoredText);
}

} // namespace veltrane
