/*
 * Checks where a secret ends up and where it is read from: the keychain first, and a scrambled INI
 * file when the keychain fails, hangs or does not have the entry. A fake keychain is steered by
 * its mode and entries, and results are judged by the returned value, the fake's entries, the raw
 * file and the log lines. Under Wine a write goes to both places. The blocking calls and their
 * asynchronous forms must agree, and the asynchronous ones must keep file work off the GUI thread.
 * The Wine override and the timeout outlive a test, so TearDown puts them back.
 */
#include "services/CredentialStore.h"
#include "services/SettingsBehind.h"

#include "AuthTestSupport.h"
#include "GuiThreadWorkRecorder.h"
#include "ScopedSettingsStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace veltrane {
namespace {

using namespace auth_test;
using namespace credential_detail;
using Mode = FakeKeychain::Mode;

// Well under a second on purpose: the log gives the timeout in whole seconds, and the tests expect
// "timed out after 0s". At 1000 or more those lines would read differently.
constexpr int kShortTimeoutMs = 150;

class CredentialStoreTest : public IsolatedServicesTest {
protected:
    void TearDown() override
    {
        // nullopt takes the override away, so the next test gets the real host detection instead
        // of the last forced answer.
        setWineHostForTest(std::nullopt);
        setKeychainTimeoutMs(kDefaultKeychainTimeoutMs);
        IsolatedServicesTest::TearDown();
    }

    static QByteArray rawFallbackBytes(const QString& name)
    {
        // Gives the bytes as stored, still scrambled, and an empty array when there is no such
        // entry. fallbackRead is the one that returns the plain value.
        return QSettings(fallbackStorePath(), QSettings::IniFormat)
            .value(QStringLiteral("authfallback/") + name)
            .toByteArray();
    }
};

TEST_F(CredentialStoreTest, ValueWrittenToAWorkingKeychainReadsBackFromItAlone)
{
    // Pinned to false, since under Wine the value would also be copied to the file and the check
    // for an empty entry would fail.
    setWineHostForTest(false);
    ASSERT_TRUE(keychainWrite("veltrane-data-token", "aaa.bbb.ccc"));

    EXPECT_EQ(keychain_.entries.at("veltrane-data-token"), "aaa.bbb.ccc");
    EXPECT_TRUE(rawFallbackBytes("veltrane-data-token").isEmpty());
    EXPECT_EQ(keychainRead("veltrane-data-token"), QString("aaa.bbb.ccc"));
    EXPECT_FALSE(logged("loaded from fallback store"));
}

TEST_F(CredentialStoreTest, FallbackFileTakesTheValueWhenTheKeychainFailsOrIsUnderWine)
{
    // keychainHolds tells whether the fake has the entry after the write. It also decides the
    // read: where it is true, the keychain answers and no fallback line may be logged.
    struct Case {
        const char* name;
        Mode mode;
        bool wine;
        const char* line;
        const char* errorText;
        bool keychainHolds;
    };
    const Case cases[] = {
        {"failing keychain", Mode::Fails, false, "INFO  keychain: 'entry' persisted via keychain-failure fallback",
         "No keyring daemon", false},
        {"Wine with a working keychain", Mode::Works, true, "INFO  keychain: 'entry' persisted via Wine fallback", "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows through all cases, so each one searches from here on and cannot be
        // satisfied by a line from the case before.
        const std::size_t logStart = logText().size();
        keychain_.entries.clear();
        keychain_.mode = c.mode;
        setWineHostForTest(c.wine);
        QString errorText;

        ASSERT_TRUE(keychainWrite("entry", "s3cret-value", &errorText));

        // The write succeeds and still reports the keychain's error: the text tells why the
        // fallback was used, not that the value was lost. Under Wine the keychain worked, so it is
        // empty.
        EXPECT_EQ(errorText, QString(c.errorText));
        EXPECT_EQ(keychain_.entries.count("entry") == 1, c.keychainHolds);
        EXPECT_FALSE(rawFallbackBytes("entry").isEmpty());
        EXPECT_EQ(fallbackRead("entry"), QString("s3cret-value"));
        EXPECT_TRUE(logged(c.line, logStart)) << logText();
        // Compared as two booleans, so the warning must be there when the keychain failed and must
        // be missing when the file was written for Wine.
        EXPECT_EQ(logged("WARN  keychain: unavailable for 'entry' (No keyring daemon) — writing the fallback store",
                         logStart),
                  c.mode == Mode::Fails)
            << logText();
        EXPECT_FALSE(logged("not persisted", logStart)) << logText();
        // Reads still ask the keychain first; a working one answers without the fallback.
        EXPECT_EQ(keychainRead("entry"), QString("s3cret-value"));
        EXPECT_EQ(logged("keychain: 'entry' loaded from fallback store", logStart), !c.keychainHolds) << logText();
    }
}

TEST_F(CredentialStoreTest, HungKeychainTimesOutOnWriteAndAgainOnReadBeforeTheFileAnswers)
{
    keychain_.mode = Mode::Hangs;
    setKeychainTimeoutMs(kShortTimeoutMs);
    QElapsedTimer clock;

    clock.start();
    EXPECT_TRUE(keychainWrite("veltrane-refresh-token", "refresh-123"));
    EXPECT_GE(clock.elapsed(), kShortTimeoutMs);
    EXPECT_TRUE(logged("WARN  keychain: job for 'veltrane-refresh-token' timed out after 0s — treating as error, "
                       "fallback store takes over"));
    EXPECT_TRUE(logged("keychain: 'veltrane-refresh-token' persisted via keychain-failure fallback"));

    clock.restart();
    EXPECT_EQ(keychainRead("veltrane-refresh-token"), QString("refresh-123"));
    EXPECT_GE(clock.elapsed(), kShortTimeoutMs);
    // One job for the write and one for the read: a timeout on the write does not make the read
    // skip the keychain, so it waits the full time again.
    EXPECT_EQ(keychain_.jobs, 2);
    EXPECT_TRUE(logged("keychain: 'veltrane-refresh-token' loaded from fallback store"));
}

// Answers through the fake keychain and counts the jobs that were waiting at once.
class OverlapKeychain final : public KeychainBackend {
public:
    explicit OverlapKeychain(FakeKeychain& answers) : answers_(answers) {}
    void start(KeychainOperation operation, const QString& service, const QString& key, const QString& value,
               Done done) override
    {
        // Counted before the job is passed on, so an answer given from inside start() cannot bring
        // the number below zero.
        mostAtOnce = std::max(mostAtOnce, ++waiting_);
        // The wrapper holds a pointer to this object, which therefore has to live until the last
        // answer. It counts down before calling done, so a job started from done is not taken for
        // one running alongside.
        answers_.start(operation, service, key, value, [this, done = std::move(done)](const KeychainResult& result) {
            --waiting_;
            done(result);
        });
    }
    int mostAtOnce = 0;

private:
    // Borrowed from the fixture, not owned; it does the answering while this class counts.
    FakeKeychain& answers_;
    int waiting_ = 0;
};

// The sign-in's three entries are read in one wait: the keychain's answer, else the
// fallback file's, in the order asked; hung jobs all run out in the same wait.
TEST_F(CredentialStoreTest, ReadAllWaitsOnceForEveryJobAndAnswersEachName)
{
    OverlapKeychain overlap(keychain_);
    setKeychainBackend(&overlap);
    // One name is in the keychain, one in the file and one nowhere, so the three results show each
    // source in turn: keychain value, file value, nullopt. They are matched to the names by
    // position.
    keychain_.entries["veltrane-data-token"] = "aaa.bbb.ccc";
    ASSERT_TRUE(fallbackWrite("veltrane-refresh-token", "refresh-123"));
    const QStringList names{"veltrane-data-token", "veltrane-refresh-token", "veltrane-role"};

    const auto values = keychainReadAll(names);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], QString("aaa.bbb.ccc"));
    EXPECT_EQ(values[1], QString("refresh-123"));
    EXPECT_EQ(values[2], std::nullopt);
    EXPECT_EQ(overlap.mostAtOnce, 3) << "each job waited for on its own";
    EXPECT_TRUE(logged("keychain: 'veltrane-refresh-token' loaded from fallback store"));

    keychain_.mode = Mode::Hangs;
    setKeychainTimeoutMs(kShortTimeoutMs);
    // A fresh counter is needed because mostAtOnce never goes down: the first one already stands
    // at 3.
    OverlapKeychain hungOverlap(keychain_);
    setKeychainBackend(&hungOverlap);
    const auto hung = keychainReadAll(names);
    EXPECT_EQ(hungOverlap.mostAtOnce, 3) << "a timeout per entry";
    EXPECT_EQ(hung[1], QString("refresh-123"));
    for (const QString& name : names)
        EXPECT_TRUE(logged(QStringLiteral("WARN  keychain: job for '%1' timed out after 0s").arg(name).toStdString()))
            << name.toStdString();
}

// The asynchronous calls answer from the event loop as the blocking ones would, a hung
// keychain at the timeout.
TEST_F(CredentialStoreTest, AsynchronousCallsAnswerFromTheEventLoopAndAHungKeychainAtTheTimeout)
{
    // The delay keeps the answer from arriving before the check that nothing has been written yet.
    keychain_.answerDelayMs = 5;
    QObject caller;
    // The optional tells "not called yet" apart from a call that reported false.
    std::optional<std::pair<bool, QString>> written;
    keychainWriteAsync("entry", "value-1", &caller, [&](bool kept, const QString& errorText) {
        written = std::make_pair(kept, errorText);
    });
    EXPECT_FALSE(written) << "the keychain has not answered yet";
    ASSERT_TRUE(waitUntil([&] { return written.has_value(); }));
    EXPECT_TRUE(written->first);
    EXPECT_TRUE(written->second.isEmpty());
    EXPECT_EQ(keychain_.entries.at("entry"), QString("value-1"));

    keychain_.mode = Mode::Hangs;
    setKeychainTimeoutMs(kShortTimeoutMs);
    ASSERT_TRUE(fallbackWrite("kept-aside", "from-the-file"));
    std::optional<std::vector<std::optional<QString>>> read;
    keychainReadAllAsync({"kept-aside", "entry"}, &caller, [&](const std::vector<std::optional<QString>>& values) {
        read = values;
    });
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0], QString("from-the-file"));
    // The value written above went to a working keychain, which leaves no copy in the file. With
    // the keychain hanging there is no source left for "entry", while "kept-aside" was put in the
    // file and is found.
    EXPECT_EQ((*read)[1], std::nullopt);
    EXPECT_TRUE(logged("WARN  keychain: job for 'kept-aside' timed out after 0s"));
}

// A name the keychain cannot answer is read from the fallback file off the GUI thread, the
// caller told the file's value.
TEST_F(CredentialStoreTest, AnAsynchronousReadTheKeychainCannotAnswerReadsTheFallbackFileOffTheGuiThread)
{
    struct Case {
        const char* name;
        Mode mode;
    };
    // An error and a plain "not found" are different answers from the keychain, but both must lead
    // to the file.
    const Case cases[] = {{"the keychain fails", Mode::Fails}, {"the keychain holds no such entry", Mode::Works}};
    ASSERT_TRUE(fallbackWrite("kept-aside", "from-the-file"));
    // The folder is counted rather than the file, so that a lock or temporary file beside it would
    // be noticed as well.
    const QByteArray folder = QFile::encodeName(QFileInfo(fallbackStorePath()).absolutePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keychain_.mode = c.mode;
        QObject caller;
        std::optional<std::vector<std::optional<QString>>> read;
        int guiCalls = 0;
        {
            // The recorder lives only for this block. Its count is copied out before it goes, and
            // the file written further up is outside what it saw.
            const testing_support::FileCallRecorder calls;
            keychainReadAllAsync({"kept-aside"}, &caller,
                                 [&](const std::vector<std::optional<QString>>& values) { read = values; });
            ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
            guiCalls = calls.callsOn(folder);
        }
        EXPECT_EQ(guiCalls, 0);
        ASSERT_EQ(read->size(), 1u);
        EXPECT_EQ(read->front(), QString("from-the-file"));
    }
}

// With the keychain failing, the fallback file is created, written and synced off the GUI
// thread; the caller hears what came of it once the file holds the value, or could not.
TEST_F(CredentialStoreTest, AsynchronousWriteFillsTheFallbackFileOffTheGuiThreadAndTellsWhatItCameTo)
{
    struct Case {
        const char* name;
        bool fileWritable;
    };
    const Case cases[] = {{"the file takes the value", true}, {"a folder where the file should be", false}};
    keychain_.mode = Mode::Fails;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t logStart = logText().size();
        // Clears what an earlier case left: the value found later must come from this write, and a
        // folder of the same name can only be made once the file is gone.
        QFile::remove(fallbackStorePath());
        if (!c.fileWritable) {
            ASSERT_TRUE(QDir().mkpath(fallbackStorePath()));
        }
        QObject caller;
        std::optional<std::pair<bool, QString>> told;
        std::optional<QString> fileHeld;
        const testing_support::FileCallRecorder calls;

        keychainWriteAsync("entry", "value-1", &caller, [&](bool kept, const QString& errorText) {
            told = std::make_pair(kept, errorText);
            // Read inside the callback, not after it, which proves the order: the value is already
            // in the file at the moment the caller is told.
            fileHeld = fallbackRead("entry");
        });
        ASSERT_TRUE(waitUntil([&] { return told.has_value(); }));

        EXPECT_EQ(calls.callsOn("authfallback.ini"), 0);
        EXPECT_EQ(told->first, c.fileWritable) << "a value kept nowhere is a failed write";
        // The keychain's error is passed on in both cases. Whether the value was kept is told by
        // the flag alone.
        EXPECT_EQ(told->second, QString("No keyring daemon"));
        EXPECT_EQ(fileHeld, c.fileWritable ? std::optional<QString>("value-1") : std::nullopt)
            << "told only once the file holds it";
        EXPECT_TRUE(logged("WARN  keychain: unavailable for 'entry'", logStart)) << logText();
        if (c.fileWritable) {
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(fallbackStorePath()).constData(), &info), 0);
            // The mask drops the file type bits and leaves the permissions: read and write for the
            // owner, nothing for group and others.
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        } else {
            // The folder stands where the store's file belongs, so it is taken away again before
            // anything else needs that path.
            EXPECT_TRUE(QDir(fallbackStorePath()).removeRecursively());
        }
    }
}

TEST_F(CredentialStoreTest, FallbackFileIsPrivateAndHoldsNoPlainText)
{
    keychain_.mode = Mode::Fails;
    ASSERT_TRUE(keychainWrite("broker-secret", "plain-secret-text"));

    const QString path = fallbackStorePath();
    EXPECT_EQ(QFileInfo(path).fileName(), "authfallback.ini");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file is searched, not just the entry. Only the value is scrambled; the entry's
    // name is the key it is stored under.
    EXPECT_FALSE(file.readAll().contains("plain-secret-text"));
}

TEST_F(CredentialStoreTest, UnwritableFallbackFileIsReportedAsAFailedWrite)
{
    keychain_.mode = Mode::Fails;
    // A folder at this path makes opening the file fail for any account, also for root, which
    // changed permissions would not stop.
    ASSERT_TRUE(QDir().mkpath(fallbackStorePath())); // a folder where the file should be

    // The keychain failed and the file could not take over, so nothing holds the value and the
    // write must say so.
    EXPECT_FALSE(keychainWrite("entry", "value"));
    EXPECT_EQ(keychainRead("entry"), std::nullopt);
}

TEST_F(CredentialStoreTest, ReadAndDeleteCoverTheDefaultSettingsStore)
{
    keychain_.mode = Mode::Works;
    // The scrambled value is put in the default settings, not in the fallback file. Reading has to
    // look there too, and deleting has to clear it there, or the old secret would come back on the
    // next read.
    writeSettingBehind(QStringLiteral("authfallback/legacy"), scrambleFallbackValue("old-value", "legacy"));

    EXPECT_EQ(keychainRead("legacy"), QString("old-value"));
    EXPECT_TRUE(keychainDelete("legacy"));
    EXPECT_FALSE(settingValue(QStringLiteral("authfallback/legacy")).isValid());
    EXPECT_EQ(keychainRead("legacy"), std::nullopt);
}

TEST_F(CredentialStoreTest, DeleteReportsTheKeychainButAlwaysClearsTheFallback)
{
    struct Case {
        const char* name;
        Mode mode;
        bool keychainHolds;
        bool expected;
    };
    // A missing entry counts as deleted, since the result is the same. A failing keychain gives
    // false, because the entry may still be in it, but the fallback copy must be gone even then.
    const Case cases[] = {
        {"entry in the keychain", Mode::Works, true, true},
        {"entry nowhere (not found)", Mode::Works, false, true},
        {"keychain failing", Mode::Fails, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keychain_.mode = c.mode;
        keychain_.entries.clear();
        if (c.keychainHolds)
            keychain_.entries["entry"] = "kept";
        ASSERT_TRUE(fallbackWrite("entry", "kept"));

        EXPECT_EQ(keychainDelete("entry"), c.expected);
        EXPECT_EQ(keychain_.entries.count("entry"), 0u);
        EXPECT_EQ(fallbackRead("entry"), std::nullopt);
    }
}

TEST_F(CredentialStoreTest, ScramblingUsesThePrefixForShortValuesAndTheNameBeyondIt)
{
    // The pad is a prefix of 23 bytes followed by the entry's name, combined with the value by
    // exclusive or. A value of 23 bytes never gets past the prefix, so the name makes no
    // difference; one of 40 bytes does from index 23 on.
    const QByteArray shortValue(23, 'x');
    const QByteArray longValue(40, 'x');

    EXPECT_EQ(scrambleFallbackValue(shortValue, "alpha"), scrambleFallbackValue(shortValue, "beta"));
    EXPECT_NE(scrambleFallbackValue(longValue, "alpha"), scrambleFallbackValue(longValue, "beta"));
    EXPECT_NE(scrambleFallbackValue(shortValue, "alpha"), shortValue);
    // Exclusive or undoes itself, so one function both scrambles and restores, provided the name
    // is the same both times.
    EXPECT_EQ(scrambleFallbackValue(scrambleFallbackValue(longValue, "alpha"), "alpha"), longValue);
    // Byte 24 meets the name's first byte.
    EXPECT_EQ(scrambleFallbackValue(longValue, "alpha").at(23), char('x' ^ 'a'));
}

TEST_F(CredentialStoreTest, ScrambleKeyComesFromTheSettingWithTheBuiltInDefault)
{
    const QByteArray value("token-value");
    const QByteArray withDefault = scrambleFallbackValue(value, "n");
    EXPECT_EQ(withDefault.at(0), char('t' ^ kDefaultScrambleKeyPrefix[0]));

    // Writing the default out in full must change nothing, so an unset setting and one holding the
    // default can read each other's values. The setting is looked up at each call, and a value
    // comes back only under the prefix it was scrambled with.
    writeSettingBehind(kScrambleKeySetting, QString::fromLatin1(kDefaultScrambleKeyPrefix));
    EXPECT_EQ(scrambleFallbackValue(value, "n"), withDefault);
    writeSettingBehind(kScrambleKeySetting, QStringLiteral("another-pad-of-23-chars"));
    EXPECT_NE(scrambleFallbackValue(value, "n"), withDefault);
}

TEST_F(CredentialStoreTest, EmptyOrMissingFallbackValuesReadAsAbsent)
{
    // Written through QSettings directly and synced, so that the entry really exists with no
    // content. Such an entry has to read as nullopt like a missing one, not as an empty secret.
    QSettings file(fallbackStorePath(), QSettings::IniFormat);
    file.setValue("authfallback/empty", QByteArray());
    file.sync();

    EXPECT_EQ(fallbackRead("empty"), std::nullopt);
    EXPECT_EQ(fallbackRead("missing"), std::nullopt);
}

TEST_F(CredentialStoreTest, SelfTestPassesAndLeavesNoProbeBehind)
{
    EXPECT_TRUE(authFallbackSelfTest());
    // The self-test uses an entry of its own, which has to be gone afterwards from both places a
    // read looks at: the fallback file and the default settings.
    EXPECT_TRUE(rawFallbackBytes("__authfallback_selftest").isEmpty());
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("authfallback/__authfallback_selftest")));
}

TEST_F(CredentialStoreTest, WineVariablesOnLinuxNeitherMakeAWineHostNorCopySecretsToTheFile)
{
    struct Case {
        const char* name;
        std::optional<std::string> value;
    };
    const Case cases[] = {{"unset", std::nullopt}, {"empty", ""}, {"a prefix", "/home/u/.wine"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No Wine override is set in this test, so the real detection runs. On Linux these
        // variables must not sway it, whether they are unset, empty or hold a path.
        const testing_support::ScopedEnv prefix("WINEPREFIX", c.value);
        const testing_support::ScopedEnv root("CX_ROOT", c.value);
        const testing_support::ScopedEnv bottle("CX_BOTTLE", c.value);
        EXPECT_FALSE(detectWineHost());
        EXPECT_FALSE(isWineHost());

        keychain_.mode = Mode::Works;
        ASSERT_TRUE(keychainWrite("veltrane-refresh-token", "refresh-secret"));
        EXPECT_EQ(keychain_.entries.at("veltrane-refresh-token"), "refresh-secret");
        // This is what depends on the detection: if the host were taken for Wine, each write would
        // put a copy of the secret in the file next to the keychain's.
        EXPECT_TRUE(rawFallbackBytes("veltrane-refresh-token").isEmpty()) << "no copy in the fallback file";
        EXPECT_FALSE(logged("persisted via Wine fallback"));
    }
}

TEST_F(CredentialStoreTest, AFallbackFileThatCannotBeWrittenIsNeverLoggedAsPersisted)
{
    struct Case {
        const char* name;
        Mode mode;
        bool wine;
        const char* line;
    };
    // In the second case the keychain does take the value, yet the write still counts as failed:
    // under Wine the file copy is required, so a working keychain does not make up for it.
    const Case cases[] = {
        {"failing keychain", Mode::Fails, false,
         "WARN  keychain: 'entry' not persisted via keychain-failure fallback — the fallback store could not be written"},
        {"Wine with a working keychain", Mode::Works, true,
         "WARN  keychain: 'entry' not persisted via Wine fallback — the fallback store could not be written"},
    };
    ASSERT_TRUE(QDir().mkpath(fallbackStorePath())); // a folder where the file should be
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t logStart = logText().size();
        keychain_.mode = c.mode;
        setWineHostForTest(c.wine);

        EXPECT_FALSE(keychainWrite("entry", "value"));
        EXPECT_TRUE(logged(c.line, logStart)) << logText();
        EXPECT_TRUE(logged("ERROR keychain: fallback store for 'entry' could not be", logStart)) << logText();
        // The quote before the space matters: "'entry' persisted via" would match, while "'entry'
        // not persisted via", which is expected above, does not.
        EXPECT_FALSE(logged("' persisted via", logStart)) << logText();
    }
}

} // namespace
} // namespace veltrane
