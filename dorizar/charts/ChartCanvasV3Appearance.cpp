/*
 * Builds the submenu that picks one chart's theme. A pick changes nothing here: it leaves as a
 * signal, and whoever listens applies it. The check marks are read from look_.overrideId while the
 * menu is being built, so a menu kept across a theme change would show the old choice.
 */
#include "charts/ChartCanvasV3.h"

#include <QAction>
#include <QMenu>
#include <QMetaMethod>

namespace veltrane {

namespace {

constexpr char kAppearanceMenuText[] = "Appearance";
constexpr char kUseGlobalThemeText[] = "Use Global Theme";
constexpr char kCustomizeChartText[] = "Customize This Chart…";
constexpr char kCustomThemeOverrideId[] = "custom";

} // namespace

QMenu* ChartCanvasV3::addAppearanceMenu(QMenu* parent)
{
    // With nobody connected to themeOverrideSelected a pick would have no effect, so no submenu is
    // added and the caller gets null.
    if (!parent || !isSignalConnected(QMetaMethod::fromSignal(&ChartCanvasV3::themeOverrideSelected)))
        return nullptr;
    QMenu* menu = parent->addMenu(QString::fromUtf8(kAppearanceMenuText));
    QAction* global = menu->addAction(QString::fromUtf8(kUseGlobalThemeText));
    global->setCheckable(true);
    // An empty id means no override, which is also what this entry emits.
    global->setChecked(look_.overrideId.isEmpty());
    connect(global, &QAction::triggered, this, [this] { emit themeOverrideSelected(QString()); });
    menu->addSeparator();
    for (const ChartThemePreset& preset : kChartThemePresets) {
        const QString id = QString::fromLatin1(preset.id);
        QAction* action = menu->addAction(QString::fromUtf8(preset.name));
        action->setCheckable(true);
        action->setChecked(look_.overrideId == id);
        connect(action, &QAction::triggered, this, [this, id] { emit themeOverrideSelected(id); });
    }
    menu->addSeparator();
    QAction* customize = menu->addAction(QString::fromUtf8(kCustomizeChartText));
    customize->setCheckable(true);
    customize->setChecked(look_.overrideId == QLatin1String(kCustomThemeOverrideId));
    connect(customize, &QAction::triggered, this, [this] { emit themeCustomizeRequested(); });
    return menu;
}

} // namespace veltrane
