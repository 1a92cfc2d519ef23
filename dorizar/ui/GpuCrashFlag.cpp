#include "ui/GpuCrashFlag.h"

#include "services/Logger.h"
#include "services/SettingsBehind.h"

#include <utility>

namespace veltrane {

void adoptGpuOnceCrashFlagLands(QObject* owner, const QString& flagKey, std::string who, bool& pending,
                                std::function<bool()> stillWanted, std::function<void()> start)
{
    pending = true;
    writeSettingsBehindThen(owner, {{flagKey, true}},
                            [flagKey, who = std::move(who), &pending, stillWanted = std::move(stillWanted),
                             start = std::move(start)](bool written) {
                                pending = false;
                                if (!written) {
                                    logFormat(LogLevel::Warn, "{}: GL start not recorded -> CPU raster", who);
                                    return;
                                }
                                if (!stillWanted()) {
                                    // Nothing touched GL; the next show decides again.
                                    writeSettingBehind(flagKey, false);
                                    return;
                                }
                                start();
                            });
}

} // namespace veltrane
