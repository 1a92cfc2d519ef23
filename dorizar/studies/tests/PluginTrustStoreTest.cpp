/*
 * Checks the plug-in trust store against real files: a library's bytes are hashed, the digest is
 * held in memory, and a JSON file at the store's path carries the set to the next store that loads
 * it. Saves run on the file writer's thread, so a test calls waitForFilesBehind() between a change
 * and a look at the file. A second store on the same path shows what reached the disk, apart from
 * what the first one holds in memory.
 */
#include "studies/PluginTrustStore.h"

#include "services/FileWriteBehind.h"

#include "GuiThreadWorkRecorder.h"
#include "StudyPluginTestSupport.h"

#include <string>

namespace veltrane {
namespace {

using studies::PluginTrustStore;
using testing_support::fileBytes;
using testing_support::writeBytes;

// SHA-256 of "abc".
const QString kAbcDigest = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

class PluginTrustStoreTest : public testing_support::StudyPluginFixture {
protected:
    // Sets the path but loads nothing: a test that wants the file's content calls load() itself.
    // Two calls with one name give separate stores on the same file.
    PluginTrustStore storeAt(const QString& name) const
    {
        PluginTrustStore store;
        store.setPath(folder(QStringLiteral("user")) + QLatin1Char('/') + name);
        return store;
    }
};

TEST_F(PluginTrustStoreTest, DigestIsLowerCaseHexOfTheBytesAndEmptyWhenUnreadable)
{
    const QString path = folder(QStringLiteral("user")) + QStringLiteral("/abc.so");
    writeBytes(path, "abc");

    EXPECT_EQ(studies::fileSha256Hex(path), kAbcDigest);
    EXPECT_EQ(studies::sha256Hex("abc"), kAbcDigest);
    EXPECT_TRUE(studies::fileSha256Hex(path + QStringLiteral(".missing")).isEmpty());
}

struct TrustFileCase {
    const char* name;
    const char* content;  // null: no file
    bool trustsAbc;
    // Whether the loaded set answers yes to an empty digest, which is what an array entry that
    // isn't a string turns into.
    bool holdsEmptyDigest;
};

class PluginTrustFileTest : public PluginTrustStoreTest, public ::testing::WithParamInterface<TrustFileCase> {};

TEST_P(PluginTrustFileTest, LoadReadsOnlyTheTrustedArray)
{
    const TrustFileCase& c = GetParam();
    PluginTrustStore store = storeAt(QStringLiteral("trusted.json"));
    // The table spells the digest as ABC or UPPER, and the real one is put in here. Neither
    // replacement disturbs the other, as the match is case-sensitive and the digest is lower-case
    // hex. A null content writes nothing, so load() meets a missing file.
    if (c.content)
        writeBytes(store.path(), QByteArray(c.content)
                                     .replace("ABC", kAbcDigest.toLatin1())
                                     .replace("UPPER", kAbcDigest.toUpper().toLatin1()));

    store.load();

    EXPECT_EQ(store.contains(kAbcDigest), c.trustsAbc);
    EXPECT_EQ(store.contains(QString()), c.holdsEmptyDigest);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PluginTrustFileTest,
    ::testing::Values(TrustFileCase{"Listed", R"({"trusted": ["ABC"], "other": 1})", true, false},
                      TrustFileCase{"NonStringsBecomeEmpty", R"({"trusted": [1, {"a": 2}]})", false, true},
                      TrustFileCase{"UpperCaseMatchesNothing", R"({"trusted": ["UPPER"]})", false, false},
                      TrustFileCase{"NotAnObject", R"(["ABC"])", false, false},
                      TrustFileCase{"Malformed", R"({"trusted": ["ABC")", false, false},
                      TrustFileCase{"Missing", nullptr, false, false}),
    [](const ::testing::TestParamInfo<TrustFileCase>& info) { return std::string(info.param.name); });

TEST_F(PluginTrustStoreTest, TrustSavesIndentedFileThatLoadsBack)
{
    const QString library = folder(QStringLiteral("user")) + QStringLiteral("/abc.so");
    writeBytes(library, "abc");
    PluginTrustStore store = storeAt(QStringLiteral("trusted.json"));

    store.trust(library);

    // trust() returns before the file exists, so reading it without this wait would race the
    // writer.
    waitForFilesBehind();

    // The exact bytes are pinned: four spaces for each level, one digest to a line and a newline
    // at the end.
    EXPECT_EQ(fileBytes(store.path()), "{\n    \"trusted\": [\n        \"" + kAbcDigest.toLatin1() + "\"\n    ]\n}\n");
    PluginTrustStore reloaded = storeAt(QStringLiteral("trusted.json"));
    reloaded.load();
    EXPECT_TRUE(reloaded.contains(kAbcDigest));
}

// A trader's trust is held at once and written on the file writer's thread: the GUI thread
// makes no file call on the store's file.
TEST_F(PluginTrustStoreTest, TrustIsHeldAtOnceAndWrittenOffTheGuiThread)
{
    // Kept outside the user folder, so that reading the library to hash it doesn't count as a call
    // on the store's folder.
    const QString library = folder(QStringLiteral("libraries")) + QStringLiteral("/abc.so");
    writeBytes(library, "abc");
    PluginTrustStore store = storeAt(QStringLiteral("trusted.json"));
    // Named before the watch: the helper makes the folder.
    const QByteArray userFolder = QFile::encodeName(folder(QStringLiteral("user")));
    {
        // The recorder lives just for this block; the reload further down reads the store's file
        // on this thread and must not be counted.
        const testing_support::FileCallRecorder recorder;
        store.trust(library);
        EXPECT_TRUE(store.contains(kAbcDigest));
        EXPECT_EQ(recorder.callsOn(userFolder), 0)
            << "the trust store was written on the GUI thread";
    }
    waitForFilesBehind();
    PluginTrustStore reloaded = storeAt(QStringLiteral("trusted.json"));
    reloaded.load();
    EXPECT_TRUE(reloaded.contains(kAbcDigest));
}

TEST_F(PluginTrustStoreTest, TrustWritesOnlyWhenTheSetChanges)
{
    const QString user = folder(QStringLiteral("user"));
    writeBytes(user + QStringLiteral("/one.so"), "abc");
    writeBytes(user + QStringLiteral("/same-bytes.so"), "abc");
    PluginTrustStore store = storeAt(QStringLiteral("trusted.json"));
    store.trust(user + QStringLiteral("/one.so"));
    waitForFilesBehind();
    // With the file gone, a further save would show itself by making it again.
    ASSERT_TRUE(QFile::remove(store.path()));

    // Another file name but the same bytes, so the digest is already in the set and nothing is
    // saved.
    store.trust(user + QStringLiteral("/same-bytes.so"));

    waitForFilesBehind();
    // This file was not made, so its digest is empty. An empty digest must stay out of the set, or
    // every unreadable library would match it.
    store.trust(user + QStringLiteral("/unreadable.so"));
    waitForFilesBehind();

    EXPECT_FALSE(QFile::exists(store.path()));
    EXPECT_FALSE(store.contains(QString()));
}

TEST_F(PluginTrustStoreTest, RevokeForgetsOnlyTheCurrentBytes)
{
    const QString user = folder(QStringLiteral("user"));
    const QString library = user + QStringLiteral("/lib.so");
    writeBytes(library, "abc");
    PluginTrustStore store = storeAt(QStringLiteral("trusted.json"));
    store.trust(library);
    waitForFilesBehind();
    // From here the path holds bytes whose digest was not trusted, while the set still holds the
    // digest of "abc".
    writeBytes(library, "changed");
    ASSERT_TRUE(QFile::remove(store.path()));

    // Revoking hashes what the file holds now, finds that digest absent, and so neither changes
    // the set nor saves.
    store.revoke(library);

    waitForFilesBehind();
    EXPECT_TRUE(store.contains(kAbcDigest)) << "its new bytes were never trusted";
    EXPECT_FALSE(QFile::exists(store.path()));

    // With the trusted bytes back in place the same call finds the digest, removes it and writes
    // the file again, now with an empty array.
    writeBytes(library, "abc");
    store.revoke(library);
    waitForFilesBehind();
    EXPECT_FALSE(store.contains(kAbcDigest));
    EXPECT_EQ(fileBytes(store.path()), "{\n    \"trusted\": [\n    ]\n}\n");
}

TEST_F(PluginTrustStoreTest, FailedWriteKeepsTheOldFileAndSaysSo)
{
    const QString user = folder(QStringLiteral("user"));
    writeBytes(user + QStringLiteral("/one.so"), "abc");
    // Other bytes than one.so, so the two stores hold different digests.
    writeBytes(user + QStringLiteral("/two.so"), "def");
    PluginTrustStore store = storeAt(QStringLiteral("trusted.json"));
    store.trust(user + QStringLiteral("/one.so"));
    waitForFilesBehind();
    const QByteArray before = fileBytes(store.path());
    // A folder in the file's place can't be replaced by the save.
    PluginTrustStore blocked = storeAt(QStringLiteral("blocked.json"));
    QDir().mkpath(blocked.path());

    blocked.trust(user + QStringLiteral("/two.so"));

    waitForFilesBehind();

    // The failed save doesn't take back the trust: it holds in memory for as long as this store
    // lives.
    EXPECT_TRUE(blocked.contains(studies::fileSha256Hex(user + QStringLiteral("/two.so"))));
    EXPECT_TRUE(QFileInfo(blocked.path()).isDir());
    EXPECT_EQ(fileBytes(store.path()), before);
    EXPECT_TRUE(logged("ERROR plugin trust store: could not write " + blocked.path().toStdString())) << logText();
}

TEST_F(PluginTrustStoreTest, UnreadableFileIsLeftAsItWas)
{
    PluginTrustStore store = storeAt(QStringLiteral("trusted.json"));
    // ABC stands here as it is, with no digest put in. The missing brackets make the parse fail,
    // and the byte comparison below shows that load() doesn't tidy or replace such a file.
    writeBytes(store.path(), "{\"trusted\": [\"ABC\"");

    store.load();

    EXPECT_FALSE(store.contains(QString()));
    EXPECT_EQ(fileBytes(store.path()), "{\"trusted\": [\"ABC\"");
}

TEST_F(PluginTrustStoreTest, WithoutAPathNothingIsWritten)
{
    const QString library = folder(QStringLiteral("user")) + QStringLiteral("/abc.so");
    writeBytes(library, "abc");
    PluginTrustStore store;

    store.trust(library);

    waitForFilesBehind();

    EXPECT_TRUE(store.contains(kAbcDigest));
    // The library is the one file in the folder, so no store file was written under some fallback
    // name.
    EXPECT_EQ(QDir(folder(QStringLiteral("user"))).entryList(QDir::Files), QStringList{QStringLiteral("abc.so")});
}

} // namespace
} // namespace veltrane
