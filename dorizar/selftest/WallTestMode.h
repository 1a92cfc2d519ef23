#pragma once

// VELTRANE_WALLTEST: multi-monitor wall layouts without monitors or a shell. Slugs, screen
// matching and rectangle remapping, then the whole life of a stored layout in the wall
// layout manager through a host of fakes that record what it is asked (capture, reload,
// apply with re-placed and folded floats, palette commands, rename, delete, stored layouts
// of other versions, refusals), and last the wall-mode screen records. A value other than
// "1" names a file that receives the lines. Exit code: the failure count.

#include "services/SettingsBehind.h"

#include <QSettings>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace veltrane {

inline constexpr char kWallTestSelector[] = "VELTRANE_WALLTEST";

int runWallTestMode(const QString& selectorValue, std::FILE* out = stderr);

// The store the layout managers of the checks keep their layouts in: an INI file at `path`.
std::unique_ptr<SettingsBatch> openWallStore(const QString& path);
// The same checks with the managers' store opened another way (the mode's scratch file as
// `path`): a store that does not keep what was written fails the checks that read it back.
using WallStoreOpener = std::function<std::unique_ptr<SettingsBatch>(const QString& path)>;
int runWallTestMode(const QString& selectorValue, const WallStoreOpener& openStore, std::FILE* out = stderr);

} // namespace veltrane
