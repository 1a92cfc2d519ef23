#include "selftest/UpdateSafetyMode.h"

#include "journal/JournalArchive.h"
#include "selftest/CheckReporter.h"
#include "selftest/FixtureFiles.h"
#include "selftest/HarnessSandbox.h"
#include "services/RunFiles.h"
#include "services/ThrowAwaySigner.h"
#include "services/UpdateChecker.h"
#include "services/UpdateSignature.h"
#include "services/UpdateTemp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace veltrane {

namespace {

constexpr char kSignedVariable[] = "VELTRANE_SIGCHECKTEST_SIGNED";
constexpr char kUnsignedVariable[] = "VELTRANE_SIGCHECKTEST_UNSIGNED";
constexpr char kInstallerKind[] = "installer";
constexpr qint64 kOldMarkerSeconds = 600;
constexpr qint64 kMaxSignatureFileBytes = 4096;

// The names the sweep judges, spelled out so that invalid versions (empty, spaced) can be
// planted too: the path functions refuse those.
QString installerName(const QString& version)
{
    return QStringLiteral("veltrane-update-%1.exe").arg(version);
}

QString markerName(qint64 pid)
{
    return QStringLiteral("veltrane-splash-%1.ready").arg(pid);
}

QString scratchTemplate(const char* purpose)
{
    return QDir::tempPath() + QStringLiteral("/veltrane-sigcheck-%1-XXXXXX").arg(QLatin1String(purpose));
}

QString folderOf(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

void setOrUnset(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// The four signature checks on a signed installer and an unsigned program, under
// `publicKeyPem` (the publisher's key when empty).
void judgeSignatures(CheckReporter& report, const QString& signedPath, const QString& unsignedPath,
                     const QByteArray& publicKeyPem)
{
    const bool signedExists = report.check(!signedPath.isEmpty() && QFileInfo(signedPath).isFile(),
                                           QStringLiteral("signed artifact exists"));
    const bool unsignedExists = report.check(!unsignedPath.isEmpty() && QFileInfo(unsignedPath).isFile(),
                                             QStringLiteral("unsigned artifact exists"));
    if (!signedExists || !unsignedExists)
        return;
    report.check(verifyInstallerFile(signedPath, publicKeyPem), QStringLiteral("signed installer verifies"));
    report.check(!verifyInstallerFile(unsignedPath, publicKeyPem),
                 QStringLiteral("unsigned exe REFUSES (stub would pass it)"));
}

// Without release artifacts the run signs its own: a key made for this run, never a
// built-in one, so the checks run wherever the mode does.
void runKeySignatureChecks(CheckReporter& report)
{
    const ThrowAwaySigner signer;
    QTemporaryDir folder(scratchTemplate("signatures"));
    if (!report.check(signer.valid() && folder.isValid(), QStringLiteral("run key and scratch folder made")))
        return;
    const QString installer = writeBytesFile(folder.path(), QStringLiteral("veltrane-update-2.0.0.exe"), "MZ installer");
    const QString unsignedExe = writeBytesFile(folder.path(), QStringLiteral("veltrane-dorizar.exe"), "MZ unsigned");
    const QString signature = signer.sign(
        updateSignedMessage(QStringLiteral("2.0.0"), QLatin1String(kInstallerKind), fileSha256Hex(installer)));
    writeBytesFile(folder.path(), fileNameOf(installer) + QStringLiteral(".sig"),
                   (QStringLiteral("2.0.0\n") + signature + QStringLiteral("\n")).toUtf8());
    judgeSignatures(report, installer, unsignedExe, signer.publicPem());
    report.check(!verifyInstallerFile(installer), QStringLiteral("the publisher's key refuses the run key's signature"));
    writeBytesFile(folder.path(), fileNameOf(installer), "MZ installer, changed");
    report.check(!verifyInstallerFile(installer, signer.publicPem()),
                 QStringLiteral("bytes changed after signing are refused"));
}

void signatureChecks(CheckReporter& report)
{
    if (!qEnvironmentVariableIsSet(kSignedVariable) && !qEnvironmentVariableIsSet(kUnsignedVariable)) {
        runKeySignatureChecks(report);
        return;
    }
    judgeSignatures(report, qEnvironmentVariable(kSignedVariable), qEnvironmentVariable(kUnsignedVariable), {});
}

void selfUpdateSwitchChecks(CheckReporter& report)
{
    const std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet(kNoSelfUpdateEnvVar) ? std::optional(qgetenv(kNoSelfUpdateEnvVar)) : std::nullopt;
    qputenv(kNoSelfUpdateEnvVar, "1");
    report.check(selfUpdateDisabled(), QStringLiteral("selfupdate: =1 disables the automatic checks"));
    qputenv(kNoSelfUpdateEnvVar, "0");
    report.check(!selfUpdateDisabled(), QStringLiteral("selfupdate: =0 keeps them on"));
    qunsetenv(kNoSelfUpdateEnvVar);
    report.check(!selfUpdateDisabled(), QStringLiteral("selfupdate: unset keeps them on"));
    setOrUnset(kNoSelfUpdateEnvVar, saved && !saved->isEmpty() ? saved : std::nullopt);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The installer's own folder is the run folder the sweep clears at start-up.
void sweepFolderCheck(CheckReporter& report)
{
    const QString runFolder = QFileInfo(runFileDirectory()).absoluteFilePath();
    const QString installerFolder = folderOf(updateInstallerPath(QStringLiteral("1.2.3")));
    const QString markerFolder = folderOf(splashReadyFilePath(QCoreApplication::applicationPid()));
    report.check(!runFolder.isEmpty() && installerFolder == runFolder && markerFolder == runFolder,
                 QStringLiteral("tempsweep: the updater writes into the directory the sweep empties"));
}

} // namespace

bool verifyInstallerFile(const QString& path, const QByteArray& publicKeyPem)
{
    QFile signatureFile(path + QStringLiteral(".sig"));
    if (signatureFile.size() > kMaxSignatureFileBytes || !signatureFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList lines = QString::fromUtf8(signatureFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() < 2)
        return false;
    const QString digest = fileSha256Hex(path);
    if (digest.isEmpty())
        return false;
    return verifyUpdateSignature(updateSignedMessage(lines.at(0).trimmed(), QLatin1String(kInstallerKind), digest),
                                 lines.at(1).trimmed(),
                                 publicKeyPem.isEmpty() ? builtInUpdatePublicKey() : publicKeyPem);
}

void runRollbackChecks(CheckReporter& report, const QString& executablePath)
{
    const QString old = executablePath + QStringLiteral(".old");
    const QString prev = executablePath + QStringLiteral(".prev");
    if (QFileInfo::exists(prev)) {
        report.note(QStringLiteral("sigchecktest: SKIP rollback: a previous build is kept beside the program"));
        return;
    }
    const QString folder = QFileInfo(executablePath).absolutePath();
    const QString oldName = fileNameOf(old);
    SettingsBatch settings;

    QFile::remove(old);
    UpdateChecker::cleanupAfterUpdateFor(executablePath);
    report.check(!UpdateChecker::rollbackAvailableFor(executablePath),
                 QStringLiteral("rollback: absent with no previous build"));

    writeBytesFile(folder, oldName, "MZ-stub");
    settings.setValue(QLatin1String(kUpdatePrevVersionKey), QStringLiteral("1.2.3"));
    settings.sync();
    UpdateChecker::cleanupAfterUpdateFor(executablePath);
    report.check(!QFileInfo::exists(old), QStringLiteral("rollback: .old consumed"));
    report.check(QFileInfo::exists(prev), QStringLiteral("rollback: .old PROMOTED, not deleted"));
    report.check(UpdateChecker::rollbackAvailableFor(executablePath), QStringLiteral("rollback: offered once one exists"));
    report.check(UpdateChecker::rollbackVersionFor(executablePath) == QLatin1String("1.2.3"),
                 QStringLiteral("rollback: names the version it goes back to"));

    writeBytesFile(folder, oldName, "MZ-stub2");
    UpdateChecker::cleanupAfterUpdateFor(executablePath);
    report.check(fileBytes(prev) == "MZ-stub2", QStringLiteral("rollback: keeps ONE generation (newest wins)"));

    writeBytesFile(folder, fileNameOf(prev), QByteArray());
    report.check(!UpdateChecker::rollbackAvailableFor(executablePath),
                 QStringLiteral("rollback: zero-length .prev is not a build"));

    QFile::remove(old);
    QFile::remove(prev);
    settings.remove(QLatin1String(kUpdatePrevVersionKey));
    settings.sync();
}

void runTempSweepChecks(CheckReporter& report, qint64 ownPid)
{
    // The application's name holds slashes inside the sandbox: the templates name the folder.
    QTemporaryDir sweepFolder(scratchTemplate("sweep"));
    QTemporaryDir inUseFolder(scratchTemplate("in-use"));
    if (!report.check(sweepFolder.isValid() && inUseFolder.isValid(),
                      QStringLiteral("tempsweep: sandbox directories created")))
        return;
    const QString a = sweepFolder.path();
    const QString installer62 = installerName(QStringLiteral("1.10.62"));

    const QStringList removed{
        writeBytesFile(a, installer62, QByteArray(3000, 'A')),
        writeBytesFile(a, installerName(QStringLiteral("1.10.236")), QByteArray(2000, 'B')),
        writeBytesFile(a, installerName(QStringLiteral("1.10.237")) + QStringLiteral(".AbCdEf"), QByteArray(1000, 'C')),
    };
    const QString otherMarker = writeBytesFile(a, markerName(ownPid + 1), "1");
    const QString ownMarker = writeBytesFile(a, markerName(ownPid), "1");
    const QStringList lookAlikes{
        writeBytesFile(a, QStringLiteral("Veltrane-Dorizar-1.10.236-win64.exe"), "MZ"),
        writeBytesFile(a, installer62 + QStringLiteral(".bak"), "x"),
        writeBytesFile(a, installer62 + QStringLiteral(".AbCdE"), "x"),
        writeBytesFile(a, QStringLiteral("x") + installer62, "x"),
        writeBytesFile(a, installerName(QString()), "x"),
        writeBytesFile(a, installerName(QStringLiteral("1 10 62")), "x"),
        writeBytesFile(a, QStringLiteral("veltrane-splash-abc.ready"), "1"),
        writeBytesFile(a, markerName(ownPid + 2) + QStringLiteral(".tmp"), "1"),
        writeBytesFile(a, QStringLiteral("veltrane-dorizar.instance.lock"), "1"),
    };
    const QString nestedFolder = QDir(a).filePath(installerName(QStringLiteral("9.9.9")));
    QDir().mkpath(nestedFolder);
    const QString nestedFile = writeBytesFile(nestedFolder, installerName(QStringLiteral("1.0.0")), "x");

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const UpdateSweepResult first = sweepUpdateTempIn(a, ownPid, now);
    report.check(first.filesRemoved == 3 && noFileExists(removed),
                 QStringLiteral("tempsweep: installers and a partial download are removed"));
    report.check(first.bytesRemoved == 6000, QStringLiteral("tempsweep: removed bytes are counted"));
    report.check(first.splashMarkersKept == 2 && allFilesExist({otherMarker, ownMarker}),
                 QStringLiteral("tempsweep: a splash marker under two minutes old is kept"));
    report.check(allFilesExist(lookAlikes), QStringLiteral("tempsweep: look-alike names are left alone"));
    report.check(QFileInfo(nestedFolder).isDir() && allFilesExist({nestedFile}),
                 QStringLiteral("tempsweep: directories are neither removed nor entered"));
    report.note(QStringLiteral("sigchecktest: SKIP tempsweep: the symlink check (QFile::link makes a .lnk shortcut on Windows)"));

    const QDateTime later = now.addSecs(kOldMarkerSeconds);
    const UpdateSweepResult aged = sweepUpdateTempIn(a, ownPid, later);
    report.check(aged.filesRemoved == 1 && noFileExists({otherMarker}) && allFilesExist({ownMarker}),
                 QStringLiteral("tempsweep: an old marker is removed, this process's own is kept"));
    const UpdateSweepResult again = sweepUpdateTempIn(a, ownPid, later);
    report.check(again.filesRemoved == 0 && again.bytesRemoved == 0 && again.filesRefused == 0 &&
                     allFilesExist(lookAlikes),
                 QStringLiteral("tempsweep: a second pass removes nothing more"));

#ifdef Q_OS_WIN
    const QString b = inUseFolder.path();
    const QString held = writeBytesFile(b, installerName(QStringLiteral("1.10.100")), "MZ");
    const QString free = writeBytesFile(b, installerName(QStringLiteral("1.10.101")), "MZ");
    QFile holder(held);
    const bool opened = holder.open(QIODevice::ReadOnly);
    const UpdateSweepResult inUse = sweepUpdateTempIn(b, ownPid, now);
    report.check(opened && inUse.filesRemoved == 1 && inUse.filesRefused == 1 && allFilesExist({held}) &&
                     noFileExists({free}),
                 QStringLiteral("tempsweep: a file in use is kept and counted, the sweep carries on"));
#else
    report.note(QStringLiteral("sigchecktest: SKIP tempsweep: the file-in-use check (an open file can be deleted here)"));
#endif
}

int runSigCheckMode(QCoreApplication* app, std::FILE* out)
{
    enterHarnessSandbox(app, QStringLiteral("sigchecktest"));
    // The rollback writes "update/prevVersion": into a store thrown away afterwards.
    const TemporarySettingsSandbox settings;
    CheckReporter report(QStringLiteral("sigchecktest"), out);
    signatureChecks(report);
    selfUpdateSwitchChecks(report);

    QTemporaryDir programFolder(scratchTemplate("program"));
    const QString program = programFolder.isValid()
                                ? writeBytesFile(programFolder.path(),
                                                 fileNameOf(QCoreApplication::applicationFilePath()), "MZ-current")
                                : QString();
    if (settings.isActive() && !program.isEmpty()) {
        runRollbackChecks(report, program);
    } else {
        report.check(false, QStringLiteral("rollback: scratch folder and settings sandbox created"));
    }

    sweepFolderCheck(report);
    runTempSweepChecks(report, QCoreApplication::applicationPid());
    report.note(QStringLiteral("sigchecktest: %1").arg(report.failures() == 0 ? QStringLiteral("ALL PASS")
                                                                                : QStringLiteral("FAILURES")));
    return report.failures();
}

} // namespace veltrane
