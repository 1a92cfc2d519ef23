#include "audio/SfxSync.h"
#include "services/ReplyBodyCap.h"
#include "AudioTestApp.h"

#include "BackendStandin.h"
#include "FaultModes.h"
#include "MediaReplies.h"
#include "IsolatedHomeFixture.h"
#include "LogTestSupport.h"
#include "ProcessWrites.h"
#include "TestHttpServer.h"
#include "StandinOnLoopback.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

#include <optional>

namespace veltrane {
namespace {

// Lower-case hex SHA-256, the form the tests put in a manifest entry's "sha256" field.
QString sfxDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class SfxSyncTest : public testing_support::IsolatedHomeFixture, protected testing_support::StandinOnLoopback {
protected:
    SfxSyncTest() { audioTestApp(); }

    // The base class goes first so that the hosted folder is created under the isolated home. The
    // folder is made here because writeCue opens files in it and QFile creates no directories.
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(startStandin());
        QDir().mkpath(SfxSync::hostedDir());
    }

    static QString cueFile(const char* key) { return SfxSync::hostedDir() + QStringLiteral("/%1.wav").arg(key); }

    // The file is closed when it leaves scope, so the bytes are on disk before a sync can hash
    // them. A failed open ends only this helper, though the test is still marked as failed.
    static void writeCue(const char* key, const QByteArray& bytes)
    {
        QFile file(cueFile(key));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // An absent file yields a marker text, which keeps it apart from a file that exists but is
    // empty.
    static QByteArray readCue(const char* key)
    {
        QFile file(cueFile(key));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Wraps the entries under "events" and queues them as a single manifest reply; keys are cue
    // names and values come from cueEntry.
    void serveManifest(const QJsonObject& events)
    {
        backend->queueReply(QStringLiteral("/sfx/manifest.json"),
                           standin::HttpReply::json(200, QJsonObject{{QStringLiteral("events"), events}}));
    }

    // The file is relative to "/sfx/" and must equal the manifest entry's "file", since that is
    // the path the sync asks for.
    void serveCue(const QString& file, const QByteArray& bytes)
    {
        standin::HttpReply reply;
        reply.body = bytes;
        reply.headers.append({QByteArray("Content-Type"), QByteArray("audio/wav")});
        backend->queueReply(QStringLiteral("/sfx/") + file, reply);
    }

    static QJsonObject cueEntry(const QString& file, const QString& sha256)
    {
        return {{QStringLiteral("file"), file}, {QStringLiteral("sha256"), sha256}};
    }

    // Runs one sync to its end.
    void sync(SfxSync& sfx)
    {
        sfx.checkForUpdates();
        // Waiting this way processes events, which the transfer needs to make progress. A sync
        // that never ends fails after ten seconds instead of hanging the run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sfx.isBusy(); }, 10000));
    }

};

// Puts one stale, one current and one delisted cue in a single run, together with an entry whose
// key holds a slash and could not be a plain file name.
TEST_F(SfxSyncTest, FetchesChangedCuesKeepsCurrentOnesAndPrunesDelistedOnes)
{
    const QByteArray fresh("RIFF-fill");
    const QByteArray current("RIFF-click");
    writeCue("ui_click", current);
    writeCue("order_fill", "RIFF-old");
    writeCue("retired_cue", "RIFF-gone");
    serveManifest({
        {QStringLiteral("order_fill"), cueEntry(QStringLiteral("packs/order_fill.wav"), sfxDigest(fresh))},
        // An upper-case digest matches the local file all the same.
        {QStringLiteral("ui_click"), cueEntry(QStringLiteral("packs/ui_click.wav"), sfxDigest(current).toUpper())},
        {QStringLiteral("bad/key"), cueEntry(QStringLiteral("packs/bad.wav"), sfxDigest(fresh))},
    });
    // Only the stale cue gets a reply; the request counts at the end prove that the others were
    // never asked for.
    serveCue(QStringLiteral("packs/order_fill.wav"), fresh);

    SfxSync sfx;
    QSignalSpy updated(&sfx, &SfxSync::packUpdated);
    sync(sfx);

    EXPECT_EQ(readCue("order_fill"), fresh);
    EXPECT_EQ(readCue("ui_click"), current);
    EXPECT_FALSE(QFile::exists(cueFile("retired_cue")));
    // One signal covers the whole sync. Its count of 2 is order_fill written plus retired_cue
    // deleted, while the unchanged ui_click adds nothing.
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated.at(0).at(0).toInt(), 2) << "one written, one deleted";
    EXPECT_TRUE(logged("SfxSync: pruned delisted cue retired_cue.wav"));
    EXPECT_TRUE(logged("SfxSync: 1 cue(s) to fetch"));
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/sfx/packs/ui_click.wav")).size(), 0);
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/sfx/packs/bad.wav")).size(), 0);
}

// Hashing and writing a large cue would stall the interface, so the thread that wrote it must
// differ from the test's own, which is the GUI thread.
TEST_F(SfxSyncTest, ACueIsHashedAndWrittenOffTheGuiThread)
{
    const QByteArray fresh("RIFF-target");
    serveManifest({{QStringLiteral("order_target_hit"),
                    cueEntry(QStringLiteral("packs/order_target_hit.wav"), sfxDigest(fresh))}});
    serveCue(QStringLiteral("packs/order_target_hit.wav"), fresh);

    SfxSync sfx;
    QSignalSpy updated(&sfx, &SfxSync::packUpdated);
    sync(sfx);

    EXPECT_EQ(readCue("order_target_hit"), fresh);
    ASSERT_EQ(updated.size(), 1);
    // Checked for null first: a null pointer also differs from the current thread and would let
    // the next line pass without any write.
    ASSERT_NE(sfx.lastCueWriteThread(), nullptr);
    EXPECT_NE(sfx.lastCueWriteThread(), QThread::currentThread());
}

// A cue goes to disk as it arrives: while its second half is still on its way, the first is
// already written, never gathered in memory up to the last byte.
TEST_F(SfxSyncTest, ACueIsWrittenToDiskAsItArrives)
{
    // Twelve mebibytes stay under the sixteen allowed for a cue, so the size limit cannot end this
    // transfer.
    constexpr qsizetype kCue = 12 * 1024 * 1024;
    const QByteArray cue(kCue, 'R');
    // This test scripts a server of its own, because the reply has to stop partway through its
    // body.
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.script("/sfx/manifest.json",
                  {test::replyWithBody(QJsonDocument(QJsonObject{
                                           {QStringLiteral("events"),
                                            QJsonObject{{QStringLiteral("alert"),
                                                         cueEntry(QStringLiteral("alert.wav"), sfxDigest(cue))}}}})
                                           .toJson())});
    test::HttpReply halves = test::replyWithBody(cue);
    halves.pauseAfter = kCue / 2;
    // Longer than the test: the second half never comes while it looks.
    halves.pauseMs = 120000;
    server.script("/sfx/alert.wav", {halves});
    pointTerminalAt(server.baseUrl());
    SfxSync sfx;
    // The count covers the whole process, so it is taken after the server is set up and only
    // growth from here on is judged.
    const qint64 before = test::processBytesWritten();
    ASSERT_GE(before, 0);

    // Started directly, not through sync(), which would wait for an end that the paused reply
    // holds back.
    sfx.checkForUpdates();

    // The server, in this process too, writes the first half to its socket; the sync's
    // writes of it to disk come on top.
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::processBytesWritten() - before >= kCue * 3 / 4; }, 20000))
        << test::processBytesWritten() - before << " bytes written while the cue's second half was awaited";
    // Still busy means that the bytes counted above were written before the cue was complete.
    EXPECT_TRUE(sfx.isBusy());
}

// The comparison of local files with the manifest is a step of its own, so its thread is recorded
// apart from the one that writes cues.
TEST_F(SfxSyncTest, TheLocalCopiesAreHashedAndPrunedOffTheGuiThread)
{
    const QByteArray current("RIFF-click");
    writeCue("ui_click", current);
    writeCue("retired_cue", "RIFF-gone");
    serveManifest({{QStringLiteral("ui_click"), cueEntry(QStringLiteral("packs/ui_click.wav"), sfxDigest(current))}});

    SfxSync sfx;
    QSignalSpy updated(&sfx, &SfxSync::packUpdated);
    sfx.checkForUpdates();
    // Waits for the comparison first and for the whole sync afterwards; the deletion and the
    // signal are checked only once both are over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sfx.lastLocalCompareThread() != nullptr; }, 10000));
    EXPECT_NE(sfx.lastLocalCompareThread(), QThread::currentThread());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sfx.isBusy(); }, 10000));

    EXPECT_EQ(readCue("ui_click"), current);
    EXPECT_FALSE(QFile::exists(cueFile("retired_cue")));
    ASSERT_EQ(updated.size(), 1);
    // A deletion alone counts as a change, even though nothing was downloaded.
    EXPECT_EQ(updated.at(0).at(0).toInt(), 1);
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/sfx/packs/ui_click.wav")).size(), 0);
}

// The manifest promises the digest of "RIFF-new" but other bytes arrive. The old file must
// survive, so new content may replace it only after the digest has been checked.
TEST_F(SfxSyncTest, ADownloadThatDoesNotMatchItsHashIsDropped)
{
    writeCue("order_fill", "RIFF-old");
    serveManifest({{QStringLiteral("order_fill"), cueEntry(QStringLiteral("order_fill.wav"), sfxDigest("RIFF-new"))}});
    serveCue(QStringLiteral("order_fill.wav"), "RIFF-tampered");

    SfxSync sfx;
    QSignalSpy updated(&sfx, &SfxSync::packUpdated);
    sync(sfx);

    EXPECT_EQ(readCue("order_fill"), QByteArray("RIFF-old"));
    // A dropped download changes nothing on disk, so no update is announced.
    EXPECT_TRUE(updated.isEmpty());
    EXPECT_TRUE(logged("SfxSync: hash mismatch for order_fill — dropped"));
}

// An empty list is treated like an unreachable manifest. Taken literally it would delist every
// local cue and prune the whole pack.
TEST_F(SfxSyncTest, NoManifestOrAnEmptyOneLeavesThePackAlone)
{
    struct Case {
        const char* name;
        bool served;
        const char* logLine;
    };
    const Case cases[] = {
        {"manifest missing", false, "SfxSync: manifest unavailable ("},
        {"events empty", true, "SfxSync: manifest parse failed or empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each row, so the second does not depend on what the first left behind.
        writeCue("ui_click", "RIFF-click");
        if (c.served)
            serveManifest({});
        else
            backend->setFault(QStringLiteral("/sfx/manifest.json"), standin::Fault{standin::Fault::Kind::Status, 404});
        SfxSync sfx;
        QSignalSpy updated(&sfx, &SfxSync::packUpdated);
        sync(sfx);
        EXPECT_EQ(readCue("ui_click"), QByteArray("RIFF-click"));
        EXPECT_TRUE(updated.isEmpty());
        EXPECT_TRUE(logged(c.logLine));
    }
}

// Covers a manifest that is correct in content and only too long, with one cue to fetch and one to
// prune, so acting on any part of it would show.
TEST_F(SfxSyncTest, AManifestPastItsBoundIsRefusedWholeAndChangesNothing)
{
    const QByteArray fresh("RIFF-fill");
    writeCue("order_fill", "RIFF-old");
    writeCue("retired_cue", "RIFF-gone");
    const QJsonObject events{
        {QStringLiteral("order_fill"), cueEntry(QStringLiteral("packs/order_fill.wav"), sfxDigest(fresh))}};
    standin::HttpReply manifest = standin::HttpReply::json(200, QJsonObject{{QStringLiteral("events"), events}});
    // JSON allows trailing spaces, so the padded body still parses; its length alone is the reason
    // for refusal.
    manifest.body.append(QByteArray(kAnswerReplyCap, ' '));
    backend->queueReply(QStringLiteral("/sfx/manifest.json"), manifest);
    // The cue could be fetched if asked for, so the zero requests counted at the end are the
    // sync's own decision.
    serveCue(QStringLiteral("packs/order_fill.wav"), fresh);

    SfxSync sfx;
    QSignalSpy updated(&sfx, &SfxSync::packUpdated);
    sync(sfx);

    EXPECT_TRUE(logged("SfxSync: manifest unavailable (reply larger than 4 MiB)"));
    EXPECT_EQ(readCue("order_fill"), QByteArray("RIFF-old"));
    EXPECT_TRUE(QFile::exists(cueFile("retired_cue"))) << "nothing pruned by a refused manifest";
    EXPECT_TRUE(updated.isEmpty());
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/sfx/packs/order_fill.wav")).size(), 0);
}

// The second call comes before the event loop has run, so the first sync must already count as
// busy when checkForUpdates returns. One recorded manifest request shows that the second call was
// neither run nor queued.
TEST_F(SfxSyncTest, ASecondCheckWhileOneRunsDoesNothing)
{
    serveManifest({});
    SfxSync sfx;
    sfx.checkForUpdates();
    sfx.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sfx.isBusy(); }, 10000));
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/sfx/manifest.json")).size(), 1);
}

// A cue's file goes into the request path as it stands, so only a plain relative name
// under "/sfx/" is fetched; the rest of the manifest still syncs.
TEST_F(SfxSyncTest, CueFilesThatWouldLeaveTheFolderAreSkipped)
{
    // The names cover parent steps, a backslash, a query, a fragment, an absolute path and control
    // characters. Their digests are well formed, so the name is the only ground for skipping them.
    const QByteArray fresh("RIFF-fill");
    const char* unsafe[] = {"../secret.wav", "packs/../../x.wav", "packs\\x.wav", "x.wav?token=1", "x.wav#frag",
                            "/etc/x.wav", "packs/x\x01.wav", "packs/x\n.wav"};
    QJsonObject events{{QStringLiteral("order_fill"), cueEntry(QStringLiteral("packs/order_fill.wav"), sfxDigest(fresh))}};
    // Numbers the entries cue_0 to cue_7 in the order of the array; the loop at the end relies on
    // that to pair each name with its log line.
    int index = 0;
    for (const char* file : unsafe)
        events.insert(QStringLiteral("cue_%1").arg(index++), cueEntry(QString::fromLatin1(file), sfxDigest(fresh)));
    serveManifest(events);
    serveCue(QStringLiteral("packs/order_fill.wav"), fresh);

    SfxSync sfx;
    sync(sfx);
    EXPECT_EQ(readCue("order_fill"), fresh);
    const QList<standin::HttpRequest> requests = backend->recorder().requests();
    // Counting all requests, not just those for known paths, also catches an unsafe name that was
    // altered on its way to the server.
    ASSERT_EQ(requests.size(), 2) << "the manifest and the one plain cue";
    EXPECT_EQ(requests.last().path(), QStringLiteral("/sfx/packs/order_fill.wav"));
    for (int i = 0; i < index; ++i) {
        SCOPED_TRACE(unsafe[i]);
        EXPECT_FALSE(QFile::exists(cueFile(QStringLiteral("cue_%1").arg(i).toLatin1().constData())));
        EXPECT_TRUE(logged(QStringLiteral("SfxSync: cue cue_%1 names an unsafe file — skipped").arg(i).toStdString()));
    }
}

// Lists the oversized cue along with a small one to show that dropping the first does not end the
// sync.
TEST_F(SfxSyncTest, ACueOverSixteenMebibytesIsAbortedAndTheNextOneStillComes)
{
    // One byte over the limit, and the manifest carries its true digest, so the refusal can only
    // come from the size.
    const QByteArray huge(int(SfxSync::kMaxCueBytes) + 1, 'R');
    const QByteArray click("RIFF-click");
    writeCue("alert", "RIFF-old");
    serveManifest({
        {QStringLiteral("alert"), cueEntry(QStringLiteral("alert.wav"), sfxDigest(huge))},
        {QStringLiteral("ui_click"), cueEntry(QStringLiteral("ui_click.wav"), sfxDigest(click))},
    });
    serveCue(QStringLiteral("alert.wav"), huge);
    serveCue(QStringLiteral("ui_click.wav"), click);

    SfxSync sfx;
    QSignalSpy updated(&sfx, &SfxSync::packUpdated);
    sync(sfx);
    EXPECT_EQ(readCue("alert"), QByteArray("RIFF-old")) << "the old cue stays";
    EXPECT_EQ(readCue("ui_click"), click);
    ASSERT_EQ(updated.size(), 1);
    // Only ui_click was written; the dropped alert does not count.
    EXPECT_EQ(updated.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(logged("SfxSync: cue alert is over 16 MiB — dropped"));
}

// The stand-in's own pack, as every start syncs it: each cue it lists lands in the hosted
// folder with the manifest's digest, and a second sync finds nothing to do.
TEST_F(SfxSyncTest, TheStandinsOwnPackSyncsWholeAndThenStaysPut)
{
    // No manifest is queued here, so the server answers with the pack it lists in sfxCues().
    SfxSync sfx;
    QSignalSpy updated(&sfx, &SfxSync::packUpdated);
    sync(sfx);
    const QList<standin::SfxCue>& cues = standin::sfxCues();
    ASSERT_FALSE(cues.isEmpty());
    ASSERT_EQ(updated.size(), 1);
    // The hosted folder starts empty, so every listed cue counts as one write.
    EXPECT_EQ(updated.at(0).at(0).toInt(), int(cues.size()));
    for (const standin::SfxCue& cue : cues) {
        SCOPED_TRACE(cue.key.toStdString());
        const QByteArray local = readCue(cue.key.toLatin1().constData());
        EXPECT_EQ(sfxDigest(local), cue.sha256);
        EXPECT_TRUE(local.startsWith("RIFF"));
    }

    // A new object remembers nothing of the first sync; it can find the pack up to date only by
    // comparing the files on disk with the manifest.
    SfxSync again;
    QSignalSpy quiet(&again, &SfxSync::packUpdated);
    sync(again);
    EXPECT_TRUE(quiet.isEmpty());
    EXPECT_TRUE(logged("SfxSync: hosted pack up to date"));
}

} // namespace
} // namespace veltrane
