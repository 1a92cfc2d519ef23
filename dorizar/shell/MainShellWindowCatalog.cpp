#include "shell/MainShellWindow.h"

#include "panels/economy/FredIndicatorWindow.h"
#include "panels/news/AwardTapeWindow.h"
#include "panels/ownership/EdgarTapeWindow.h"
#include "shell/CommandRegistry.h"
#include "shell/MenuText.h"
#include "shell/RestoreDockStaging.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellWorkspaceState.h"
#include "ui/Translate.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QMenu>

#include <memory>

namespace veltrane {

namespace {

constexpr char kCatalogDockSuffix[] = "-panel";
constexpr char kCommandPrefix[] = "view.panel.";
constexpr char kWorkflowGroup[] = "Workflow";

// The series panels all take (engine, endpoint, heading, parent); the factory keeps its
// own copies of the two texts.
template <typename Panel>
PanelCatalogEntry::Factory seriesFactory(const QString& endpoint, const QString& bigTitle)
{
    return [endpoint, bigTitle](EngineHandle* engine, ads::CDockWidget* dock) -> QWidget* {
        return new Panel(engine, endpoint, bigTitle, dock);
    };
}

template <typename Panel>
void registerSeries(MainShellWindow& shell, const QString& id, const QString& title, const QString& menuText,
                    const QString& group, const QString& endpoint, const QString& bigTitle)
{
    // A translated heading reads as the translated title in capitals.
    registerCaseFoldedAlias(bigTitle, title);
    shell.registerPanel(id, title, menuText, group, seriesFactory<Panel>(endpoint, bigTitle));
}

} // namespace

void MainShellWindow::registerPanel(const QString& id, const QString& title, const QString& menuText,
                                    const QString& group, PanelCatalogEntry::Factory factory)
{
    panelState->panelCatalog.append({id, title, menuText, group, std::move(factory)});
}

void MainShellWindow::registerFred(const QString& id, const QString& title, const QString& menuText,
                                   const QString& group, const QString& endpoint, const QString& bigTitle)
{
    registerSeries<FredIndicatorWindow>(*this, id, title, menuText, group, endpoint, bigTitle);
}

void MainShellWindow::registerEdgar(const QString& id, const QString& title, const QString& menuText,
                                    const QString& group, const QString& endpoint, const QString& bigTitle)
{
    registerSeries<EdgarTapeWindow>(*this, id, title, menuText, group, endpoint, bigTitle);
}

void MainShellWindow::registerAward(const QString& id, const QString& title, const QString& menuText,
                                    const QString& group, const QString& endpoint, const QString& bigTitle)
{
    registerSeries<AwardTapeWindow>(*this, id, title, menuText, group, endpoint, bigTitle);
}

const PanelCatalogEntry* MainShellWindow::findCatalogEntry(const QString& id) const
{
    for (const PanelCatalogEntry& entry : panelState->panelCatalog) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

ads::CDockWidget* MainShellWindow::ensureCatalogDock(const QString& id)
{
    if (ads::CDockWidget* existing = panelState->catalogDocks.value(id))
        return existing;
    const PanelCatalogEntry* entry = findCatalogEntry(id);
    // An entry that builds nothing gets no empty dock.
    if (!entry || !entry->factory)
        return nullptr;
    // The catalog keeps its English titles in every language: no translation, and no
    // "i18nEnglish" for the language change to find.
    auto dock = std::make_unique<ads::CDockWidget>(entry->title);
    dock->setObjectName(id + QLatin1String(kCatalogDockSuffix));
    QWidget* panel = entry->factory(engine_, dock.get());
    // A dock can't hold no widget; the half-made dock goes again.
    if (!panel)
        return nullptr;
    dock->setWidget(panel, ads::CDockWidget::AutoScrollArea);
    // Closing hides the dock; reopening shows the same panel with its state.
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
    panelState->catalogDocks.insert(id, dock.get());
    return dock.release();
}

ads::CDockWidget* MainShellWindow::showCatalogPanel(const QString& id)
{
    const bool madeBefore = !panelState->catalogDocks.value(id).isNull();
    ads::CDockWidget* dock = ensureCatalogDock(id);
    if (!dock)
        return nullptr;
    // Placed only when first made here; a reopened dock comes back where it was, and a
    // dock a preset made was placed by that preset.
    // A dock a restore holds is shown where the saved state puts it.
    if (!madeBefore && workspaceState->restoreStaging) {
        workspaceState->restoreStaging->hold(dock, [this](ads::CDockWidget* made) { presentDock(made); });
        return dock;
    }
    if (!madeBefore)
        presentDock(dock);
    dock->toggleView(true);
    dock->raise();
    dock->setAsCurrentTab();
    return dock;
}

void MainShellWindow::populateCatalogMenus(const QHash<QString, QMenu*>& groupMenus)
{
    for (const PanelCatalogEntry& entry : std::as_const(panelState->panelCatalog)) {
        if (entry.group.isEmpty())
            continue;
        QMenu* menu = groupMenus.value(entry.group);
        if (!menu)
            continue;
        QAction* action = menu->addAction(entry.menuText);
        const QString id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { showCatalogPanel(id); });
    }
}

void MainShellWindow::registerCatalogCommands()
{
    CommandRegistry* registry = CommandRegistry::instance();
    // Commands outlive the window that registered them; a closed window's run nothing.
    const QPointer<MainShellWindow> self(this);
    for (const PanelCatalogEntry& entry : std::as_const(panelState->panelCatalog)) {
        if (entry.group.isEmpty())
            continue;
        const bool workflow = entry.group == QLatin1String(kWorkflowGroup);
        const QString label = plainMenuText(entry.menuText);
        const QString id = entry.id;
        // "Toggle" by name only: running it always shows the panel.
        registry->registerCommand({QLatin1String(kCommandPrefix) + id,
                                   (workflow ? QStringLiteral("Panels: Toggle ") : QStringLiteral("Macro: Toggle ")) +
                                       label,
                                   workflow ? QStringLiteral("Panels") : QStringLiteral("Macro"),
                                   {},
                                   [self, id] {
                                       if (self)
                                           self->showCatalogPanel(id);
                                   }});
    }
}

QStringList MainShellWindow::catalogIds() const
{
    QStringList ids;
    ids.reserve(panelState->panelCatalog.size());
    for (const PanelCatalogEntry& entry : panelState->panelCatalog)
        ids.append(entry.id);
    ids.sort(Qt::CaseSensitive);
    return ids;
}

QWidget* MainShellWindow::instantiateCatalogPanel(const QString& id, EngineHandle* engine) const
{
    const PanelCatalogEntry* entry = findCatalogEntry(id);
    if (!entry || !entry->factory)
        return nullptr;
    return entry->factory(engine, nullptr);
}

} // namespace veltrane
