/*
 * Builds the paths of downloaded installers and splash markers, and deletes stale ones from the
 * temporary folder and the run folder. The sweep lists candidates by prefix, and sweepEntry then
 * matches each name against the exact patterns before anything is deleted. The path builders and
 * the patterns share the same prefix and suffix constants, so a change to a name changes what the
 * sweep recognises too. Outcomes are added up in an UpdateSweepResult and logged.
 */
#include "services/UpdateTemp.h"

#include "services/Logger.h"
#include "services/RunFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace veltrane {

namespace {

const QString kInstallerPrefix = QStringLiteral("veltrane-update-");
const QString kInstallerSuffix = QStringLiteral(".exe");
const QString kSplashPrefix = QStringLiteral("veltrane-splash-");
const QString kSplashSuffix = QStringLiteral(".ready");

// A marker younger than this may belong to a splash that is still starting.
constexpr int64_t kSplashMarkerGraceSeconds = 120;
constexpr double kBytesPerMegabyte = 1048576.0;

// Installer, or the temporary sibling an interrupted atomic save leaves behind.
const QRegularExpression& installerPattern()
{
    // Matches "veltrane-update-1.2.3.exe" and "veltrane-update-1.2.3.exe.Ab12Cd", but not
    // "veltrane-update-1.2.3.exe.bak", whose extra ending has three characters instead of six.
    static const QRegularExpression pattern(
        QStringLiteral("\\A%1[0-9A-Za-z.+-]+%2(\\.[A-Za-z0-9]{6})?\\z")
            .arg(QRegularExpression::escape(kInstallerPrefix), QRegularExpression::escape(kInstallerSuffix)));
    return pattern;
}

const QRegularExpression& splashPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A%1([0-9]+)%2\\z")
            .arg(QRegularExpression::escape(kSplashPrefix), QRegularExpression::escape(kSplashSuffix)));
    return pattern;
}

const QRegularExpression& versionPattern()
{
    // \z matches only at the very end, whereas $ would also accept a trailing newline.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9A-Za-z.+-]+\\z"));
    return pattern;
}

std::string nativeText(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

double megabytes(int64_t bytes)
{
    return static_cast<double>(bytes) / kBytesPerMegabyte;
}

// The spared process keeps its marker whatever its age. For others, 119 seconds is still recent
// and 120 is not; a modification time in the future gives a negative age and also counts as
// recent. Digits too large for 64 bits fail to parse, so age alone decides.
bool isRecentOrSpared(const QFileInfo& info, const QString& pidDigits, int64_t sparePid, const QDateTime& nowUtc)
{
    bool read = false;
    const qlonglong pid = pidDigits.toLongLong(&read);
    if (read && pid == sparePid)
        return true;
    return info.lastModified().secsTo(nowUtc) < kSplashMarkerGraceSeconds;
}

void removeEntry(const QFileInfo& info, UpdateSweepResult& result)
{
    // Read before the removal, while the file still exists to be measured.
    const int64_t size = info.size();
    QFile file(info.filePath());
    const std::string name = info.fileName().toStdString();
    if (!file.remove()) {
        ++result.filesRefused;
        logFormat(LogLevel::Info, "update temp sweep: kept {}: the OS refused to delete it ({})", name,
                  file.errorString().toStdString());
        return;
    }
    ++result.filesRemoved;
    result.bytesRemoved += size;
    logFormat(LogLevel::Info, "update temp sweep: removed {} ({:.1f} MB)", name, megabytes(size));
}

void sweepEntry(const QFileInfo& info, int64_t sparePid, const QDateTime& nowUtc, UpdateSweepResult& result)
{
    const QString name = info.fileName();
    const QRegularExpressionMatch splash = splashPattern().match(name);
    // This is the guard against deleting unrelated files that merely share a prefix.
    if (!splash.hasMatch() && !installerPattern().match(name).hasMatch())
        return;
    // isFile() follows links, so links need their own test; the listing filters them too, but an
    // entry is checked again before deletion.
    if (info.isSymLink() || !info.isFile()) {
        logFormat(LogLevel::Info, "update temp sweep: kept {}: not a regular file", name.toStdString());
        return;
    }
    // Only splash markers get this grace; a matching installer goes on to removal whatever its
    // age.
    if (splash.hasMatch() && isRecentOrSpared(info, splash.captured(1), sparePid, nowUtc)) {
        ++result.splashMarkersKept;
        return;
    }
    removeEntry(info, result);
}

} // namespace

// A counter added to the struct must be added here too, or the second folder's share is lost from
// the total.
UpdateSweepResult& UpdateSweepResult::operator+=(const UpdateSweepResult& other)
{
    filesRemoved += other.filesRemoved;
    bytesRemoved += other.bytesRemoved;
    filesRefused += other.filesRefused;
    splashMarkersKept += other.splashMarkersKept;
    return *this;
}

QString updateInstallerPath(const QString& version)
{
    // A version such as "../x" stops here because '/' is not in the allowed set.
    if (!versionPattern().match(version).hasMatch())
        return {};
    return runFilePath(kInstallerPrefix + version + kInstallerSuffix);
}

QString splashReadyFilePath(int64_t pid)
{
    return runFilePath(kSplashPrefix + QString::number(pid) + kSplashSuffix);
}

UpdateSweepResult sweepUpdateTemp()
{
    // One process id and one time serve both folders, so the same age limit applies to each.
    const int64_t pid = QCoreApplication::applicationPid();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    UpdateSweepResult result = sweepUpdateTempIn(QDir::tempPath(), pid, now);
    result += sweepUpdateTempIn(runFileDirectory(), pid, now);
    return result;
}

UpdateSweepResult sweepUpdateTempIn(const QString& folder, int64_t sparePid, const QDateTime& nowUtc)
{
    // An empty name must not reach QDir, which would take it as the current directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        logFormat(LogLevel::Info, "update temp sweep: skipped, directory '{}' does not exist", nativeText(folder));
        return {};
    }
    // Name filters match without regard to case; the patterns above then decide exactly.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {kInstallerPrefix + QLatin1Char('*'), kSplashPrefix + QLatin1Char('*')}, QDir::Files | QDir::NoSymLinks,
        QDir::Name);
    UpdateSweepResult result;
    // The listing is complete before the first deletion, so removing files does not disturb the
    // loop.
    for (const QFileInfo& info : entries)
        sweepEntry(info, sparePid, nowUtc, result);
    logFormat(LogLevel::Info,
              "update temp sweep: {}: removed {} file(s), {:.1f} MB; kept {} the OS would not delete and {} recent "
              "splash marker(s)",
              nativeText(folder), result.filesRemoved, megabytes(result.bytesRemoved), result.filesRefused,
              result.splashMarkersKept);
    return result;
}

} // namespace veltrane
