/*
 * Checks the clean-up of update files on real folders: which installers, partial downloads and
 * splash markers go, which names stay, and what the result and the log report. Tests of a single
 * folder call sweepUpdateTempIn() with the folder, a process id whose marker is spared and a clock
 * value, so a file's age can be chosen without waiting. The last two tests steer the choice of
 * folder through TMPDIR and XDG_RUNTIME_DIR instead. Each test gets a temporary folder of its own
 * from the fixture and fills it before sweeping.
 */
#include "AuthTestSupport.h"
#include "services/RunFiles.h"
#include "services/UpdateTemp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace veltrane {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it stays outside
// the unnamed namespace below; moved in there, a failure would no longer print these named counts.
void PrintTo(const UpdateSweepResult& r, std::ostream* out)
{
    *out << "{removed " << r.filesRemoved << ", bytes " << r.bytesRemoved << ", refused " << r.filesRefused
         << ", markers kept " << r.splashMarkersKept << "}";
}

namespace {

using testing_support::ScopedEnv;

// Sets or clears the immutable attribute, which stops even root from deleting a file.
bool setImmutable(const QString& path, bool on)
{
    // Reading is enough for both ioctl calls, and O_NONBLOCK keeps the open from waiting should
    // the path be a pipe.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Starts from the flags just read and changes one bit, so the file's other attributes
        // survive the write back.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Keeps a file undeletable for the guard's lifetime.
class UndeletableFile {
public:
    // path_ is declared before held_ and so is initialised first; swapping the two members would
    // hand setImmutable() an unconstructed string.
    explicit UndeletableFile(QString path) : path_(std::move(path)), held_(setImmutable(path_, true)) {}
    ~UndeletableFile()
    {
        // Clears the attribute only if this guard set it. A guard local to a test ends before the
        // fixture deletes its folder; a file still immutable then would keep that folder from
        // being removed.
        if (held_)
            setImmutable(path_, false);
    }
    // Not copyable: the first copy to die would make the file deletable while the other still
    // claims to hold it.
    UndeletableFile(const UndeletableFile&) = delete;
    UndeletableFile& operator=(const UndeletableFile&) = delete;
    bool held() const { return held_; }

private:
    QString path_;
    bool held_;
};

class UpdateTempTest : public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
    }

    QString pathOf(const QString& name) const { return folder_.filePath(name); }

    // A file of `size` bytes, last modified at `modified` when given.
    static void writeFile(const QString& path, qint64 size, std::optional<QDateTime> modified = std::nullopt)
    {
        // The ASSERT macros leave only this helper, not the calling test, and need it to return
        // void. After a failure here the test is marked failed but runs on.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(QByteArray(size, 'x')), size);
        if (modified) {
            ASSERT_TRUE(file.flush()); // a later write would stamp the file again
            ASSERT_TRUE(file.setFileTime(*modified, QFileDevice::FileModificationTime));
        }
    }
    void writeNamed(const QString& name, qint64 size = 10) const { writeFile(pathOf(name), size); }

    bool has(const QString& name) const { return QFileInfo::exists(pathOf(name)); }

    UpdateSweepResult sweep(qint64 sparePid, const QDateTime& now) const
    {
        return sweepUpdateTempIn(folder_.path(), sparePid, now);
    }

    std::string summary(const UpdateSweepResult& r, const char* megabytes) const
    {
        return "update temp sweep: " + folder_.path().toStdString() + ": removed " + std::to_string(r.filesRemoved)
            + " file(s), " + megabytes + " MB; kept " + std::to_string(r.filesRefused)
            + " the OS would not delete and " + std::to_string(r.splashMarkersKept) + " recent splash marker(s)";
    }

    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/sweep-XXXXXX")};
    // Taken before a test writes its files, so against now_ a fresh file has an age of about zero,
    // and against now_.addSecs(119) just under 119 seconds.
    const QDateTime now_ = QDateTime::currentDateTimeUtc();
};

TEST_F(UpdateTempTest, InstallersAndPartialDownloadsAreRemovedWithTheirSizes)
{
    writeNamed(QStringLiteral("veltrane-update-1.10.62.exe"), 3000);
    writeNamed(QStringLiteral("veltrane-update-1.10.236.exe"), 2000);
    writeNamed(QStringLiteral("veltrane-update-1.10.237.exe.AbCdEf"), 1000);
    // 1048576 * 3 / 2 is 1572864 bytes, which the log shows as 1.5 MB.
    writeNamed(QStringLiteral("veltrane-update-2.0.0-rc1+build7.exe"), 1048576 * 3 / 2);

    const UpdateSweepResult result = sweep(1, now_);

    // The fields are files removed, bytes removed, files refused and markers kept. The bytes add
    // up to 3000 + 2000 + 1000 + 1572864 = 1578864, still 1.5 MB after rounding.
    EXPECT_EQ(result, (UpdateSweepResult{4, 6000 + 1048576 * 3 / 2, 0, 0}));
    EXPECT_TRUE(QDir(folder_.path()).isEmpty());
    EXPECT_TRUE(logged("update temp sweep: removed veltrane-update-1.10.237.exe.AbCdEf (0.0 MB)"));
    EXPECT_TRUE(logged("update temp sweep: removed veltrane-update-2.0.0-rc1+build7.exe (1.5 MB)"));
    EXPECT_TRUE(logged(summary(result, "1.5")));
}

TEST_F(UpdateTempTest, SecondSweepFindsNothingAndStillLogsItsSummary)
{
    writeNamed(QStringLiteral("veltrane-update-1.10.62.exe"), 3000);
    // Asserted, because the second sweep proves nothing unless the first one really emptied the
    // folder.
    ASSERT_EQ(sweep(1, now_).filesRemoved, 1);

    const UpdateSweepResult second = sweep(1, now_);

    EXPECT_EQ(second, UpdateSweepResult{});
    EXPECT_TRUE(logged(summary(second, "0.0")));
}

TEST_F(UpdateTempTest, SplashMarkersOfOtherProcessesGoOnlyOnceTwoMinutesOld)
{
    writeNamed(QStringLiteral("veltrane-splash-4242.ready"));
    writeNamed(QStringLiteral("veltrane-splash-777.ready"));

    // Both markers count as kept, for different reasons: 4242 is too young, while 777 is the
    // spared process id.
    EXPECT_EQ(sweep(777, now_), (UpdateSweepResult{0, 0, 0, 2}));
    EXPECT_EQ(sweep(777, now_.addSecs(119)), (UpdateSweepResult{0, 0, 0, 2}));
    EXPECT_TRUE(has(QStringLiteral("veltrane-splash-4242.ready")));

    // Ten minutes on, 4242 goes with its 10 bytes, the default size of writeNamed(). Marker 777 is
    // just as old and stays, so the spared id outweighs age.
    EXPECT_EQ(sweep(777, now_.addSecs(600)), (UpdateSweepResult{1, 10, 0, 1}));
    EXPECT_FALSE(has(QStringLiteral("veltrane-splash-4242.ready")));
    EXPECT_TRUE(has(QStringLiteral("veltrane-splash-777.ready")));
}

TEST_F(UpdateTempTest, MarkerWhoseIdDoesNotFitSixtyFourBitsIsJudgedByAgeAlone)
{
    // 23 digits, where a signed 64-bit number ends at 9223372036854775807 (19 digits). The id can
    // match no process, yet the name is still a marker's.
    writeNamed(QStringLiteral("veltrane-splash-99999999999999999999999.ready"));

    EXPECT_EQ(sweep(1, now_).splashMarkersKept, 1);
    EXPECT_EQ(sweep(1, now_.addSecs(600)).filesRemoved, 1);
}

TEST_F(UpdateTempTest, LookAlikeNamesAreLeftAlone)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"release download", "Veltrane-Dorizar-1.10.236-win64.exe"},
        {"backup copy", "veltrane-update-1.10.236.exe.bak"},
        {"five-character suffix", "veltrane-update-1.10.236.exe.AbCdE"},
        {"character in front", "xveltrane-update-1.10.236.exe"},
        {"empty version", "veltrane-update-.exe"},
        {"version with spaces", "veltrane-update-1.10 beta.exe"},
        {"upper-case prefix", "VELTRANE-UPDATE-1.10.236.exe"},
        {"marker without digits", "veltrane-splash-abc.ready"},
        {"marker with suffix", "veltrane-splash-4242.ready.tmp"},
        {"instance lock", "veltrane-dorizar.instance.lock"},
    };
    for (const auto& [label, name] : cases) {
        SCOPED_TRACE(label);
        const QString file = QString::fromUtf8(name);
        writeNamed(file);

        // The clock is ten minutes ahead, so a marker look-alike can't be staying merely because
        // it is young. The all-zero result also shows that such names aren't counted as kept
        // markers.
        EXPECT_EQ(sweep(1, now_.addSecs(600)), UpdateSweepResult{});
        EXPECT_TRUE(has(file));
        // Empties the folder again so that a leftover can't affect the next case.
        ASSERT_TRUE(QFile::remove(pathOf(file)));
    }
}

TEST_F(UpdateTempTest, FoldersAndLinksNamedLikeInstallersAreNeitherEnteredNorRemoved)
{
    const QString subfolder = QStringLiteral("veltrane-update-1.10.236.exe");
    ASSERT_TRUE(QDir(folder_.path()).mkdir(subfolder));
    // The inner file has a name that would be removed at the top level, so its survival shows that
    // the sweep doesn't descend.
    writeNamed(subfolder + QStringLiteral("/veltrane-update-1.10.237.exe"));
    writeNamed(QStringLiteral("target.bin"));
    ASSERT_TRUE(QFile::link(pathOf(QStringLiteral("target.bin")), pathOf(QStringLiteral("veltrane-update-9.exe"))));

    EXPECT_EQ(sweep(1, now_), UpdateSweepResult{});
    EXPECT_TRUE(has(subfolder + QStringLiteral("/veltrane-update-1.10.237.exe")));
    // Asks about the link itself; has() would follow it and report on target.bin instead.
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("veltrane-update-9.exe"))).isSymLink());
    EXPECT_TRUE(has(QStringLiteral("target.bin")));
}

TEST_F(UpdateTempTest, FileTheSystemWillNotDeleteIsCountedAndTheSweepGoesOn)
{
    writeNamed(QStringLiteral("veltrane-update-1.0.exe"), 100);
    writeNamed(QStringLiteral("veltrane-update-2.0.exe"), 200);
    writeNamed(QStringLiteral("veltrane-update-3.0.exe"), 300);
    const UndeletableFile stuck(pathOf(QStringLiteral("veltrane-update-2.0.exe")));
    if (!stuck.held())
        GTEST_SKIP() << "this file system or user cannot make a file immutable";

    const UpdateSweepResult result = sweep(1, now_);

    // Installers 1.0 and 3.0 go, 100 + 300 = 400 bytes. The refused 200 bytes are left out of the
    // total, and both neighbours are gone whatever order the folder is listed in.
    EXPECT_EQ(result, (UpdateSweepResult{2, 400, 1, 0}));
    EXPECT_TRUE(has(QStringLiteral("veltrane-update-2.0.exe")));
    EXPECT_FALSE(has(QStringLiteral("veltrane-update-3.0.exe")));
    // Stops at the bracket because the reason that follows is the system's own wording.
    EXPECT_TRUE(logged("update temp sweep: kept veltrane-update-2.0.exe: the OS refused to delete it ("));
}

TEST_F(UpdateTempTest, MissingFolderIsSkippedWithOneLine)
{
    const QString missing = pathOf(QStringLiteral("gone"));
    // The null path is a case of its own: QDir takes an empty path as the working directory, which
    // must not be swept by accident.
    for (const QString& folder : {missing, QString()}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(sweepUpdateTempIn(folder, 1, now_), UpdateSweepResult{});
        EXPECT_TRUE(logged("update temp sweep: skipped, directory '" + folder.toStdString() + "' does not exist"));
    }
}

TEST_F(UpdateTempTest, InstallerPathIsBuiltOnlyInAPrivateFolderFromAUsableVersion)
{
    const ScopedEnv tmp("TMPDIR", folder_.path().toStdString());
    // Without a runtime directory the path falls back to a per-user folder under TMPDIR, named
    // after the effective user id.
    const ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    const QString own = folder_.path() + QStringLiteral("/veltrane-%1").arg(::geteuid());
    EXPECT_EQ(updateInstallerPath(QStringLiteral("1.10.241-rc1+7")),
              own + QStringLiteral("/veltrane-update-1.10.241-rc1+7.exe"));
    struct stat info {};
    // lstat() doesn't follow links, so a link standing in for the folder would fail the mode check
    // below.
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Covers separators that would lead out of the folder, a space, and a line break at the very
    // end, which a regular expression's $ can let through.
    for (const char* version : {"", "../../etc/x", "1.0/..", "1 0", "1.0\n"}) {
        SCOPED_TRACE(version);
        EXPECT_TRUE(updateInstallerPath(QString::fromUtf8(version)).isEmpty());
    }

    struct Case {
        const char* name;
        std::function<bool()> spoil; // false: this user cannot make the case
    };
    const QByteArray native = QFile::encodeName(own);
    const Case cases[] = {
        {"others may enter it", [&] { return ::chmod(native.constData(), 0755) == 0; }},
        {"another user owns it",
         [&] {
             // Only root can give a folder away. The mode goes back to 0700 first, undoing the
             // previous case, so that the owner alone is what makes this one unusable.
             return ::geteuid() == 0 && ::chmod(native.constData(), 0700) == 0
                 && ::chown(native.constData(), 65534, 65534) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.spoil())
            continue;
        // The version is a usable one, so an empty path can only come from the state of the
        // folder.
        EXPECT_TRUE(updateInstallerPath(QStringLiteral("2.0.0")).isEmpty());
    }
}

TEST_F(UpdateTempTest, StartUpSweepCoversTheFoldersOfBothNames)
{
    QTemporaryDir run(QDir::tempPath() + QStringLiteral("/sweep-run-XXXXXX"));
    ASSERT_TRUE(run.isValid());
    const ScopedEnv tmp("TMPDIR", folder_.path().toStdString());
    const ScopedEnv runtime("XDG_RUNTIME_DIR", run.path().toStdString());
    const qint64 ownPid = QCoreApplication::applicationPid();

    const QString installer = updateInstallerPath(QStringLiteral("1.10.241"));
    const QString leftInTemp = pathOf(QStringLiteral("veltrane-update-1.10.200.exe")); // by an earlier build
    const QString otherMarker = splashReadyFilePath(ownPid + 1);
    const QString ownMarker = splashReadyFilePath(ownPid);
    EXPECT_EQ(QFileInfo(installer).path(), run.path());
    EXPECT_EQ(QFileInfo(ownMarker).path(), run.path());
    EXPECT_EQ(QFileInfo(ownMarker).fileName(), QStringLiteral("veltrane-splash-%1.ready").arg(ownPid));
    writeFile(installer, 500);
    writeFile(leftInTemp, 100);
    // sweepUpdateTemp() takes no clock value, so here the files are aged instead of moving the
    // time forward.
    const QDateTime tenMinutesAgo = QDateTime::currentDateTimeUtc().addSecs(-600);
    writeFile(otherMarker, 1, tenMinutesAgo);
    writeFile(ownMarker, 1, tenMinutesAgo);

    // Installer, temp leftover and the other process's marker go: 500 + 100 + 1 = 601 bytes from
    // two folders in one result. The own marker is equally old and is the one kept.
    EXPECT_EQ(sweepUpdateTemp(), (UpdateSweepResult{3, 601, 0, 1}));
    EXPECT_FALSE(QFileInfo::exists(installer));
    EXPECT_FALSE(QFileInfo::exists(leftInTemp));
    EXPECT_FALSE(QFileInfo::exists(otherMarker));
    EXPECT_TRUE(QFileInfo::exists(ownMarker));
}

} // namespace
} // namespace veltrane
