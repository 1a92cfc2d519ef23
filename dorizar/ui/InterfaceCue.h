// Sound cues the kit raises by event key. The sound engine lives in an area above the kit,
// so the shell installs the player that reaches it; without one a cue plays nothing.
#pragma once

#include <QString>

#include <functional>

namespace veltrane {

inline constexpr auto kCueConnect = "connect";
inline constexpr auto kCueDisconnect = "disconnect";
inline constexpr auto kCueReconnect = "reconnect";
inline constexpr auto kCueError = "error";

// Returns false when it played nothing.
using InterfaceCuePlayer = std::function<bool(const QString& eventKey)>;

void setInterfaceCuePlayer(InterfaceCuePlayer player);
bool playInterfaceCue(const QString& eventKey);

} // namespace veltrane
