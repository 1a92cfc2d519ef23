/*
 * Builds small fake model archives in memory and uses them at two levels. The first tests call the
 * zip reader and the manifest writer directly; the others run the recognition and voice installer
 * modes whole and compare their output, result and report file. Since those modes enter a sandbox
 * that changes the process, their fixture gives them a throw-away data home and puts the process
 * back afterwards.
 */
#include "selftest/ModelSyncModes.h"

#include "CapturedStream.h"
#include "selftest/ModelArchiveFixtures.h"
#include "voice/ModelArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A file that is missing or cannot be opened reads as empty, so comparing it with expected
// contents fails.
QByteArray modelSyncBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure. The file is closed on return, so the caller can hand the path
// on at once.
bool writeModelSyncFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(ModelArchiveFixtureTest, TheZipReaderUnpacksAGoodModelAndRefusesTheClimbingEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray good = writeFakeAsrModel(QStringLiteral("m"));
    const QString zip = dir.filePath(QStringLiteral("good.zip"));
    ASSERT_TRUE(writeModelSyncFile(zip, good));
    // The reader returns an error text, and an empty one means success.
    EXPECT_EQ(extractModelZip(zip, good, dir.filePath(QStringLiteral("out")), nullptr), QString());
    EXPECT_EQ(modelSyncBytes(dir.filePath(QStringLiteral("out/m/encoder.onnx"))), QByteArray("FAKE-ENCODER-WEIGHTS"));
    EXPECT_EQ(modelSyncBytes(dir.filePath(QStringLiteral("out/m/tokens.txt"))), QByteArray("<blk> 0\na 1\nb 2\n"));

    const QByteArray climbing = writeAsrTraversalFixture(QStringLiteral("m"));
    const QString evil = dir.filePath(QStringLiteral("evil.zip"));
    ASSERT_TRUE(writeModelSyncFile(evil, climbing));
    // The target lies two folders deep so that a climbing entry has somewhere to land: one step up
    // from "slip/a" is "slip", two steps up is the test's own folder. Both are searched below.
    EXPECT_FALSE(extractModelZip(evil, climbing, dir.filePath(QStringLiteral("slip/a")), nullptr).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("evil.txt"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("slip/evil.txt"))));
}

TEST(ModelArchiveFixtureTest, TheManifestCarriesTheArchivesDigestUnlessToldAnother)
{
    const QByteArray archive("bytes");
    // The bytes are compared exactly, so the order of the keys counts too; QJsonObject keeps them
    // sorted. The 5 is the length of "bytes".
    EXPECT_EQ(writeModelManifest(QStringLiteral("m"), archive),
              QByteArray("{\"archive\":\"m.zip\",\"bytes\":5,\"sha256\":\"") + sha256Hex(archive).toLatin1()
                  + "\",\"unpackDir\":\"m\",\"version\":1}");
    // A SHA-256 digest has 64 hex digits, so the replacement is well formed but does not belong to
    // the archive.
    EXPECT_TRUE(writeModelManifest(QStringLiteral("m"), archive, QString(64, QLatin1Char('0')))
                    .contains(QByteArray(64, '0')));
}

// Each mode enters a sandbox of its own under a throw-away data home.
class ModelSyncModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // QStandardPaths reads this variable on Unix, so it has to be set before a mode asks for
        // its data folder.
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        name = QCoreApplication::applicationName();
    }
    void TearDown() override
    {
        QStandardPaths::setTestModeEnabled(false);
        QCoreApplication::setApplicationName(name);
        qunsetenv("XDG_DATA_HOME");
    }
    QTemporaryDir home;
    QString name;
};

TEST_F(ModelSyncModeTest, TheRecognitionInstallerPassesEveryCheckAndTheFileHoldsTheReport)
{
    const QString report = home.filePath(QStringLiteral("asr.txt"));
    CapturedStream out;
    EXPECT_EQ(runAsrModelSyncTestMode(nullptr, report, out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("asrmodelsynctest: PASS "), 15);
    EXPECT_TRUE(text.endsWith("ASRMODELSYNCTEST: 15/15\n"));
    // Unlike a mirror of the check lines alone, this report holds the summary as well and equals
    // the printed text byte for byte.
    EXPECT_EQ(modelSyncBytes(report), text);
}

// A real archive is installed through the installer too; a small one fails only the size check.
TEST_F(ModelSyncModeTest, ARealArchiveTooSmallFailsOnlyTheSizeCheckWithItsDetail)
{
    const QString zip = home.filePath(QStringLiteral("voice.zip"));
    ASSERT_TRUE(writeModelSyncFile(zip, writeFakeTtsModel(QStringLiteral("vits-piper-en_US-libritts-high"))));
    CapturedStream out;
    // The archive is sound but its model has only 34 bytes where over 100 MB is expected, so one
    // check of 23 fails and the result is 1.
    EXPECT_EQ(runVoiceModelSyncTestMode(nullptr, QStringLiteral("1"), zip, out.file()), 1);
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("voicemodelsynctest: PASS real-zip-readable\n"));
    EXPECT_TRUE(text.contains("voicemodelsynctest: PASS real-zip-installs\n"));
    EXPECT_TRUE(text.contains(
        "voicemodelsynctest: FAIL real-zip-onnx-full-size — onnx=34 bytes (expected >100MB)\n"));
    EXPECT_TRUE(text.endsWith("voicemodelsynctest: real-zip onnx=0MB\nVOICEMODELSYNCTEST: 22/23\n"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("1")));
}

} // namespace
} // namespace veltrane
