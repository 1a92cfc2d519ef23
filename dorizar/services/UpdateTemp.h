#pragma once

// Names of the self-update's downloads and of the splash ready marker, and the sweep that
// removes the stale ones. Both live in the per-user run folder (services/RunFiles.h), where
// no other user can plant or block them; the sweep also clears installers that earlier
// builds left in the shared temporary folder.

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace veltrane {

struct UpdateSweepResult {
    int32_t filesRemoved = 0;
    int64_t bytesRemoved = 0;
    int32_t filesRefused = 0; // the operating system would not delete them
    int32_t splashMarkersKept = 0; // the spared process's marker and recent ones

    UpdateSweepResult& operator+=(const UpdateSweepResult& other);
    bool operator==(const UpdateSweepResult&) const = default;
};

// "<run folder>/veltrane-update-<version>.exe". Empty when there is no safe run folder, or
// when the version is empty or holds a character other than ASCII letters, digits, '.', '+'
// and '-': the version comes from the update manifest and must not steer the path out of
// the folder.
QString updateInstallerPath(const QString& version);

// "<run folder>/veltrane-splash-<pid>.ready"; empty when there is no safe run folder.
QString splashReadyFilePath(int64_t pid);

// Sweeps the temporary folder and the run folder for this process at the current time.
UpdateSweepResult sweepUpdateTemp();

// Removes, from `folder` (not entered below), installer and partial-download files, and
// splash markers of processes other than `sparePid` that are at least two minutes older
// than `nowUtc`. Files that cannot be deleted are counted and the sweep goes on.
UpdateSweepResult sweepUpdateTempIn(const QString& folder, int64_t sparePid, const QDateTime& nowUtc);

} // namespace veltrane
