/*
 * Builds the submenu and derives its check marks from the override id alone. Nothing is stored
 * here: a trigger passes an id, or the request for the editor, to the caller's callbacks, and the
 * marks reflect the id given at build time.
 */
#include "charts/ChartAppearanceMenu.h"

#include "ui/ChartTheme.h"

#include <QAction>
#include <QMenu>

namespace veltrane {

namespace {

constexpr char kAppearanceMenuText[] = "Appearance";
constexpr char kUseGlobalThemeText[] = "Use Global Theme";
constexpr char kCustomizeChartText[] = "Customize This Chart…";
constexpr char kCustomThemeOverrideId[] = "custom";

} // namespace

QMenu* ChartAppearanceMenu::add(QMenu* parent, const QString& overrideId, QObject* context, const Choices& choices)
{
    if (!parent)
        return nullptr;
    QMenu* menu = parent->addMenu(QString::fromUtf8(kAppearanceMenuText));
    QAction* global = menu->addAction(QString::fromUtf8(kUseGlobalThemeText));
    global->setCheckable(true);
    global->setChecked(overrideId.isEmpty());
    // The lambda keeps its own copy of the callback, so `choices` may be a temporary. Both
    // callbacks must be set, because calling an empty std::function throws.
    QObject::connect(global, &QAction::triggered, context, [select = choices.select] { select(QString()); });
    menu->addSeparator();
    for (const ChartThemePreset& preset : kChartThemePresets) {
        const QString id = QString::fromLatin1(preset.id);
        QAction* action = menu->addAction(QString::fromUtf8(preset.name));
        action->setCheckable(true);
        action->setChecked(overrideId == id);
        QObject::connect(action, &QAction::triggered, context, [select = choices.select, id] { select(id); });
    }
    menu->addSeparator();
    QAction* customize = menu->addAction(QString::fromUtf8(kCustomizeChartText));
    customize->setCheckable(true);
    // Preset ids must not be "custom", or two entries would be checked.
    customize->setChecked(overrideId == QLatin1String(kCustomThemeOverrideId));
    QObject::connect(customize, &QAction::triggered, context, [open = choices.customize] { open(); });
    return menu;
}

} // namespace veltrane
