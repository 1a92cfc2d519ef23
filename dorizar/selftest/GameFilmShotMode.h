#pragma once

// VELTRANE_GAMEFILMSHOT: the integration run of the film window and its drill library,
// with pictures. Its value is the base picture path; every render inserts a suffix before
// ".png", and the result line also goes to the base path with ".png" replaced by ".txt".
// Checks on the way: the drill scenario store and picker, depth replay and scrubbing,
// simulated attempts and their grades, the journaling of simulated trades, bar replay, the
// clock clip, honest limit fills, dead-gap skipping and blind drills. Exit 0 when nothing
// failed, else 1 (also when another run holds the sandbox's lock).

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

inline constexpr const char* kGameFilmShotSelector = "VELTRANE_GAMEFILMSHOT";
inline constexpr const char* kGameFilmShotLockLine =
    "gamefilmshot: FAIL another harness instance is running (sandbox lock held) — re-run when it exits";

// "<base>_ready.png" for "<base>.png", or the suffix and ".png" appended.
QString gameFilmShotPath(const QString& base, const QString& suffix);
// The result file: the base with a trailing ".png" removed, then ".txt".
QString gameFilmShotReportPath(const QString& base);

int runGameFilmShot(QApplication* app, const QString& basePath, std::FILE* out = stderr);

} // namespace veltrane
