/*
 * Checks how FIX session settings travel between a JSON broker file, the keychain and a
 * FixSessionConfig record. Tests write raw JSON, read it through a helper that turns the loader's
 * callback into a return value, and judge the result by the record, the bytes on disk and the log.
 * Saves run the other way and are checked by reading the file back, so that keys the record does
 * not carry are seen to survive. The keychain backend is set through a free function, so the
 * fixture installs its fake before a test and removes it afterwards.
 */
#include "fix/BrokerConfig.h"
#include "fix/FixSessionConfig.h"

#include "AuthTestSupport.h"
#include "FixTestApp.h"
#include "IsolatedHomeFixture.h"
#include "services/CredentialStore.h"
#include "services/KeychainBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace veltrane {
namespace {

// GoogleTest builds a new fixture object for each test, so keychain_ starts fresh and no entry
// carries over from one test to the next.
class FixConfigTest : public testing_support::IsolatedHomeFixture {
protected:
    FixConfigTest() { ensureFixTestApp(); }

    void SetUp() override
    {
        // Installed before the base setup, so anything that setup sets off already meets the fake
        // keychain.
        setKeychainBackend(&keychain_);
        IsolatedHomeFixture::SetUp();
    }

    void TearDown() override
    {
        IsolatedHomeFixture::TearDown();
        // Cleared last, after the base teardown and while keychain_ still exists, so no pointer to
        // a destroyed member stays behind for the next test.
        setKeychainBackend(nullptr);
    }

    // Reuses one path per test and truncates, so a second call replaces the first content; tests
    // use this to change the file between two loads. The local QFile closes on return, so the
    // bytes are flushed before the caller uses the path.
    QString writeFile(const QByteArray& content) const
    {
        const QString path = temp_.filePath(QStringLiteral("broker.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // A file that cannot be opened gives the same empty array as an empty file, so a test that
    // cares whether the file exists asks QFileInfo instead.
    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Broken JSON and a top-level array both end as an empty object. A contains() that is false
    // therefore proves a removed key only together with another check that finds a key present.
    static QJsonObject readObject(const QString& path) { return QJsonDocument::fromJson(readBytes(path)).object(); }

    // The ids, host, port and numbers here all differ from the defaults, so a field lost by a save
    // or a load would show up as its default. The sequence file and the TLS fields stay unset on
    // purpose of the save test, which checks that stored values for them survive.
    static FixSessionConfig edited()
    {
        FixSessionConfig config;
        config.host = QStringLiteral("fix.example.net");
        config.port = 9878;
        config.senderCompId = "DESK";
        config.targetCompId = "PRIME";
        config.heartBtIntSecs = 15;
        config.username = QStringLiteral("trader");
        config.password = QStringLiteral("s3cret-pw");
        config.reconnectInitialBackoffSecs = 2;
        config.reconnectMaxBackoffSecs = 90;
        config.circuitFailures = 4;
        config.circuitWindowSecs = 120;
        return config;
    }

    // The settings once loadFixConfig gave them, the keychain answering meanwhile.
    static std::optional<FixSessionConfig> load(const QString& path)
    {
        // The outer optional tells whether the callback ran, the inner one whether it gave
        // settings. A refused file ends the wait with the outer set and the inner empty; a
        // time-out also returns nothing but has failed the EXPECT by then.
        std::optional<std::optional<FixSessionConfig>> loaded;
        // Declared after loaded and so destroyed before it: the callback writes to loaded by
        // reference, which must outlive the context the callback is tied to.
        QObject context;
        loadFixConfig(path, &context, [&](const std::optional<FixSessionConfig>& config) { loaded = config; });
        EXPECT_TRUE(auth_test::waitUntil([&] { return loaded.has_value(); }));
        return loaded.value_or(std::nullopt);
    }

    auth_test::FakeKeychain keychain_;
};

TEST_F(FixConfigTest, FilesWithoutUsableSettingsGiveNothing)
{
    // Two kinds of content give nothing: text without a JSON object at its top, and an object
    // naming an empty host or port 0. A host of the wrong type or a port of 70000 is treated
    // differently and falls back to the default, as MissingKeysKeepTheDefaults shows.
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"not JSON", "{host: "},
        {"top level is an array", "[1, 2]"},
        {"empty host", R"({"host": ""})"},
        {"port 0", R"({"port": 0})"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(load(writeFile(c.content)).has_value()) << c.name;
    // An absent file gives nothing either; defaults are filled in only for a file that exists and
    // holds an object.
    EXPECT_FALSE(load(temp_.filePath(QStringLiteral("missing.json"))).has_value());
}

TEST_F(FixConfigTest, AHeartbeatOutsideOneSecondToAnHourRefusesTheSettings)
{
    // The values are pasted in as raw JSON, so 1e12 and 1.5 reach the reader as numbers. 1e12 is
    // whole but beyond a 32-bit int and must be refused by range, not wrapped; 1 and 3600 pin both
    // bounds as accepted.
    const struct {
        const char* name;
        const char* value;
        int accepted;  // 0: the file is refused
    } cases[] = {
        {"zero", "0", 0},
        {"negative", "-5", 0},
        {"just over an hour", "3601", 0},
        {"past the range of int", "1e12", 0},
        {"a fraction", "1.5", 0},
        {"one second", "1", 1},
        {"one hour", "3600", 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows across the cases, so each search starts at the length it had before this
        // load. Without the offset, the errors of the five refused cases would break the check
        // that an accepted value logs nothing.
        const std::size_t logFrom = logText().size();
        const QString path =
            writeFile(QByteArray(R"({"host": "fix.example.net", "port": 9878, "heartBtIntSecs": )") + c.value + "}");
        const std::optional<FixSessionConfig> config = load(path);
        // The expected value doubles as the accept flag, which works because 0 is itself outside
        // the range.
        if (c.accepted) {
            ASSERT_TRUE(config.has_value());
            EXPECT_EQ(config->heartBtIntSecs, c.accepted);
            EXPECT_FALSE(logged("heartBtIntSecs", logFrom));
            continue;
        }
        EXPECT_FALSE(config.has_value());
        EXPECT_TRUE(logged("ERROR", logFrom));
        // This text stops after "invalid value " and the next check resumes at the comma, so the
        // printed form of the refused number is left open.
        EXPECT_TRUE(logged("broker.json " + path.toStdString() + ": field heartBtIntSecs: invalid value ", logFrom));
        EXPECT_TRUE(logged(", expected whole seconds from 1 to 3600 — the FIX settings were not used", logFrom));
    }
}

TEST_F(FixConfigTest, KeysReplaceDefaultsOnlyWithValuesOfTheirType)
{
    // Good and wrong-typed values share one file because a bad key must not cost its neighbours:
    // the text "2" leaves the first back-off at 1, while circuitFailures beside it is still read
    // as 5. The rithmic block must not disturb the FIX keys either.
    const std::optional<FixSessionConfig> config = load(writeFile(R"({
        "host": "fix.example.net", "port": 9878, "senderCompId": "ME", "targetCompId": "THEM",
        "heartBtIntSecs": 1, "username": "trader", "password": "s3cret", "sequenceFile": "/tmp/seq.dat",
        "reconnectInitialBackoffSecs": "2", "reconnectMaxBackoffSecs": 1.5, "circuitFailures": 5,
        "circuitWindowSecs": 60, "useTls": "yes", "tlsCaFile": 7, "tlsPeerName": "fix.example.net",
        "orderAckTimeoutSecs": 0, "reconcileOnLogon": true, "reconcileTimeoutSecs": 30,
        "brokerAccount": "ACC-1", "positionsClearingDate": "20261217", "rithmic": {"user": "x"}
    })"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->host, QStringLiteral("fix.example.net"));
    EXPECT_EQ(config->port, 9878);
    EXPECT_EQ(config->senderCompId, "ME");
    EXPECT_EQ(config->targetCompId, "THEM");
    EXPECT_EQ(config->heartBtIntSecs, 1);
    EXPECT_EQ(config->username, QStringLiteral("trader"));
    EXPECT_EQ(config->password, QStringLiteral("s3cret"));
    EXPECT_EQ(config->sequenceFile, QStringLiteral("/tmp/seq.dat"));
    EXPECT_EQ(config->reconnectInitialBackoffSecs, 1); // a string keeps the default
    EXPECT_EQ(config->reconnectMaxBackoffSecs, 60);    // not a whole number
    EXPECT_EQ(config->circuitFailures, 5);
    EXPECT_EQ(config->circuitWindowSecs, 60);
    EXPECT_FALSE(config->useTls);                      // not a bool
    EXPECT_TRUE(config->tlsCaFile.isEmpty());          // a text key of the wrong type is empty
    // Zero is a value like any other here: it replaces the default of 10 instead of being read as
    // unset.
    EXPECT_EQ(config->orderAckTimeoutSecs, 0);
    EXPECT_TRUE(config->reconcileOnLogon);
    EXPECT_EQ(config->reconcileTimeoutSecs, 30);
    EXPECT_EQ(config->brokerAccount, QStringLiteral("ACC-1"));
    EXPECT_EQ(config->positionsClearingDate, QStringLiteral("20261217"));
}

TEST_F(FixConfigTest, MissingKeysKeepTheDefaults)
{
    // 70000 is above 65535, the largest 16-bit port, and would become 4464 if it were simply cut
    // to 16 bits. The range therefore has to be checked before the value is narrowed.
    const std::optional<FixSessionConfig> config = load(writeFile(R"({"port": 70000, "host": 5})"));
    ASSERT_TRUE(config.has_value());
    const FixSessionConfig defaults;
    EXPECT_EQ(config->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config->port, 9876); // does not fit a port
    EXPECT_EQ(config->senderCompId, "VELTRANE");
    EXPECT_EQ(config->targetCompId, "BROKER");
    EXPECT_EQ(config->heartBtIntSecs, 30);
    EXPECT_EQ(config->reconnectInitialBackoffSecs, defaults.reconnectInitialBackoffSecs);
    EXPECT_EQ(config->circuitFailures, 3);
    EXPECT_EQ(config->circuitWindowSecs, 300);
    EXPECT_EQ(config->orderAckTimeoutSecs, 10);
    EXPECT_EQ(config->reconcileTimeoutSecs, 20);
    EXPECT_FALSE(config->useTls);
}

TEST_F(FixConfigTest, OnlyARithmicBlockGivesTheFixDefaults)
{
    // A file with no FIX key at all still gives a full record, so a caller cannot tell from the
    // result whether the file held FIX settings.
    const std::optional<FixSessionConfig> config =
        load(writeFile(R"({"rithmic": {"system_name": "S", "user": "u"}})"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config->port, 9876);
    EXPECT_EQ(config->senderCompId, "VELTRANE");

    // The sender does not behave like the host: a host of 5 gave the default address in the test
    // above, while 42 here leaves the sender empty.
    const std::optional<FixSessionConfig> numericSender = load(writeFile(R"({"senderCompId": 42})"));
    ASSERT_TRUE(numericSender.has_value());
    EXPECT_TRUE(numericSender->senderCompId.isEmpty()) << "a wrong-typed text key is empty, not the default";
}

TEST_F(FixConfigTest, ClearTextPasswordIsReadWithOneWarningThatHidesIt)
{
    const QString path = writeFile(R"({"host": "10.0.0.9", "password": "hunter2-clear"})");
    const std::optional<FixSessionConfig> config = load(path);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->password, QStringLiteral("hunter2-clear"));
    const std::string log = logText();
    const std::string warning = "the FIX block holds its login credential in clear text";
    const std::size_t first = log.find(warning);
    ASSERT_NE(first, std::string::npos) << log;
    // The second search starts one character past the first hit, so another copy of the warning
    // anywhere later in the log would be found.
    EXPECT_EQ(log.find(warning, first + 1), std::string::npos) << "one warning per read";
    EXPECT_EQ(log.find("hunter2-clear"), std::string::npos);

    // The next save marks it as the keychain's.
    ASSERT_TRUE(saveFixConfig(path, *config));
    // Saving swaps the clear key for the password_keychain flag. The raw bytes are searched as
    // well, because the password could otherwise survive under some other key.
    const QJsonObject saved = readObject(path);
    EXPECT_FALSE(saved.contains(QStringLiteral("password")));
    EXPECT_EQ(saved.value(QStringLiteral("password_keychain")), QJsonValue(true));
    EXPECT_FALSE(readBytes(path).contains("hunter2-clear"));
    EXPECT_EQ(logText().find("hunter2-clear"), std::string::npos);

    // A keychain-held password ignores a leftover key.
    keychain_.entries[QStringLiteral("fix")] = QStringLiteral("from-keychain");
    // Flag and clear key are both present, and the flag decides; if the file's key won, the load
    // would give "stale".
    writeFile(R"({"password_keychain": true, "password": "stale"})");
    EXPECT_EQ(load(path)->password, QStringLiteral("from-keychain"));
}

TEST_F(FixConfigTest, SaveWritesItsKeysAndKeepsHandEditedOnes)
{
    // The stored keys are of three sorts: those the save overwrites, such as host and port; the
    // clear password, which it removes; and those it has to leave alone, among them deskNote,
    // which FixSessionConfig does not carry.
    const QString path = writeFile(R"({
        "useTls": true, "tlsCaFile": "/etc/ca.pem", "tlsPeerName": "fix.example.net", "orderAckTimeoutSecs": 3,
        "reconcileOnLogon": true, "reconcileTimeoutSecs": 5, "brokerAccount": "ACC-9",
        "positionsClearingDate": "20261217", "sequenceFile": "/var/seq.dat", "deskNote": "hand written",
        "rithmic": {"user": "r"}, "host": "old", "port": 1, "password": "old-clear"
    })");
    keychain_.entries[QStringLiteral("fix")] = edited().password;  // where the dialog stored it first
    BrokerSaveNotice notice;
    TraderText error;
    ASSERT_TRUE(saveFixConfig(path, edited(), &error, &notice)) << error.english().toStdString();
    // The old file could be read, so no copy was set aside and there is nothing to tell the user;
    // CorruptFileIsKeptAsABadCopyBeforeBeingReplaced shows the filled notice.
    EXPECT_TRUE(notice.isEmpty());
    EXPECT_TRUE(notice.text().isEmpty());

    const QJsonObject saved = readObject(path);
    // edited() leaves useTls at its default of false, so a save that wrote the whole record would
    // have switched TLS off here.
    EXPECT_EQ(saved.value(QStringLiteral("useTls")), QJsonValue(true));
    EXPECT_EQ(saved.value(QStringLiteral("tlsCaFile")), QJsonValue(QStringLiteral("/etc/ca.pem")));
    EXPECT_EQ(saved.value(QStringLiteral("brokerAccount")), QJsonValue(QStringLiteral("ACC-9")));
    EXPECT_EQ(saved.value(QStringLiteral("sequenceFile")), QJsonValue(QStringLiteral("/var/seq.dat")))
        << "an empty sequence file leaves the stored one";
    EXPECT_EQ(saved.value(QStringLiteral("deskNote")), QJsonValue(QStringLiteral("hand written")));
    EXPECT_EQ(saved.value(QStringLiteral("rithmic")).toObject().value(QStringLiteral("user")), QJsonValue("r"));
    EXPECT_FALSE(saved.contains(QStringLiteral("password")));
    EXPECT_EQ(saved.value(QStringLiteral("password_keychain")), QJsonValue(true));
    EXPECT_EQ(saved.value(QStringLiteral("senderCompId")), QJsonValue(QStringLiteral("DESK")));

    // Reading it back gives the saved record with the hand-edited values.
    const std::optional<FixSessionConfig> back = load(path);
    ASSERT_TRUE(back.has_value());
    const FixSessionConfig want = edited();
    EXPECT_EQ(back->host, want.host);
    EXPECT_EQ(back->port, want.port);
    EXPECT_EQ(back->senderCompId, want.senderCompId);
    EXPECT_EQ(back->targetCompId, want.targetCompId);
    EXPECT_EQ(back->heartBtIntSecs, want.heartBtIntSecs);
    EXPECT_EQ(back->username, want.username);
    // The file no longer holds the password, so this value can only have come from the keychain
    // entry set before the save.
    EXPECT_EQ(back->password, want.password);
    EXPECT_EQ(back->reconnectInitialBackoffSecs, want.reconnectInitialBackoffSecs);
    EXPECT_EQ(back->reconnectMaxBackoffSecs, want.reconnectMaxBackoffSecs);
    EXPECT_EQ(back->circuitFailures, want.circuitFailures);
    EXPECT_EQ(back->circuitWindowSecs, want.circuitWindowSecs);
    EXPECT_TRUE(back->useTls);
    EXPECT_TRUE(back->reconcileOnLogon);
    EXPECT_EQ(back->orderAckTimeoutSecs, 3);
    EXPECT_EQ(back->tlsPeerName, QStringLiteral("fix.example.net"));
}

TEST_F(FixConfigTest, SaveWithoutAFileWritesTheTerminalsOwnFile)
{
    // Makes sure the save below creates the file and does not merge into one that is already
    // there.
    ASSERT_FALSE(QFileInfo::exists(brokerConfigPath()));
    ASSERT_TRUE(saveFixConfig(edited()));
    const std::optional<FixSessionConfig> back = load(brokerConfigPath());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->host, QStringLiteral("fix.example.net"));
    // A missing file is not treated as a corrupt one, so no copy is set aside.
    EXPECT_FALSE(QFileInfo::exists(brokerConfigPath() + QStringLiteral(".bad")));
}

TEST_F(FixConfigTest, CorruptFileIsKeptAsABadCopyBeforeBeingReplaced)
{
    // The text breaks off after the host key: a person can still read the TLS settings in it, a
    // parser cannot. Replacing the file without a copy would lose them.
    const QByteArray corrupt = R"({"useTls": true, "tlsCaFile": "/etc/ca.pem", "host": )";
    const QString path = writeFile(corrupt);
    BrokerSaveNotice notice;
    ASSERT_TRUE(saveFixConfig(path, edited(), nullptr, &notice));
    const QString bad = path + QStringLiteral(".bad");
    EXPECT_EQ(readBytes(bad), corrupt);
    EXPECT_EQ(notice.badCopyPath, bad);
    EXPECT_TRUE(notice.text().english().contains(QStringLiteral("broker.json.bad"))) << notice.text().english().toStdString();
    EXPECT_TRUE(logged("could not be read; kept as")) << logText();
    EXPECT_EQ(readObject(path).value(QStringLiteral("host")), QJsonValue(QStringLiteral("fix.example.net")));

    // A top-level array is as unreadable as broken JSON.
    writeFile("[1, 2]");
    ASSERT_TRUE(saveFixConfig(path, edited(), nullptr, &notice));
    // The second corrupt file has replaced the first one's copy under the same name, so the .bad
    // file holds the latest unreadable content only.
    EXPECT_EQ(readBytes(bad), "[1, 2]");
}

TEST_F(FixConfigTest, FailedWriteReportsThePathAndKeepsTheOldFile)
{
    const QString blocker = writeFile("{}");
    const QString path = blocker + QStringLiteral("/broker.json"); // a file where a folder should be
    TraderText error;
    // The failure comes from the shape of the path and not from permissions, so it also happens
    // when the tests run as root.
    EXPECT_FALSE(saveFixConfig(path, edited(), &error));
    EXPECT_EQ(error.english(), QStringLiteral("could not open %1 for write").arg(path));
    EXPECT_EQ(readBytes(blocker), "{}");
    EXPECT_TRUE(logged("save failed")) << logText();
}

// The keychain may take seconds: the settings come when it answers, and nothing waits for it
// in a loop that holds the window's clicks and keys.
TEST_F(FixConfigTest, KeychainHeldPasswordArrivesWhenTheKeychainAnswers)
{
    // Holds each request until answerOldest releases it, so the test decides when the keychain
    // speaks.
    auth_test::HeldKeychain held;
    held.answers.entries[QStringLiteral("fix")] = QStringLiteral("s3cret-pw");
    setKeychainBackend(&held);
    const QString path = writeFile(R"({"host": "fix.example.net", "port": 9878, "password_keychain": true})");
    // Created before the load, so that a shut-out begun by the load itself would be counted.
    const auth_test::ShutOutCounter shutOuts;
    std::optional<FixSessionConfig> loaded;
    int calls = 0;
    QObject context;
    loadFixConfig(path, &context, [&](const std::optional<FixSessionConfig>& config) {
        ++calls;
        loaded = config;
    });
    EXPECT_EQ(calls, 0) << "given before the keychain answered";
    ASSERT_EQ(held.held.size(), 1u);
    EXPECT_EQ(held.held.front().key, QStringLiteral("fix"));
    held.answerOldest();
    // Checked right after answerOldest with no further wait: a password from the keychain is
    // handed on at once, unlike the fallback further down.
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->host, QStringLiteral("fix.example.net"));
    EXPECT_EQ(loaded->password, QStringLiteral("s3cret-pw"));
    EXPECT_EQ(shutOuts.began, 0);

    // A keychain that fails leaves the fallback file's copy.
    held.answers.mode = auth_test::FakeKeychain::Mode::Fails;
    // The value differs from the keychain's s3cret-pw, so the last check can tell which of the two
    // sources gave the password.
    ASSERT_TRUE(credential_detail::fallbackWrite(QStringLiteral("fix"), QStringLiteral("kept-aside")));
    loaded.reset();
    loadFixConfig(path, &context, [&](const std::optional<FixSessionConfig>& config) { loaded = config; });
    held.answerOldest();
    // The file is read on its own thread.
    ASSERT_TRUE(auth_test::waitUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(loaded->password, QStringLiteral("kept-aside")) << "read back from the fallback file";
}

TEST_F(FixConfigTest, BrokerFileLivesInTheLocalDataFolder)
{
    const QString path = brokerConfigPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/broker.json"))) << path.toStdString();
    // The folder must exist once the path is known, so that a first save can open the file there.
    EXPECT_TRUE(QFileInfo(path).dir().exists());
}

TEST(FixSessionConfigTest, UsableNeedsAHostAndAPortOnly)
{
    // A host of one blank counts as usable: the check asks whether the text is empty, not whether
    // the name can be resolved. Neither the ids nor the credentials are set in these cases, so
    // they play no part.
    const struct {
        const char* host;
        uint16_t port;
        bool usable;
    } cases[] = {{"127.0.0.1", 0, false}, {"", 9876, false}, {" ", 9876, true}, {"127.0.0.1", 9876, true}};
    for (const auto& c : cases) {
        FixSessionConfig config;
        config.host = QString::fromLatin1(c.host);
        config.port = c.port;
        EXPECT_EQ(config.isUsable(), c.usable) << '"' << c.host << "\" " << c.port;
    }
}

} // namespace
} // namespace veltrane
