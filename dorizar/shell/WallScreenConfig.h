#pragma once

// The monitors wall mode runs on, remembered across runs under "wallMode/screens".

#include "services/SettingsBehind.h"
#include "shell/WallScreen.h"

#include <QJsonObject>
#include <QList>
#include <QSettings>

namespace veltrane {

inline constexpr char kWallModeScreensKey[] = "wallMode/screens";

struct WallScreenConfig {
    int version = 1;
    WallScreenRecord screen;

    QJsonObject toJson() const;
    static WallScreenConfig fromJson(const QJsonObject& object);
    // Index among the connected screens' records, -1 for an empty record or no match.
    int resolve(const QList<WallScreenRecord>& connected) const;
};

// Version-1 entries that name a screen; anything unreadable gives none.
QList<WallScreenConfig> loadWallModeScreens(SettingsBatch& settings);
// True when the store reports no error after the write. For a store of its own (the wall
// mode's self-test): the terminal's goes through the two below.
bool saveWallModeScreens(SettingsBatch& settings, const QList<WallScreenConfig>& list);
// The terminal's store, read as last set and written by the settings writer.
QList<WallScreenConfig> loadWallModeScreens();
void saveWallModeScreens(const QList<WallScreenConfig>& list);
// The list without the records that resolve to `connected[index]`; each is resolved among
// all connected screens, so the record of an identical monitor beside it stays.
QList<WallScreenConfig> withoutWallModeScreen(const QList<WallScreenConfig>& list,
                                              const QList<WallScreenRecord>& connected, int index);

} // namespace veltrane
