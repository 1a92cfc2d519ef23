// Typed readers of the preferences that the shell and the panels use outside the
// Preferences dialog. Each call reads the store afresh; nothing is cached.
#pragma once

#include "ui/ChartTheme.h"
#include "services/SettingsBehind.h"

#include <QHash>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace veltrane {

inline constexpr char kChartThemeKey[] = "chartV3/theme";
inline constexpr char kChartThemeCustomKey[] = "chartV3/themeCustom";
// The stored id of a user's own theme, whose JSON lives under kChartThemeCustomKey.
inline constexpr char kCustomChartThemeId[] = "custom";

// The last default each key was read with; the Preferences dialog compares stored values
// against it to mark changed tabs. GUI thread only.
QHash<QString, QVariant>& prefDefaultsRegistry();

// The one way to read a preference with a default: records the default, then reads (from
// the default store, a change on its way to it first).
QVariant prefValue(const SettingsBatch& settings, const QString& key, const QVariant& defaultValue);
// The same for a key the settings writer also changes: sees a change still on its way.
QVariant prefSettingValue(const QString& key, const QVariant& defaultValue);

// "es, nq ,, ,ES" gives ES, NQ, ES: trimmed, upper-cased, blanks dropped, order and
// repeats kept.
QStringList parseSymbolList(const QString& text);

// The display zone choice as stored; its meaning is applyDisplayZonePreferences's.
QString displayTzMode();
QString displayTzIana();

// "Light" under the light interface, else "Dark".
QString themeModeName();

// The chart theme the user chose: a preset by id, the light house theme under the light
// interface, or the custom theme from its stored JSON; the house theme when the stored
// choice names nothing readable.
ChartTheme loadChartTheme();

} // namespace veltrane
