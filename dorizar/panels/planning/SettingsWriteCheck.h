// Whether what a panel wrote to the settings store reached it.
#pragma once

#include <QSettings>

namespace veltrane {

// Flushes and reports the store's state: false when the file could not be written.
inline bool settingsWritten(QSettings& settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace veltrane
