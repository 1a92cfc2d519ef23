// Commands for the Add Panel entries that no panel command covers yet, so that an entry
// added to the menu is reachable by name (palette, keys, deck) without further work.
#include "shell/MainShellWindow.h"

#include "shell/CommandRegistry.h"
#include "shell/MenuText.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>

#include <utility>
#include <vector>

namespace veltrane {

namespace {

constexpr char kHarvestPanelPrefix[] = "view.panel.";
constexpr char kHarvestMenuPrefix[] = "view.panel.menu.";
constexpr char kHarvestAddPanelSlug[] = "addpanel";
constexpr char kHarvestAddPanelGroup[] = "Add Panel";
constexpr char kHarvestPathSeparator[] = " > ";
constexpr char kHarvestOpenWord[] = ": Open ";

// Both slugs of a panel command's label: "View: Toggle Time & Sales" claims "timesales"
// and "toggletimesales".
void claimHarvestSlugs(const QString& title, QSet<QString>& known)
{
    const qsizetype colon = title.indexOf(QLatin1String(": "));
    QString label = title;
    if (colon >= 0 && colon + 2 < title.size())
        label = title.mid(colon + 2);
    const qsizetype blank = label.indexOf(QLatin1Char(' '));
    known.insert(menuSlug(blank >= 0 ? label.mid(blank + 1) : QString()));
    known.insert(menuSlug(label));
}

QSet<QString> slugsWithCommands(const CommandRegistry& registry)
{
    QSet<QString> known;
    for (const Command& command : registry.commands()) {
        if (command.id.startsWith(QLatin1String(kHarvestPanelPrefix)))
            claimHarvestSlugs(command.title, known);
    }
    return known;
}

QMenu* findAddPanelMenu(const QMenuBar* bar)
{
    for (QAction* action : bar->actions()) {
        if (action->menu() && menuSlug(action->menu()->title()) == QLatin1String(kHarvestAddPanelSlug))
            return action->menu();
    }
    return nullptr;
}

} // namespace

void MainShellWindow::harvestPanelMenuCommands()
{
    CommandRegistry* registry = CommandRegistry::instance();
    QSet<QString> knownSlugs = slugsWithCommands(*registry);
    QMenu* addPanel = findAddPanelMenu(menuBar());
    if (!addPanel)
        return;

    int made = 0;
    std::vector<std::pair<QMenu*, QString>> pending{{addPanel, QString()}};
    while (!pending.empty()) {
        const auto [menu, path] = pending.back();
        pending.pop_back();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            if (QMenu* submenu = action->menu()) {
                const QString title = plainMenuText(submenu->title());
                pending.emplace_back(submenu, path.isEmpty() ? title : path + QLatin1String(kHarvestPathSeparator) + title);
                continue;
            }
            const QString label = plainMenuText(action->text());
            if (label.trimmed().isEmpty())
                continue;
            const QString slug = menuSlug(label);
            // The first entry to claim a slug keeps it.
            if (slug.isEmpty() || knownSlugs.contains(slug))
                continue;
            knownSlugs.insert(slug);
            const QString category = path.isEmpty() ? QLatin1String(kHarvestAddPanelGroup) : path;
            const QString group = category.section(QLatin1String(kHarvestPathSeparator), 0, 0);
            // The menu owns its actions: a command whose entry is gone does nothing.
            const QPointer<QAction> entry(action);
            // Portable text, as the registry keeps every key; a translated native form
            // would not parse back in the key map.
            registry->registerCommand({QLatin1String(kHarvestMenuPrefix) + slug,
                                       group + QLatin1String(kHarvestOpenWord) + label, category,
                                       action->shortcut().toString(QKeySequence::PortableText),
                                       [entry] {
                                           if (entry)
                                               entry->trigger();
                                       }});
            ++made;
        }
    }
    qInfo("[palette] harvested %d panel commands from the Add Panel menu", made);
}

} // namespace veltrane
