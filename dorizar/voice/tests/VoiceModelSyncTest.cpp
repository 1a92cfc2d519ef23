// The hosted neural model: archives installed without a network (good, repeated, forged,
// climbing out, incomplete, cancelled), and the sync against the backend stand-in over a
// real socket, with its size ceiling and idle time-out.
#include "voice/VoiceModelSync.h"

#include "voice/NeuralTtsVoice.h"

#include "AsrModelReplies.h"
#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "ProcessWrites.h"
#include "TestHttpServer.h"
#include "VoiceTestApp.h"
#include "StandinOnLoopback.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <QtGui/private/qzipwriter_p.h>

#include <gtest/gtest.h>

#include <optional>

namespace veltrane {
namespace {

// Packs the entries into a ZIP held in memory, in the order given.
QByteArray modelZip(const QList<QPair<QString, QByteArray>>& entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QZipWriter writer(&buffer);
    for (const auto& [name, bytes] : entries)
        writer.addFile(name, bytes);
    // Has to come before the buffer is read, because closing writes the ZIP's central directory,
    // without which readers can't find the entries.
    writer.close();
    return buffer.data();
}

// Appends the low bytes of a value, lowest first, as ZIP stores its numbers: 20 in two bytes
// becomes 14 00 in hexadecimal.
void zipLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Stored entries under names exactly as given: the writer above cleans hostile names.
QByteArray rawZip(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    // Two buffers grow side by side, the entries with their data and the directory that describes
    // them; the directory is joined on after the last entry, where ZIP expects it.
    QByteArray archive;
    QByteArray directory;
    for (const auto& [name, data] : entries) {
        // The CRC-32 of the data, worked out bit by bit. It has to be right, so that an archive is
        // turned down for its entry names and not for damaged contents.
        quint32 c = 0xffffffffu;
        for (const char byte : data) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        c ^= 0xffffffffu;
        // The fields that an entry's own header and its directory record have in common, written
        // by one function so that the two agree. Both sizes are the same because the data is not
        // compressed.
        const auto common = [&](QByteArray& out) {
            zipLe(out, 20, 2);
            zipLe(out, 0, 2);
            zipLe(out, 0, 2);  // stored
            zipLe(out, 0, 2);
            zipLe(out, 0x21, 2);
            zipLe(out, c, 4);
            zipLe(out, quint32(data.size()), 4);
            zipLe(out, quint32(data.size()), 4);
            zipLe(out, quint32(name.size()), 2);
            zipLe(out, 0, 2);
        };
        // Taken before the header is appended, so that it points at the header's first byte; the
        // directory record stores it further down.
        const quint32 offset = quint32(archive.size());
        zipLe(archive, 0x04034b50, 4);
        common(archive);
        archive += name + data;
        zipLe(directory, 0x02014b50, 4);
        // The directory record has one more two-byte field ahead of the shared ones than the
        // entry's header.
        zipLe(directory, 20, 2);
        common(directory);
        zipLe(directory, 0, 2);
        zipLe(directory, 0, 2);
        zipLe(directory, 0, 2);
        zipLe(directory, 0, 4);
        zipLe(directory, offset, 4);
        directory += name;
    }
    // Where the directory will start, noted before it is appended, since the closing record has to
    // give this position.
    const quint32 at = quint32(archive.size());
    archive += directory;
    zipLe(archive, 0x06054b50, 4);
    zipLe(archive, 0, 4);
    // ZIP's closing record gives the entry count twice, once for this disk and once in total; with
    // a single disk they are equal.
    zipLe(archive, quint32(entries.size()), 2);
    zipLe(archive, quint32(entries.size()), 2);
    zipLe(archive, quint32(directory.size()), 4);
    zipLe(archive, at, 4);
    zipLe(archive, 0, 2);
    return archive;
}

// The digest as 64 lower-case hexadecimal digits, the form used in the manifest and by
// syncedSha256().
QString modelDigest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Describes exactly the archive passed in, so the pair gets through the digest check whatever the
// archive holds.
QByteArray modelManifest(const QByteArray& archive)
{
    return QJsonDocument(QJsonObject{{"archive", "model.zip"}, {"sha256", modelDigest(archive)}}).toJson();
}

// The single top folder of the well-formed archives, ending in a slash so that a file name can
// follow directly.
const QString kFolder = QStringLiteral("vits-piper-en_US-libritts-high/");

// Clears the hosted model folder before and after each test, so that no test finds a model which
// another one installed.
class VoiceModelSyncTest : public testing_support::IsolatedHomeFixture {
protected:
    VoiceModelSyncTest() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        QDir(VoiceModelSync::hostedDir()).removeRecursively();
    }
    void TearDown() override
    {
        // Done before the base class tears down, the reverse of the order in SetUp().
        QDir(VoiceModelSync::hostedDir()).removeRecursively();
        IsolatedHomeFixture::TearDown();
    }
    static QByteArray installed(const QString& name)
    {
        QFile file(VoiceModelSync::hostedModelDir() + QLatin1Char('/') + name);
        // A missing file gives a marker text, so a comparison can tell it from a file that is
        // there but empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    VoiceModelSync sync;
    // The contents add up to 8 + 4096 + 4 = 4108 bytes, the figure that the size check reports
    // further down.
    const QByteArray good = modelZip({{kFolder + "tokens.txt", "a 0\nb 1\n"},
                                      {kFolder + "model.onnx", QByteArray(4096, 'm')},
                                      {kFolder + "espeak-ng-data/phontab", "data"}});
};

TEST_F(VoiceModelSyncTest, AGoodArchiveIsInstalledOnceAndFoundByTheVoice)
{
    QSignalSpy ready(&sync, &VoiceModelSync::modelReady);
    QString why;
    ASSERT_TRUE(sync.installFromManifest(modelManifest(good), good, &why)) << why.toStdString();
    // The signal has arrived without the event loop running, so the install is finished when the
    // call returns.
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.first().first().toString(), VoiceModelSync::hostedModelDir());
    EXPECT_EQ(installed(QStringLiteral("espeak-ng-data/phontab")), QByteArray("data"));
    EXPECT_EQ(VoiceModelSync::syncedSha256(), modelDigest(good));
    EXPECT_EQ(neuralVoiceModelDir(), VoiceModelSync::hostedModelDir());
    // The staging folders' names begin with a dot, so they would be missed without the Hidden
    // filter.
    EXPECT_TRUE(QDir(VoiceModelSync::hostedDir()).entryList({".tmp-extract-*"}, QDir::Dirs | QDir::Hidden).isEmpty());

    // The same archive again: answered at once, nothing extracted over what is there.
    QFile mine(VoiceModelSync::hostedModelDir() + QStringLiteral("/mine.txt"));
    // A file that isn't part of the archive; it would be lost if the model folder were replaced a
    // second time.
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    ASSERT_TRUE(sync.installFromManifest(modelManifest(good), good, &why));
    EXPECT_EQ(ready.size(), 2);
    EXPECT_TRUE(mine.exists());
}

TEST_F(VoiceModelSyncTest, RejectedArchivesLeaveThePreviousModel)
{
    // The model that each rejection has to leave alone. It is installed before the spy exists, so
    // that the spy must stay empty to the end.
    ASSERT_TRUE(sync.installFromManifest(modelManifest(good), good));
    QSignalSpy ready(&sync, &VoiceModelSync::modelReady);
    const struct {
        const char* name;
        QByteArray archive;
        QString digest;  // empty: the archive's own
        QString why;
    } cases[] = {
        {"forged", good, modelDigest("other"), QString()},
        {"climbs out", rawZip({{"../evil.txt", "x"}, {"vits-piper-en_US-libritts-high/tokens.txt", "a"}}), {},
         QStringLiteral("zip-slip: traversal entry '../evil.txt'")},
        {"climbs out inside", rawZip({{"a/../../evil.txt", "x"}}), {},
         QStringLiteral("zip-slip: traversal entry 'a/../../evil.txt'")},
        {"absolute", rawZip({{"/evil.txt", "x"}}), {}, QStringLiteral("zip-slip: absolute path entry '/evil.txt'")},
        {"no tokens", modelZip({{kFolder + "model.onnx", "m"}}), {},
         QStringLiteral("extracted tree missing tokens.txt — not a valid voice model")},
        {"not a zip", QByteArray("plain bytes"), {}, QStringLiteral("archive is not a readable zip")},
        // A link written first would carry the next entry out of the staging folder.
        {"symbolic link", standin::zipArchiveBytes({{QStringLiteral("link"), QDir::homePath().toUtf8(), true},
                                                    {QStringLiteral("link/escaped.txt"), "out"}}),
         {}, QStringLiteral("zip-slip: symbolic link entry 'link'")},
    };
    for (const auto& c : cases) {
        // Except in the forged row, the digest is the archive's own. These archives therefore pass
        // the digest check and are refused for what they contain.
        const QString digest = c.digest.isEmpty() ? modelDigest(c.archive) : c.digest;
        const QByteArray manifest = QJsonDocument(QJsonObject{{"sha256", digest}}).toJson();
        QString why;
        EXPECT_FALSE(sync.installFromManifest(manifest, c.archive, &why)) << c.name;
        // The mismatch message goes on with the digest that was found, so for that row only its
        // beginning is compared.
        if (!c.why.isEmpty())
            EXPECT_EQ(why, c.why) << c.name << ": " << why.toStdString();
        else
            EXPECT_TRUE(why.startsWith(QStringLiteral("archive sha256 mismatch (got "))) << why.toStdString();
        EXPECT_EQ(installed(QStringLiteral("espeak-ng-data/phontab")), QByteArray("data")) << c.name;
        // The stored digest has to stay with the old model too; if it changed, a later sync could
        // take the rejected archive for the installed one.
        EXPECT_EQ(VoiceModelSync::syncedSha256(), modelDigest(good)) << c.name;
    }
    EXPECT_TRUE(ready.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(VoiceModelSync::hostedDir() + QStringLiteral("/../evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/escaped.txt")));
    EXPECT_TRUE(QDir(VoiceModelSync::hostedDir()).entryList({".tmp-extract-*"}, QDir::Dirs | QDir::Hidden).isEmpty());

    QString why;
    // Demands at least 1 << 20, or 1048576, bytes from an archive that unpacks to 4108. Unlike
    // installFromManifest(), this call unpacks the archive although the same digest is already
    // installed.
    EXPECT_FALSE(VoiceModelSync::installArchive(good, modelDigest(good), 1 << 20, &why));
    EXPECT_EQ(why, QStringLiteral("extracted model too small (4108 < 1048576 bytes) — truncated extraction rejected"));
    // The flag is set before the call, and with a minimum of 0 nothing else stands in the
    // archive's way, so the refusal comes from the cancellation.
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    EXPECT_FALSE(VoiceModelSync::installArchive(good, modelDigest(good), 0, &why, cancel));
    EXPECT_EQ(why, QStringLiteral("install cancelled (quit)"));
    EXPECT_FALSE(sync.installFromManifest("{}", good, &why));
    EXPECT_EQ(why, QStringLiteral("manifest missing sha256"));
}

// A model that fails its check once moved into place gives the installed one back whole and
// leaves no folder aside.
TEST_F(VoiceModelSyncTest, AModelFailingItsCheckOnceMovedInPutsTheOldOneBack)
{
    ASSERT_TRUE(sync.installFromManifest(modelManifest(good), good));
    // Leaves out the espeak-ng-data folder, so finding phontab afterwards proves that the old
    // model is back as a whole and not mixed with this one.
    const QByteArray next = modelZip({{kFolder + "tokens.txt", "c 0\n"}, {kFolder + "model.onnx", "n"}});
    const QString archiveFile = VoiceModelSync::hostedDir() + QStringLiteral("/next.zip");
    QFile file(archiveFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(next) == next.size());
    // Closing flushes the bytes to disk before the install opens the file by its path.
    file.close();

    ModelInstallPlace place = VoiceModelSync::installPlace();
    const QString target = VoiceModelSync::hostedModelDir();
    // Applies the real check everywhere except at the final folder. The staged model passes, is
    // moved in and fails only there, which is the one case that needs the old model put back.
    place.isValid = [target](const QString& dir) { return dir != target && VoiceModelSync::isValidModelDir(dir); };
    QString why;
    EXPECT_FALSE(installModelArchiveFile(archiveFile, place, 0, &why, nullptr));

    EXPECT_EQ(why, QStringLiteral("committed model missing qualifier files"));
    EXPECT_EQ(installed(QStringLiteral("tokens.txt")), QByteArray("a 0\nb 1\n"));
    EXPECT_EQ(installed(QStringLiteral("espeak-ng-data/phontab")), QByteArray("data"));
    const QStringList left = QDir(VoiceModelSync::hostedDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The exact list rules out more than a leftover staging or backup folder: next.zip has been
    // removed as well.
    EXPECT_EQ(left, (QStringList{".synced-sha256", "vits-piper-en_US-libritts-high"})) << left.join(',').toStdString();
}

TEST(VoiceModelCeiling, TheManifestsSizeSetsTheCeiling)
{
    // A stated size gets headroom, here 100000000 bytes on top of 400000000. With no size the
    // ceiling is 600 MiB, or 629145600, and that also caps a stated 600000000.
    EXPECT_EQ(VoiceModelSync::archiveCeiling(400000000), 500000000);
    EXPECT_EQ(VoiceModelSync::archiveCeiling(0), 629145600);
    EXPECT_EQ(VoiceModelSync::archiveCeiling(600000000), 629145600);
}

// The archive goes to disk as it arrives: while its second half is still on its way, the
// first is already written, never gathered in memory up to the last byte.
TEST_F(VoiceModelSyncTest, TheArchiveIsWrittenToDiskAsItArrives)
{
    constexpr qsizetype kArchive = 16 * 1024 * 1024;
    // Not a real ZIP, which doesn't matter: the second half is held back, so the test ends before
    // there is anything to install.
    const QByteArray archive(kArchive, 'z');
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.script(VoiceModelSync::kManifestPath,
                  {test::replyWithBody(QJsonDocument(QJsonObject{{"archive", "model.zip"},
                                                                 {"sha256", modelDigest(archive)},
                                                                 {"bytes", double(kArchive)}})
                                           .toJson())});
    test::HttpReply halves = test::replyWithBody(archive);
    // The server sends 8 MiB and then goes quiet, which leaves the download open while the bytes
    // written are counted.
    halves.pauseAfter = kArchive / 2;
    // Longer than the test: the second half never comes while it looks.
    halves.pauseMs = 120000;
    server.script("/models/squawk/model.zip", {halves});
    // Has to be in place before checkForUpdates(), so that the sync asks the local server; it
    // lasts until the end of the test.
    testing_support::ScopedEnv backend("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
    const qint64 before = test::processBytesWritten();
    // A negative count would make the difference measured below meaningless.
    ASSERT_GE(before, 0);

    sync.checkForUpdates();

    // The server, in this process too, writes the first half to its socket; the sync's
    // writes of it to disk come on top.
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::processBytesWritten() - before >= kArchive * 3 / 4; }, 20000))
        << test::processBytesWritten() - before << " bytes written while the archive's second half was awaited";
    // The download must still be under way, which shows that the bytes counted were written before
    // the archive was complete.
    EXPECT_TRUE(sync.isBusy());
}

class VoiceModelSyncNetworkTest : public VoiceModelSyncTest, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        VoiceModelSyncTest::SetUp();
        ASSERT_TRUE(startStandin());
    }
    void waitIdle()
    {
        // Waits about 30 seconds at most, with the event loop running so that the transfer can go
        // on. It reports nothing if the sync is still busy then; the checks after the call have to
        // show it.
        for (int i = 0; i < 3000 && sync.isBusy(); ++i)
            QTest::qWait(10);
    }

};

TEST_F(VoiceModelSyncNetworkTest, TheHostedModelIsDownloadedInstalledAndThenUpToDate)
{
    QSignalSpy ready(&sync, &VoiceModelSync::modelReady);
    QSignalSpy failed(&sync, &VoiceModelSync::error);
    sync.checkForUpdates();
    waitIdle();
    ASSERT_EQ(ready.size(), 1) << (failed.isEmpty() ? logText() : failed.first().first().toString().toStdString());
    EXPECT_TRUE(VoiceModelSync::isValidModelDir(VoiceModelSync::hostedModelDir()));
    EXPECT_TRUE(logged("VoiceModelSync: voice model installed at "));
    sync.checkForUpdates();
    waitIdle();
    // modelReady is emitted again although the second check finds the model up to date, so
    // listeners hear of a usable model either way.
    EXPECT_EQ(ready.size(), 2);
    EXPECT_TRUE(logged("VoiceModelSync: hosted voice model up to date"));
}

TEST_F(VoiceModelSyncNetworkTest, AnArchivePastItsCeilingOrStalledIsAbandoned)
{
    const QJsonObject manifest{{"archive", "vits-piper-en_US-libritts-high.zip"}, {"sha256", QString(64, 'a')},
                               {"bytes", 1000}};
    backend->queueReply(QLatin1String(VoiceModelSync::kManifestPath), standin::HttpReply::json(200, manifest));
    QSignalSpy ready(&sync, &VoiceModelSync::modelReady);
    sync.checkForUpdates();
    waitIdle();
    EXPECT_TRUE(logged("VoiceModelSync: archive exceeds size ceiling ("));
    EXPECT_TRUE(logged("VoiceModelSync: archive fetch failed ("));

    // The archive's reply is delayed by 5000 ms, so a limit of 200 ms runs out before the first
    // byte. This manifest states no size, which keeps the ceiling from being the reason.
    sync.setIdleTimeoutMs(200);
    backend->queueReply(QLatin1String(VoiceModelSync::kManifestPath),
                       standin::HttpReply::json(200, QJsonObject{{"archive", "late.zip"}, {"sha256", QString(64, 'b')}}));
    standin::HttpReply late;
    late.body = "zip";
    late.delayMs = 5000;
    backend->queueReply(QStringLiteral("/models/squawk/late.zip"), late);
    sync.checkForUpdates();
    waitIdle();
    EXPECT_TRUE(logged("VoiceModelSync: archive GET idle-timeout — no progress; aborting, keeping prior model"));
    EXPECT_TRUE(ready.isEmpty());

    pointTerminalAt(QStringLiteral("http://127.0.0.1:9"));
    sync.checkForUpdates();
    waitIdle();
    EXPECT_TRUE(logged("VoiceModelSync: manifest unavailable ("));
    EXPECT_TRUE(ready.isEmpty());
}

} // namespace
} // namespace veltrane
