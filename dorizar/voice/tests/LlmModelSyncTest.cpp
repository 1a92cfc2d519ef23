// The hosted assistant model's sync against the backend stand-in over a real socket: the
// install with its marker, the up-to-date check, every refused manifest and download, and a
// commit that fails with the installed model kept.
#include "voice/LlmModelSync.h"

#include "services/tests/GuiThreadWorkRecorder.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "VoiceTestApp.h"
#include "StandinOnLoopback.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>

#include <atomic>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace veltrane {
namespace {

// Small stand-ins for a model: the tests lower the smallest accepted size to this.
constexpr qint64 kLlmTestSmallest = 4096;

// The tests give each model its own fill letter, so comparing the bytes of a file shows which
// model it holds.
QByteArray llmTestModel(qint64 size, char fill)
{
    return QByteArray(size, fill);
}

// Gives 64 lower-case hex digits, the form in which the marker is stored. Tests that want to show
// that case does not matter turn it to upper case for the manifest.
QString llmTestDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class LlmModelSyncTest : public testing_support::IsolatedHomeFixture, protected testing_support::StandinOnLoopback {
protected:
    // The base set-up comes first, so the setting and the hosted folder belong to the isolated
    // home. The setting must be on, or checkForUpdates would ask for nothing. The folder is made
    // here because tests write models into it directly.
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(startStandin());
        testing_support::TestSettings().setValue(QLatin1String(kAssistantEnabledKey), true);
        hosted = LlmModelSync::hostedDir();
        QDir().mkpath(hosted);
        sync.setSmallestModelBytes(kLlmTestSmallest);
    }

    // A failed assertion here ends the helper but not the calling test, which goes on to its own
    // checks.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened gives a text of its own, so a missing file is told apart from
    // an empty one and shows clearly in a failed comparison.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString hostedPath(const QString& name) const { return hosted + QLatin1Char('/') + name; }

    // Queues one manifest and one model file. Name, digest and size are given apart from the body,
    // so a test can announce something other than what it sends. The delay applies to the model,
    // not to the manifest.
    void serve(const QString& name, const QString& digest, double bytes, const QByteArray& body, int delayMs = 0)
    {
        backend->queueReply(QStringLiteral("/models/llm/manifest.json"),
                           standin::HttpReply::json(200, QJsonObject{{QStringLiteral("file"), name},
                                                                     {QStringLiteral("sha256"), digest},
                                                                     {QStringLiteral("bytes"), bytes}}));
        standin::HttpReply file;
        file.body = body;
        file.delayMs = delayMs;
        backend->queueReply(QStringLiteral("/models/llm/") + name, file);
    }

    void runSync()
    {
        // The check returns while the sync is still under way, and qWaitFor keeps the event loop
        // running until it is idle. A sync that has nothing to do ends the wait at once, and one
        // that hangs fails after 30 seconds.
        sync.checkForUpdates();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sync.isBusy(); }, 30000));
    }

    // Counts the requests recorded since the last clear, the one for the manifest included when
    // the prefix covers it.
    int requestsUnder(const QString& prefix)
    {
        int count = 0;
        for (const standin::HttpRequest& request : backend->recorder().requests())
            count += request.path().startsWith(prefix);
        return count;
    }

    // Leaves out the manifest, so the result tells how often a model itself was fetched.
    int modelRequests()
    {
        int count = 0;
        for (const standin::HttpRequest& request : backend->recorder().requests())
            count += request.path().startsWith(QLatin1String("/models/llm/"))
                     && request.path() != QLatin1String("/models/llm/manifest.json");
        return count;
    }

    // Temporary names start with a dot. Without QDir::Hidden they would not be listed, and the
    // checks for an empty result would prove nothing.
    QStringList leftovers() const
    {
        return QDir(hosted).entryList({QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden);
    }

    // An installed model of an earlier sync with its marker.
    void installPrior(const QString& name, const QByteArray& bytes)
    {
        // The marker holds the digest of the bytes just written, so model and marker agree. A test
        // that needs them to differ writes the marker again afterwards.
        writeFile(hostedPath(name), bytes);
        ASSERT_TRUE(LlmModelSync::writeSyncedSha(llmTestDigest(bytes)));
    }

    // Made before the sync and the stand-in, which need it.
    QApplication* app = testing_support::voiceTestApp();
    QString hosted;
    // The fixture is made anew for each test, so a changed size floor, idle time or rename
    // function does not carry over. The passes of a loop within one test do share it.
    LlmModelSync sync;
};

TEST_F(LlmModelSyncTest, ANewModelIsInstalledUnderItsNameWithItsMarkerAndOlderModelsRemoved)
{
    // "aaa-older.gguf" sorts before "zz-assistant-q4.gguf". The engine takes the first model of
    // the folder by name, so if the old file stayed, the new one would not be used.
    installPrior(QStringLiteral("aaa-older.gguf"), llmTestModel(kLlmTestSmallest, 'o'));
    writeFile(hostedPath(QStringLiteral(".tmp-123.gguf")), "leftover of a killed run");
    const QByteArray model = llmTestModel(kLlmTestSmallest, 'n');
    // The manifest gives the digest in upper case, while the marker is expected in lower case: the
    // comparison must ignore case and the marker must not copy the manifest's spelling.
    serve(QStringLiteral("zz-assistant-q4.gguf"), llmTestDigest(model).toUpper(), double(model.size()), model);
    QSignalSpy ready(&sync, &LlmModelSync::modelReady);
    QSignalSpy progress(&sync, &LlmModelSync::progress);
    QSignalSpy errors(&sync, &LlmModelSync::error);

    runSync();

    ASSERT_EQ(ready.size(), 1);
    const QString installed = hostedPath(QStringLiteral("zz-assistant-q4.gguf"));
    EXPECT_EQ(ready.first().first().toString(), installed);
    EXPECT_EQ(readFile(installed), model);
    EXPECT_EQ(LlmModelSync::syncedSha(), llmTestDigest(model));
    // The raw bytes of the file are compared, besides the value that syncedSha returns.
    EXPECT_EQ(readFile(hostedPath(QStringLiteral(".synced-sha256"))), llmTestDigest(model).toLatin1())
        << "lower-case hex, no line break";
    EXPECT_FALSE(QFile::exists(hostedPath(QStringLiteral("aaa-older.gguf"))))
        << "an older model sorts first and would be loaded instead";
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_FALSE(progress.isEmpty());
    // The first argument is the number of bytes received so far, so the last report must reach the
    // full 4096.
    EXPECT_EQ(progress.last().at(0).toLongLong(), model.size());
}

TEST_F(LlmModelSyncTest, TheDownloadIsHashedWrittenAndInstalledOffTheGuiThread)
{
    const QByteArray model = llmTestModel(kLlmTestSmallest, 'w');
    serve(QStringLiteral("assistant-q4.gguf"), llmTestDigest(model), double(model.size()), model);
    QSignalSpy ready(&sync, &LlmModelSync::modelReady);
    // The default is copied before it is replaced, and the wrapper calls the copy. Calling
    // sync.renameFile from inside the wrapper would call the wrapper itself.
    const auto defaultRename = sync.renameFile;
    // Written on the worker thread and read on this one, hence atomic.
    std::atomic<QThread*> renamedOn{nullptr};
    // The function refers to local variables, so no rename may happen after they are gone. runSync
    // returns only after the sync is idle, or fails.
    sync.renameFile = [&](const QString& from, const QString& to) {
        renamedOn = QThread::currentThread();
        return defaultRename(from, to);
    };

    runSync();

    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(readFile(hostedPath(QStringLiteral("assistant-q4.gguf"))), model);
    EXPECT_EQ(LlmModelSync::syncedSha(), llmTestDigest(model));
    // The null check comes first because a null pointer also differs from the current thread, and
    // would let the next check pass though no work was seen.
    ASSERT_NE(sync.lastDownloadWorkThread(), nullptr);
    EXPECT_NE(sync.lastDownloadWorkThread(), QThread::currentThread());
    ASSERT_NE(sync.lastDownloadFeedThread(), nullptr);
    EXPECT_NE(sync.lastDownloadFeedThread(), QThread::currentThread()) << "the download is read off the network there too";
    ASSERT_NE(sync.lastDownloadOpenThread(), nullptr);
    EXPECT_NE(sync.lastDownloadOpenThread(), QThread::currentThread()) << "and its temp file made there";
    // Null would mean that the replaced rename function was not called during the install.
    ASSERT_NE(renamedOn.load(), nullptr);
    EXPECT_NE(renamedOn.load(), QThread::currentThread()) << "the install's renames run on the files' worker";
}

TEST_F(LlmModelSyncTest, AMatchingMarkerNeedsAModelLargeEnoughToSkipTheDownload)
{
    // Both rows announce this model of 4096 bytes. They differ in the size of the file already
    // installed, 4096 or 4095 bytes.
    const QByteArray current = llmTestModel(kLlmTestSmallest, 'c');
    const struct Case {
        const char* name;
        qint64 installedBytes;
        bool downloads;
    } cases[] = {
        {"a model of the smallest size is current", kLlmTestSmallest, false},
        {"a model one byte short is fetched again", kLlmTestSmallest - 1, true},
    };
    for (const Case& c : cases) {
        // Each pass begins with an empty folder and an empty list of requests, so the counts and
        // files belong to its own row.
        QDir(hosted).removeRecursively();
        QDir().mkpath(hosted);
        backend->recorder().clear();
        installPrior(QStringLiteral("assistant.gguf"), llmTestModel(c.installedBytes, 'c'));
        // Overwrites the marker that installPrior wrote. In the second row the marker now matches
        // the manifest although the file is one byte short, so the size alone must cause the
        // download.
        ASSERT_TRUE(LlmModelSync::writeSyncedSha(llmTestDigest(current)));
        serve(QStringLiteral("assistant.gguf"), llmTestDigest(current).toUpper(), double(current.size()), current);
        QSignalSpy ready(&sync, &LlmModelSync::modelReady);

        runSync();

        EXPECT_EQ(modelRequests(), c.downloads ? 1 : 0) << c.name;
        // The signal comes in both rows: a model that is already current is announced like a
        // freshly installed one.
        ASSERT_EQ(ready.size(), 1) << c.name;
        EXPECT_EQ(ready.first().first().toString(), hostedPath(QStringLiteral("assistant.gguf"))) << c.name;
        const qint64 installedNow = readFile(hostedPath(QStringLiteral("assistant.gguf"))).size();
        EXPECT_EQ(installedNow, c.downloads ? current.size() : c.installedBytes) << c.name;
        // In the first row the model reply is not fetched. Left in the queue, it would be the
        // first answer to the next pass.
        backend->clearQueuedReplies();
    }
}

TEST_F(LlmModelSyncTest, AManifestNameThatIsNotAPlainModelFileIsNeverFetched)
{
    // The installed model and its marker are there so that a refused manifest can be seen to
    // change neither.
    const QByteArray prior = llmTestModel(kLlmTestSmallest, 'p');
    installPrior(QStringLiteral("assistant.gguf"), prior);
    const QByteArray model = llmTestModel(kLlmTestSmallest, 'm');
    // `file` is the name in the manifest. With `digest` false the name is acceptable and the
    // digest is empty, so the missing digest alone must lead to the refusal.
    const struct Case {
        const char* name;
        const char* file;
        bool digest;
    } cases[] = {
        {"the marker's own name", ".synced-sha256", true},
        {"a hidden model", ".hidden.gguf", true},
        {"a query in the name", "x?y.gguf", true},
        {"a fragment in the name", "x#y.gguf", true},
        {"a name without the model extension", "assistant.bin", true},
        {"a parent folder", "..", true},
        {"a path", "sub/assistant.gguf", true},
        {"a backslash path", "sub\\assistant.gguf", true},
        {"a blank in the name", "my model.gguf", true},
        {"a line feed after the extension", "assistant.gguf\n", true},
        {"no name", "", true},
        {"no digest", "assistant-2.gguf", false},
    };
    for (const Case& c : cases) {
        backend->recorder().clear();
        serve(QString::fromUtf8(c.file), c.digest ? llmTestDigest(model) : QString(), double(model.size()), model);
        QSignalSpy ready(&sync, &LlmModelSync::modelReady);

        runSync();

        // The prefix covers both the manifest and the model, so a count of one means that the sync
        // stopped after reading the manifest.
        EXPECT_EQ(requestsUnder(QStringLiteral("/models/llm/")), 1) << c.name << ": only the manifest";
        EXPECT_TRUE(ready.isEmpty()) << c.name;
        EXPECT_TRUE(logged("LlmModelSync: manifest parse failed or empty")) << c.name;
        // The marker is compared as raw bytes because the first row uses its file name for the
        // model: installing that would put model bytes in its place.
        EXPECT_EQ(readFile(hostedPath(QStringLiteral(".synced-sha256"))), llmTestDigest(prior).toLatin1()) << c.name;
        EXPECT_EQ(readFile(hostedPath(QStringLiteral("assistant.gguf"))), prior) << c.name;
        backend->clearQueuedReplies();
    }
}

TEST_F(LlmModelSyncTest, ARejectedDownloadIsReportedAndLeavesTheInstalledModel)
{
    const QByteArray prior = llmTestModel(kLlmTestSmallest, 'p');
    const QByteArray model = llmTestModel(kLlmTestSmallest, 'm');
    // One byte below the floor, 4096 - 1 = 4095, the number that appears in the expected error.
    // Its digest is announced correctly, so the size is the sole reason to refuse it.
    const QByteArray small = llmTestModel(kLlmTestSmallest - 1, 's');
    // It has the length of a real SHA-256 digest in hex, so the manifest is accepted and the
    // mismatch comes out only once the file has been downloaded.
    const QString wrong(64, QLatin1Char('0'));
    const struct Case {
        const char* name;
        QByteArray body;
        QString digest;
        QString error;
    } cases[] = {
        {"too small", small, llmTestDigest(small), QStringLiteral("downloaded model too small (4095 bytes)")},
        {"wrong digest", model, wrong,
         QStringLiteral("model sha256 mismatch (got %1, expected %2) — rejected").arg(llmTestDigest(model), wrong)},
    };
    for (const Case& c : cases) {
        installPrior(QStringLiteral("assistant.gguf"), prior);
        // The announced size is that of the body, so the limit on oversized downloads plays no
        // part here.
        serve(QStringLiteral("assistant.gguf"), c.digest, double(c.body.size()), c.body);
        QSignalSpy errors(&sync, &LlmModelSync::error);
        QSignalSpy ready(&sync, &LlmModelSync::modelReady);

        runSync();

        ASSERT_EQ(errors.size(), 1) << c.name;
        EXPECT_EQ(errors.first().first().toString(), c.error) << c.name;
        EXPECT_TRUE(ready.isEmpty()) << c.name;
        // The download has the same name as the installed model but another fill letter, so
        // replacing the file before the check would show here.
        EXPECT_EQ(readFile(hostedPath(QStringLiteral("assistant.gguf"))), prior) << c.name;
        EXPECT_EQ(LlmModelSync::syncedSha(), llmTestDigest(prior)) << c.name;
        EXPECT_TRUE(leftovers().isEmpty()) << c.name;
        backend->clearQueuedReplies();
    }
}

// A refused download of a model, which may be gigabytes, is removed on the files' worker, and
// the refusal told once it is gone.
TEST_F(LlmModelSyncTest, ARefusedDownloadIsRemovedOffTheGuiThread)
{
    const QByteArray model = llmTestModel(kLlmTestSmallest, 'm');
    const QByteArray small = llmTestModel(kLlmTestSmallest - 1, 's');
    const struct Case {
        const char* name;
        QByteArray body;
        QString digest;
    } cases[] = {
        {"too small", small, llmTestDigest(small)},
        {"wrong digest", model, QString(64, QLatin1Char('0'))},
    };
    for (const Case& c : cases) {
        serve(QStringLiteral("assistant.gguf"), c.digest, double(c.body.size()), c.body);
        QSignalSpy errors(&sync, &LlmModelSync::error);
        // Declared outside the block so that the count outlives the recorder.
        int guiCalls = 0;
        {
            // The recorder lives just as long as the sync. It has to be gone before leftovers()
            // below, which reads the same folder on this thread itself.
            const testing_support::FileCallRecorder calls;
            runSync();
            // Counts the recorded calls for the hosted folder, whose path is given in the file
            // system's encoding.
            guiCalls = calls.callsOn(QFile::encodeName(hosted));
        }
        EXPECT_EQ(errors.size(), 1) << c.name;
        EXPECT_EQ(guiCalls, 0) << c.name;
        EXPECT_TRUE(leftovers().isEmpty()) << c.name << " when the refusal is told";
        backend->clearQueuedReplies();
    }
}

TEST_F(LlmModelSyncTest, AStalledOrOversizedDownloadIsAbortedWithoutAnError)
{
    // Installed again in each pass, so both ways of aborting start from the same model and marker.
    const QByteArray prior = llmTestModel(kLlmTestSmallest, 'p');
    // At 8388608 bytes the body is far above the second row's limit: 100000 announced bytes plus a
    // tenth make 110000.
    const QByteArray large = llmTestModel(8 * 1024 * 1024, 'l');
    const struct Case {
        const char* name;
        double manifestBytes;
        int delayMs;
        const char* logLine;
    } cases[] = {
        {"no progress within the idle time", double(large.size()), 20000,
         "LlmModelSync: download idle-timeout — aborting, keeping any prior model"},
        {"more than a tenth past the announced size", 100000, 0, "LlmModelSync: download exceeds ceiling ("},
    };
    // The first row holds the body back for 20000 ms, so the idle time of 300 ms runs out long
    // before. It also ends well within the 30 seconds that runSync waits.
    sync.setIdleTimeoutMs(300);
    for (const Case& c : cases) {
        installPrior(QStringLiteral("assistant.gguf"), prior);
        serve(QStringLiteral("assistant.gguf"), llmTestDigest(large), c.manifestBytes, large, c.delayMs);
        QSignalSpy errors(&sync, &LlmModelSync::error);
        QSignalSpy ready(&sync, &LlmModelSync::modelReady);

        runSync();

        EXPECT_TRUE(logged(c.logLine)) << c.name;
        // An abort is logged as a failed download but not sent through the error signal. A
        // download that arrives and is then rejected is.
        EXPECT_TRUE(logged("LlmModelSync: download failed (")) << c.name;
        EXPECT_TRUE(errors.isEmpty()) << c.name;
        EXPECT_TRUE(ready.isEmpty()) << c.name;
        EXPECT_EQ(readFile(hostedPath(QStringLiteral("assistant.gguf"))), prior) << c.name;
        EXPECT_EQ(LlmModelSync::syncedSha(), llmTestDigest(prior)) << c.name;
        EXPECT_TRUE(leftovers().isEmpty()) << c.name;
        backend->clearQueuedReplies();
    }
}

TEST_F(LlmModelSyncTest, AFailedCommitPutsTheInstalledModelBackAndWritesNoMarker)
{
    const QByteArray prior = llmTestModel(kLlmTestSmallest, 'p');
    installPrior(QStringLiteral("assistant.gguf"), prior);
    const QByteArray model = llmTestModel(kLlmTestSmallest, 'm');
    serve(QStringLiteral("assistant.gguf"), llmTestDigest(model), double(model.size()), model);
    const auto defaultRename = sync.renameFile;
    // The new file cannot take the installed model's place (held open by the helper).
    sync.renameFile = [&](const QString& from, const QString& to) {
        // The sync moves the installed model aside under a temporary name that contains "prior".
        // Failing just the temporary names without that word blocks the new file, while moving the
        // old model away and back still works.
        const QString name = QFileInfo(from).fileName();
        if (name.startsWith(QLatin1String(".tmp-")) && !name.contains(QLatin1String("prior")))
            return false;
        return defaultRename(from, to);
    };
    QSignalSpy ready(&sync, &LlmModelSync::modelReady);
    QSignalSpy errors(&sync, &LlmModelSync::error);

    runSync();

    EXPECT_TRUE(logged("LlmModelSync: cannot commit model (in use?) — will retry next launch"));
    EXPECT_EQ(readFile(hostedPath(QStringLiteral("assistant.gguf"))), prior);
    // The marker must still describe the old file. With the new digest in it, the next check would
    // take the old model for the new one and skip the download.
    EXPECT_EQ(LlmModelSync::syncedSha(), llmTestDigest(prior));
    EXPECT_TRUE(ready.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    // Neither the new download nor the old model's temporary copy may stay behind after the commit
    // is undone.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(LlmModelSyncTest, NothingIsAskedWhileTheAssistantIsOffOrACaptureRuns)
{
    const struct Case {
        const char* name;
        bool enabled;
        // An empty optional leaves the variable unset for the pass, and "1" marks a capture run.
        std::optional<std::string> capture;
    } cases[] = {
        {"assistant off", false, std::nullopt},
        {"capture run", true, "1"},
    };
    for (const Case& c : cases) {
        backend->recorder().clear();
        // The second row turns the assistant on again, so that the capture variable alone has to
        // stop the sync.
        testing_support::TestSettings().setValue(QLatin1String(kAssistantEnabledKey), c.enabled);
        const testing_support::ScopedEnv capture("VELTRANE_CAPTURE", c.capture);
        sync.checkForUpdates();
        // Checked straight after the call, without running the event loop: the sync must not have
        // begun, which is more than having ended without a result.
        EXPECT_FALSE(sync.isBusy()) << c.name;
        EXPECT_EQ(requestsUnder(QStringLiteral("/models/llm/")), 0) << c.name;
    }
}

TEST_F(LlmModelSyncTest, TheStandInsHostedModelPassesTheRealSizeFloor)
{
    sync.setSmallestModelBytes(LlmModelSync::kSmallestModelBytes);
    QSignalSpy ready(&sync, &LlmModelSync::modelReady);

    runSync();

    ASSERT_EQ(ready.size(), 1);
    const QFileInfo installed(ready.first().first().toString());
    EXPECT_TRUE(installed.fileName().endsWith(QLatin1String(".gguf")));
    EXPECT_GE(installed.size(), LlmModelSync::kSmallestModelBytes);
    EXPECT_EQ(installed.absolutePath(), QFileInfo(hosted).absoluteFilePath());
}

} // namespace
} // namespace veltrane
