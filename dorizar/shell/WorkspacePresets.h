#pragma once

// The ready-made desks the terminal offers (menu entries, Preferences choice) and the
// opening layout: which of them a launch opens on instead of the layout the user left.

#include "settings/PreferenceKeys.h"

#include <QList>
#include <QString>
#include <QStringList>

#include "services/SettingsBehind.h"

namespace veltrane {

inline constexpr char kOpeningLayoutEnvVar[] = "VELTRANE_OPENING_LAYOUT";

struct WorkspacePresetInfo {
    QString id;
    QString title;
    QString group;
    QString description;
};

// The 82 desks in display order; built once, never changed.
const QList<WorkspacePresetInfo>& openingPresetCatalog();

struct WorkspacePresetGroup {
    QString id;
    QString menuTitle;
};

// The groups that have a Presets sub-menu of their own, in menu order; a row of any other
// group goes to kOtherPresetMenuTitle.
const QList<WorkspacePresetGroup>& workspacePresetGroups();
inline constexpr char kOtherPresetMenuTitle[] = "&Other";
// The group whose sub-menu holds a row of that catalog group: the trading desks fill "&Zorevav".
QString presetMenuGroup(const QString& rowGroup);

// Non-empty and equal (case-sensitive) to a catalog id.
bool isKnownOpeningPreset(const QString& id);

// The stored choice: "opening" when absent, empty when blank (restore the last layout),
// "opening" again for an id the catalog does not hold.
QString openingPresetSetting(SettingsBatch& settings);

// What this launch applies: the stored choice unless VELTRANE_OPENING_LAYOUT says "0", or
// the platform is headless and the variable does not say "1". Empty for none.
QString effectiveOpeningPreset(SettingsBatch& settings);
// The same as last set: a choice still on its way to the settings file counts.
QString effectiveOpeningPreset();

// Writes the id; an empty id means "Restore my last layout".
void setOpeningPreset(SettingsBatch& settings, const QString& id);

// The terminal opens on a fixed duza this launch.
bool fixedLayoutActive(SettingsBatch& settings);
// Every symbol a layout preset opens or treats as its own; made beside the presets' steps
// (MainShellWindowPresets.cpp).
QStringList presetSymbols();

} // namespace veltrane
