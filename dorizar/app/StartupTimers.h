#pragma once

// The single shots main arms once the window is shown: the clean-boot mark at the first
// turn of the event loop, and the usage event of a ten-minute session.

class QObject;

namespace veltrane {

inline constexpr int kSessionEventMs = 600000;

// Sends "session_10m" after `afterMs`; never once `window` is gone.
void armSessionEvent(QObject* window, int afterMs = kSessionEventMs);

// Clears the dirty-boot sentinel at the first turn of the event loop.
void armCleanBootMarker(QObject* context);

} // namespace veltrane
