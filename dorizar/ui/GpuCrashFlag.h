// The crash flag of a GPU adoption: set on disk before GL is touched, so a driver that takes
// the process down leaves it behind and the next start stays on raster. The settings writer
// writes it while the widget paints on raster; the GUI thread never waits for the file.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QObject;

namespace veltrane {

// Sets `pending` until the flag landed, then runs `start` on the GUI thread while `owner`
// lives and `stillWanted()` holds; a widget that no longer wants the GPU (hidden meanwhile)
// clears the flag again, and a flag that could not be written keeps it on raster with a WARN
// naming `who` ("chartv3 [ES]").
void adoptGpuOnceCrashFlagLands(QObject* owner, const QString& flagKey, std::string who, bool& pending,
                                std::function<bool()> stillWanted, std::function<void()> start);

} // namespace veltrane
