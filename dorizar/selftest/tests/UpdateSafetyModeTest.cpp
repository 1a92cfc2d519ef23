/*
 * Exercises update signatures, rollback and the temporary-file sweep on scratch files, then runs
 * the whole signature mode and checks that it left real files alone. The signature tests write an
 * installer, put a .sig file beside it and verify the pair. The rollback and sweep tests share one
 * reporter, whose lines land in a captured stream. The whole-mode tests redirect the temporary
 * folder first, because the mode works with process-wide state.
 */
#include "selftest/UpdateSafetyMode.h"

#include "CapturedStream.h"
#include "PaintRecording.h"
#include "UpdateTestSigner.h"
#include "journal/JournalArchive.h"
#include "selftest/CheckReporter.h"
#include "selftest/FixtureFiles.h"
#include "selftest/HarnessSandbox.h"
#include "services/tests/LogTestSupport.h"
#include "services/UpdateSignature.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <utility>

namespace veltrane {
namespace {

// Gives each test a fresh folder with an unsigned installer and two throwaway keys. The tests
// treat signer_ as the trusted key by passing its public half to the verifier, while other_ plays
// a stranger.
class InstallerFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(signer_.valid());
        installer_ = writeBytesFile(folder_.path(), "veltrane-update-2.0.0.exe", "MZ installer bytes");
        ASSERT_FALSE(installer_.isEmpty());
    }

    // Signs the installer's present bytes and replaces any earlier .sig file, so it has to run
    // after the installer is written. The pem argument is not used as a key: empty picks signer_,
    // and any other text picks other_.
    void sign(const QString& version, const QString& kind, const QByteArray& pem)
    {
        ThrowAwaySigner& signer = pem.isEmpty() ? signer_ : other_;
        const QString signature =
            signer.sign(updateSignedMessage(version, kind, fileSha256Hex(installer_)));
        // The file holds the version on its first line and the signature on its second. The
        // version is also part of the signed message, together with the kind and the file's hash.
        ASSERT_FALSE(writeBytesFile(folder_.path(), fileNameOf(installer_) + ".sig",
                                    (version + "\n" + signature + "\n").toUtf8())
                         .isEmpty());
    }

    QTemporaryDir folder_;
    ThrowAwaySigner signer_;
    ThrowAwaySigner other_;
    QString installer_;
};

TEST_F(InstallerFileTest, OnlyTheTrustedKeysInstallerSignatureOverTheseBytesVerifies)
{
    // These steps build on each other: no signature, then a good one, then the same good one over
    // changed bytes. Moving one changes what the later ones prove.
    EXPECT_FALSE(verifyInstallerFile(installer_, signer_.publicPem())) << "no signature beside it";
    sign("2.0.0", "installer", {});
    EXPECT_TRUE(verifyInstallerFile(installer_, signer_.publicPem()));
    EXPECT_FALSE(verifyInstallerFile(installer_)) << "the built-in publisher never signed it";
    // Rewriting the installer leaves the .sig file as it was, so the hash no longer matches the
    // one that was signed.
    writeBytesFile(folder_.path(), fileNameOf(installer_), "MZ other bytes");
    EXPECT_FALSE(verifyInstallerFile(installer_, signer_.publicPem())) << "bytes changed after signing";
}

TEST_F(InstallerFileTest, APortableSignatureOrAnotherKeyIsRefused)
{
    // The key and the bytes are right here and only the signed kind differs, which shows that a
    // portable build's signature cannot be reused for an installer.
    sign("2.0.0", "portable", {});
    EXPECT_FALSE(verifyInstallerFile(installer_, signer_.publicPem()));
    // The kind is right again, so the key alone is the reason for this refusal.
    sign("2.0.0", "installer", "other");
    EXPECT_FALSE(verifyInstallerFile(installer_, signer_.publicPem()));
    writeBytesFile(folder_.path(), fileNameOf(installer_) + ".sig", QByteArray(8192, 'A'));
    EXPECT_FALSE(verifyInstallerFile(installer_, signer_.publicPem())) << "an oversized signature file";
}

// The rollback and sweep cases against the real updater functions, in scratch folders.
TEST(UpdateSafetyChecksTest, RollbackAndSweepCasesAllPassOnScratchFolders)
{
    const TemporarySettingsSandbox settings;
    ASSERT_TRUE(settings.isActive());
    QTemporaryDir programFolder;
    const QString program = writeBytesFile(programFolder.path(), "veltrane-dorizar", "MZ-current");
    CapturedStream out;
    CheckReporter report(QStringLiteral("sigchecktest"), out.file());
    runRollbackChecks(report, program);
    runTempSweepChecks(report, 4242);
    const QString text = QString::fromUtf8(out.text());
    EXPECT_EQ(report.failures(), 0) << text.toStdString();
    // Both runs write through the same reporter, so the 15 lines are the sum of the rollback and
    // the sweep cases.
    EXPECT_EQ(text.count("sigchecktest: PASS "), 15) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(program + ".prev")) << "the rollback cleans up after itself";
}

// A real previous build beside the program is never touched.
TEST(UpdateSafetyChecksTest, AnExistingPreviousBuildSkipsTheRollbackCases)
{
    const TemporarySettingsSandbox settings;
    QTemporaryDir programFolder;
    const QString program = writeBytesFile(programFolder.path(), "veltrane-dorizar", "MZ-current");
    // The planted previous build has its own contents, so a rollback that replaced it would show
    // when the file is read back.
    const QString prev = writeBytesFile(programFolder.path(), "veltrane-dorizar.prev", "MZ-real-previous");
    CapturedStream out;
    CheckReporter report(QStringLiteral("sigchecktest"), out.file());
    runRollbackChecks(report, program);
    EXPECT_TRUE(out.text().contains("sigchecktest: SKIP rollback"));
    // A skip is reported on its own line and does not count as a failure.
    EXPECT_EQ(report.failures(), 0);
    QFile kept(prev);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "MZ-real-previous");
}

// The whole mode once, its failures and its lines; the application name and the test mode
// it changes are put back.
std::pair<int, QByteArray> runWholeSigCheck()
{
    // Both values belong to the whole process, so they are read before the mode runs. Left
    // changed, they would alter the settings and data paths that later tests in this binary see.
    const QString appName = QCoreApplication::applicationName();
    const bool testMode = QStandardPaths::isTestModeEnabled();
    const CapturedStream out;
    const int failures = runSigCheckMode(QCoreApplication::instance(), out.file());
    QCoreApplication::setApplicationName(appName);
    QStandardPaths::setTestModeEnabled(testMode);
    return {failures, out.text()};
}

// The mode's rollback and sweep never reach the real program's folder or the shared
// temporary folder: a planted ".old" beside the running program and an installer-named
// file in the temporary folder are both still there afterwards. The temporary folder is
// one of the test's own: a terminal other tests start at the same time sweeps the real one.
TEST(UpdateSafetyChecksTest, TheWholeModeLeavesTheRealProgramFolderAndTempFolderAlone)
{
    // The application object has to exist first, because Qt works out the program's path below
    // through it and the mode is handed the same instance.
    testing_support::panelTestApp();
    const QTemporaryDir sharedTemp;
    ASSERT_TRUE(sharedTemp.isValid());
    const testing_support::ScopedEnv tempFolder("TMPDIR", sharedTemp.path().toStdString());
    // Confirms that the redirect took hold before anything is planted or swept. Canonical paths
    // are compared because a temporary folder is often reached through a symbolic link.
    ASSERT_EQ(QDir(QDir::tempPath()).canonicalPath(), QDir(sharedTemp.path()).canonicalPath());
    const QString program = QCoreApplication::applicationFilePath();
    const QString plantedOld = program + ".old";
    const QString plantedInstaller = QDir(QDir::tempPath()).filePath("veltrane-update-9.9.9.exe");
    // This file goes beside the running test binary itself, the one place where a mode that used
    // the real program path would find it.
    ASSERT_FALSE(writeBytesFile(QFileInfo(plantedOld).path(), fileNameOf(plantedOld), "REAL-OLD").isEmpty());
    ASSERT_FALSE(writeBytesFile(QDir::tempPath(), fileNameOf(plantedInstaller), "MZ-planted").isEmpty());
    const auto [failures, text] = runWholeSigCheck();
    EXPECT_EQ(failures, 0) << text.toStdString();
    QFile old(plantedOld);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly)) << "the real program's .old was consumed";
    // Reading the contents also catches a file that was consumed and then written anew under the
    // same name.
    EXPECT_EQ(old.readAll(), "REAL-OLD");
    EXPECT_FALSE(QFileInfo::exists(program + ".prev"));
    EXPECT_TRUE(QFileInfo::exists(plantedInstaller)) << "the shared temporary folder was swept";
    // Closed before the removal, since some platforms refuse to delete an open file. The program's
    // folder outlives the test, so the planted file has to be removed by hand.
    old.close();
    QFile::remove(plantedOld);
    QFile::remove(plantedInstaller);
}

// With no release artifacts named the signatures are still judged, on a stub signed with
// a key made for the run: an unsigned program or a verifier that takes anything fails.
TEST(UpdateSafetyChecksTest, WithoutReleaseArtifactsTheSignaturesAreJudgedOnARunKey)
{
    testing_support::panelTestApp();
    const QTemporaryDir sharedTemp;
    ASSERT_TRUE(sharedTemp.isValid());
    const testing_support::ScopedEnv tempFolder("TMPDIR", sharedTemp.path().toStdString());
    const auto [failures, text] = runWholeSigCheck();
    EXPECT_EQ(failures, 0) << text.toStdString();
    // The lines are looked for by name because a mode that skipped the signature checks would
    // still return zero failures.
    for (const char* line : {"sigchecktest: PASS signed installer verifies\n",
                             "sigchecktest: PASS unsigned exe REFUSES (stub would pass it)\n",
                             "sigchecktest: PASS the publisher's key refuses the run key's signature\n",
                             "sigchecktest: PASS bytes changed after signing are refused\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << text.toStdString();
}

TEST(FixtureFilesTest, WritesReportPathsAndExistenceOverLists)
{
    QTemporaryDir folder;
    const QString a = writeBytesFile(folder.path(), "a.bin", "xy");
    ASSERT_EQ(a, folder.filePath("a.bin"));
    EXPECT_EQ(QFileInfo(a).size(), 2);
    // A missing folder is not created: the write fails and the empty path is how a caller learns
    // of it.
    EXPECT_TRUE(writeBytesFile(folder.filePath("missing"), "b.bin", "x").isEmpty());
    EXPECT_EQ(fileNameOf(a), "a.bin");
    EXPECT_TRUE(allFilesExist({a}));
    // One missing file is enough to make the first helper false, and one present file is enough
    // for the second, wherever it stands in the list.
    EXPECT_FALSE(allFilesExist({a, folder.filePath("b.bin")}));
    EXPECT_TRUE(noFileExists({folder.filePath("b.bin")}));
    EXPECT_FALSE(noFileExists({folder.filePath("b.bin"), a}));
}

} // namespace
} // namespace veltrane
