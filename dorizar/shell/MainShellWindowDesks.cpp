/*
 * Saves the dock arrangement under a name in the settings, brings it back, renames or deletes it,
 * and ties such names to nine numbered duzas. A duza stores only a layout name, so switching to
 * one looks the name up and goes through loadLayout; the built-in desks just open missing panels.
 * The shared state is currentLayoutName: saving from the prompt and loading set it, deleting that
 * layout clears it, and the badge and the duza assignment read it. The menu is a snapshot, so code
 * that changes stored names or assignments has to call rebuildDesksMenu afterwards.
 */
#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"
#include "shell/ShellPanelState.h"

#include "marketdata/LinkGroupManager.h"
#include "panels/framework/LinkGroupDock.h"
#include "services/Logger.h"
#include "shell/DockStateRepair.h"
#include "shell/DockStateRefusal.h"
#include "shell/DuzaDesks.h"
#include "shell/PanelKeys.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/TemplateWireframe.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/LiteralMenuText.h"
#include "ui/Prompt.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <array>

namespace veltrane {

namespace {

constexpr int kDeskMessageMs = 3000;
constexpr QSize kDeskIconSize(16, 10);
constexpr int kDeskSweepDelayMs = 50;
constexpr int kDeskToastInfo = 0;
constexpr int kDeskToastWarning = 2;
// These strings are the stored names of a layout's parts: a layout called "Alpha" keeps its dock
// state under "layouts/Alpha/dockState". Changing one cuts off the layouts already saved with the
// old key.
constexpr char kDeskLayoutsGroup[] = "layouts";
constexpr char kDeskLayoutDockStateKey[] = "dockState";
constexpr char kDeskLayoutMainStateKey[] = "mainState";
constexpr char kDeskLayoutGeometryKey[] = "geometry";
constexpr char kDeskLayoutOpenPanelsKey[] = "openPanels";
constexpr char kDeskLayoutExtraPanelsKey[] = "extraPanels";
constexpr char kDeskLayoutLinkGroupsKey[] = "linkGroups";
constexpr char kDeskDuzaKeyPattern[] = "desks/%1";
constexpr char kDeskLayoutSaved[] = "Layout \"%1\" saved";
constexpr char kDeskLayoutLoaded[] = "Layout \"%1\" loaded";
constexpr char kDeskLayoutNamed[] = "Layout \"%1\"";
constexpr char kDeskApplied[] = "Applied \"%1\" preset";
constexpr char kDeskSaveLayoutTitle[] = "Save Layout";
constexpr char kDeskSaveLayoutLabel[] = "Layout name:";
constexpr char kDeskReservedTitle[] = "Reserved Name";
constexpr char kDeskReservedText[] = "\"%1\" is a built-in preset. Pick another name.";
constexpr char kDeskOverwriteTitle[] = "Overwrite Layout";
constexpr char kDeskOverwriteText[] = "\"%1\" already exists. Overwrite it with the current arrangement? This cannot be undone.";
// A single arg() call fills both %1 marks, so duza 3 reads "Duza 3  (Ctrl+3) — empty". The dash is
// UTF-8, so this text and the others with such characters must be decoded with fromUtf8, not as
// Latin-1.
constexpr char kDeskDuzaEmptyEntry[] = "Duza %1  (Ctrl+%1) — empty";
constexpr char kDeskDuzaEntry[] = "Duza %1  (Ctrl+%1) — %2";
constexpr char kDeskDuzaBadge[] = "DUZA %1 · %2";
constexpr char kDeskAssignMenuTitle[] = "Assign Current to Duza";
constexpr char kDeskNoLayoutTitle[] = "No layout to assign";
constexpr char kDeskNoLayoutBody[] = "Save this arrangement under My Layouts first, then assign it to a duza.";
constexpr char kDeskAssignedTitle[] = "Duza %1 → %2";
constexpr char kDeskAssignedBody[] = "Ctrl+%1 switches to it from anywhere.";
constexpr char kDeskEmptyDuzaTitle[] = "Duza %1 is empty";
constexpr char kDeskEmptyDuzaBody[] = "Presets ▸ My Layouts ▸ Assign Current to Duza.";
constexpr char kDeskSaveLayoutEntry[] = "Save Current Layout &As…";
constexpr char kDeskSaveLayoutTip[] = "Save the current panel arrangement under a name you can reload later";
constexpr char kDeskMyLayoutsMenu[] = "My &Layouts";
constexpr char kDeskManageLayoutsEntry[] = "&Manage Layouts…";
constexpr char kDeskManageTitle[] = "Manage Layouts";
constexpr char kDeskManageEmpty[] = "No user-saved layouts yet. Use \"Save Layout As...\" to create one.";
constexpr char kDeskManagePick[] = "Pick a layout:";
constexpr char kDeskManageWhat[] = "\"%1\" — what would you like to do?";
constexpr char kDeskRenameTitle[] = "Rename Layout";
constexpr char kDeskRenameLabel[] = "New name for \"%1\":";
constexpr char kDeskReplaceText[] = "\"%1\" already exists. Replace it? This cannot be undone.";
constexpr char kDeskDeleteTitle[] = "Confirm Delete";
constexpr char kDeskDeleteText[] = "Delete saved layout \"%1\"?";
constexpr char kDeskZorevav[] = "Zorevav";
constexpr char kDeskResearch[] = "Research";
constexpr char kDeskOrderflow[] = "Orderflow";
// Duzas are numbered from 1 to this count, which leaves 0 free to mean "no duza". The menu shows
// each as Ctrl plus its number, which names a key only while the number has one digit.
constexpr int kDeskDuzaCount = 9;

struct BuiltInDeskRow {
    const char* desk;
    // Panel keys in opening order; the last column of the row is the tab made current.
    std::array<const char*, 5> panels;
    // Should be one of the row's own panels: applyBuiltInDuza looks its dock up after opening the
    // row and does nothing if there is none.
    const char* current;
};

// "chartV3" stands for the main chart dock.
constexpr std::array<BuiltInDeskRow, 3> kDeskBuiltInDesks{{
    {kDeskZorevav, {"chartV3", "footprintV2", "tpoV2", "domV2", "timeSales"}, "chartV3"},
    {kDeskResearch, {"newsFeed", "econCalendar", "scanner", "sectorHeatmap", "symbolQuote"}, "newsFeed"},
    {kDeskOrderflow, {"footprintV2", "domV2", "timeSales", "alerts", "symbolQuote"}, "footprintV2"},
}};

// Keeps user layouts from taking the name of a built-in desk. The comparison is exact, so
// "Research" is refused and "research" is not. A desk added to the table needs adding here and in
// the list in rebuildDesksMenu too.
bool isReservedDeskLayoutName(const QString& name)
{
    return name == QLatin1String(kDeskZorevav) || name == QLatin1String(kDeskResearch)
           || name == QLatin1String(kDeskOrderflow);
}

// Duza 3 lives under "desks/3", and its value is the name of a layout, not a copy of it.
QString deskDuzaKey(int duza)
{
    return QString::fromLatin1(kDeskDuzaKeyPattern).arg(duza);
}

} // namespace

QString duzaLayoutName(int duza)
{
    // An empty result covers both a number out of range, such as 0 or 10, and a duza with nothing
    // assigned; callers treat the two alike.
    if (duza < 1 || duza > kDeskDuzaCount)
        return {};
    return settingValue(deskDuzaKey(duza)).toString();
}

int duzaIndexForLayout(const QString& name)
{
    // Unassigned duzas also read as an empty name, so without this check an empty name would match
    // the first free duza and the badge would show for no layout.
    if (name.isEmpty())
        return 0;
    for (int duza = 1; duza <= kDeskDuzaCount; ++duza) {
        if (duzaLayoutName(duza) == name)
            return duza;
    }
    return 0;
}

// -- named layouts --

QStringList MainShellWindow::layoutNames() const
{
    return settingChildGroups(QLatin1String(kDeskLayoutsGroup));
}

// Writes the current arrangement under the name, replacing the values of a layout already there;
// asking first is the caller's job. It leaves currentLayoutName alone, so onSaveLayoutAs sets that
// itself.
void MainShellWindow::saveLayoutAs(const QString& name)
{
    if (name.isEmpty())
        return;
    SettingsBatch settings;
    settings.beginGroup(QLatin1String(kDeskLayoutsGroup));
    settings.beginGroup(name);
    // Without a dock manager an empty state is stored. loadLayout accepts that: it skips the
    // refusal check and the dock restore and still reopens the listed panels.
    settings.setValue(QLatin1String(kDeskLayoutDockStateKey),
                      dockManager ? repairDockState(dockManager->saveState(0)) : QByteArray());
    settings.setValue(QLatin1String(kDeskLayoutMainStateKey), saveState(0));
    settings.setValue(QLatin1String(kDeskLayoutGeometryKey), saveGeometry());
    // Only the panels on screen: a closed one would be rebuilt on load just to be closed again.
    QStringList open;
    collectOpenPanels(nullptr, &open);
    settings.setValue(QLatin1String(kDeskLayoutOpenPanelsKey), open);
    settings.setValue(QLatin1String(kDeskLayoutExtraPanelsKey), serializeExtraPanels());
    if (linkGroupManager && dockManager) {
        QJsonObject groups;
        for (const ads::CDockWidget* dock : dockManager->dockWidgetsMap()) {
            const int group = linkGroupManager->groupOf(dock->objectName());
            // Group 1 is the default and is left out. With one dock in group 1 and a dock "B" in
            // group 3, the stored text is {"B":3}.
            if (group != 1)
                groups.insert(dock->objectName(), group);
        }
        settings.setValue(QLatin1String(kDeskLayoutLinkGroupsKey),
                          QString::fromUtf8(QJsonDocument(groups).toJson(QJsonDocument::Compact)));
    }
    settings.endGroup();
    settings.endGroup();
    rebuildDesksMenu();
    statusBar()->showMessage(translate(QLatin1String(kDeskLayoutSaved)).arg(name), kDeskMessageMs);
}

void MainShellWindow::onSaveLayoutAs()
{
    const QString title = translateUtf8(kDeskSaveLayoutTitle);
    const QString label = translateUtf8(kDeskSaveLayoutLabel);
    std::optional<QString> answer;
    if (workspaceState->textPrompt) {
        answer = workspaceState->textPrompt(title, label, QString());
    } else {
        bool ok = false;
        const QString text = prompt::getText(this, title, label, QLineEdit::Normal, QString(), &ok);
        if (ok)
            answer = text;
    }
    // No value means the prompt was cancelled; an answer of blanks only is dropped after trimming.
    // Both end without a message.
    if (!answer)
        return;
    const QString name = answer->trimmed();
    if (name.isEmpty())
        return;
    if (isReservedDeskLayoutName(name)) {
        showInfoPrompt(this, translateUtf8(kDeskReservedTitle), translate(QLatin1String(kDeskReservedText)).arg(name));
        return;
    }
    // Holds the name by value because the overwrite prompt takes a callback, which may run after
    // this method has returned. The badge comes last since it reads the currentLayoutName set just
    // before.
    const auto save = [this, name] {
        saveLayoutAs(name);
        currentLayoutName = name;
        showDuzaBadge();
    };
    if (!layoutNames().contains(name)) {
        save();
        return;
    }
    askLayoutConfirm(this, translateUtf8(kDeskOverwriteTitle), translateUtf8(kDeskOverwriteText).arg(name),
                     translate(QStringLiteral("OVERWRITE")), save);
}

// Replaces the arrangement on screen with a saved one. The order matters: read and check
// everything, close the docks, recreate the panels, restore their places, then correct what the
// state could not settle. An unknown name does nothing.
void MainShellWindow::loadLayout(const QString& name)
{
    if (!layoutNames().contains(name))
        return;
    // Read as last saved: a save may still be on its way to the file.
    const QString group = QLatin1String(kDeskLayoutsGroup) + u'/' + name + u'/';
    const QString extras = settingValue(group + QLatin1String(kDeskLayoutExtraPanelsKey)).toString();
    const QStringList keys = settingValue(group + QLatin1String(kDeskLayoutOpenPanelsKey)).toStringList();
    const QByteArray saved = settingValue(group + QLatin1String(kDeskLayoutDockStateKey)).toByteArray();
    const QString linkGroups = settingValue(group + QLatin1String(kDeskLayoutLinkGroupsKey)).toString();
    // Refused before anything closes, so the arrangement on screen stays.
    if (QString refusal; !saved.isEmpty() && dockXmlForLibrary(saved, &refusal).isEmpty()) {
        announceDockStateRefused(translate(QLatin1String(kDeskLayoutNamed)).arg(name), refusal);
        return;
    }

    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    // The earlier value is kept instead of assuming false, so a load that runs inside another
    // layout change does not end the outer one's quiet period.
    const bool previousQuiet = layoutChangeInProgress;
    layoutChangeInProgress = true;
    // Covers each way out from here on; the returns above come before either flag is touched.
    // Updates are switched on again only if they were on at the start, which leaves a caller's own
    // pause in force.
    const auto restoreFlags = qScopeGuard([this, updates, previousQuiet] {
        if (updates)
            setUpdatesEnabled(true);
        layoutChangeInProgress = previousQuiet;
    });

    // Panels must exist before restoreState runs, because the library can only place docks it
    // already knows. So the extra panels and then the listed ones are created first, and their
    // positions follow.
    closeAllDocks();
    if (!extras.isEmpty())
        recreateExtraPanels(this, extras);
    for (const QString& key : keys)
        restorePanel(key);

    // The saved bytes are repaired first and the chart slot is migrated on the result. All later
    // steps use this state, not the raw one, so the dock names they compare are the migrated ones.
    const QByteArray state = migrateChartClassicSlot(repairDockState(saved));
    restoreDiagnosticsDockFromState(state);
    // The library would inflate a compressed state unbounded; it gets the guarded XML.
    if (const QByteArray xml = dockXmlForLibrary(state); !xml.isEmpty() && dockManager)
        dockManager->restoreState(xml, 0);

    // The main chart always ends up visible.
    ads::CDockWidget* chartDock = panelState->singletonDocks.value(QLatin1String(kChartDockKey));
    if (!chartDock) {
        if (ads::CDockWidget* made = createChartCanvasV3Dock())
            surfaceSingletonDock(made, QStringLiteral("chartV3"));
        // Read again from the map, as the dock may have been created just above. It can still be
        // null if creation failed, and the code below allows for that.
        chartDock = panelState->singletonDocks.value(QLatin1String(kChartDockKey));
    } else if (chartDock->isClosed()) {
        chartDock->toggleView(true);
    }

    if (!state.isEmpty() && dockManager) {
        const QSet<QString> named = dockNamesInState(state);
        // A state in which no dock names are found must not reach the loop: every open dock except
        // the chart would count as unnamed and be closed.
        if (!named.isEmpty()) {
            for (ads::CDockWidget* dock : dockManager->dockWidgetsMap()) {
                // Closes docks that are open but not part of the saved state. If the state names A
                // and B while A, B, C and the chart are open, only C is closed; the chart stays
                // even when unnamed.
                if (!dock->isClosed() && dock != chartDock && !named.contains(dock->objectName()))
                    dock->toggleView(false);
            }
        }
    }

    if (linkGroupManager && dockManager && !linkGroups.isEmpty()) {
        const QJsonObject groups = QJsonDocument::fromJson(linkGroups.toUtf8()).object();
        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            if (ads::CDockWidget* dock = dockManager->findDockWidget(it.key())) {
                // Tolerates damaged values: a non-number or a fraction such as 2.5 becomes group
                // 1, while 12 is clamped to 7 and -3 to 0.
                const int group = it.value().isDouble() ? it.value().toInt(1) : 1;
                setDockLinkGroup(linkGroupManager, dock, std::clamp(group, 0, 7));
            }
        }
        // Docks in group 1 have no entry in the saved object, so the loop above never reaches
        // them; the recreated extras are handled by this separate call.
        rejoinSavedExtrasToGroupOne(this, extras, groups);
    }

    // Done here and not left to the guard, since repaint() has no effect while updates are
    // disabled. The quiet flag stays set until the method returns.
    if (updates)
        setUpdatesEnabled(true);
    repaint();
    // The sweep runs from the event loop after this method has returned, when the quiet flag is
    // back to its earlier value. With the window as context object, the timer does not fire once
    // the window is destroyed.
    QTimer::singleShot(kDeskSweepDelayMs, this, [this] {
        invokeShellStage(this, kSweepSliverDocksStage, Q_ARG(QString, QStringLiteral("loadLayout")));
    });
    currentLayoutName = name;
    showDuzaBadge();
    statusBar()->showMessage(translate(QLatin1String(kDeskLayoutLoaded)).arg(name), kDeskMessageMs);
}

// Runs the callback only on a yes; a no does nothing. The hook in promptState answers at once,
// while the regular prompt reports through a callback, so callers make this their last step and
// put the remaining work into the callback.
void askLayoutConfirm(MainShellWindow* win, const QString& title, const QString& text, const QString& okText,
                      std::function<void()> confirmed)
{
    if (win->promptState->confirmPrompt) {
        if (win->promptState->confirmPrompt(title, text, okText))
            confirmed();
        return;
    }
    prompt::ask(win, title, text, [confirmed = std::move(confirmed)](bool ok) {
        if (ok)
            confirmed();
    }, okText);
}

// A hook, when set, replaces the dialog completely and then has to fill in ok itself. Otherwise
// the first item is preselected and the list is not editable.
QString chooseLayoutItem(MainShellWindow* win, const QString& title, const QString& label, const QStringList& items,
                         bool* ok)
{
    if (win->promptState->layoutChoicePrompt)
        return win->promptState->layoutChoicePrompt(title, label, items, ok);
    return prompt::getItem(win, title, label, items, 0, false, ok);
}

// Returns no value on cancel, which callers can tell apart from a confirmed empty text.
std::optional<QString> askLayoutName(MainShellWindow* win, const QString& title, const QString& label,
                                     const QString& text)
{
    if (win->workspaceState->textPrompt)
        return win->workspaceState->textPrompt(title, label, text);
    bool ok = false;
    const QString answer = prompt::getText(win, title, label, QLineEdit::Normal, text, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

void MainShellWindow::onManageLayouts()
{
    const QString title = translateUtf8(kDeskManageTitle);
    const QStringList names = layoutNames();
    if (names.isEmpty()) {
        showInfoPrompt(this, title, translateUtf8(kDeskManageEmpty));
        return;
    }
    bool ok = false;
    const QString picked = chooseLayoutItem(this, title, translateUtf8(kDeskManagePick), names, &ok);
    if (!ok || picked.isEmpty())
        return;
    // The choice comes back as its translated text, so the same string must serve for the list
    // entry and for the comparison below. Any other answer leads to the delete branch, which still
    // asks for confirmation.
    const QString renameChoice = translate(QStringLiteral("Rename"));
    const QString action = chooseLayoutItem(this, title, translateUtf8(kDeskManageWhat).arg(picked),
                                            {renameChoice, translate(QStringLiteral("Delete"))}, &ok);
    if (!ok || action.isEmpty())
        return;
    if (action == renameChoice) {
        const std::optional<QString> text =
            askLayoutName(this, translateUtf8(kDeskRenameTitle), translateUtf8(kDeskRenameLabel).arg(picked), picked);
        const QString newName = text ? text->trimmed() : QString();
        // Giving the same name again counts as no change and ends here, before the overwrite check
        // would find the layout in its own way.
        if (newName.isEmpty() || newName == picked)
            return;
        if (isReservedDeskLayoutName(newName)) {
            showInfoPrompt(this, translateUtf8(kDeskReservedTitle), translate(QLatin1String(kDeskReservedText)).arg(newName));
            return;
        }
        const auto rename = [this, picked, newName] { renameLayout(picked, newName); };
        if (!layoutNames().contains(newName)) {
            rename();
            return;
        }
        askLayoutConfirm(this, translateUtf8(kDeskOverwriteTitle), translateUtf8(kDeskReplaceText).arg(newName),
                         translate(QStringLiteral("OVERWRITE")), rename);
        return;
    }
    askLayoutConfirm(this, translateUtf8(kDeskDeleteTitle), translateUtf8(kDeskDeleteText).arg(picked),
                     translate(QStringLiteral("DELETE")), [this, picked] { deleteLayout(picked); });
}

void MainShellWindow::renameLayout(const QString& oldRaw, const QString& newRaw)
{
    const QString oldName = oldRaw.trimmed();
    const QString newName = newRaw.trimmed();
    if (oldName.isEmpty() || newName.isEmpty() || oldName == newName)
        return;
    if (!layoutNames().contains(oldName)) {
        logFormat(LogLevel::Warn, "renameLayout: \"{}\" not found", oldName.toStdString());
        return;
    }
    const QString group = QLatin1String(kDeskLayoutsGroup) + u'/';
    // These keys are relative to the layout's group. For a rename from "A" to "B", the key
    // "dockState" is read from "layouts/A/dockState" and written to "layouts/B/dockState".
    const QStringList keys = settingAllKeys(group + oldName);
    // The copy lands before the old name goes, in one batch.
    SettingsBatch settings;
    for (const QString& key : keys) {
        if (const QVariant value = settingValue(group + oldName + u'/' + key); value.isValid())
            settings.setValue(group + newName + u'/' + key, value);
    }
    settings.remove(group + oldName);
    settings.sync();
    rebuildDesksMenu();
}

// Removes the layout along with its duza assignments, without asking; the confirmation sits in
// onManageLayouts. What is on screen stays as it is, and only the badge changes if this layout was
// the current one.
void MainShellWindow::deleteLayout(const QString& name)
{
    {
        const QString folded = name.trimmed();
        const QStringList names = layoutNames();
        SettingsBatch settings;
        settings.beginGroup(QLatin1String(kDeskLayoutsGroup));
        settings.remove(name);
        for (const QString& group : names) {
            // Other spellings that differ only in case or outer blanks go too: deleting "Swing"
            // also removes a group called "swing ".
            if (group != name && group.trimmed().compare(folded, Qt::CaseInsensitive) == 0)
                settings.remove(group);
        }
        // The group has to be closed before the duza keys are touched, or "desks/3" would be
        // looked up as "layouts/desks/3" and the assignment would survive.
        settings.endGroup();
        for (int duza = 1; duza <= kDeskDuzaCount; ++duza) {
            if (settings.value(deskDuzaKey(duza)).toString() == name)
                settings.remove(deskDuzaKey(duza));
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
    // Adds the desk's panels to whatever is on screen: nothing is closed, no positions are
    // restored and currentLayoutName is not changed.
    for (const BuiltInDeskRow& row : kDeskBuiltInDesks) {
        if (name != QLatin1String(row.desk))
            continue;
        for (const char* panel : row.panels) {
            const QString key = QLatin1String(panel);
            // The main chart has its own creation path and is registered under kChartDockKey, so
            // it is handled apart from the panels found through the singleton table.
            if (key == QLatin1String("chartV3")) {
                if (!panelState->singletonDocks.value(QLatin1String(kChartDockKey))) {
                    if (ads::CDockWidget* made = createChartCanvasV3Dock())
                        surfaceSingletonDock(made, key);
                }
                continue;
            }
            // An opener runs only when the panel has no dock yet; an existing dock is left as it
            // is. A key missing from the table is skipped.
            const SingletonPanelKey* singleton = findSingletonPanelKey(key);
            if (singleton && panelState->singletonDocks.value(singleton->dockKey).isNull())
                runPanelOpener(this, singleton->opener);
        }
        const QString current = QLatin1String(row.current);
        const SingletonPanelKey* currentRow = findSingletonPanelKey(current);
        // Turns the panel key into the key used in singletonDocks. For Zorevav, "chartV3" becomes
        // kChartDockKey; for Orderflow, "footprintV2" takes the dockKey of its table row.
        const QString dockKey = current == QLatin1String("chartV3") ? QString::fromLatin1(kChartDockKey)
                                : currentRow                        ? currentRow->dockKey
                                                                    : current;
        if (ads::CDockWidget* dock = panelState->singletonDocks.value(dockKey))
            dock->setAsCurrentTab();
        break;
    }
    statusBar()->showMessage(translate(QLatin1String(kDeskApplied)).arg(translateOrKeep(name)), kDeskMessageMs);
}

// Builds the menu from scratch out of the settings: built-in desks, then saved layouts, then the
// assign submenu. It does nothing until addLayoutMenuEntries has created the menu.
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
            QAction* entry = desksMenu->addAction(literalMenuText(name));
            entry->setProperty("i18nDynamic", true);
            const QByteArray state =
                settingValue(QStringLiteral("%1/%2/%3").arg(QLatin1String(kDeskLayoutsGroup), name,
                                                                 QLatin1String(kDeskLayoutDockStateKey)))
                    .toByteArray();
            // The preview is drawn from the saved dock state, so every rebuild reads and renders
            // the state of each layout.
            entry->setIcon(QIcon(renderTemplateWireframe(state, kDeskIconSize, devicePixelRatioF())));
            // The key is handled by the application-wide duza shortcuts; the entry only shows it.
            if (const int duza = duzaIndexForLayout(name); duza >= 1)
                entry->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(duza)));
            // Limits the shortcut to the menu itself; in a wider context, Ctrl+3 here would be
            // ambiguous with the application-wide one and Qt would trigger neither.
            entry->setShortcutContext(Qt::WidgetShortcut);
            connect(entry, &QAction::triggered, this, [this, name] { loadLayout(name); });
        }
    }
    desksMenu->addSeparator();
    QMenu* assign = desksMenu->addMenu(QLatin1String(kDeskAssignMenuTitle));
    for (int duza = 1; duza <= kDeskDuzaCount; ++duza) {
        const QString layout = duzaLayoutName(duza);
        // Number and name go in through one arg() call with two strings, so a layout name that
        // itself contains "%1" is not filled in a second time.
        const QString text = layout.isEmpty() ? translate(QString::fromUtf8(kDeskDuzaEmptyEntry)).arg(duza)
                                              : translate(QString::fromUtf8(kDeskDuzaEntry)).arg(QString::number(duza),
                                                                                                 literalMenuText(layout));
        QAction* entry = assign->addAction(text);
        entry->setProperty("i18nDynamic", true);
        connect(entry, &QAction::triggered, this, [this, duza] { assignCurrentLayoutToDuza(duza); });
    }
}

// Stores the current layout's name in the duza, replacing what it held. An arrangement that was
// never saved or loaded by name has nothing to store, hence the warning.
void MainShellWindow::assignCurrentLayoutToDuza(int duza)
{
    if (duza < 1 || duza > kDeskDuzaCount)
        return;
    if (currentLayoutName.isEmpty()) {
        ToastManager::instance().showToast(kDeskToastWarning, translate(QLatin1String(kDeskNoLayoutTitle)),
                                           translate(QLatin1String(kDeskNoLayoutBody)));
        return;
    }
    {
        SettingsBatch settings;
        // Keeps a layout on at most one duza, which duzaIndexForLayout relies on as it returns the
        // first match. Moving "Alpha" from 2 to 5 removes "desks/2" and then writes "desks/5".
        for (int other = 1; other <= kDeskDuzaCount; ++other) {
            if (other != duza && settings.value(deskDuzaKey(other)).toString() == currentLayoutName)
                settings.remove(deskDuzaKey(other));
        }
        settings.setValue(deskDuzaKey(duza), currentLayoutName);
    }
    showDuzaBadge();
    rebuildDesksMenu();
    ToastManager::instance().showToast(kDeskToastInfo,
                                       translate(QString::fromUtf8(kDeskAssignedTitle)).arg(QString::number(duza),
                                                                                 currentLayoutName),
                                       translate(QString::fromLatin1(kDeskAssignedBody)).arg(duza));
}

void MainShellWindow::switchToDuza(int duza)
{
    if (duza < 1 || duza > kDeskDuzaCount)
        return;
    const QString name = duzaLayoutName(duza);
    if (name.isEmpty()) {
        ToastManager::instance().showToast(kDeskToastInfo, translate(QString::fromLatin1(kDeskEmptyDuzaTitle)).arg(duza),
                                           translate(QString::fromUtf8(kDeskEmptyDuzaBody)));
        return;
    }
    // Choosing the duza of the layout already in use does nothing, so panels moved since it was
    // loaded stay where they are.
    if (name != currentLayoutName)
        loadLayout(name);
}

// Has to be called after each change of currentLayoutName or of the assignments, as the label does
// not follow them by itself. It is hidden when the current layout has no duza.
void MainShellWindow::showDuzaBadge()
{
    if (!duzaLabel)
        return;
    const int duza = duzaIndexForLayout(currentLayoutName);
    if (duza < 1) {
        duzaLabel->hide();
        return;
    }
    duzaLabel->setText(translate(QString::fromUtf8(kDeskDuzaBadge)).arg(QString::number(duza),
                                                                        currentLayoutName.toUpper()));
    duzaLabel->show();
}

void addLayoutMenuEntries(MainShellWindow* win, QMenu* presetsMenu)
{
    presetsMenu->addSeparator();
    QAction* save = presetsMenu->addAction(QString::fromUtf8(kDeskSaveLayoutEntry));
    save->setToolTip(QLatin1String(kDeskSaveLayoutTip));
    QObject::connect(save, &QAction::triggered, win, &MainShellWindow::onSaveLayoutAs);
    // The menu pointer must be set before the rebuild, which returns at once while it is null.
    win->desksMenu = presetsMenu->addMenu(QLatin1String(kDeskMyLayoutsMenu));
    win->rebuildDesksMenu();
    QObject::connect(presetsMenu->addAction(QString::fromUtf8(kDeskManageLayoutsEntry)), &QAction::triggered, win,
            &MainShellWindow::onManageLayouts);
}

} // namespace veltrane
