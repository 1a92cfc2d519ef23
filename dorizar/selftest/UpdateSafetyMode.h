#pragma once

// VELTRANE_SIGCHECKTEST: the self-update's safety net. Installer signatures (the two files
// VELTRANE_SIGCHECKTEST_SIGNED and _UNSIGNED name under the publisher's key, else a stub
// signed with a key made for the run), the switch that turns the
// automatic checks off, the one-generation rollback copy and the sweep of stale installers
// and splash markers. The rollback runs on a stand-in program in a scratch folder and the
// sweeps in fresh temporary folders: the real program folder and the shared temporary
// folder are never touched. Exit code: the failure count.

#include <QByteArray>
#include <QString>

#include <cstdio>

class QCoreApplication;

namespace veltrane {

class CheckReporter;

inline constexpr char kSigCheckSelector[] = "VELTRANE_SIGCHECKTEST";

// A signed installer carries "<path>.sig" beside it: the version on the first line, the
// base64 Ed25519 signature on the second, over the same message an update offer is signed
// with (version, "installer", the file's SHA-256), under the publisher key (the built-in
// one when empty).
bool verifyInstallerFile(const QString& path, const QByteArray& publicKeyPem = {});

// The rollback cases, on the program at `executablePath` (a stand-in in a scratch folder);
// skipped whole when "<path>.prev" already exists.
void runRollbackChecks(CheckReporter& report, const QString& executablePath);

// The sweep cases in fresh temporary folders; the spared process is `ownPid`.
void runTempSweepChecks(CheckReporter& report, qint64 ownPid);

int runSigCheckMode(QCoreApplication* app, std::FILE* out = stderr);

} // namespace veltrane
