// The recognition model as one zip archive: fetched from the backend stand-in over a real
// socket, verified and extracted on the install worker, and every archive that could write
// outside its staging folder or is not a model refused before anything moves.
#include "voice/AsrModelSync.h"
#include "voice/ModelInstall.h"

#include "AsrModelFixture.h"
#include "AsrModelReplies.h"
#include "IsolatedHomeFixture.h"
#include "ProcessWrites.h"
#include "TestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veltrane {
namespace {

using standin::ZipEntrySpec;

// toHex gives lower case. Some tests pass the digest through toUpper to show that the comparison
// ignores case.
QString archiveDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The smallest tree the validity check takes, under `prefix`.
QList<ZipEntrySpec> modelEntries(const QString& prefix, bool withEncoder = true)
{
    // With the encoder the contents add up to 8 + 2048 + 1024 + 4096 = 7176 bytes, the figure the
    // size check reports in ATopLevelModelIsTakenAndAShortOneRefused.
    QList<ZipEntrySpec> entries{{prefix + QStringLiteral("tokens.txt"), "<blk> 0\n"},
                                {prefix + QStringLiteral("decoder.onnx"), QByteArray(2048, 'd')},
                                {prefix + QStringLiteral("joiner.int8.onnx"), QByteArray(1024, 'j')}};
    // Leaving the encoder out gives a readable archive whose extracted tree fails the validity
    // check.
    if (withEncoder)
        entries.append({prefix + QStringLiteral("encoder-epoch-99-avg-1.int8.onnx"), QByteArray(4096, 'e')});
    return entries;
}

const QString kFolder = QString::fromLatin1(kAsrDefaultModelDirName) + QLatin1Char('/');

// Adds two things to the model fixture: a picture of the hosted folder to compare before and after
// a refusal, and a way to bend single fields of the served manifest.
class AsrModelArchiveTest : public testing_support::AsrModelFixture {
protected:
    // A model in use, with its markers, that a refused archive must leave alone.
    void writeModelInUse()
    {
        writeOldModel(QString::fromLatin1(kAsrDefaultModelDirName));
        AsrModelSync::writeSyncedDir(QString::fromLatin1(kAsrDefaultModelDirName));
        // Not a digest an archive could have, so an install always shows up as a changed marker.
        AsrModelSync::writeSyncedSha256(QStringLiteral("0ld"));
    }

    // Every file and folder below the hosted folder, relative to it.
    QStringList hostedTree() const
    {
        QStringList files;
        // Hidden entries are included because staging folders begin with a dot; without them a
        // leftover would go unnoticed.
        QDirIterator it(hosted, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(hosted).relativeFilePath(it.next());
        // QDirIterator promises no order, so the list is sorted to make two snapshots comparable.
        // They compare names, not contents.
        files.sort();
        return files;
    }

    // Where an entry climbing out of the staging folder would land.
    bool anythingEscaped() const
    {
        // Staging folders lie directly below the hosted folder, so "../escaped.txt" would land in
        // the hosted folder itself. The home folder is where the symbolic link case points, and
        // the temporary folder covers the absolute path.
        for (const QString& folder : {hosted, QFileInfo(hosted).absolutePath(), QDir::homePath(), QDir::tempPath()}) {
            if (QFileInfo::exists(folder + QStringLiteral("/escaped.txt")))
                return true;
        }
        return false;
    }

    // Serves the stand-in's archive manifest with `changes` made to it.
    void serveArchiveManifest(const QJsonObject& changes)
    {
        // insert replaces a key that is already there, so a test names just the field it alters
        // and an empty object serves the manifest as it is.
        QJsonObject manifest = standin::asrArchiveManifest();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            manifest.insert(it.key(), it.value());
        backend->queueReply(QStringLiteral("/models/asr/manifest.json"), standin::HttpReply::json(200, manifest));
    }
};

// The full path over HTTP: manifest, download, digest check, extraction and move, with an older
// model and an interrupted run's staging folder already on disk. Both of those must be gone at the
// end.
TEST_F(AsrModelArchiveTest, TheServedArchiveIsFetchedAndInstalledOnTheWorker)
{
    writeModelInUse();
    writeFile(hosted + QStringLiteral("/.tmp-extract-17/leftover.bin"), "from an interrupted run");
    serveArchiveManifest({});
    AsrModelSync asr;
    QSignalSpy ready(&asr, &AsrModelSync::modelReady);
    QSignalSpy failed(&asr, &AsrModelSync::error);
    const std::size_t from = logText().size();

    asr.checkForUpdates();
    // The worker may come and go between two polls, so the wait also ends when the sync is idle,
    // and the thread's name is checked only if the thread was caught.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asr.archiveInstallThread() != nullptr || !asr.isBusy(); }, 60000));
    if (QThread* worker = asr.archiveInstallThread()) {
        EXPECT_EQ(worker->objectName(), QStringLiteral("asr-model-install"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asr.isBusy(); }, 120000));

    EXPECT_EQ(failed.count(), 0) << (failed.isEmpty() ? "" : failed.first().first().toString().toStdString());
    ASSERT_EQ(ready.count(), 1);
    const QString model = hosted + QLatin1Char('/') + QLatin1String(kAsrDefaultModelDirName);
    EXPECT_EQ(ready.first().first().toString(), model);
    EXPECT_TRUE(logged("AsrModelSync: fetching ASR model sherpa-onnx-streaming-zipformer-en-2023-06-26.zip (~", from));
    // The log redacts the home folder.
    EXPECT_TRUE(logged("AsrModelSync: ASR model installed at ", from));
    for (const standin::AsrModelFile& file : standin::asrModelFiles()) {
        QFile installed(model + QLatin1Char('/') + file.name);
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << file.name.toStdString();
        EXPECT_EQ(installed.size(), file.bytes.size());
        // Compared inside EXPECT_TRUE, so a mismatch reports the file's name and doesn't print the
        // contents of a model file.
        EXPECT_TRUE(installed.readAll() == file.bytes) << file.name.toStdString();
    }
    // The folder is replaced as a whole. Merging the new files into it would leave this encoder
    // beside the new one.
    EXPECT_FALSE(QFile::exists(model + QStringLiteral("/encoder.int8.onnx"))) << "the old model went";
    EXPECT_EQ(AsrModelSync::readSyncedSha256(), standin::asrArchiveManifest().value("sha256").toString());
    EXPECT_TRUE(stagingFolders().isEmpty()) << stagingFolders().join(',').toStdString();
    // A folder with ".old-" in its name is the previous model set aside during the move; it has to
    // be deleted once the new one is in use.
    EXPECT_EQ(QDir(hosted).entryList({QStringLiteral("*.old-*")}, QDir::Dirs).size(), 0);
}

// The archive goes to disk as it arrives: while its second half is still on its way, the
// first is already written, never gathered in memory up to the last byte.
TEST_F(AsrModelArchiveTest, TheArchiveIsWrittenToDiskAsItArrives)
{
    // The bytes are no zip, which doesn't matter here: the transfer stays unfinished for as long
    // as the test looks, so extraction isn't reached.
    constexpr qsizetype kArchive = 16 * 1024 * 1024;
    const QByteArray archive(kArchive, 'z');
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.script("/models/asr/manifest.json",
                  {test::replyWithBody(QJsonDocument(QJsonObject{{"archive", "model.zip"},
                                                                 {"sha256", archiveDigest(archive)},
                                                                 {"bytes", double(kArchive)}})
                                           .toJson())});
    test::HttpReply halves = test::replyWithBody(archive);
    halves.pauseAfter = kArchive / 2;
    // Longer than the test: the second half never comes while it looks.
    halves.pauseMs = 120000;
    server.script("/models/asr/model.zip", {halves});
    // Sends the sync to this test's own server, which can stop halfway through a body, in place of
    // the fixture's backend.
    testing_support::ScopedEnv backend("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
    AsrModelSync asr;
    // The counter covers the whole process and includes earlier writes, so the test works with the
    // difference from this point.
    const qint64 before = test::processBytesWritten();
    ASSERT_GE(before, 0);

    asr.checkForUpdates();

    // The server, in this process too, writes the first half to its socket; the sync's
    // writes of it to disk come on top.
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::processBytesWritten() - before >= kArchive * 3 / 4; }, 20000))
        << test::processBytesWritten() - before << " bytes written while the archive's second half was awaited";
    // Still busy means that the bytes were counted during the transfer and not after it had ended.
    EXPECT_TRUE(asr.isBusy());
}

// The download itself succeeds, so the refusal is the installer's and is reported through the
// error signal. A download that fails, as in the next test, signals nothing.
TEST_F(AsrModelArchiveTest, ADigestMismatchLeavesTheModelAndReportsTheReason)
{
    writeModelInUse();
    // Has the length and alphabet of a real SHA-256 digest, so the refusal comes from comparing it
    // and not from its form.
    serveArchiveManifest({{QStringLiteral("sha256"), QString(64, QLatin1Char('a'))}});
    const QStringList before = hostedTree();
    AsrModelSync asr;
    QSignalSpy ready(&asr, &AsrModelSync::modelReady);
    QSignalSpy failed(&asr, &AsrModelSync::error);
    const std::size_t from = logText().size();

    asr.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asr.isBusy(); }, 120000));

    EXPECT_EQ(ready.count(), 0);
    ASSERT_EQ(failed.count(), 1);
    // The reason carries both digests in full, although the log line for the same event has them
    // redacted.
    const QString reason = QStringLiteral("archive sha256 mismatch (got %1, expected %2) — archive rejected, not extracted")
                               .arg(archiveDigest(standin::asrModelArchive()), QString(64, QLatin1Char('a')));
    EXPECT_EQ(failed.first().first().toString(), reason);
    // The log redacts digest-like runs of hex.
    EXPECT_TRUE(logged("AsrModelSync: install rejected — archive sha256 mismatch (got ", from));
    EXPECT_EQ(hostedTree(), before) << "nothing on disk touched";
    EXPECT_EQ(AsrModelSync::readSyncedSha256(), QStringLiteral("0ld"));
}

// Two ways for a download to end early. In both the archive is dropped before installation, so the
// hosted folder keeps the same entries and neither signal is emitted.
TEST_F(AsrModelArchiveTest, AnArchiveOverItsCeilingOrStalledIsAbortedAndThePriorModelKept)
{
    struct Case {
        const char* name;
        qint64 declared;
        int delayMs;
        // Long where only the ceiling may end the download: a loaded machine can pause a
        // transfer for longer than the stalled case's idle time.
        int idleTimeoutMs;
        const char* logLine;
    };
    // A declared size of 100 bytes allows 125, which the real archive exceeds. The stalled case
    // declares 0, which sets no ceiling, and waits 3000 ms for a reply when 200 ms without
    // progress are allowed.
    const Case cases[] = {
        {"over 1.25 times its size", 100, 0, 60000, " > 125 bytes) — aborting, keeping prior model"},
        {"stalled past the idle time", 0, 3000, 200,
         "AsrModelSync: archive GET idle-timeout — no progress; aborting, keeping prior model"},
    };
    writeModelInUse();
    const QStringList before = hostedTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::HttpReply reply;
        reply.body = standin::asrModelArchive();
        reply.delayMs = c.delayMs;
        // Queued before the check starts, since the sync asks for the archive as soon as it has
        // read the manifest.
        backend->queueReply(QStringLiteral("/models/asr/%1").arg(QLatin1String(standin::kAsrModelArchive)), reply);
        serveArchiveManifest({{QStringLiteral("bytes"), double(c.declared)}});
        AsrModelSync asr;
        asr.setArchiveIdleTimeoutMs(c.idleTimeoutMs);
        QSignalSpy ready(&asr, &AsrModelSync::modelReady);
        QSignalSpy failed(&asr, &AsrModelSync::error);
        const std::size_t from = logText().size();

        asr.checkForUpdates();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asr.isBusy(); }, 120000));

        EXPECT_TRUE(logged(c.logLine, from));
        // One expectation for both cases: the ceiling's line must appear with a declared size and
        // must be absent without one.
        EXPECT_EQ(logged("AsrModelSync: archive exceeds size ceiling (", from), c.declared > 0);
        EXPECT_TRUE(logged("AsrModelSync: archive fetch failed (", from));
        EXPECT_EQ(ready.count() + failed.count(), 0) << "a failed download signals nothing";
        EXPECT_EQ(hostedTree(), before);
    }
}

// The name is judged while the manifest is read: a path climbing upwards, one from the root and
// one with a drive letter are all turned down before a request is made for them.
TEST_F(AsrModelArchiveTest, AnArchiveNameThatLeavesTheModelFolderIsNeverFetched)
{
    for (const char* name : {"../../etc/model.zip", "/abs/model.zip", "C:/model.zip"}) {
        SCOPED_TRACE(name);
        serveArchiveManifest({{QStringLiteral("archive"), QString::fromLatin1(name)}});
        // Clears the requests of the round before, so that the count of one below means this
        // round's manifest.
        backend->recorder().clear();
        AsrModelSync asr;
        QSignalSpy failed(&asr, &AsrModelSync::error);
        const std::size_t from = logText().size();

        asr.checkForUpdates();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asr.isBusy(); }, 20000));

        EXPECT_TRUE(logged("is not a safe relative path — rejected", from));
        EXPECT_EQ(backend->recorder().requests().size(), 1) << "only the manifest";
        EXPECT_EQ(failed.count(), 0);
    }
}

// Each archive is refused for its own reason, and the reason text shows which check caught it.
// Afterwards no staging folder remains, the hosted entries are as before and no escaped.txt exists
// in the places looked at.
TEST_F(AsrModelArchiveTest, RefusedArchivesExtractNothingAndLeaveNoStagingFolder)
{
    struct Case {
        const char* name;
        QByteArray archive;
        const char* reason;
    };
    // The bad entry comes last here, behind a complete model, and first in the next archive, so
    // the refusal can't depend on its position.
    QList<ZipEntrySpec> traversal = modelEntries(kFolder);
    traversal.append({QStringLiteral("../escaped.txt"), "out"});
    QList<ZipEntrySpec> climbing = modelEntries(kFolder);
    climbing.prepend({kFolder + QStringLiteral("../../escaped.txt"), "out"});
    // The link points at the home folder and the next entry would be written through it. The
    // refusal names the link entry itself, so the file behind it is not reached.
    QList<ZipEntrySpec> linked{{QStringLiteral("link"), QDir::homePath().toUtf8(), true},
                               {QStringLiteral("link/escaped.txt"), "out"}};
    linked.append(modelEntries(QString()));
    QList<ZipEntrySpec> absolute = modelEntries(kFolder);
    absolute.append({QStringLiteral("/tmp/escaped.txt"), "out"});
    // A drive letter counts as an absolute path on this platform too, even where "C:" would be an
    // ordinary folder name.
    QList<ZipEntrySpec> drive = modelEntries(kFolder);
    drive.append({QStringLiteral("C:/escaped.txt"), "out"});
    const std::vector<Case> cases = {
        {"traversal", standin::zipArchiveBytes(traversal), "zip-slip: traversal entry '../escaped.txt'"},
        {"traversal inside the folder name", standin::zipArchiveBytes(climbing),
         "zip-slip: traversal entry 'sherpa-onnx-streaming-zipformer-en-2023-06-26/../../escaped.txt'"},
        {"symbolic link", standin::zipArchiveBytes(linked), "zip-slip: symbolic link entry 'link'"},
        {"absolute path", standin::zipArchiveBytes(absolute), "zip-slip: absolute path entry '/tmp/escaped.txt'"},
        {"drive letter", standin::zipArchiveBytes(drive), "zip-slip: absolute path entry 'C:/escaped.txt'"},
        {"not a zip", QByteArray("PK but not really a zip archive"), "archive is not a readable zip"},
        {"no entries", standin::zipArchiveBytes({}), "archive contains no entries"},
        {"no encoder", standin::zipArchiveBytes(modelEntries(kFolder, false)),
         "extracted tree missing tokens.txt / encoder onnx — not a valid ASR model"},
        {"model in a folder of another name", standin::zipArchiveBytes(modelEntries(QStringLiteral("other-model/"))),
         "extracted tree missing tokens.txt / encoder onnx — not a valid ASR model"},
    };
    writeModelInUse();
    const QStringList before = hostedTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Catches an archive that couldn't be built; an empty one would be refused for a reason
        // that has nothing to do with the case.
        ASSERT_FALSE(c.archive.isEmpty());
        QString reason;
        // The digest passed is the archive's own and the minimum size is 0, so neither of those
        // checks can be what refuses it.
        EXPECT_FALSE(AsrModelSync::installArchive(c.archive, archiveDigest(c.archive), 0, &reason));
        EXPECT_EQ(reason, QString::fromUtf8(c.reason));
        EXPECT_TRUE(stagingFolders().isEmpty());
        EXPECT_EQ(hostedTree(), before);
        EXPECT_FALSE(anythingEscaped());
    }
}

// A model without a folder around it is accepted and ends up under the default folder name. The
// same archive is first refused for its size: it unpacks to 7176 bytes, and 1 << 20 asks for
// 1048576.
TEST_F(AsrModelArchiveTest, ATopLevelModelIsTakenAndAShortOneRefused)
{
    const QByteArray archive = standin::zipArchiveBytes(modelEntries(QString()));
    QString reason;
    EXPECT_FALSE(AsrModelSync::installArchive(archive, archiveDigest(archive), 1 << 20, &reason));
    EXPECT_EQ(reason, QStringLiteral("extracted model too small (7176 < 1048576 bytes) — truncated extraction rejected"));
    EXPECT_FALSE(QFile::exists(AsrModelSync::hostedModelPath()));

    // The digest is given in upper case, yet the marker read back below is in lower case.
    ASSERT_TRUE(AsrModelSync::installArchive(archive, archiveDigest(archive).toUpper(), 0, &reason))
        << reason.toStdString();
    EXPECT_TRUE(AsrModelSync::isValidModelDir(AsrModelSync::hostedModelPath()));
    EXPECT_EQ(AsrModelSync::readSyncedSha256(), archiveDigest(archive));
    EXPECT_TRUE(stagingFolders().isEmpty());
}

// The second call finds the manifest's digest already recorded and skips extraction, but still
// emits modelReady, so a listener hears of a usable model either way.
TEST_F(AsrModelArchiveTest, InstallFromManifestExtractsOnceAndReportsReadyEachTime)
{
    const QByteArray archive = standin::zipArchiveBytes(modelEntries(kFolder));
    const QByteArray manifest =
        QJsonDocument(QJsonObject{{QStringLiteral("sha256"), archiveDigest(archive).toUpper()}}).toJson();
    AsrModelSync asr;
    QSignalSpy ready(&asr, &AsrModelSync::modelReady);
    QSignalSpy failed(&asr, &AsrModelSync::error);

    QString reason;
    ASSERT_TRUE(asr.installFromManifest(manifest, archive, &reason)) << reason.toStdString();
    const QString tokens = AsrModelSync::hostedModelPath() + QStringLiteral("/tokens.txt");
    writeFile(tokens, "kept\n");  // an extraction would put the archive's text back
    ASSERT_TRUE(asr.installFromManifest(manifest, archive, &reason));

    EXPECT_EQ(ready.count(), 2);
    QFile kept(tokens);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept\n"));
    // Valid JSON that isn't an object is treated as a manifest without a digest.
    EXPECT_FALSE(asr.installFromManifest("[]", archive, &reason));
    EXPECT_EQ(reason, QStringLiteral("manifest missing sha256"));
    EXPECT_EQ(failed.count(), 0) << "the synchronous entry never emits error";
}

// The flag is set before the call, while archive and digest are both good, so cancellation is the
// one possible cause of the refusal.
TEST_F(AsrModelArchiveTest, ACancelledInstallLeavesTheModelAndMarkers)
{
    writeModelInUse();
    const QByteArray archive = standin::zipArchiveBytes(modelEntries(kFolder));
    std::atomic_bool cancel{true};
    QString reason;
    EXPECT_FALSE(AsrModelSync::installArchive(archive, archiveDigest(archive), 0, &reason, &cancel));
    EXPECT_EQ(reason, QStringLiteral("install cancelled (quit)"));
    EXPECT_EQ(AsrModelSync::readSyncedSha256(), QStringLiteral("0ld"));
    EXPECT_TRUE(stagingFolders().isEmpty());
}

// The move of an extracted model into place: the model already there is put back whenever
// the moved one cannot be used, and goes only once it can.
TEST_F(AsrModelArchiveTest, AModelThatFailsItsCheckAfterTheMoveGivesTheOldOneBack)
{
    const QString folder = QString::fromLatin1(kAsrDefaultModelDirName);
    const QString target = hosted + QLatin1Char('/') + folder;
    struct Case {
        const char* name;
        bool hadModel;
        bool staged;
        bool checkPasses;
        bool committed;
        const char* reason;
        const char* tokensAfter;  // the model folder's tokens.txt after the commit; "" for none
    };
    // Only the last case commits. In the second the staged folder doesn't exist, so the rename
    // fails and the old model must return; in the third there was none before, so the target must
    // end up without a tokens.txt.
    const Case cases[] = {
        {"the moved model fails its check", true, true, false, false, "committed model missing qualifier files", "old"},
        {"nothing to move", true, false, true, false, "atomic rename into target failed", "old"},
        {"no model before and a failing check", false, true, false, false, "committed model missing qualifier files", ""},
        {"the moved model passes", true, true, true, true, "", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a cleared target and staging folder, because the one before may
        // have left a model in either place.
        QDir(target).removeRecursively();
        if (c.hadModel)
            writeOldModel(folder);
        const QString staged = hosted + QStringLiteral("/.tmp-commit/") + folder;
        QDir(hosted + QStringLiteral("/.tmp-commit")).removeRecursively();
        if (c.staged) {
            for (const ZipEntrySpec& entry : modelEntries(QString()))
                writeFile(staged + QLatin1Char('/') + entry.name, entry.name == QLatin1String("tokens.txt") ? "new" : "x");
        }
        QString reason;
        // The validity check is passed in as a function, so the table can make it fail for a model
        // that was moved correctly.
        const bool committed = commitModelFolder(
            hosted, staged, folder, [&c](const QString&) { return c.checkPasses; }, &reason);
        EXPECT_EQ(committed, c.committed);
        EXPECT_EQ(reason, QString::fromLatin1(c.reason));
        QFile tokens(target + QStringLiteral("/tokens.txt"));
        // A tokens.txt that can't be opened reads as an empty array, which is what the table's ""
        // stands for.
        const QByteArray shown = tokens.open(QIODevice::ReadOnly) ? tokens.readAll() : QByteArray();
        EXPECT_EQ(shown, QByteArray(c.tokensAfter));
        // Whether the old model was put back or deleted, the folder it was set aside in must no
        // longer exist under its temporary name.
        EXPECT_EQ(QDir(hosted).entryList({QStringLiteral("*.old-*")}, QDir::Dirs | QDir::Hidden).size(), 0)
            << "no folder is left aside";
    }
}

// The stand-in started again with its model in the archive form: the terminal asks for that
// archive, nothing queued, and installs the model it holds.
TEST_F(AsrModelArchiveTest, TheStandinsArchiveFormInstallsItsModel)
{
    standin::StandinOptions options;
    options.asrModelForm = standin::AsrModelForm::Archive;
    ASSERT_TRUE(startStandin(options));
    AsrModelSync asr;
    QSignalSpy ready(&asr, &AsrModelSync::modelReady);
    asr.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asr.isBusy(); }, 120000));

    ASSERT_EQ(ready.count(), 1);
    const QString asked = QStringLiteral("/models/asr/%1").arg(QLatin1String(standin::kAsrModelArchive));
    // One request for the archive: the sync neither repeats the download nor fetches it in parts.
    EXPECT_EQ(requestCount(asked), 1);
    for (const standin::AsrModelFile& file : standin::asrModelFiles()) {
        QFile installed(AsrModelSync::hostedModelPath() + QLatin1Char('/') + file.name);
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << file.name.toStdString();
        EXPECT_TRUE(installed.readAll() == file.bytes) << file.name.toStdString();
    }
    EXPECT_EQ(AsrModelSync::readSyncedSha256(), standin::asrArchiveManifest().value("sha256").toString());
}

} // namespace
} // namespace veltrane
