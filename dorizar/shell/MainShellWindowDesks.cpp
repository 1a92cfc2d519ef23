#include "shell/MainShellWindow.h"

#include "marketdata/LinkGroupManager.h"
#include "panels/framework/LinkGroupDock.h"
#include "services/Logger.h"
#include "shell/DockStateRepair.h"
#include "shell/DuzaDesks.h"
#include "shell/PanelKeys.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellInvoke.h"
#include "ui/Prompt.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include <array>

namespace veltrane {

namespace {

constexpr int kDeskMessageMs = 3000;
constexpr int kDeskSweepDelayMs = 50;
constexpr int kDeskToastInfo = 0;
constexpr int kDeskToastWarning = 2;
constexpr char kLayoutsGroup[] = "layouts";
constexpr char kLayoutDockStateKey[] = "dockState";
constexpr char kLayoutMainStateKey[] = "mainState";
constexpr char kLayoutGeometryKey[] = "geometry";
constexpr char kLayoutOpenPanelsKey[] = "openPanels";
constexpr char kLayoutExtraPanelsKey[] = "extraPanels";
constexpr char kLayoutLinkGroupsKey[] = "linkGroups";
constexpr char kDuzaKeyPattern[] = "desks/%1";
constexpr char kLayoutSaved[] = "Layout \"%1\" saved";
constexpr char kLayoutLoaded[] = "Layout \"%1\" loaded";
constexpr char kDeskApplied[] = "Applied \"%1\" preset";
constexpr char kSaveLayoutTitle[] = "Save Layout";
constexpr char kSaveLayoutLabel[] = "Layout name:";
constexpr char kReservedTitle[] = "Reserved Name";
constexpr char kReservedText[] = "\"%1\" is a built-in preset. Pick another name.";
constexpr char kOverwriteTitle[] = "Overwrite Layout";
constexpr char kOverwriteText[] = "\"%1\" already exists. Overwrite it with the current arrangement? This cannot be undone.";
constexpr char kDuzaEmptyEntry[] = "Duza %1  (Ctrl+%1) — empty";
constexpr char kDuzaEntry[] = "Duza %1  (Ctrl+%1) — %2";
constexpr char kDuzaBadge[] = "DUZA %1 · %2";
constexpr char kAssignMenuTitle[] = "Assign Current to Duza";
constexpr char kNoLayoutTitle[] = "No layout to assign";
constexpr char kNoLayoutBody[] = "Save this arrangement under My Layouts first, then assign it to a duza.";
constexpr char kAssignedTitle[] = "Duza %1 → %2";
constexpr char kAssignedBody[] = "Ctrl+%1 switches to it from anywhere.";
constexpr char kEmptyDuzaTitle[] = "Duza %1 is empty";
constexpr char kEmptyDuzaBody[] = "Presets ▸ My Layouts ▸ Assign Current to Duza.";
constexpr char kSaveLayoutEntry[] = "Save Current Layout &As…";
constexpr char kSaveLayoutTip[] = "Save the current panel arrangement under a name you can reload later";
constexpr char kMyLayoutsMenu[] = "My &Layouts";
constexpr char kManageLayoutsEntry[] = "&Manage Layouts…";
constexpr char kManageTitle[] = "Manage Layouts";
constexpr char kManageEmpty[] = "No user-saved layouts yet. Use \"Save Layout As...\" to create one.";
constexpr char kManagePick[] = "Pick a layout:";
constexpr char kManageWhat[] = "\"%1\" — what would you like to do?";
constexpr char kRenameTitle[] = "Rename Layout";
constexpr char kRenameLabel[] = "New name for \"%1\":";
constexpr char kReplaceText[] = "\"%1\" already exists. Replace it? This cannot be undone.";
constexpr char kDeleteTitle[] = "Confirm Delete";
constexpr char kDeleteText[] = "Delete saved layout \"%1\"?";
constexpr char kDeskZorevav[] = "Zorevav";
constexpr char kDeskResearch[] = "Research";
constexpr char kDeskOrderflow[] = "Orderflow";
constexpr int kDuzaCount = 9;

struct BuiltInDeskRow {
    const char* desk;
    // Panel keys in opening order; the last column of the row is the tab made current.
    std::array<const char*, 5> panels;
    const char* current;
};

// "chartV3" stands for the main chart dock.
constexpr std::array<BuiltInDeskRow, 3> kBuiltInDesks{{
    {kDeskZorevav, {"chartV3", "footprintV2", "tpoV2", "domV2", "timeSales"}, "chartV3"},
    {kDeskResearch, {"newsFeed", "econCalendar", "scanner", "sectorHeatmap", "symbolQuote"}, "newsFeed"},
    {kDeskOrderflow, {"footprintV2", "domV2", "timeSales", "alerts", "symbolQuote"}, "footprintV2"},
}};

bool isReservedLayoutName(const QString& name)
{
    return name == QLatin1String(kDeskZorevav) || name == QLatin1String(kDeskResearch)
           || name == QLatin1String(kDeskOrderflow);
}

QString duzaKey(int duza)
{
    return QString::fromLatin1(kDuzaKeyPattern).arg(duza);
}

} // namespace

QString duzaLayoutName(int duza)
{
    if (duza < 1 || duza > kDuzaCount)
        return {};
    return QSettings().value(duzaKey(duza)).toString();
}

int duzaIndexForLayout(const QString& name)
{
    if (name.isEmpty())
        return 0;
    for (int duza = 1; duza <= kDuzaCount; ++duza) {
        if (duzaLayoutName(duza) == name)
            return duza;
    }
    return 0;
}

// -- named layouts --

QStringList MainShellWindow::layoutNames() const
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kLayoutsGroup));
    return settings.childGroups();
}

void MainShellWindow::saveLayoutAs(const QString& name)
{
    if (name.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(QLatin1String(kLayoutsGroup));
    settings.beginGroup(name);
    settings.setValue(QLatin1String(kLayoutDockStateKey), dockManager ? dockManager->saveState(0) : QByteArray());
    settings.setValue(QLatin1String(kLayoutMainStateKey), saveState(0));
    settings.setValue(QLatin1String(kLayoutGeometryKey), saveGeometry());
    QStringList open;
    collectOpenPanels(&open, nullptr);
    settings.setValue(QLatin1String(kLayoutOpenPanelsKey), open);
    settings.setValue(QLatin1String(kLayoutExtraPanelsKey), extraPanelsJson());
    if (linkGroupManager && dockManager) {
        QJsonObject groups;
        for (const ads::CDockWidget* dock : dockManager->dockWidgetsMap()) {
            const int group = linkGroupManager->groupOf(dock->objectName());
            if (group != 1)
                groups.insert(dock->objectName(), group);
        }
        settings.setValue(QLatin1String(kLayoutLinkGroupsKey),
                          QString::fromUtf8(QJsonDocument(groups).toJson(QJsonDocument::Compact)));
    }
    settings.endGroup();
    settings.endGroup();
    rebuildDesksMenu();
    statusBar()->showMessage(translate(QLatin1String(kLayoutSaved)).arg(name), kDeskMessageMs);
}

void MainShellWindow::onSaveLayoutAs()
{
    const QString title = QLatin1String(kSaveLayoutTitle);
    std::optional<QString> answer;
    if (textPrompt) {
        answer = textPrompt(title, QLatin1String(kSaveLayoutLabel), QString());
    } else {
        bool ok = false;
        const QString text =
            prompt::getText(this, title, QLatin1String(kSaveLayoutLabel), QLineEdit::Normal, QString(), &ok);
        if (ok)
            answer = text;
    }
    if (!answer)
        return;
    const QString name = answer->trimmed();
    if (name.isEmpty())
        return;
    if (isReservedLayoutName(name)) {
        showInfoPrompt(QLatin1String(kReservedTitle), QString::fromLatin1(kReservedText).arg(name));
        return;
    }
    if (layoutNames().contains(name)) {
        const QString text = QString::fromLatin1(kOverwriteText).arg(name);
        const bool overwrite = confirmPrompt
                                   ? confirmPrompt(QLatin1String(kOverwriteTitle), text, QStringLiteral("OVERWRITE"))
                                   : prompt::confirm(this, QLatin1String(kOverwriteTitle), text,
                                                     QStringLiteral("OVERWRITE"));
        if (!overwrite)
            return;
    }
    saveLayoutAs(name);
    currentLayoutName = name;
    showDuzaBadge();
}

void MainShellWindow::loadLayout(const QString& name)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kLayoutsGroup));
    if (!settings.childGroups().contains(name))
        return;
    settings.beginGroup(name);
    const QString extras = settings.value(QLatin1String(kLayoutExtraPanelsKey)).toString();
    const QStringList keys = settings.value(QLatin1String(kLayoutOpenPanelsKey)).toStringList();
    const QByteArray saved = settings.value(QLatin1String(kLayoutDockStateKey)).toByteArray();
    const QString linkGroups = settings.value(QLatin1String(kLayoutLinkGroupsKey)).toString();
    settings.endGroup();
    settings.endGroup();

    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    const bool previousQuiet = layoutChangeInProgress;
    layoutChangeInProgress = true;
    const auto restoreFlags = qScopeGuard([this, updates, previousQuiet] {
        if (updates)
            setUpdatesEnabled(true);
        layoutChangeInProgress = previousQuiet;
    });

    closeAllDocks();
    if (!extras.isEmpty())
        restoreExtraPanels(extras);
    for (const QString& key : keys)
        restorePanel(key);

    const QByteArray state = migrateChartClassicSlot(saved);
    restoreDiagnosticsDockFromState(state);
    if (!state.isEmpty() && dockManager)
        dockManager->restoreState(state, 0);

    // The main chart always ends up visible.
    ads::CDockWidget* chartDock = singletonDocks.value(QLatin1String(kChartDockKey));
    if (!chartDock) {
        if (ads::CDockWidget* made = createChartCanvasV3Dock())
            surfaceSingletonDock(made, QStringLiteral("chartV3"));
        chartDock = singletonDocks.value(QLatin1String(kChartDockKey));
    } else if (chartDock->isClosed()) {
        chartDock->toggleView(true);
    }

    if (!state.isEmpty() && dockManager) {
        const QSet<QString> named = dockNamesInState(state);
        if (!named.isEmpty()) {
            for (ads::CDockWidget* dock : dockManager->dockWidgetsMap()) {
                if (!dock->isClosed() && dock != chartDock && !named.contains(dock->objectName()))
                    dock->toggleView(false);
            }
        }
    }

    if (linkGroupManager && dockManager && !linkGroups.isEmpty()) {
        const QJsonObject groups = QJsonDocument::fromJson(linkGroups.toUtf8()).object();
        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            if (ads::CDockWidget* dock = dockManager->findDockWidget(it.key())) {
                const int group = it.value().isDouble() ? it.value().toInt(1) : 1;
                setDockLinkGroup(linkGroupManager, dock, std::clamp(group, 0, 7));
            }
        }
    }

    if (updates)
        setUpdatesEnabled(true);
    repaint();
    QTimer::singleShot(kDeskSweepDelayMs, this, [this] {
        invokeShellStage(this, kSweepSliverDocksStage, Q_ARG(QString, QStringLiteral("loadLayout")));
    });
    currentLayoutName = name;
    showDuzaBadge();
    statusBar()->showMessage(translate(QLatin1String(kLayoutLoaded)).arg(name), kDeskMessageMs);
}

bool MainShellWindow::askLayoutConfirm(const QString& title, const QString& text, const QString& okText)
{
    return confirmPrompt ? confirmPrompt(title, text, okText) : prompt::confirm(this, title, text, okText);
}

void MainShellWindow::onManageLayouts()
{
    const QString title = QLatin1String(kManageTitle);
    const QStringList names = layoutNames();
    if (names.isEmpty()) {
        showInfoPrompt(title, QLatin1String(kManageEmpty));
        return;
    }
    bool ok = false;
    const QString picked = prompt::getItem(this, title, QLatin1String(kManagePick), names, 0, false, &ok);
    if (!ok || picked.isEmpty())
        return;
    const QString action = prompt::getItem(this, title, QString::fromUtf8(kManageWhat).arg(picked),
                                           {QStringLiteral("Rename"), QStringLiteral("Delete")}, 0, false, &ok);
    if (!ok || action.isEmpty())
        return;
    if (action == QLatin1String("Rename")) {
        bool renamed = false;
        const QString text = prompt::getText(this, QLatin1String(kRenameTitle), QString::fromUtf8(kRenameLabel).arg(picked),
                                             QLineEdit::Normal, picked, &renamed);
        const QString newName = text.trimmed();
        if (!renamed || newName.isEmpty() || newName == picked)
            return;
        if (isReservedLayoutName(newName)) {
            showInfoPrompt(QLatin1String(kReservedTitle), QString::fromLatin1(kReservedText).arg(newName));
            return;
        }
        if (layoutNames().contains(newName)
            && !askLayoutConfirm(QLatin1String(kOverwriteTitle), QString::fromLatin1(kReplaceText).arg(newName),
                                 QStringLiteral("OVERWRITE")))
            return;
        renameLayout(picked, newName);
        return;
    }
    if (askLayoutConfirm(QLatin1String(kDeleteTitle), QString::fromLatin1(kDeleteText).arg(picked),
                         QStringLiteral("DELETE")))
        deleteLayout(picked);
}

void MainShellWindow::renameLayout(const QString& oldRaw, const QString& newRaw)
{
    const QString oldName = oldRaw.trimmed();
    const QString newName = newRaw.trimmed();
    if (oldName.isEmpty() || newName.isEmpty() || oldName == newName)
        return;
    QSettings settings;
    settings.beginGroup(QLatin1String(kLayoutsGroup));
    if (!settings.childGroups().contains(oldName)) {
        logFormat(LogLevel::Warn, "renameLayout: \"{}\" not found", oldName.toStdString());
        return;
    }
    settings.beginGroup(oldName);
    const QStringList keys = settings.allKeys();
    QList<QPair<QString, QVariant>> values;
    for (const QString& key : keys)
        values.append({key, settings.value(key)});
    settings.endGroup();
    settings.beginGroup(newName);
    for (const auto& [key, value] : values)
        settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    settings.remove(oldName);
    settings.endGroup();
    rebuildDesksMenu();
}

void MainShellWindow::deleteLayout(const QString& name)
{
    {
        QSettings settings;
        settings.beginGroup(QLatin1String(kLayoutsGroup));
        settings.remove(name);
        const QString folded = name.trimmed();
        for (const QString& group : settings.childGroups()) {
            if (group != name && group.trimmed().compare(folded, Qt::CaseInsensitive) == 0)
                settings.remove(group);
        }
        if (settings.childGroups().contains(name))
            logFormat(LogLevel::Warn, "deleteLayout: \"{}\" SURVIVED remove()", name.toStdString());
        settings.endGroup();
        for (int duza = 1; duza <= kDuzaCount; ++duza) {
            if (settings.value(duzaKey(duza)).toString() == name)
                settings.remove(duzaKey(duza));
        }
    }
    if (currentLayoutName == name) {
        currentLayoutName.clear();
        showDuzaBadge();
    }
    rebuildDesksMenu();
}

// -- desks --

void MainShellWindow::applyBuiltInDuza(const QString& name)
{
    for (const BuiltInDeskRow& row : kBuiltInDesks) {
        if (name != QLatin1String(row.desk))
            continue;
        for (const char* panel : row.panels) {
            const QString key = QLatin1String(panel);
            if (key == QLatin1String("chartV3")) {
                if (!singletonDocks.value(QLatin1String(kChartDockKey))) {
                    if (ads::CDockWidget* made = createChartCanvasV3Dock())
                        surfaceSingletonDock(made, key);
                }
                continue;
            }
            const SingletonPanelKey* singleton = findSingletonPanelKey(key);
            if (singleton && singletonDocks.value(singleton->dockKey).isNull())
                runPanelOpener(singleton->opener);
        }
        const QString current = QLatin1String(row.current);
        const SingletonPanelKey* currentRow = findSingletonPanelKey(current);
        const QString dockKey = current == QLatin1String("chartV3") ? QString::fromLatin1(kChartDockKey)
                                : currentRow                        ? currentRow->dockKey
                                                                    : current;
        if (ads::CDockWidget* dock = singletonDocks.value(dockKey))
            dock->setAsCurrentTab();
        break;
    }
    statusBar()->showMessage(translate(QLatin1String(kDeskApplied)).arg(name), kDeskMessageMs);
}

void MainShellWindow::rebuildDesksMenu()
{
    if (!desksMenu)
        return;
    desksMenu->clear();
    for (const char* desk : {kDeskZorevav, kDeskResearch, kDeskOrderflow}) {
        const QString name = QLatin1String(desk);
        QAction* entry = desksMenu->addAction(name);
        connect(entry, &QAction::triggered, this, [this, name] { applyBuiltInDuza(name); });
    }
    const QStringList names = layoutNames();
    if (!names.isEmpty()) {
        desksMenu->addSeparator();
        for (const QString& name : names) {
            QAction* entry = desksMenu->addAction(name);
            entry->setProperty("i18nDynamic", true);
            // The key is handled by the application-wide duza shortcuts; the entry only shows it.
            if (const int duza = duzaIndexForLayout(name); duza >= 1)
                entry->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(duza)));
            entry->setShortcutContext(Qt::WidgetShortcut);
            connect(entry, &QAction::triggered, this, [this, name] { loadLayout(name); });
        }
    }
    desksMenu->addSeparator();
    QMenu* assign = desksMenu->addMenu(QLatin1String(kAssignMenuTitle));
    for (int duza = 1; duza <= kDuzaCount; ++duza) {
        const QString layout = duzaLayoutName(duza);
        const QString text = layout.isEmpty() ? translate(QString::fromUtf8(kDuzaEmptyEntry)).arg(duza)
                                              : translate(QString::fromUtf8(kDuzaEntry)).arg(duza).arg(layout);
        QAction* entry = assign->addAction(text);
        entry->setProperty("i18nDynamic", true);
        connect(entry, &QAction::triggered, this, [this, duza] { assignCurrentLayoutToDuza(duza); });
    }
}

void MainShellWindow::assignCurrentLayoutToDuza(int duza)
{
    if (duza < 1 || duza > kDuzaCount)
        return;
    if (currentLayoutName.isEmpty()) {
        ToastManager::instance().showToast(kDeskToastWarning, QLatin1String(kNoLayoutTitle),
                                           QLatin1String(kNoLayoutBody));
        return;
    }
    {
        QSettings settings;
        for (int other = 1; other <= kDuzaCount; ++other) {
            if (other != duza && settings.value(duzaKey(other)).toString() == currentLayoutName)
                settings.remove(duzaKey(other));
        }
        settings.setValue(duzaKey(duza), currentLayoutName);
    }
    showDuzaBadge();
    rebuildDesksMenu();
    ToastManager::instance().showToast(kDeskToastInfo,
                                       QString::fromUtf8(kAssignedTitle).arg(duza).arg(currentLayoutName),
                                       QString::fromLatin1(kAssignedBody).arg(duza));
}

void MainShellWindow::switchToDuza(int duza)
{
    if (duza < 1 || duza > kDuzaCount)
        return;
    const QString name = duzaLayoutName(duza);
    if (name.isEmpty()) {
        ToastManager::instance().showToast(kDeskToastInfo, QString::fromLatin1(kEmptyDuzaTitle).arg(duza),
                                           QString::fromUtf8(kEmptyDuzaBody));
        return;
    }
    if (name != currentLayoutName)
        loadLayout(name);
}

void MainShellWindow::showDuzaBadge()
{
    if (!duzaLabel)
        return;
    const int duza = duzaIndexForLayout(currentLayoutName);
    if (duza < 1) {
        duzaLabel->hide();
        return;
    }
    duzaLabel->setText(translate(QString::fromUtf8(kDuzaBadge)).arg(duza).arg(currentLayoutName.toUpper()));
    duzaLabel->show();
}

void MainShellWindow::addLayoutMenuEntries(QMenu* presetsMenu)
{
    presetsMenu->addSeparator();
    QAction* save = presetsMenu->addAction(QString::fromUtf8(kSaveLayoutEntry));
    save->setToolTip(QLatin1String(kSaveLayoutTip));
    connect(save, &QAction::triggered, this, &MainShellWindow::onSaveLayoutAs);
    desksMenu = presetsMenu->addMenu(QLatin1String(kMyLayoutsMenu));
    rebuildDesksMenu();
    connect(presetsMenu->addAction(QString::fromUtf8(kManageLayoutsEntry)), &QAction::triggered, this,
            &MainShellWindow::onManageLayouts);
    for (int duza = 1; duza <= kDuzaCount; ++duza) {
        auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(duza)), this);
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, duza] { switchToDuza(duza); });
    }
}

} // namespace veltrane
