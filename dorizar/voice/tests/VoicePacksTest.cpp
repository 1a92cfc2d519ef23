// Clip packs: the SVPK1 unpacker on hand-made packs, and the manager fetching, verifying
// and installing a language's pack from the backend stand-in over a real socket.
#include "voice/VoicePacks.h"

#include "BackendStandin.h"
#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"
#include "VoiceReplies.h"
#include "VoiceTestApp.h"
#include "StandinOnLoopback.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace veltrane {
namespace {

using standin::buildVoicePack;

// Checks the pack unpacker directly on packs built in memory, then drives the whole download path
// through the process-wide manager. The unpacker cases write a pack into a temporary folder,
// unpack it beside itself, and compare the return value, the reason text and the files left
// behind. The manager cases let a loopback server answer the index and pack requests, call
// ensurePack, spin the event loop until the manager is idle, and read the outcome from signal
// spies and from the disk. Because the manager is shared, each of those cases starts from a reset
// one, and changed limits are put back afterwards.
QByteArray packFill(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The byte pattern depends on the seed and repeats every 256 bytes, as 7 and 256 share no
    // factor. Clips with different seeds differ at each position, so swapped or shifted clips show
    // up in a comparison.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

class VoicePackUnpackTest : public ::testing::Test {
protected:
    // Each call overwrites the same pack.svpk, because WriteOnly truncates. The QFile closes on
    // return, which flushes the bytes before the unpacker opens the path.
    QString writePack(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("pack.svpk"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The fixture does not create this folder, so a successful unpack also shows that the unpacker
    // makes its own destination.
    QString dest() const { return dir.filePath(QStringLiteral("frag")); }
    // Hidden files are listed too, so a leftover whose name starts with a dot also counts. A
    // folder that does not exist gives an empty list.
    QStringList written() const { return QDir(dest()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

TEST_F(VoicePackUnpackTest, TwoClipsUnpackToTheirExactBytes)
{
    const QByteArray a = packFill(1000, 1);
    const QByteArray b = packFill(2345, 2);
    QString lang;
    QString why;
    // The return value is the number of clips written, and the language comes from the pack's own
    // header, since no expected language is passed here.
    EXPECT_EQ(voicepacks::unpackPack(writePack(buildVoicePack(QStringLiteral("de"),
                                                              {{QStringLiteral("de_stop_hit.mp3"), a},
                                                               {QStringLiteral("de_num_42.mp3"), b}})),
                                     dest(), &lang, &why),
              2)
        << why.toStdString();
    EXPECT_EQ(lang, QStringLiteral("de"));
    QFile first(dest() + QStringLiteral("/de_stop_hit.mp3"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), a);
    QFile second(dest() + QStringLiteral("/de_num_42.mp3"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), b);
    EXPECT_EQ(written().size(), 2) << "no .part file remains";
}

TEST_F(VoicePackUnpackTest, BadPacksFailWithTheirReason)
{
    const QByteArray clip = packFill(10, 3);
    // The cut, trailing-byte and carriage-return cases are edits of this one valid pack, so each
    // differs from a good pack in a single way. Cutting 3 bytes leaves 7 of the clip's 10, and
    // mid(6) drops the six bytes of "SVPK1\n".
    const QByteArray good = buildVoicePack(QStringLiteral("de"), {{QStringLiteral("de_a.mp3"), clip}});
    // The oversized entry announces 16777217 bytes, one more than 16 MiB, with no clip data behind
    // it. It must fail as a bad entry and not as truncated, so the size is judged before any clip
    // is read. Trailing bytes are noticed after the last clip is written, which is why that case
    // alone leaves a file.
    struct Case {
        const char* name;
        QByteArray pack;
        QString why;
        QStringList left;  // files in the destination afterwards
    } cases[] = {
        {"climbs out", buildVoicePack(QStringLiteral("de"), {{QStringLiteral("../evil.mp3"), clip}}),
         QStringLiteral("bad entry ../evil.mp3"), {}},
        {"other language's clip", buildVoicePack(QStringLiteral("de"), {{QStringLiteral("fr_x.mp3"), clip}}),
         QStringLiteral("bad entry fr_x.mp3"), {}},
        {"cut inside its clip", good.left(good.size() - 3), QStringLiteral("truncated at de_a.mp3"), {}},
        {"trailing bytes", good + "x", QStringLiteral("trailing bytes after the last clip"), {QStringLiteral("de_a.mp3")}},
        {"English", buildVoicePack(QStringLiteral("en"), {{QStringLiteral("en_a.mp3"), clip}}),
         QStringLiteral("unknown pack language"), {}},
        {"carriage return", QByteArray("SVPK1\r\n") + good.mid(6), QStringLiteral("not a voice pack"), {}},
        {"no entries", buildVoicePack(QStringLiteral("de"), {}), QStringLiteral("empty pack"), {}},
        {"oversized entry", QByteArray("SVPK1\n{\"lang\":\"de\",\"files\":[{\"name\":\"de_a.mp3\",\"size\":16777217}]}\n"),
         QStringLiteral("bad entry de_a.mp3"), {}},
    };
    for (const Case& c : cases) {
        // The trailing-bytes case leaves de_a.mp3 behind, which would otherwise show up in the
        // next case's listing.
        QDir(dest()).removeRecursively();
        QString why;
        // The language output is optional: null is passed for it here and the unpacker still has
        // to reach its verdict.
        EXPECT_EQ(voicepacks::unpackPack(writePack(c.pack), dest(), nullptr, &why), -1) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_EQ(written(), c.left) << c.name;
    }
    // From the destination folder, ../evil.mp3 would land here, one level up, where written() does
    // not look.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil.mp3"))));
    QString why;
    EXPECT_EQ(voicepacks::unpackPack(dir.filePath(QStringLiteral("missing")), dest(), nullptr, &why), -1);
    EXPECT_EQ(why, QStringLiteral("cannot open the pack"));
}

// A pack that claims another language than the one asked for writes nothing at all.
TEST_F(VoicePackUnpackTest, APackOfAnotherLanguageWritesNoClip)
{
    QString why;
    const QByteArray fr = buildVoicePack(QStringLiteral("fr"), {{QStringLiteral("fr_stop.mp3"), packFill(64, 4)}});
    // This pack is well formed and its clip name fits its header, so the expected language in the
    // last argument is the one ground for refusing it.
    EXPECT_EQ(voicepacks::unpackPack(writePack(fr), dest(), nullptr, &why, QStringLiteral("de")), -1);
    EXPECT_EQ(why, QStringLiteral("pack is for fr"));
    EXPECT_TRUE(written().isEmpty());
}

TEST(VoicePackNames, ClipNamesAndCoverage)
{
    EXPECT_TRUE(voicepacks::isPackClipName(QStringLiteral("de"), QStringLiteral("de_num_42.mp3")));
    // The prefix and the extension are both right here, so the characters between them have to be
    // checked as well.
    EXPECT_FALSE(voicepacks::isPackClipName(QStringLiteral("de"), QStringLiteral("de_../x.mp3")));
    EXPECT_FALSE(voicepacks::isPackClipName(QStringLiteral("de"), QStringLiteral("de_x.wav")));
    EXPECT_FALSE(voicepacks::isPackClipName(QStringLiteral("de"), QStringLiteral("fr_x.mp3")));
    // In many regular expression dialects a dollar sign also matches just before a final newline,
    // which would let this name through.
    EXPECT_FALSE(voicepacks::isPackClipName(QStringLiteral("de"), QStringLiteral("de_x.mp3\n"))) << "anchored at the very end";
    // Neither code has an installed pack, yet both count as covered: English, and a code that
    // names no known language. A known pack language such as de is uncovered until its pack is
    // installed.
    EXPECT_TRUE(voicepacks::isLanguageCovered(QStringLiteral("en")));
    EXPECT_TRUE(voicepacks::isLanguageCovered(QStringLiteral("xx")));
}

// -- the manager against the stand-in --

class VoicePackManagerTest : public testing_support::IsolatedHomeFixture, protected testing_support::StandinOnLoopback {
protected:
    // The spies, timers and event loop used by these cases need an application object, so it is
    // made before SetUp runs.
    VoicePackManagerTest() { testing_support::voiceTestApp(); }

    // The base SetUp comes first so that fragRoot() is asked for inside the isolated home. The
    // folder is removed and the manager reset because both could carry over state from an earlier
    // case.
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        QDir(voicepacks::fragRoot()).removeRecursively();
        voicepacks::resetForTesting();
        ASSERT_TRUE(startStandin());
    }
    void TearDown() override
    {
        // The manager outlives the case, so a 300 ms time-out or a 1000-byte ceiling left in place
        // would break the downloads of later cases.
        manager().setPackIdleTimeoutMs(voicepacks::kPackIdleTimeoutMs);
        manager().setPackCeilingBytes(voicepacks::kMaxPackBytes);
        QDir(voicepacks::fragRoot()).removeRecursively();
        IsolatedHomeFixture::TearDown();
    }

    static voicepacks::Manager& manager() { return voicepacks::Manager::instance(); }
    static QString sha(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    void publish(const QString& lang, const QString& sha256, const QString& url)
    {
        backend->queueReply(QLatin1String(standin::kVoicePacksPath),
                           standin::HttpReply::json(200, QJsonObject{{QStringLiteral("packs"),
                                                                      QJsonObject{{lang, QJsonObject{{"sha256", sha256},
                                                                                                    {"url", url}}}}}}));
    }
    // Runs until the manager is idle again; the outcome signals are spied by the caller.
    static void waitIdle()
    {
        // Waits up to 400 × 25 ms = 10 s while events are processed. Running out of time is not
        // reported here; the caller's checks on its spies catch it. ensurePack must make the
        // manager busy before it returns, or this loop would end at once.
        for (int i = 0; i < 400 && !manager().isIdle(); ++i)
            QTest::qWait(25);
    }

};

TEST_F(VoicePackManagerTest, PublishedPackIsVerifiedInstalledAndNotFetchedTwice)
{
    QSignalSpy ready(&manager(), &voicepacks::Manager::packReady);
    QSignalSpy failed(&manager(), &voicepacks::Manager::packFailed);
    EXPECT_FALSE(voicepacks::isLanguageCovered(QStringLiteral("de")));
    manager().ensurePack(QStringLiteral("de"));
    // The second request arrives while the first is under way and must join it: one packReady is
    // expected, not two.
    manager().ensurePack(QStringLiteral("de"));
    waitIdle();
    ASSERT_EQ(ready.size(), 1) << (failed.isEmpty() ? std::string() : failed.first().at(1).toString().toStdString());
    EXPECT_EQ(ready.first().first().toString(), QStringLiteral("de"));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(voicepacks::fragRoot() + QStringLiteral("/de_num_42.mp3")));
    EXPECT_FALSE(QFileInfo::exists(voicepacks::fragRoot() + QStringLiteral("/.download-de.svpk")));
    QFile marker(voicepacks::packMarkerPath(QStringLiteral("de")));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    // The marker holds exactly the pack's lower-case hex SHA-256, without a newline. A later run
    // compares it with the published digest.
    EXPECT_EQ(QString::fromLatin1(marker.readAll()), sha(standin::voicePackBytes(QStringLiteral("de"))));
    EXPECT_TRUE(voicepacks::isLanguageCovered(QStringLiteral("de")));
    EXPECT_TRUE(logged("voice pack de: 113 clips installed"));

    // The next run finds the marker current: nothing is downloaded, nothing is said.
    voicepacks::resetForTesting();
    manager().ensurePack(QStringLiteral("de"));
    waitIdle();
    // The spies were not cleared, so a count still at 1 means that the second run emitted nothing.
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(logged("voice pack de is current"));
}

TEST_F(VoicePackManagerTest, UnusableIndexEntriesAndBadDownloadsFail)
{
    const QByteArray de = standin::voicePackBytes(QStringLiteral("de"));
    const QString url = QStringLiteral("/dorizar/voice/packs/de.svpk");
    // The index faults are a digest one character short of 64 and a missing address. The wrong
    // digest is a full-length one of other bytes, so it is noticed after the download. The address
    // starting with @ matters because, joined to a host, it would turn that host into user info
    // and send the request to another server.
    struct Case {
        const char* name;
        QString sha256;
        QString url;
        QString why;
    } cases[] = {
        {"63 characters", sha(de).left(63), url, QStringLiteral("no pack published")},
        {"no url", sha(de), QString(), QStringLiteral("no pack published")},
        {"wrong digest", sha("other"), url, QStringLiteral("checksum mismatch")},
        {"not a path", sha(de), QStringLiteral("@evil.invalid/de.svpk"), QStringLiteral("bad pack address")},
    };
    for (const Case& c : cases) {
        // Each case asks for de again, so the manager must forget the previous failure first.
        voicepacks::resetForTesting();
        publish(QStringLiteral("de"), c.sha256, c.url);
        QSignalSpy failed(&manager(), &voicepacks::Manager::packFailed);
        manager().ensurePack(QStringLiteral("de"));
        waitIdle();
        ASSERT_EQ(failed.size(), 1) << c.name;
        EXPECT_EQ(failed.first().at(1).toString(), c.why) << c.name;
        EXPECT_FALSE(QFileInfo::exists(voicepacks::packMarkerPath(QStringLiteral("de")))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(voicepacks::fragRoot() + QStringLiteral("/.download-de.svpk"))) << c.name;
        // The checksum is compared before unpacking, so a mismatch must leave no clip behind.
        EXPECT_FALSE(QFileInfo::exists(voicepacks::fragRoot() + QStringLiteral("/de_num_00.mp3"))) << c.name;
    }
}

// A published digest in capitals matches the file's lower-case digest.
TEST_F(VoicePackManagerTest, UpperCaseDigestMatches)
{
    publish(QStringLiteral("fr"), sha(standin::voicePackBytes(QStringLiteral("fr"))).toUpper(),
            QStringLiteral("/dorizar/voice/packs/fr.svpk"));
    QSignalSpy ready(&manager(), &voicepacks::Manager::packReady);
    manager().ensurePack(QStringLiteral("fr"));
    waitIdle();
    EXPECT_EQ(ready.size(), 1);
}

// A pack whose bytes stop coming is abandoned after the idle time-out, and its partial
// download goes.
// The packs' folder is made, and the download opened, written and committed, by the pack
// files' thread, never by the GUI thread.
TEST_F(VoicePackManagerTest, APacksDownloadTouchesNoFileOnTheGuiThread)
{
    // The folder has to be absent at the start, so that creating it is part of the work being
    // recorded.
    ASSERT_FALSE(QFileInfo::exists(voicepacks::fragRoot()));
    const testing_support::FileCallerRecorder calls(voicepacks::fragRoot().toUtf8());
    QSignalSpy ready(&manager(), &voicepacks::Manager::packReady);
    QSignalSpy failed(&manager(), &voicepacks::Manager::packFailed);
    manager().ensurePack(QStringLiteral("de"));
    waitIdle();
    ASSERT_EQ(ready.size(), 1) << (failed.isEmpty() ? std::string() : failed.first().at(1).toString().toStdString());

    // An empty list means something only because packReady has already shown that a pack was
    // fetched and installed.
    EXPECT_EQ(calls.listed(), "");
}

TEST_F(VoicePackManagerTest, AStalledDownloadIsAbandoned)
{
    manager().setPackIdleTimeoutMs(300);
    standin::HttpReply stalled;
    // The body is the correct pack, so the 5000 ms delay against the 300 ms limit is the sole
    // cause of failure.
    stalled.body = standin::voicePackBytes(QStringLiteral("es"));
    stalled.delayMs = 5000;
    backend->queueReply(QStringLiteral("/dorizar/voice/packs/es.svpk"), stalled);
    QSignalSpy failed(&manager(), &voicepacks::Manager::packFailed);
    manager().ensurePack(QStringLiteral("es"));
    waitIdle();
    ASSERT_EQ(failed.size(), 1);
    // The reason gives whole seconds, and 300 ms comes out as 0.
    EXPECT_EQ(failed.first().at(1).toString(), QStringLiteral("no data for 0 s"));
    EXPECT_FALSE(QFileInfo::exists(voicepacks::fragRoot() + QStringLiteral("/.download-es.svpk")));
}

TEST_F(VoicePackManagerTest, APackPastTheCeilingIsAbandoned)
{
    manager().setPackCeilingBytes(1000);
    QSignalSpy failed(&manager(), &voicepacks::Manager::packFailed);
    manager().ensurePack(QStringLiteral("it"));
    waitIdle();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(1).toString(), QStringLiteral("pack larger than 1000 bytes"));
    EXPECT_FALSE(QFileInfo::exists(voicepacks::fragRoot() + QStringLiteral("/.download-it.svpk")));
    EXPECT_FALSE(QFileInfo::exists(voicepacks::packMarkerPath(QStringLiteral("it"))));
}

} // namespace
} // namespace veltrane
