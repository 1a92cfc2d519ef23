#pragma once

// The workspace's capture and its auto-save, beside the window's own saveWorkspace.

#include "shell/WorkspaceCommit.h"

#include <functional>
#include <optional>

namespace veltrane {

class MainShellWindow;

// The workspace as one key set, with its snapshot and hash; nothing when the window is not
// ready or, unless forced, when nothing changed since the last commit.
std::optional<WorkspaceCapture> captureShellWorkspace(const MainShellWindow& win, bool force);
// saveWorkspace without waiting for the disk: the settings store is written by the
// workspace's commit thread and `done` runs on the GUI thread with the outcome once the
// store holds it (false when not ready or, unless forced, unchanged; false too when the
// store could not be written; never called when the window went first).
void saveWorkspaceInBackground(MainShellWindow* win, bool force, std::function<void(bool committed)> done);

// `work(settings)` on the commit thread, after the commits before it, with the store by the
// settings writer's name; `done` on the GUI thread once the store holds it, while the window
// lives (an import, a reset).
void onWorkspaceStore(MainShellWindow* win, std::function<void(SettingsBatch& settings)> work, std::function<void()> done);

// The same, then `write(settings)` run on the commit thread with the committed store (an
// export reads it there); `done(committed)` on the GUI thread once both are done.
void saveWorkspaceInBackgroundThen(MainShellWindow* win, bool force, std::function<void(SettingsBatch& settings)> write,
                                   std::function<void(bool committed)> done);
// The quit's save: the workspace is read while the window shows it, then the window goes
// and the commit, which must be on disk before the process ends, waits for the disk here
// with nothing left on screen to freeze.
bool saveWorkspaceAtQuit(MainShellWindow& win);

} // namespace veltrane
