// The hosted recognition model's sync against the backend stand-in over a real socket:
// up-to-date checks, the file-by-file install with its markers and sweep, and every way a
// download is refused while the model in use stays.
#include "voice/AsrModelSync.h"

#include "AsrModelFixture.h"
#include "AsrModelReplies.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace veltrane {
namespace {

// Gives SHA-256 as 64 lower-case hex digits, since toHex() writes lower case. The same helper
// fills the manifests the tests build and checks the files that end up on disk.
QString asrSyncDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// One file of a served model. The name is its path relative to the model folder and is used both
// in the manifest entry and in the URL.
struct ServedFile {
    QString name;
    QByteArray bytes;
};

class AsrModelSyncTest : public testing_support::AsrModelFixture {
protected:
    // A file that can't be opened reads as "<missing>", so a lost file is not mistaken for an
    // empty one and shows up plainly in a failed comparison.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void serveManifest(const QJsonObject& manifest)
    {
        backend->queueReply(QStringLiteral("/models/asr/manifest.json"), standin::HttpReply::json(200, manifest));
    }

    // Files mode over the given files, each served at its place under `folder`.
    QJsonObject serveFiles(const QList<ServedFile>& served, const QString& digest,
                           const QString& folder = QString::fromLatin1(kAsrDefaultModelDirName))
    {
        QJsonArray entries;
        for (const ServedFile& file : served) {
            // The digest and size come from the very bytes being served, so an entry is correct
            // unless a test alters it afterwards. JSON numbers are doubles, which hold sizes
            // exactly up to 2^53.
            entries.append(QJsonObject{{QStringLiteral("name"), file.name},
                                       {QStringLiteral("sha256"), asrSyncDigest(file.bytes)},
                                       {QStringLiteral("bytes"), double(file.bytes.size())}});
            standin::HttpReply reply;
            reply.body = file.bytes;
            // Both arguments go into one arg() call, so a "%1" inside the folder name would not be
            // replaced a second time.
            backend->queueReply(QStringLiteral("/models/asr/%1/%2").arg(folder, file.name), reply);
        }
        // The manifest's own digest is whatever the caller passes, not a hash of the files; tests
        // use short values such as "2222". The manifest is returned without being queued, so a
        // test can change it before handing it to serveManifest().
        return {{QStringLiteral("sha256"), digest}, {QStringLiteral("unpackDir"), folder}, {QStringLiteral("files"), entries}};
    }

    // Runs one check to its end. qWaitFor() keeps the event loop turning, which the signals and
    // replies need. A timeout fails the test, but ASSERT_TRUE only leaves this helper, so the
    // caller carries on with its own checks.
    void sync(AsrModelSync& asr)
    {
        // The wait looks at isBusy() straight after this call, so it depends on a started check
        // being busy by the time checkForUpdates() returns. A check that is turned down at once
        // ends the wait immediately.
        asr.checkForUpdates();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asr.isBusy(); }, 60000));
    }


    // Counts requests for model files, leaving out the manifest, since the recorder was last
    // cleared. Zero means that no download was tried.
    int modelFileRequests()
    {
        int count = 0;
        // Each comparison adds 0 or 1 to the count.
        for (const standin::HttpRequest& request : backend->recorder().requests())
            count += request.path().startsWith(QLatin1String("/models/asr/"))
                     && request.path() != QLatin1String("/models/asr/manifest.json");
        return count;
    }

};

// Two conditions must hold for a model to count as current: the stored digest equals the
// manifest's regardless of letter case, and the folder is a valid model. The second case keeps the
// digest equal but takes the encoder away, which must lead to a download.
TEST_F(AsrModelSyncTest, AnEqualDigestInOtherCaseWithAValidFolderIsUpToDate)
{
    const QString digest = QStringLiteral("00aa11bb22cc33dd44ee55ff66778899aabbccddeeff00112233445566778899");
    struct Case {
        const char* name;
        bool withEncoder;
        bool upToDate;
    };
    const Case cases[] = {{"complete folder", true, true}, {"no encoder file", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps growing across the cases. Searching from this offset stops the first
        // case's "up to date" line from answering for the second.
        const std::size_t from = logText().size();
        // Clears the model and markers of the previous case. The digest marker is written further
        // down because it lives in this folder and would be removed with it.
        QDir(hosted).removeRecursively();
        writeOldModel(QString::fromLatin1(kAsrDefaultModelDirName));
        if (!c.withEncoder)
            QFile::remove(AsrModelSync::hostedModelPath() + QStringLiteral("/encoder.int8.onnx"));
        ASSERT_TRUE(AsrModelSync::writeSyncedSha256(digest));
        // The stand-in's own model follows when a download starts.
        QJsonObject manifest = standin::asrModelManifest();
        manifest[QStringLiteral("sha256")] = digest.toUpper();
        serveManifest(manifest);
        backend->recorder().clear();

        AsrModelSync asr;
        QSignalSpy ready(&asr, &AsrModelSync::modelReady);
        sync(asr);
        EXPECT_EQ(logged("AsrModelSync: hosted ASR model up to date", from), c.upToDate);
        // modelReady comes once in both cases, after the up-to-date check as well as after an
        // install, so listeners get the path either way.
        ASSERT_EQ(ready.size(), 1);
        EXPECT_EQ(ready.first().first().toString(), AsrModelSync::hostedModelPath());
        EXPECT_EQ(modelFileRequests() == 0, c.upToDate);
    }
}

// The old folder is a valid model, but no digest marker is stored, so the sync downloads anyway.
// The other folders test the sweep: "zipformer-2022" and the ".old-" one must go, while
// ".tmp-extract-1" and ".cache" must stay.
TEST_F(AsrModelSyncTest, FilesModeInstallsTheModelWritesBothMarkersAndSweepsOldFolders)
{
    const QString folder = QString::fromLatin1(kAsrDefaultModelDirName);
    writeOldModel(folder);
    writeOldModel(QStringLiteral("zipformer-2022"));
    writeOldModel(folder + QStringLiteral(".old-1700000000000"));
    writeFile(hosted + QStringLiteral("/.tmp-extract-1/keep.bin"), "x");
    writeFile(hosted + QStringLiteral("/.cache/keep.bin"), "x");

    AsrModelSync asr;
    QSignalSpy ready(&asr, &AsrModelSync::modelReady);
    QSignalSpy failed(&asr, &AsrModelSync::error);
    sync(asr);

    ASSERT_EQ(failed.size(), 0) << failed.value(0).value(0).toString().toStdString();
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.first().first().toString(), hosted + QLatin1Char('/') + folder);
    // The null check has to come first: a null pointer also differs from the current thread, so
    // the next comparison alone would pass when no work was recorded.
    ASSERT_NE(asr.lastFileWorkThread(), nullptr);
    EXPECT_NE(asr.lastFileWorkThread(), QThread::currentThread()) << "the files are hashed and written on a worker";
    ASSERT_NE(asr.lastFileFeedThread(), nullptr);
    EXPECT_NE(asr.lastFileFeedThread(), QThread::currentThread()) << "and read off the network there";
    ASSERT_NE(asr.lastCommitThread(), nullptr);
    EXPECT_NE(asr.lastCommitThread(), QThread::currentThread()) << "and moved into place there";
    for (const standin::AsrModelFile& file : standin::asrModelFiles())
        EXPECT_EQ(asrSyncDigest(readFile(hosted + QLatin1Char('/') + folder + QLatin1Char('/') + file.name)), file.sha256)
            << file.name.toStdString();
    EXPECT_TRUE(AsrModelSync::isValidModelDir(AsrModelSync::hostedModelPath()));
    // The marker holds the bare folder name without a line end. Readers do trim it, as the marker
    // test further down shows.
    EXPECT_EQ(readFile(hosted + QStringLiteral("/.synced-dir")), folder.toUtf8());
    EXPECT_EQ(readFile(hosted + QStringLiteral("/.synced-sha256")),
              standin::asrModelManifest().value(QStringLiteral("sha256")).toString().toLatin1());
    // Hidden is needed to list folders that start with a dot. entryList() sorts by name by
    // default, which gives the fixed order compared below.
    const QStringList left = QDir(hosted).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{".cache", ".tmp-extract-1", folder})) << left.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(logged("AsrModelSync: fetching ASR model UNPACKED (4 files, ~"));
    // The log's secret filter may mask the long folder name; the line itself must be there.
    EXPECT_TRUE(logged("AsrModelSync: ASR model installed UNPACKED at /"));

    // The next start finds it current.
    serveManifest(standin::asrModelManifest());
    // A new object carries nothing over from the first run, so its answer has to come from the
    // markers and the folder on disk.
    AsrModelSync again;
    QSignalSpy readyAgain(&again, &AsrModelSync::modelReady);
    sync(again);
    EXPECT_EQ(readyAgain.size(), 1);
    EXPECT_TRUE(logged("AsrModelSync: hosted ASR model up to date"));
}

// A file whose bytes don't match its entry ends the whole install with an error. The model files,
// the stored digest and the absence of staging folders together show that nothing was moved into
// place.
TEST_F(AsrModelSyncTest, ABadDigestIsRejectedAndTheOldModelStays)
{
    const QString folder = QString::fromLatin1(kAsrDefaultModelDirName);
    writeOldModel(folder);
    AsrModelSync::writeSyncedDir(folder);
    // The stored "1111" differs from the manifest's "2222", so the check goes on to a download
    // instead of stopping at up to date.
    AsrModelSync::writeSyncedSha256(QStringLiteral("1111"));
    QJsonObject manifest = serveFiles({{QStringLiteral("tokens.txt"), "a 0\n"}}, QStringLiteral("2222"));
    QJsonArray entries = manifest.value(QStringLiteral("files")).toArray();
    QJsonObject tokens = entries.at(0).toObject();
    // The entry now promises the hash of other bytes while the server still sends "a 0\n". Qt's
    // JSON values are copies, so the change has to be put back into the array and then into the
    // manifest.
    tokens[QStringLiteral("sha256")] = asrSyncDigest("something else");
    entries[0] = tokens;
    manifest[QStringLiteral("files")] = entries;
    serveManifest(manifest);

    AsrModelSync asr;
    QSignalSpy ready(&asr, &AsrModelSync::modelReady);
    QSignalSpy failed(&asr, &AsrModelSync::error);
    sync(asr);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("model file sha256 mismatch: tokens.txt"));
    EXPECT_EQ(ready.size(), 0);
    EXPECT_TRUE(logged("AsrModelSync: file sha256 mismatch (tokens.txt) — rejected"));
    EXPECT_EQ(readFile(AsrModelSync::hostedModelPath() + QStringLiteral("/tokens.txt")), QByteArray("old"));
    // The marker must stay at "1111". Had it moved to "2222", the next check could take the old
    // model for the new one.
    EXPECT_EQ(AsrModelSync::readSyncedSha256(), QStringLiteral("1111"));
    EXPECT_TRUE(stagingFolders().isEmpty());
}

// The limit is 40 * 1024 * 1024 = 41943040 bytes, counted over all the files of the model
// together. One byte less is refused, and the exact figure passes.
TEST_F(AsrModelSyncTest, AStagedModelUnder40MiBIsRefusedAndExactly40MiBIsTaken)
{
    struct Case {
        qint64 total;
        const char* reason;
    };
    const Case cases[] = {
        {41943039, "downloaded model too small (41943039 < 41943040 bytes)"},
        {41943040, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        QDir(hosted).removeRecursively();
        const QByteArray tokens("a 0\nb 1\n");
        // The sizes add up to c.total: tokens has 8 bytes, decoder and joiner 1 each, and the
        // encoder the rest. For 41943039 the encoder gets 41943029 bytes. The digests are right,
        // so size alone decides.
        const QList<ServedFile> served{{QStringLiteral("tokens.txt"), tokens},
                                       {QStringLiteral("encoder.onnx"), standin::asrFillerBytes(c.total - tokens.size() - 2, 5)},
                                       {QStringLiteral("decoder.onnx"), "d"},
                                       {QStringLiteral("joiner.onnx"), "j"}};
        serveManifest(serveFiles(served, QStringLiteral("abcd")));
        AsrModelSync asr;
        QSignalSpy ready(&asr, &AsrModelSync::modelReady);
        QSignalSpy failed(&asr, &AsrModelSync::error);
        sync(asr);
        if (c.reason) {
            ASSERT_EQ(failed.size(), 1);
            EXPECT_EQ(failed.first().first().toString(), QString::fromLatin1(c.reason));
            EXPECT_EQ(ready.size(), 0);
            // The case began with an emptied hosted folder, so a model folder here could only come
            // from the refused download.
            EXPECT_FALSE(QFileInfo::exists(AsrModelSync::hostedModelPath()));
        } else {
            EXPECT_EQ(failed.size(), 0);
            EXPECT_EQ(ready.size(), 1);
        }
        EXPECT_TRUE(stagingFolders().isEmpty());
    }
}

// Entries with an unusable name or no digest are dropped one by one. If none remain, the sync logs
// that and stops without an error; if some remain, it carries on with those.
TEST_F(AsrModelSyncTest, UnsafeAndDigestLessEntriesAreSkipped)
{
    // Covers parent steps, absolute paths, a leading backslash, a drive letter and a line break.
    // Some names climb out only once resolved: in "a/../x/../../y" the first two pairs cancel out
    // and "../y" is left.
    const char* unsafe[] = {"../x", "/etc/x", "\\x", "C:x", "a/../../x", "..", "a/../x/../../y", "line\nbreak"};
    for (const char* name : unsafe) {
        SCOPED_TRACE(name);
        // The first entry has a proper digest, so its name is the reason it is dropped. The second
        // has a good name but no digest. With both gone the list counts as empty.
        serveManifest({{QStringLiteral("sha256"), QStringLiteral("ab")},
                       {QStringLiteral("files"),
                        QJsonArray{QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)},
                                               {QStringLiteral("sha256"), asrSyncDigest("x")}},
                                   QJsonObject{{QStringLiteral("name"), QStringLiteral("tokens.txt")}}}}});
        AsrModelSync asr;
        QSignalSpy failed(&asr, &AsrModelSync::error);
        const std::size_t from = logText().size();
        sync(asr);
        EXPECT_TRUE(logged("AsrModelSync: manifest 'files' present but empty", from));
        EXPECT_EQ(failed.size(), 0);
        EXPECT_EQ(modelFileRequests(), 0);
    }

    // Among good entries a "../x" one is left out: nothing is fetched or written for it.
    const QByteArray tokens("a 0\n");
    QJsonObject manifest = serveFiles({{QStringLiteral("tokens.txt"), tokens}}, QStringLiteral("ab"));
    QJsonArray entries = manifest.value(QStringLiteral("files")).toArray();
    // The bad entry goes first, so the good one is reached only if the sync skips and continues.
    entries.prepend(QJsonObject{{QStringLiteral("name"), QStringLiteral("../x")}, {QStringLiteral("sha256"), asrSyncDigest("x")}});
    manifest[QStringLiteral("files")] = entries;
    serveManifest(manifest);
    AsrModelSync asr;
    QSignalSpy failed(&asr, &AsrModelSync::error);
    sync(asr);
    EXPECT_TRUE(logged("AsrModelSync: fetching ASR model UNPACKED (1 files"));
    ASSERT_EQ(failed.size(), 1) << "one tokens file is no model";
    // The staged folder is checked for its required files before its size: 4 bytes is also far
    // under 40 MiB, yet the missing encoder is what gets reported.
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("downloaded model missing tokens.txt / encoder onnx"));
    // This is where "../x" would land when resolved from a folder directly under the hosted one.
    EXPECT_FALSE(QFileInfo::exists(hosted + QStringLiteral("/x")));
    EXPECT_EQ(modelFileRequests(), 1);
}

// A manifest that yields nothing to install is logged and otherwise ignored: neither modelReady
// nor error is emitted.
TEST_F(AsrModelSyncTest, ManifestsWithoutAPlanLogWhyAndChangeNothing)
{
    struct Case {
        const char* name;
        QByteArray body;
        const char* line;
    };
    // A missing digest is logged like broken JSON. An empty files array counts as no array at all,
    // unlike an array whose entries were all dropped, which has its own log line in the test
    // above.
    const Case cases[] = {
        {"not json", "this is not json", "AsrModelSync: manifest parse failed or empty"},
        {"json array", "[1,2]", "AsrModelSync: manifest parse failed or empty"},
        {"no digest", R"({"files":[{"name":"tokens.txt","sha256":"ab"}]})", "AsrModelSync: manifest parse failed or empty"},
        {"digest only", R"({"sha256":"ab"})", "AsrModelSync: manifest has neither files[] nor archive"},
        {"empty files", R"({"sha256":"ab","files":[]})", "AsrModelSync: manifest has neither files[] nor archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::HttpReply reply;
        reply.body = c.body;
        backend->queueReply(QStringLiteral("/models/asr/manifest.json"), reply);
        AsrModelSync asr;
        QSignalSpy ready(&asr, &AsrModelSync::modelReady);
        QSignalSpy failed(&asr, &AsrModelSync::error);
        // Several cases expect the same line, so each must find it after its own starting point.
        const std::size_t from = logText().size();
        sync(asr);
        EXPECT_TRUE(logged(c.line, from));
        EXPECT_EQ(ready.size() + failed.size(), 0);
    }
    // An HTTP error takes another path than a body that can't be used: the manifest counts as
    // unavailable.
    backend->queueReply(QStringLiteral("/models/asr/manifest.json"), standin::HttpReply::error(503, QStringLiteral("down")));
    AsrModelSync asr;
    sync(asr);
    EXPECT_TRUE(logged("AsrModelSync: manifest unavailable ("));
    EXPECT_TRUE(logged(") — keeping synced ASR model / SAPI fallback"));
}

TEST_F(AsrModelSyncTest, ModelFolderNamesAndFileNamesReachTheUrlAsEncodedSegments)
{
    struct Case {
        const char* unpackDir;
        const char* entry;
        const char* expectedTarget;  // the request target, still percent-encoded
    };
    // The cases keep raw pointers into this array, so it has to outlive them and must not be
    // changed.
    const QByteArray fallback = QByteArray("/models/asr/") + kAsrDefaultModelDirName + "/tokens.txt";
    // An empty folder name, or one with a slash, a backslash or "..", gives way to the default
    // folder; outer spaces are trimmed. In the last case a space becomes %20, "#" %23 and "?" %3F,
    // while the slash inside the file name still separates segments.
    const Case cases[] = {
        {"", "tokens.txt", fallback.constData()},
        {"a/b", "tokens.txt", fallback.constData()},
        {"a\\b", "tokens.txt", fallback.constData()},
        {"x..y", "tokens.txt", fallback.constData()},
        {"  zip-2024  ", "tokens.txt", "/models/asr/zip-2024/tokens.txt"},
        {"zip 2024", "sub dir/t#1?.txt", "/models/asr/zip%202024/sub%20dir/t%231%3F.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedTarget);
        backend->recorder().clear();
        serveManifest({{QStringLiteral("sha256"), QStringLiteral("ab")},
                       {QStringLiteral("unpackDir"), QString::fromUtf8(c.unpackDir)},
                       {QStringLiteral("files"), QJsonArray{QJsonObject{{QStringLiteral("name"), QString::fromUtf8(c.entry)},
                                                                        {QStringLiteral("sha256"), asrSyncDigest("x")}}}}});
        AsrModelSync asr;
        sync(asr);
        QList<QByteArray> targets;
        for (const standin::HttpRequest& request : backend->recorder().requests())
            targets << request.target;
        // The manifest request comes first and the file request second, so index 1 below is the
        // file. The recorder is cleared for each case to keep that true.
        ASSERT_EQ(targets.size(), 2);
        EXPECT_EQ(targets.at(1).toStdString(), std::string(c.expectedTarget));
    }
}

// The folder marker passes through the same kind of name check as unpackDir: unusable or empty
// content gives the default folder, and surrounding white space is trimmed.
TEST_F(AsrModelSyncTest, ABadSyncedDirMarkerPointsAtTheDefaultFolder)
{
    struct Case {
        QByteArray marker;
        const char* folder;
    };
    const Case cases[] = {{"..", kAsrDefaultModelDirName},   {"a/b", kAsrDefaultModelDirName},
                          {"a\\b", kAsrDefaultModelDirName}, {"", kAsrDefaultModelDirName},
                          {"  zip-2024 \n", "zip-2024"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker.toStdString());
        writeFile(hosted + QStringLiteral("/.synced-dir"), c.marker);
        // The marker is read anew on each call, so rewriting it is enough. No "zip-2024" folder
        // exists here; the path is worked out from the name alone.
        EXPECT_EQ(AsrModelSync::hostedModelPath(), hosted + QLatin1Char('/') + QLatin1String(c.folder));
    }
    QFile::remove(hosted + QStringLiteral("/.synced-dir"));
    EXPECT_EQ(AsrModelSync::readSyncedDir(), QString::fromLatin1(kAsrDefaultModelDirName));
    // A null QString equals an empty one, so this accepts either as the answer for a missing
    // digest marker.
    EXPECT_EQ(AsrModelSync::readSyncedSha256(), QString());
}

// Trouble in fetching is only logged, unlike a wrong digest, which also emits error. In both cases
// the old model stays and the staging folder goes.
TEST_F(AsrModelSyncTest, OversizedAndStalledFilesAreFetchFailuresWithoutAnError)
{
    struct Case {
        const char* name;
        qint64 declared;
        int delayMs;
    };
    // A declared 100 bytes allows 125, far below the 8388608 that are sent. In the second case the
    // reply waits 3000 ms against an idle limit of 200 ms.
    const Case cases[] = {{"over 1.25 times its size", 100, 0}, {"stalled past the idle time", 0, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QString::fromLatin1(kAsrDefaultModelDirName);
        writeOldModel(folder);
        standin::HttpReply reply;
        // Large enough to arrive in several reads, so the ceiling is seen while it runs.
        reply.body = QByteArray(8 * 1024 * 1024, 't');
        reply.delayMs = c.delayMs;
        backend->queueReply(QStringLiteral("/models/asr/%1/tokens.txt").arg(folder), reply);
        // The digest matches the served bytes, so a refusal can't be put down to the hash.
        serveManifest({{QStringLiteral("sha256"), QStringLiteral("ab")},
                       {QStringLiteral("files"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("tokens.txt")},
                                                                        {QStringLiteral("sha256"), asrSyncDigest(reply.body)},
                                                                        {QStringLiteral("bytes"), double(c.declared)}}}}});
        AsrModelSync asr;
        asr.setFileIdleTimeoutMs(200);
        QSignalSpy failed(&asr, &AsrModelSync::error);
        const std::size_t from = logText().size();
        sync(asr);
        EXPECT_TRUE(logged("AsrModelSync: file fetch failed (tokens.txt: ", from));
        EXPECT_EQ(failed.size(), 0);
        EXPECT_TRUE(stagingFolders().isEmpty());
        EXPECT_EQ(readFile(AsrModelSync::hostedModelPath() + QStringLiteral("/tokens.txt")), QByteArray("old"));
    }
}

// Destroying the sync in the middle of a download must remove its staging folder before the
// destructor returns, because the check after the block does not wait.
TEST_F(AsrModelSyncTest, QuittingDuringADownloadLeavesNoStagingFolder)
{
    standin::HttpReply slow;
    slow.body = "a 0\n";
    // The five seconds keep the file pending while the test looks for the staging folder and then
    // leaves the block.
    slow.delayMs = 5000;
    backend->queueReply(QStringLiteral("/models/asr/%1/tokens.txt").arg(QLatin1String(kAsrDefaultModelDirName)), slow);
    serveManifest({{QStringLiteral("sha256"), QStringLiteral("ab")},
                   {QStringLiteral("files"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("tokens.txt")},
                                                                    {QStringLiteral("sha256"), asrSyncDigest(slow.body)}}}}});
    {
        AsrModelSync asr;
        asr.checkForUpdates();
        // The staging folder appears before the file's bytes arrive. Waiting for it makes sure
        // there is something to clean up when asr goes out of scope.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !stagingFolders().isEmpty(); }, 10000));
        EXPECT_TRUE(asr.isBusy());
    }
    EXPECT_TRUE(stagingFolders().isEmpty());
}

TEST_F(AsrModelSyncTest, OnlyHttpsOrLoopbackIsTrustedAndASecondCheckWhileBusyDoesNothing)
{
    {
        const testing_support::ScopedEnv plain("VELTRANE_BACKEND_URL", std::string("http://models.example.com"));
        AsrModelSync asr;
        sync(asr);
        EXPECT_TRUE(logged("AsrModelSync: manifest unavailable (backend address is neither https nor loopback)"));
    }
    AsrModelSync asr;
    asr.checkForUpdates();
    // No events are processed between the two calls, so the first check is still running. The
    // second must neither start another request nor queue one for later, hence the single manifest
    // request counted once the sync is idle.
    asr.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asr.isBusy(); }, 60000));
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/models/asr/manifest.json")).size(), 1);
}

} // namespace
} // namespace veltrane
