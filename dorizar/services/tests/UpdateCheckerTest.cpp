#include "AuthTestSupport.h"
#include "ThreadedBodyServer.h"
#include "services/ReplyBodyCap.h"
#include "services/UpdateChecker.h"
#include "services/SettingsBehind.h"
#include "services/UpdateSignature.h"
#include "services/UpdateTemp.h"
#include "UpdateTestSigner.h"

#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include "ScopedSettingsStore.h"
#include <QThread>
#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// An executable path in a temporary folder with its ".old" and ".prev" siblings.
class UpdateCheckerTest : public auth_test::IsolatedServicesTest {
protected:
    // The base class goes first, so its isolation is in place before this fixture does anything. A
    // fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
    }

    // Replaces what the file held before, since WriteOnly truncates. The file is closed when the
    // function returns, so the bytes can be read back at once. A failed ASSERT leaves only this
    // helper: the test is marked failed but goes on.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A missing file and an empty one both give empty bytes, so tests that care about absence ask
    // QFileInfo::exists instead.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // What a portable update leaves: the running build moved aside and the new one in place.
    void swapIn(const QByteArray& newBuild, const QString& displacedVersion)
    {
        // QFile::rename refuses to overwrite, so ".old" must be free: two swaps in one test need a
        // cleanup between them.
        ASSERT_TRUE(QFile::rename(exe_, old_));
        writeFile(exe_, newBuild);
        // The version belongs to the build moved aside, not to the new one: after swapIn("build
        // 2", "1.0.0") the setting says that build 1 is 1.0.0, which is what a rollback would
        // return to.
        writeSettingBehind(QLatin1String(kUpdatePrevVersionKey), displacedVersion);
    }

    static QVariant prevVersionSetting() { return settingValue(QLatin1String(kUpdatePrevVersionKey)); }

    // Declared before the three paths because members are initialised in declaration order and the
    // paths are made from this folder.
    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/update-XXXXXX")};
    const QString exe_ = folder_.filePath(QStringLiteral("veltrane-dorizar"));
    const QString old_ = exe_ + QStringLiteral(".old");
    const QString prev_ = exe_ + QStringLiteral(".prev");
};

// The kept build and its stored version form a pair. With no ".old" to promote, the cleanup must
// leave both, or a rollback would lose its target or show a wrong version for it.
TEST_F(UpdateCheckerTest, CleanupWithoutAMovedAsideBuildChangesNothing)
{
    writeFile(exe_, "build 2");
    writeFile(prev_, "build 1");
    writeSettingBehind(QLatin1String(kUpdatePrevVersionKey), QStringLiteral("1.0.0"));

    UpdateChecker::cleanupAfterUpdateFor(exe_);

    EXPECT_EQ(contentOf(prev_), "build 1");
    EXPECT_EQ(prevVersionSetting().toString(), QStringLiteral("1.0.0"));
}

// Two rounds show that ".prev" is replaced, not added to. After the first it holds build 1 with
// version 1.0.0; the second moves build 2 there with 2.0.0, and build 1 is gone.
TEST_F(UpdateCheckerTest, EachCleanupKeepsOnlyTheBuildDisplacedLast)
{
    writeFile(exe_, "build 1");
    swapIn("build 2", QStringLiteral("1.0.0"));

    UpdateChecker::cleanupAfterUpdateFor(exe_);

    EXPECT_FALSE(QFileInfo::exists(old_));
    EXPECT_EQ(contentOf(prev_), "build 1");
    EXPECT_EQ(UpdateChecker::rollbackVersionFor(exe_), QStringLiteral("1.0.0"));

    swapIn("build 3", QStringLiteral("2.0.0"));
    UpdateChecker::cleanupAfterUpdateFor(exe_);

    EXPECT_FALSE(QFileInfo::exists(old_));
    EXPECT_EQ(contentOf(prev_), "build 2");
    EXPECT_EQ(contentOf(exe_), "build 3");
    EXPECT_EQ(UpdateChecker::rollbackVersionFor(exe_), QStringLiteral("2.0.0"));
    // The two files are the executable and ".prev"; a third would be a leftover of one of the
    // rounds.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files).size(), 2);
}

// When ".old" cannot become ".prev", the cleanup deletes it and removes the stored version too, so
// that no version is left naming a build that is not there. The running build stays untouched.
TEST_F(UpdateCheckerTest, CleanupThatCannotPromoteDropsTheBuildAndItsVersion)
{
    writeFile(exe_, "build 1");
    swapIn("build 2", QStringLiteral("1.0.0"));
    // A non-empty folder in the way can be neither deleted nor replaced by a rename.
    ASSERT_TRUE(QDir(folder_.path()).mkpath(prev_ + QStringLiteral("/keep")));

    UpdateChecker::cleanupAfterUpdateFor(exe_);
    // The cleanup's change to the settings may still be waiting to be written, so it is let
    // through before the version is looked up.
    waitForSettingsBehind();

    EXPECT_FALSE(QFileInfo::exists(old_));
    EXPECT_FALSE(prevVersionSetting().isValid());
    EXPECT_EQ(contentOf(exe_), "build 2");
    EXPECT_FALSE(UpdateChecker::rollbackAvailableFor(exe_));
}

TEST_F(UpdateCheckerTest, RollbackNeedsANonEmptyKeptBuild)
{
    // A row sets at most one of prevFile and asFolder, since a file and a folder cannot share the
    // one path.
    struct Case {
        const char* name;
        std::optional<QByteArray> prevFile; // none: no file
        bool asFolder;
        bool available;
    };
    const Case cases[] = {
        {"no kept build", std::nullopt, false, false},
        {"empty file", QByteArray(), false, false},
        {"folder of that name", std::nullopt, true, false},
        {"kept build", QByteArray("build 1"), false, true},
    };
    // Stored once and left in place for every row, so an empty rollback version in the first three
    // comes from the unusable build and not from a missing setting.
    writeSettingBehind(QLatin1String(kUpdatePrevVersionKey), QStringLiteral("1.10.236"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both removals are needed: QFile::remove does not delete a folder, and removeRecursively
        // does nothing where the path is a file or absent.
        QFile::remove(prev_);
        QDir(prev_).removeRecursively();
        if (c.prevFile)
            writeFile(prev_, *c.prevFile);
        if (c.asFolder) {
            ASSERT_TRUE(QDir().mkpath(prev_));
        }

        EXPECT_EQ(UpdateChecker::rollbackAvailableFor(exe_), c.available);
        EXPECT_EQ(UpdateChecker::rollbackVersionFor(exe_),
                  c.available ? QStringLiteral("1.10.236") : QString());
    }
}

// Whether a rollback can be made depends on the kept build alone. A caller must therefore be ready
// for an available rollback whose version is empty.
TEST_F(UpdateCheckerTest, RollbackVersionIsEmptyWhenTheVersionWasNeverStored)
{
    writeFile(prev_, "build 1");

    EXPECT_TRUE(UpdateChecker::rollbackAvailableFor(exe_));
    EXPECT_TRUE(UpdateChecker::rollbackVersionFor(exe_).isEmpty());
}

TEST(SelfUpdateDisabledTest, OnlyAnAbsentVariableOrZeroKeepsTheAutomaticCheck)
{
    struct Case {
        const char* name;
        std::optional<std::string> value;
        bool disabled;
    };
    // The value is compared as text once its blanks are gone: "  0 " still allows the check, while
    // "00" disables it although it is zero as a number. A variable that is set but empty disables
    // it as well.
    const Case cases[] = {
        {"unset", std::nullopt, false},
        {"zero", "0", false},
        {"zero with blanks", "  0 ", false},
        {"one", "1", true},
        {"word", "yes", true},
        {"double zero", "00", true},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv env(kNoSelfUpdateEnvVar, c.value);
        EXPECT_EQ(selfUpdateDisabled(), c.disabled);
    }
}

TEST(ParseVersionTest, ReadsTheCoreAndPreReleaseLikeTheManifestWritesThem)
{
    struct Case {
        const char* text;
        int32_t major, minor, patch;
        const char* preRelease;
    };
    // A leading "v" or "V" and outer blanks are dropped, and so is everything from "+", which
    // leaves "rc1" of "1.10.241-rc1+7". A part that is missing or not a number counts as 0, so
    // "1.x.3" reads as 1.0.3 and "2..4" as 2.0.4. A fourth part is ignored.
    const Case cases[] = {
        {"1.10.241", 1, 10, 241, ""},   {"v1.10.241", 1, 10, 241, ""},  {"V1.10.241", 1, 10, 241, ""},
        {"  1.10.241 ", 1, 10, 241, ""}, {"1.10.241+build7", 1, 10, 241, ""}, {"1.10", 1, 10, 0, ""},
        {"1.10.241.9", 1, 10, 241, ""},  {"1.x.3", 1, 0, 3, ""},       {"", 0, 0, 0, ""},
        {"v", 0, 0, 0, ""},              {"1.10.241-rc1+7", 1, 10, 241, "rc1"}, {"2..4", 2, 0, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedVersion v = parseVersion(QString::fromUtf8(c.text));
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.patch, c.patch);
        EXPECT_EQ(v.preRelease, QString::fromUtf8(c.preRelease));
    }
}

TEST(ParseVersionTest, OrdersNumericallyThenByPreRelease)
{
    struct Case {
        const char* a;
        const char* b;
        int order; // sign of compare(a, b)
    };
    // The numbers compare as numbers, so 1.9.0 comes before 1.10.0. Pre-release labels compare as
    // text: "rc10" comes before "rc9" because '1' sorts before '9', and "RC1" before "rc1" because
    // capitals sort first. With equal numbers, a version with a label is older than the one
    // without.
    const Case cases[] = {
        {"1.10.241", "v1.10.241+build7", 0}, {"1.10", "1.10.0", 0},         {"1.10.241-beta", "1.10.241", -1},
        {"1.10.241", "1.10.241-beta", 1},     {"1.10.241-rc10", "1.10.241-rc9", -1}, {"1.9.0", "1.10.0", -1},
        {"2.0.0", "1.99.99", 1},              {"1.0.0-RC1", "1.0.0-rc1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int order = compareVersions(parseVersion(QString::fromUtf8(c.a)), parseVersion(QString::fromUtf8(c.b)));
        // Reduces the result to -1, 0 or 1, so the test relies on its sign and not on its size.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
    }
}

TEST(UpdateManifestTest, PlatformMemberOverridesOnlyTheFileFieldsWhenNotEmpty)
{
    const QJsonObject top{{"version", "1.0.0"}, {"url", "https://a/top"}, {"sha256", "aa"}, {"signature", "top"},
                          {"notes", "Fixes"}, {"mandatory", true}, {"kind", "portable"}};
    QJsonObject withPlatform = top;
    // Two members: the one under kUpdatePlatformKey must win, and "win64" must leave no trace of
    // its 9.0.0. The first also carries notes, which must give way to the top-level ones.
    withPlatform["platforms"] = QJsonObject{
        {kUpdatePlatformKey, QJsonObject{{"version", "2.0.0"}, {"url", "https://a/p"}, {"sha256", "bb"},
                                         {"signature", "plat"}, {"notes", "ignored"}}},
        {"win64", QJsonObject{{"version", "9.0.0"}}}};
    const UpdateInfo chosen = updateInfoFromManifest(withPlatform);
    EXPECT_EQ(chosen.version, QStringLiteral("2.0.0"));
    EXPECT_EQ(chosen.url, QStringLiteral("https://a/p"));
    EXPECT_EQ(chosen.sha256, QStringLiteral("bb"));
    EXPECT_EQ(chosen.signature, QStringLiteral("plat"));
    EXPECT_EQ(chosen.notes, QStringLiteral("Fixes"));
    EXPECT_TRUE(chosen.mandatory);
    EXPECT_EQ(chosen.kind, QStringLiteral("portable"));

    // A platform member without fields must not blank out the top-level values: the version stays
    // 1.0.0.
    QJsonObject emptyPlatform = top;
    emptyPlatform["platforms"] = QJsonObject{{kUpdatePlatformKey, QJsonObject{}}};
    EXPECT_EQ(updateInfoFromManifest(emptyPlatform).version, QStringLiteral("1.0.0"));

    // Values of the wrong JSON type count as absent rather than being converted: the number 2
    // gives an empty version and the text "yes" does not make the update mandatory. Without a
    // usable kind the offer is an installer.
    const QJsonObject wrongTypes{{"version", 2}, {"url", QJsonArray{}}, {"mandatory", "yes"}, {"kind", 1}};
    const UpdateInfo defaults = updateInfoFromManifest(wrongTypes);
    EXPECT_TRUE(defaults.version.isEmpty());
    EXPECT_TRUE(defaults.url.isEmpty());
    EXPECT_FALSE(defaults.mandatory);
    EXPECT_EQ(defaults.kind, QStringLiteral("installer"));
}

TEST(UpdateManifestTest, SiteAddressComesFromTheOverrideOrTheBuiltInSite)
{
    {
        // The inner block ends this guard before the next one sets the same variable.
        const ScopedEnv site(kUpdateSiteEnvVar, std::nullopt);
        EXPECT_EQ(updateManifestUrl().toString(), QStringLiteral("https://veltrane.invalid/dorizar/updates/latest.json"));
    }
    // The override ends in a slash and the manifest path brings its own; the expected address has
    // just one between them.
    const ScopedEnv site(kUpdateSiteEnvVar, "http://127.0.0.1:9/");
    EXPECT_EQ(updateManifestUrl().toString(), QStringLiteral("http://127.0.0.1:9/dorizar/updates/latest.json"));
}

// Gives lower-case hex, the form in which offer() signs a digest.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(UpdateSignatureTest, OnlyTheRightKeyOverTheSameFieldsVerifies)
{
    ThrowAwaySigner signer;
    ThrowAwaySigner other;
    ASSERT_TRUE(signer.valid() && other.valid());
    const QByteArray message = updateSignedMessage(QStringLiteral("2.0.0"), QStringLiteral("portable"), "AB");
    const QString signature = signer.sign(message);

    // The one accepted call. It shows that the signer and the message work, so the refusals below
    // come from the one thing changed in each.
    EXPECT_TRUE(verifyUpdateSignature(message, signature, signer.publicPem()));
    EXPECT_FALSE(verifyUpdateSignature(message, signature, other.publicPem())) << "another publisher";
    EXPECT_FALSE(verifyUpdateSignature(updateSignedMessage(QStringLiteral("2.0.1"), QStringLiteral("portable"), "ab"),
                                       signature, signer.publicPem()))
        << "another version";
    EXPECT_FALSE(verifyUpdateSignature(updateSignedMessage(QStringLiteral("2.0.0"), QStringLiteral("installer"), "ab"),
                                       signature, signer.publicPem()))
        << "another kind";
    // Text that is not base64, an empty signature and a key that cannot be parsed must all end in
    // a plain false, since these values come from outside and may be malformed.
    EXPECT_FALSE(verifyUpdateSignature(message, QStringLiteral("not base64!"), signer.publicPem()));
    EXPECT_FALSE(verifyUpdateSignature(message, QString(), signer.publicPem()));
    EXPECT_FALSE(verifyUpdateSignature(message, signature, "-----BEGIN PUBLIC KEY-----\nxx\n-----END PUBLIC KEY-----\n"));
    // The throw-away key did not make this signature with the application's own key, so the
    // built-in key must refuse it. That is why the flow tests have to set the signer's key on the
    // checker.
    EXPECT_FALSE(verifyUpdateSignature(message, signature, builtInUpdatePublicKey()));
}

// The checker against a scripted manifest and package server on 127.0.0.1, with a running
// "executable" in a temporary folder and the downloads in a temporary folder of their own.
class UpdateFlowTest : public UpdateCheckerTest {
protected:
    // The order matters: the base fixture makes the folder that the executable is written to, and
    // the checker gets its address, key, path and handlers before a test calls it. The signals are
    // collected in lists that the tests compare whole.
    void SetUp() override
    {
        UpdateCheckerTest::SetUp();
        ASSERT_TRUE(server_.listening());
        ASSERT_TRUE(downloads_.isValid());
        ASSERT_TRUE(signer_.valid());
        writeFile(exe_, "build 1");
        // The owner's execute bit makes the file pass for a program. Tests later check that the
        // build put in its place is executable too.
        ASSERT_TRUE(QFile::setPermissions(exe_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        checker_.setManifestUrl(QUrl(server_.baseUrl() + QLatin1String(kUpdateManifestPath)));
        // Offers signed by signer_ pass only because its public key is set here.
        checker_.setTrustedPublicKey(signer_.publicPem());
        checker_.setExecutablePath(exe_);
        // Nothing is launched: the command line is noted as one string, and starterWorks_ decides
        // whether the checker is told that the start succeeded.
        checker_.setProcessStarter([this](const QString& program, const QStringList& arguments) {
            started_ << (QStringList{program} + arguments).join(QLatin1Char(' '));
            return starterWorks_;
        });
        checker_.setQuitHandler([this] { ++quits_; });
        QObject::connect(&checker_, &UpdateChecker::aboutToApplyUpdate, [this] { events_ << "about to apply"; });
        QObject::connect(&checker_, &UpdateChecker::applyFailed, [this](const TraderText& m) { failures_ << m.english(); });
    }

    // A signed offer of `package` served at "/pkg".
    UpdateInfo offer(const QByteArray& package, const QString& kind = QStringLiteral("portable"))
    {
        // The fields are filled before the signing, which reads version, kind and digest. A test
        // that later changes one of these has to sign again or expect a refusal; the address and
        // the notes are not part of the signed message.
        UpdateInfo info;
        info.version = QStringLiteral("2.0.0");
        info.url = server_.baseUrl() + QStringLiteral("/pkg");
        info.sha256 = sha256Hex(package);
        info.notes = QStringLiteral("Faster charts");
        info.kind = kind;
        info.signature = signer_.sign(updateSignedMessage(info.version, info.kind, info.sha256));
        // Sets what "/pkg" answers, so a test that wants another answer must script it after
        // calling offer().
        server_.script("/pkg", {auth_test::httpReply(200, package)});
        return info;
    }

    bool runDownload(const UpdateInfo& info)
    {
        // Returns true once the download has ended, whether it succeeded or failed; the outcome is
        // in failures_, started_ and quits_. False means that the wait ran out.
        checker_.downloadAndApply(info);
        return auth_test::waitUntil([&] { return !checker_.isDownloading(); });
    }

    // Bound to the version that offer() uses. An offer with another version would be stored under
    // another path.
    QString installerPath() const { return updateInstallerPath(QStringLiteral("2.0.0")); }

    // Nothing was installed: the running build and its neighbours are as before.
    void expectNothingInstalled()
    {
        // Covers both ways of installing: a portable build would change the executable and leave
        // ".old", an installer would leave its file and a started process.
        EXPECT_EQ(contentOf(exe_), "build 1");
        EXPECT_FALSE(QFileInfo::exists(old_));
        EXPECT_FALSE(QFileInfo::exists(installerPath()));
        EXPECT_TRUE(started_.isEmpty());
        EXPECT_EQ(quits_, 0);
    }

    auth_test::HttpStandIn server_;
    QTemporaryDir downloads_{QDir::tempPath() + QStringLiteral("/downloads-XXXXXX")};
    // Built from downloads_, so it has to come after it, and before checker_, so that the checker
    // lives wholly within the changed environment.
    ScopedEnv tmp_{"TMPDIR", downloads_.path().toStdString()};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", std::nullopt}; // downloads go to a private folder under TMPDIR
    ThrowAwaySigner signer_;
    // The running version that the tests count from: it decides whether a manifest offers
    // something newer, appears in the User-Agent, and is stored as the displaced version when a
    // build is swapped.
    UpdateChecker checker_{QStringLiteral("1.10.241")};
    QStringList started_;
    QStringList failures_;
    QStringList events_;
    int quits_ = 0;
    bool starterWorks_ = true;
};

TEST_F(UpdateFlowTest, CheckAnswersFollowTheManifestAndSilence)
{
    struct Case {
        const char* name;
        test::HttpReply reply;
        bool silent;
        const char* available; // version offered, or null
        bool upToDate;
        const char* failure; // checkFailed text, or null
        const char* logLine;
    };
    // A silent check still reports a newer version but keeps "up to date" and failures to the log.
    // In the failure column null means no failure, while an empty text means a failure whose
    // wording is left open. The last case is valid JSON offering a newer version, followed by
    // kAnswerReplyCap blanks, which JSON allows; its size alone makes it fail.
    const Case cases[] = {
        {"newer", auth_test::httpReply(200, R"({"version":"1.10.242","url":"u","sha256":"x"})"), false, "1.10.242",
         false, nullptr, "update available: 1.10.242 (current 1.10.241)"},
        {"newer, silent", auth_test::httpReply(200, R"({"version":"v2.0"})"), true, "v2.0", false, nullptr,
         "update available: v2.0 (current 1.10.241)"},
        {"same", auth_test::httpReply(200, R"({"version":"1.10.241+b3"})"), false, nullptr, true, nullptr,
         "up to date: 1.10.241 (latest 1.10.241+b3)"},
        {"same, silent", auth_test::httpReply(200, R"({"version":"1.10.241"})"), true, nullptr, false, nullptr,
         "up to date: 1.10.241 (latest 1.10.241)"},
        {"pre-release of the running version", auth_test::httpReply(200, R"({"version":"1.10.241-rc1"})"), false,
         nullptr, true, nullptr, "up to date"},
        {"not JSON", auth_test::httpReply(200, "<html>"), false, nullptr, false, "Malformed update manifest.",
         "update manifest parse error: "},
        {"not an object", auth_test::httpReply(200, "[1,2]"), false, nullptr, false, "Malformed update manifest.",
         "update manifest parse error: not a JSON object"},
        {"not JSON, silent", auth_test::httpReply(200, "{"), true, nullptr, false, nullptr,
         "update manifest parse error: "},
        {"no version", auth_test::httpReply(200, R"({"url":"u"})"), false, nullptr, false,
         "Update manifest missing version.", ""},
        {"server error", auth_test::httpReply(500, "down"), false, nullptr, false, "", "update check failed: "},
        {"newer, past the manifest's cap",
         auth_test::httpReply(200, R"({"version":"1.10.242","url":"u","sha256":"x"})" + QByteArray(kAnswerReplyCap, ' ')),
         false, nullptr, false, "reply larger than 4 MiB", "update check failed: reply larger than 4 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.script(kUpdateManifestPath, {c.reply});
        // The spies are made anew in each round, so their counts start at zero although the
        // checker is the same throughout.
        QSignalSpy available(&checker_, &UpdateChecker::updateAvailable);
        QSignalSpy upToDate(&checker_, &UpdateChecker::upToDate);
        QSignalSpy failed(&checker_, &UpdateChecker::checkFailed);

        checker_.checkForUpdates(c.silent);
        ASSERT_TRUE(auth_test::waitUntil([&] { return !checker_.isChecking(); }));

        // ASSERT rather than EXPECT, because the next lines index into the spy and an empty one
        // has no first entry. The same holds for the failure count below.
        ASSERT_EQ(available.size(), c.available ? 1 : 0);
        if (c.available) {
            EXPECT_EQ(available[0][0].value<UpdateInfo>().version, QString::fromUtf8(c.available));
        }
        EXPECT_EQ(upToDate.size(), c.upToDate ? 1 : 0);
        ASSERT_EQ(failed.size(), c.failure ? 1 : 0);
        if (c.failure && *c.failure) {
            EXPECT_EQ(failed[0][0].value<TraderText>().english(), QString::fromUtf8(c.failure));
        } else if (c.failure) {
            // The wording comes from the network layer, so the test asks only that there is one.
            EXPECT_FALSE(failed[0][0].value<TraderText>().english().isEmpty()) << "the network error text";
        }
        EXPECT_TRUE(logged(c.logLine));
    }
    const test::HttpRequestRecord request = server_.requestsTo(kUpdateManifestPath).constLast();
    EXPECT_EQ(request.header("User-Agent"), "VeltraneDorizar/1.10.241");
}

TEST_F(UpdateFlowTest, SecondCheckWhileOneIsInFlightIsDropped)
{
    server_.script(kUpdateManifestPath, {test::replyWithBody(R"({"version":"1.10.241"})", 200, 300)});
    QSignalSpy upToDate(&checker_, &UpdateChecker::upToDate);

    // Both calls are made before the event loop runs again, so the second finds the first still in
    // flight.
    checker_.checkForUpdates(false);
    checker_.checkForUpdates(false);
    ASSERT_TRUE(auth_test::waitUntil([&] { return !checker_.isChecking(); }));
    // Gives a second request, had one been sent, time to arrive before the requests are counted.
    QTest::qWait(50);

    EXPECT_EQ(server_.requestsTo(kUpdateManifestPath).size(), 1);
    EXPECT_EQ(upToDate.size(), 1);
}

TEST_F(UpdateFlowTest, SignedPortableBuildReplacesTheExecutableAndRestarts)
{
    const UpdateInfo info = offer("build 2");
    // Status texts go into the same list as "about to apply", so one comparison also fixes their
    // order: the announcement comes after the verification and before the restart.
    QObject::connect(&checker_, &UpdateChecker::updateStatus, [this](const TraderText& m) { events_ << m.english(); });

    ASSERT_TRUE(runDownload(info));

    EXPECT_TRUE(failures_.isEmpty()) << failures_.join(';').toStdString();
    EXPECT_EQ(contentOf(exe_), "build 2");
    // The replaced build is still at ".old" at this point; it becomes ".prev" only in the cleanup
    // further down.
    EXPECT_EQ(contentOf(old_), "build 1");
    EXPECT_TRUE(QFileInfo(exe_).isExecutable()) << "the new build must start";
    EXPECT_FALSE(QFileInfo::exists(installerPath()));
    EXPECT_EQ(started_, QStringList{exe_ + QStringLiteral(" --after-update")});
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(events_, (QStringList{QStringLiteral("Downloading update…"), QStringLiteral("Verifying…"),
                                    QStringLiteral("about to apply"), QStringLiteral("Restarting…")}));
    testing_support::TestSettings settings;
    EXPECT_EQ(settings.value(QLatin1String(kUpdatePendingNotesKey)).toString(), QStringLiteral("Faster charts"));
    EXPECT_EQ(settings.value(QLatin1String(kUpdatePendingNotesVersionKey)).toString(), QStringLiteral("2.0.0"));
    // The stored version is that of the build moved aside, 1.10.241, while the pending notes
    // belong to the new one, 2.0.0.
    EXPECT_EQ(prevVersionSetting().toString(), QStringLiteral("1.10.241"));
    EXPECT_EQ(server_.requestsTo("/pkg").constFirst().header("User-Agent"), "VeltraneDorizar/1.10.241");

    // The cleanup completes the swap: ".old" moves to ".prev" and, with the version stored during
    // the update, becomes what a rollback offers.
    UpdateChecker::cleanupAfterUpdateFor(exe_);
    EXPECT_EQ(contentOf(prev_), "build 1");
    EXPECT_EQ(UpdateChecker::rollbackVersionFor(exe_), QStringLiteral("1.10.241"));
}

TEST_F(UpdateFlowTest, PackagesThatFailVerificationAreDeletedAndNothingIsInstalled)
{
    // tamper runs after offer() has signed, so it spoils one part of an offer that would otherwise
    // be installed.
    struct Case {
        const char* name;
        std::function<void(UpdateInfo&)> tamper;
        const char* failure;
    };
    const QString checksumText = QStringLiteral("Update verification failed (checksum mismatch). Nothing was installed.");
    const QString signatureText = QStringLiteral("Update signature could not be verified. Nothing was installed.");
    const Case cases[] = {
        {"package swapped on the server",
         [this](UpdateInfo&) { server_.script("/pkg", {auth_test::httpReply(200, "evil build")}); }, "checksum"},
        {"package and its hash swapped in the manifest",
         [this](UpdateInfo& info) {
             // Package and digest agree again, so the checksum passes. The signature was made over
             // the digest of "build 2" and no longer fits, which is what stops this offer.
             server_.script("/pkg", {auth_test::httpReply(200, "evil build")});
             info.sha256 = sha256Hex("evil build");
         },
         "signature"},
        {"signed by another key",
         [](UpdateInfo& info) {
             const ThrowAwaySigner stranger;
             info.signature = stranger.sign(updateSignedMessage(info.version, info.kind, info.sha256));
         },
         "signature"},
        {"unsigned", [](UpdateInfo& info) { info.signature.clear(); }, "signature"},
        {"installer relabelled as portable",
         [this](UpdateInfo& info) {
             // The inner offer serves the same bytes, so the checksum holds and the offer stays
             // "portable". Its new signature covers the kind "installer", and that difference
             // alone must fail it.
             const UpdateInfo installer = offer("build 2", QStringLiteral("installer"));
             info.signature = installer.signature;
         },
         "signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failures_.clear();
        UpdateInfo info = offer("build 2");
        c.tamper(info);

        ASSERT_TRUE(runDownload(info));

        // The short word in the table picks the full text. Comparing the whole list also shows
        // that the failure is reported once.
        EXPECT_EQ(failures_, QStringList{std::string(c.failure) == "checksum" ? checksumText : signatureText});
        expectNothingInstalled();
        // A write still waiting could land after the check, so the settings are let through before
        // the notes are said to be absent.
        waitForSettingsBehind();
        EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kUpdatePendingNotesKey)));
        EXPECT_TRUE(events_.isEmpty()) << "aboutToApplyUpdate comes only before an install";
    }
}

TEST_F(UpdateFlowTest, FileStepsRunOffTheGuiThreadAndTheirOutcomeIsReportedOnIt)
{
    struct Case {
        const char* name;
        const char* kind;
        std::function<void(UpdateInfo&)> change;
        const char* failure; // null: installed and started
        QStringList steps;
    };
    // The steps of a run that reaches the installation. Staging fails inside "install", so that
    // case lists this step as well, while a wrong checksum or signature ends the run after "hash".
    const QStringList verified{"open", "write", "commit", "hash", "install"};
    const QStringList checked{"open", "write", "commit", "hash"};
    // A non-empty folder in the way can be neither deleted nor replaced by a rename.
    const auto blockPath = [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/keep"))); };
    const Case cases[] = {
        {"portable build", "portable", [](UpdateInfo&) {}, nullptr, verified},
        {"installer", "installer", [](UpdateInfo&) {}, nullptr, verified},
        {"checksum mismatch", "portable", [](UpdateInfo& i) { i.sha256 = sha256Hex("other build"); },
         "Update verification failed (checksum mismatch). Nothing was installed.", checked},
        {"bad signature", "portable", [](UpdateInfo& i) { i.signature.clear(); },
         "Update signature could not be verified. Nothing was installed.", checked},
        {"download file cannot be made", "portable", [&](UpdateInfo&) { blockPath(installerPath()); },
         "Couldn't create the download file.", {"open"}},
        {"running build cannot be moved aside", "portable", [&](UpdateInfo&) { blockPath(old_); },
         "Couldn't stage the app for replacement.", verified},
    };
    // The observer is called on the checker's file thread while the lists belong to the test, so
    // its additions are made under a lock.
    QMutex mutex;
    QStringList steps;
    QList<QThread*> stepThreads;
    checker_.setFileStepObserver([&](const char* step) {
        const QMutexLocker lock(&mutex);
        steps << QString::fromLatin1(step);
        stepThreads << QThread::currentThread();
    });
    QList<QThread*> reportThreads;
    // The connections below name no receiver object, so the lambda runs in whichever thread emits
    // the signal and records exactly that thread.
    const auto recordThread = [&] { reportThreads << QThread::currentThread(); };
    QObject::connect(&checker_, &UpdateChecker::updateStatus, recordThread);
    QObject::connect(&checker_, &UpdateChecker::applyFailed, recordThread);
    QObject::connect(&checker_, &UpdateChecker::aboutToApplyUpdate, recordThread);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(exe_, "build 1");
        // Clears what the case before left: a finished update leaves ".old" or the installer, and
        // the blocking cases leave folders there. Hence each path is removed both as a file and as
        // a folder.
        for (const QString& path : {old_, installerPath()}) {
            QFile::remove(path);
            QDir(path).removeRecursively();
        }
        failures_.clear();
        started_.clear();
        steps.clear();
        stepThreads.clear();
        reportThreads.clear();
        UpdateInfo info = offer("build 2", QString::fromLatin1(c.kind));
        // The blocking cases put their folder in the way here, after the clearing above and before
        // the download begins.
        c.change(info);

        ASSERT_TRUE(runDownload(info));

        // A step can be announced more than once, as "write" may be for each piece. Dropping the
        // repeats keeps the first of each and so the order in which the steps began.
        steps.removeDuplicates();
        EXPECT_EQ(steps, c.steps) << steps.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(stepThreads.contains(QThread::currentThread())) << "a file step ran on the GUI thread";
        EXPECT_FALSE(reportThreads.isEmpty());
        // Equal counts mean that every report came on this thread; the check before it rules out
        // an empty list, for which this would hold as well.
        EXPECT_EQ(reportThreads.count(QThread::currentThread()), reportThreads.size()) << "reported off the GUI thread";
        if (c.failure) {
            EXPECT_EQ(failures_, QStringList{QString::fromUtf8(c.failure)}) << failures_.join(';').toStdString();
            EXPECT_EQ(contentOf(exe_), "build 1");
            EXPECT_TRUE(started_.isEmpty());
            continue;
        }
        EXPECT_TRUE(failures_.isEmpty()) << failures_.join(';').toStdString();
        EXPECT_EQ(started_.size(), 1);
    }
}

// A busy GUI thread lets the installer's download take in no more than its small read
// buffer: the body goes to disk piece by piece, never gathered in memory up to its cap.
TEST_F(UpdateFlowTest, ABusyThreadHoldsNoMoreOfTheInstallerThanItsReadBuffer)
{
    // Past what the kernel's socket buffers hold (32 MiB here), so that what a busy thread
    // lets in can only be in the process.
    constexpr qint64 kBody = 256 * kMiB;
    // Far above the 32 MiB that the kernel may take: with 96 MiB sent, about 64 MiB would have to
    // sit in this process and show on its heap.
    constexpr qint64 kLetIn = 96 * kMiB;
    // What the process may hold: the read buffer in Qt's connection, as much again on its
    // way to the reply, and the socket and allocator slack beside them.
    constexpr qint64 kHeld = 2 * kStreamedReadBufferBytes + 3 * kMiB;
    // The digest is fed 256 times with the same 1 MiB piece, so the test does not hold the body
    // itself. The server sends nothing but 'x' too, so the digest fits the download.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const QByteArray piece(kMiB, 'x');
    for (qint64 at = 0; at < kBody; at += kMiB)
        digest.addData(piece);
    test::ThreadedBodyServer server(kBody, test::BodyProtocol::Http1, test::BodyStart::Held);
    // Serves only to fill the fields. Address and digest are replaced below, and the signature
    // still covers the digest of "unused", so this download is not meant to be installed.
    UpdateInfo info = offer("unused");
    info.url = server.url().toString();
    info.sha256 = QString::fromLatin1(digest.result().toHex());
    checker_.downloadAndApply(info);
    // Runs the event loop until the server has answered the head. The connection is then set up
    // and its memory is part of the starting value taken next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requested(); }, 10000));

    // The body starts only once this thread is busy, so none of it is read before.
    const qint64 before = test::processHeapBytes();
    // Sampled in the loop below rather than read once at the end, so that a short rise is seen
    // too.
    qint64 most = before;
    server.resume();
    QElapsedTimer busy;
    busy.start();
    // Busy, its events unserved, until the line has brought far more than a read buffer or
    // the client takes no more (or 20 s, should neither come).
    while (server.sent() < kLetIn && !server.stalled() && busy.elapsed() < 20000)
        most = std::max(most, test::processHeapBytes());
    // Gives the limit below its meaning: had the server sent little, a small heap would prove
    // nothing.
    EXPECT_GT(server.sent(), 2 * kStreamedReadBufferBytes) << "the body went well past the read buffer while busy";

    EXPECT_LE(most - before, kHeld) << "of " << server.sent() << " bytes sent";
    ASSERT_TRUE(auth_test::waitUntil([&] { return !checker_.isDownloading(); }, 30000));
    // Once this thread serves its events again, the held-back download must carry on to the last
    // byte.
    EXPECT_EQ(server.sent(), kBody) << "the download went on to its end";
}

// A disk slower than the line holds the line back: the pieces waiting for the file thread
// stay within the write queue while the socket waits, and the whole installer lands once
// the disk catches up.
TEST_F(UpdateFlowTest, ASlowDiskHoldsTheLineBackNotTheInstallerInMemory)
{
    // Sixteen times the limit below, so a body gathered in memory could not pass for slack.
    constexpr qint64 kBody = 256 * kMiB;
    // The write queue and a read past it, the read buffers in the reply and in Qt's
    // connection, their pieces' spare capacity, and slack: far short of the body.
    constexpr qint64 kHeld = 16 * kMiB;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const QByteArray piece(kMiB, 'x');
    for (qint64 at = 0; at < kBody; at += kMiB)
        digest.addData(piece);
    // Atomic because the test's thread clears it while the file thread reads it in its loop.
    std::atomic<bool> diskStuck{true};
    // Runs on the file thread, so waiting here stops the disk work while the GUI thread goes on
    // taking data from the socket. The comparison goes through string_view to compare the text and
    // not the pointers.
    checker_.setFileStepObserver([&](const char* step) {
        // The disk takes nothing until the test lets it.
        while (diskStuck && std::string_view(step) == "write")
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    test::ThreadedBodyServer server(kBody, test::BodyProtocol::Http1, test::BodyStart::Held);
    UpdateInfo info = offer("unused");
    info.url = server.url().toString();
    info.sha256 = QString::fromLatin1(digest.result().toHex());
    checker_.downloadAndApply(info);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requested(); }, 10000));

    const qint64 before = test::processHeapBytes();
    qint64 most = before;
    server.resume();
    // Unlike the busy loop of the test before, this wait serves events, so the reply is read as
    // usual and only the stuck file thread can hold it back. It ends when the server has made no
    // progress for ten waits of at most 20 ms, or when the whole body is out.
    QTest::qWaitFor(
        [&] {
            most = std::max(most, test::processHeapBytes());
            return server.stalled() || server.sent() == kBody;
        },
        20000);
    // Read before the disk is released, since the count starts rising again right after.
    const qint64 sentWhileStuck = server.sent();
    diskStuck = false;
    ASSERT_TRUE(auth_test::waitUntil([&] { return !checker_.isDownloading(); }, 60000));

    // Shows that the wait ended with the line held back and not with the body fully sent.
    EXPECT_LT(sentWhileStuck, kBody) << "the line was held back while the disk took nothing";
    EXPECT_LE(most - before, kHeld) << "of " << sentWhileStuck << " bytes sent while the disk was stuck";
    EXPECT_EQ(server.sent(), kBody);
    // Past the checksum, so every byte landed; the test's offer carries no signature.
    EXPECT_EQ(failures_, QStringList{QStringLiteral("Update signature could not be verified. Nothing was installed.")});
}

TEST_F(UpdateFlowTest, UpperCaseDigestWithBlanksStillMatches)
{
    UpdateInfo info = offer("build 2");
    // Changed after the signing, which used the lower-case form. As the update is still installed,
    // the digest is brought to one form for the signature as well as for the comparison with the
    // package.
    info.sha256 = info.sha256.toUpper() + QStringLiteral("  ");

    ASSERT_TRUE(runDownload(info));

    EXPECT_TRUE(failures_.isEmpty()) << failures_.join(';').toStdString();
    EXPECT_EQ(contentOf(exe_), "build 2");
}

TEST_F(UpdateFlowTest, OffersThatCannotBeDownloadedSafelyAreRefusedWithoutARequest)
{
    struct Case {
        const char* name;
        std::function<void(UpdateInfo&)> change;
        const char* failure;
    };
    // The blanks of the second case count as no checksum. The version becomes part of the
    // download's file name, so one with path separators, or an empty one, is turned down before a
    // file is made.
    const Case cases[] = {
        {"no address", [](UpdateInfo& i) { i.url.clear(); }, "No download URL."},
        {"no checksum", [](UpdateInfo& i) { i.sha256 = QStringLiteral("  "); },
         "This update has no integrity checksum — refusing to install it.\nPlease download it manually from the "
         "website."},
        {"version that leaves the folder", [](UpdateInfo& i) { i.version = QStringLiteral("../../bin/x"); },
         "Couldn't create the download file."},
        {"empty version", [](UpdateInfo& i) { i.version.clear(); }, "Couldn't create the download file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failures_.clear();
        UpdateInfo info = offer("build 2");
        c.change(info);

        checker_.downloadAndApply(info);

        // Checked right after the call, without running the event loop: these refusals are
        // reported before downloadAndApply returns.
        EXPECT_EQ(failures_, QStringList{QString::fromUtf8(c.failure)});
        EXPECT_FALSE(checker_.isDownloading());
    }
    // Leaves time for a request to reach the server, so that finding none means none was sent.
    QTest::qWait(50);
    EXPECT_TRUE(server_.requestsTo("/pkg").isEmpty());
    expectNothingInstalled();
}

TEST_F(UpdateFlowTest, FailedDownloadLeavesNoFileBehind)
{
    UpdateInfo info = offer("build 2");
    // Scripted after offer(), whose answer with status 200 it replaces.
    server_.script("/pkg", {auth_test::httpReply(404, "gone")});

    ASSERT_TRUE(runDownload(info));

    ASSERT_EQ(failures_.size(), 1);
    EXPECT_TRUE(failures_[0].startsWith(QStringLiteral("Download failed: "))) << failures_[0].toStdString();
    // Lists the whole download folder and not just the installer's name, so a partial file under
    // another name would be noticed too.
    EXPECT_TRUE(QDir(QFileInfo(installerPath()).path()).entryList(QDir::Files).isEmpty());
    expectNothingInstalled();
}

TEST_F(UpdateFlowTest, WhatAnotherUserLeftInTheSharedTempFolderBlocksNoUpdate)
{
    // Left under the shared folder's installer name, which nobody but its owner can remove;
    // a folder stands in for it, since root may remove another user's file.
    const QString planted = downloads_.filePath(QStringLiteral("veltrane-update-2.0.0.exe"));
    ASSERT_TRUE(QDir().mkpath(planted + QStringLiteral("/held")));

    // Works because the package goes to a private folder below TMPDIR, while the planted name lies
    // directly in TMPDIR.
    ASSERT_TRUE(runDownload(offer("build 2")));

    EXPECT_TRUE(failures_.isEmpty()) << failures_.join(';').toStdString();
    EXPECT_EQ(contentOf(exe_), "build 2");
    EXPECT_TRUE(QFileInfo(planted + QStringLiteral("/held")).isDir()) << "not ours to touch";
}

TEST_F(UpdateFlowTest, SecondDownloadDuringOneIsIgnored)
{
    const UpdateInfo info = offer("build 2");
    server_.script("/pkg", {test::replyWithBody("build 2", 200, 300)});

    // The second call comes before the event loop runs again, so the first download cannot have
    // ended yet.
    checker_.downloadAndApply(info);
    checker_.downloadAndApply(info);
    ASSERT_TRUE(auth_test::waitUntil([&] { return !checker_.isDownloading(); }));
    // A second download would have to begin within this time to be counted below.
    QTest::qWait(50);

    EXPECT_EQ(server_.requestsTo("/pkg").size(), 1);
    EXPECT_EQ(started_.size(), 1);
}

TEST_F(UpdateFlowTest, InstallerIsStartedAndStaysUntilTheNextSweep)
{
    const UpdateInfo info = offer("installer bytes", QStringLiteral("installer"));

    ASSERT_TRUE(runDownload(info));

    // An installer is started by its path alone; "--after-update" goes with a swapped portable
    // build.
    EXPECT_EQ(started_, QStringList{installerPath()});
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(contentOf(installerPath()), "installer bytes");
    EXPECT_TRUE(QFileInfo(installerPath()).isExecutable());
    EXPECT_EQ(contentOf(exe_), "build 1");
    // No build was moved aside, so there is no displaced version to store.
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kUpdatePrevVersionKey)));

    // The second round has the start refused. The installer of the first is still at the same
    // path, so the download must also cope with a file that is already there.
    starterWorks_ = false;
    quits_ = 0;
    ASSERT_TRUE(runDownload(offer("installer bytes", QStringLiteral("installer"))));
    EXPECT_EQ(failures_, QStringList{QStringLiteral("Couldn't launch the installer.")});
    EXPECT_EQ(quits_, 0) << "the application keeps running";
}

TEST_F(UpdateFlowTest, RollbackRestoresThePreviousBuildOnTheFileThreadAndCanItselfBeRolledBack)
{
    writeFile(prev_, "build 0");
    writeSettingBehind(QLatin1String(kUpdatePrevVersionKey), QStringLiteral("1.10.200"));
    QThread* copiedOn = nullptr;
    // Written on the file thread and compared only after the rollback has ended. It keeps the
    // thread of the last step announced.
    checker_.setFileStepObserver([&](const char*) { copiedOn = QThread::currentThread(); });
    std::optional<QString> error;

    checker_.rollbackToPrevious([&](const TraderText& reason) { error = reason.english(); });
    // Ends on either outcome, so a rollback that fails shows its reason at once instead of using
    // up the ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits_ == 1 || error.has_value(); }, 10000));
    ASSERT_FALSE(error.has_value()) << error->toStdString();
    EXPECT_NE(copiedOn, nullptr);
    EXPECT_NE(copiedOn, QThread::currentThread()) << "the executable is copied off the GUI thread";

    EXPECT_EQ(contentOf(exe_), "build 0");
    EXPECT_TRUE(QFileInfo(exe_).isExecutable());
    // A rollback is a swap like an update: the running build goes to ".old" and the kept one takes
    // its place, which leaves ".prev" empty until the next cleanup.
    EXPECT_EQ(contentOf(old_), "build 1");
    EXPECT_FALSE(QFileInfo::exists(prev_));
    EXPECT_EQ(events_, QStringList{QStringLiteral("about to apply")});
    EXPECT_EQ(started_, QStringList{exe_ + QStringLiteral(" --after-update")});
    EXPECT_EQ(quits_, 1);

    // The cleanup turns the build just left into the new ".prev" with version 1.10.241 in place of
    // 1.10.200, so a second rollback would lead back to it.
    UpdateChecker::cleanupAfterUpdateFor(exe_);
    EXPECT_EQ(contentOf(prev_), "build 1");
    EXPECT_EQ(UpdateChecker::rollbackVersionFor(exe_), QStringLiteral("1.10.241")) << "the build just left";
}

TEST_F(UpdateFlowTest, RollbackFailuresKeepTheRunningBuild)
{
    const auto rollBack = [this] {
        // The callback refers to this local variable, so the helper waits for the answer before it
        // returns.
        std::optional<QString> error;
        checker_.rollbackToPrevious([&](const TraderText& reason) { error = reason.english(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, 10000));
        // If no answer came in time, the empty text fails the comparison at the caller as well.
        return error.value_or(QString());
    };
    // Has to come first, while the folder holds no ".prev" yet.
    EXPECT_EQ(rollBack(), QStringLiteral("No previous build is kept on this machine."));

    writeFile(prev_, "build 0");
    // A non-empty folder in the way can be neither deleted nor replaced by a rename.
    ASSERT_TRUE(QDir().mkpath(old_ + QStringLiteral("/keep")));
    // With ".old" blocked, the running build cannot be moved aside. The kept build must then stay
    // at ".prev", so that a later rollback still has it.
    EXPECT_EQ(rollBack(), QStringLiteral("Couldn't stage the app for replacement."));
    EXPECT_EQ(contentOf(exe_), "build 1");
    EXPECT_EQ(contentOf(prev_), "build 0");
    EXPECT_TRUE(started_.isEmpty());
    EXPECT_EQ(quits_, 0);
}

} // namespace
} // namespace veltrane
