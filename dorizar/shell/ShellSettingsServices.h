// The shell's side of the Preferences dialog's services: the opening layouts, the local
// feed and webhook, the commands, the MIDI deck. Installed once when the first window is built.
#pragma once

namespace veltrane {

void installShellSettingsServices();

} // namespace veltrane
