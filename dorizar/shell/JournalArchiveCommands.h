// Palette commands that reach the journal's archives: an export to a file the user names
// and a backup generation on demand. Both report through a toast once the worker is done.
#pragma once

namespace veltrane {

class MainShellWindow;

void registerJournalArchiveCommands(MainShellWindow* shell);

} // namespace veltrane
