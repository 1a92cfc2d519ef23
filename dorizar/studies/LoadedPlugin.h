#pragma once

#include "services/TraderText.h"

#include <QString>

#include <cstdint>

namespace veltrane::studies {

// The outcome of one attempt to load a study plug-in library.
struct LoadedPlugin {
    QString path{};
    // Set once the load reached the registry, whether or not the registry took it.
    QString typeId{};
    QString displayName{};
    int32_t loaded = 0;
    bool registered = false;
    // Blocked by the trust check without being loaded.
    bool untrusted = false;
    QString error{};  // as the log writes it
    // The same for the trader: its templates translated by the window showing it.
    TraderText told{};
};

} // namespace veltrane::studies
