#pragma once

// Counts launches that never reached a live window. The next launch drops the saved state
// of the window itself (its tool bars), and the second such launch in a row backs up the
// workspace and drops the saved dock layout, so a layout that crashes or holds up the
// start-up cannot trap the user in a crash loop.

#include <functional>

class QObject;
#include "services/SettingsBehind.h"

namespace veltrane {

inline constexpr char kBootInProgressKey[] = "boot/in_progress";
inline constexpr char kBootDirtyStreakKey[] = "boot/dirty_streak";

// The current dirty-boot streak (0 after a clean previous launch); marks this launch in progress.
int readBootSentinel(SettingsBatch& settings);

// Removes both sentinel keys.
void clearBootSentinel(SettingsBatch& settings);

// The start-up step: reads the sentinel, logs, from a streak of 1 on removes the saved
// window state, and from a streak of 2 on backs up the workspace and removes the saved
// dock layout. Returns the streak.
int guardAgainstCrashLoop(SettingsBatch& settings);

// The start-up step of the terminal, without a write on the GUI thread: reads the sentinel
// from the settings store and hands this launch's marking to the settings writer; `marked`
// runs on the thread of `context` once the marking is in the file (or could not be
// written), so that what the launch builds next is only built once a crash in it would be
// seen by the next start. A streak of 2 or more repairs at once, as guardAgainstCrashLoop.
// `context` outlives the write (the application object).
int guardAgainstCrashLoopBehind(QObject* context, std::function<void()> marked);

// The first turn of the event loop: clears the sentinel and marks the boot "live".
void markCleanBoot(SettingsBatch& settings);
// The same, written by the settings writer so the loop's first turn does not wait on the disk.
void markCleanBootBehind();

} // namespace veltrane
