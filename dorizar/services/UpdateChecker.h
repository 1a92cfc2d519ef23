#pragma once

// Self-update with one kept previous build. The statics serve start-up, before any window
// exists: promoting the build a portable update moved aside, and telling whether a
// rollback is possible.

#include <QObject>
#include <QString>

namespace veltrane {

inline constexpr char kUpdatePrevVersionKey[] = "update/prevVersion";
inline constexpr char kNoSelfUpdateEnvVar[] = "VELTRANE_NO_SELF_UPDATE";

// True when VELTRANE_NO_SELF_UPDATE is set and its value, trimmed, is not "0". Callers
// then skip the automatic check; a check the user asks for stays available.
bool selfUpdateDisabled();

class UpdateChecker : public QObject {
    Q_OBJECT

public:
    explicit UpdateChecker(const QString& currentVersion, QObject* parent = nullptr);

    // Run once at start-up, before any window exists, on the running executable.
    static void cleanupAfterUpdate();
    static bool rollbackAvailable();
    static QString rollbackVersion();

    // The same for a given executable path.
    // When "<exe>.old" exists it replaces "<exe>.prev" (only one generation is kept); when
    // that fails, "<exe>.old" is deleted and "update/prevVersion" removed.
    static void cleanupAfterUpdateFor(const QString& executablePath);
    // "<exe>.prev" is a regular file that is not empty.
    static bool rollbackAvailableFor(const QString& executablePath);
    // "update/prevVersion" when a rollback is available, else empty.
    static QString rollbackVersionFor(const QString& executablePath);

private:
    const QString currentVersion_;
};

} // namespace veltrane
