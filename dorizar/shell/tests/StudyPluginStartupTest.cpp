/*
 * Builds the main shell window over a temporary studies folder and checks what becomes of the
 * plug-in libraries found there: loaded, held back as untrusted, or rejected. The folder cases lay
 * out the libraries and a trusted.json first and build the shell last, because startup is what
 * reads them. Results are then read from the log text, quarantinedPlugins and the menu state. The
 * last two cases skip the folder and hand made-up results or health records straight to the
 * running shell. Trust store, study registry and health records are shared by the whole process,
 * so one case can see what an earlier one registered.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellMenuState.h"

#include "studies/PluginHealth.h"
#include "studies/PluginTrustStore.h"
#include "studies/StudyPluginFolder.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"

#include "ShellTestSupport.h"
#include "TestPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace veltrane {
namespace {

using studies::LoadedPlugin;

// Gives each case its own studies folder, which VELTRANE_STUDIES_DIR points at before the shell is
// built.
class StudyPluginStartupTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(studiesDir_.isValid());
    }
    void TearDown() override
    {
        // The trust store outlives the case, so it is turned away from this folder's trusted.json
        // and loaded again before the folder goes.
        studies::pluginTrustStore().setPath({});
        studies::pluginTrustStore().load();
        ShellFixture::TearDown();
    }

    QString userFile(const QString& name) const { return studiesDir_.filePath(name); }

    // Creates missing parent folders, as the "_session/old__h1.so" case needs. It has to return
    // void because ASSERT_TRUE leaves by a plain return; a failed open therefore ends this helper,
    // not the calling test.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The file is flushed and closed when this goes out of scope, so a caller may hash it
        // straight after the call.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<MainShellWindow> makeShell()
    {
        return std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    }

    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    static std::size_t countOf(const std::string& text, const std::string& line)
    {
        std::size_t count = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    QTemporaryDir studiesDir_{QDir::tempPath() + QStringLiteral("/shell-studies-XXXXXX")};
    // Has to stay below studiesDir_: members are initialised in declaration order and this one
    // reads the folder's path. Both exist before SetUp runs.
    testing_support::ScopedEnv studiesEnv_{"VELTRANE_STUDIES_DIR", studiesDir_.path().toStdString()};
};

TEST_F(StudyPluginStartupTest, EmptyPluginFolderLogsNothingAndStartsTheWatchdog)
{
    const auto shell = makeShell();

    // "study plugin" is the common start of the loaded, QUARANTINED and REJECTED lines, so its
    // absence rules out all three.
    EXPECT_FALSE(logged("study plugin")) << logText();
    EXPECT_TRUE(shell->quarantinedPlugins.isEmpty());
    ASSERT_NE(shell->menuState->studyWatchdogTimer, nullptr);
    EXPECT_TRUE(shell->menuState->studyWatchdogTimer->isActive());
    // Milliseconds: the check comes round every five seconds, and goes on doing so because the
    // timer is not single-shot.
    EXPECT_EQ(shell->menuState->studyWatchdogTimer->interval(), 5000);
    EXPECT_FALSE(shell->menuState->studyWatchdogTimer->isSingleShot());
}

TEST_F(StudyPluginStartupTest, StartupChecksTheUserFolderAndKeepsTheBlockedLibraries)
{
    // The two files fail at different stages. The digest of a-blocked.so is not in trusted.json,
    // so it is quarantined; b-broken.so is listed and passes that test, but its bytes are no
    // library, so loading rejects it.
    const QString blocked = userFile(QStringLiteral("a-blocked.so"));
    const QString broken = userFile(QStringLiteral("b-broken.so"));
    writeFile(blocked, "unknown bytes");
    writeFile(broken, "trusted bytes, yet no library");
    writeFile(userFile(QStringLiteral("trusted.json")),
              "{\"trusted\": [\"" + studies::fileSha256Hex(broken).toLatin1() + "\"]}");
    // Stands for a leftover of an earlier run; startup has to clear the whole _session folder, not
    // just this file.
    writeFile(userFile(QStringLiteral("_session/old__h1.so")), "an earlier build");

    const auto shell = makeShell();

    EXPECT_TRUE(logged("study plugin QUARANTINED (untrusted): " + blocked.toStdString())) << logText();
    // The expected text stops after the dash, which leaves the wording of the load error open.
    EXPECT_TRUE(logged("study plugin REJECTED: " + broken.toStdString() + " — ")) << logText();
    // A rejected library is logged but not kept; the list holds the untrusted one alone.
    ASSERT_EQ(shell->quarantinedPlugins.size(), 1);
    EXPECT_EQ(shell->quarantinedPlugins[0].path, blocked);
    EXPECT_FALSE(QFileInfo::exists(userFile(QStringLiteral("_session"))));
}

TEST_F(StudyPluginStartupTest, TrustedUserPluginIsAChartStudyAfterStartup)
{
    const QString library = userFile(QStringLiteral("good.so"));
    QFile::copy(testing_support::besideTestProgram(VELTRANE_TEST_PLUGIN_GOOD), library);
    // The digest is taken from the copied file, so the copy has to be in place before trusted.json
    // is written.
    writeFile(userFile(QStringLiteral("trusted.json")),
              "{\"trusted\": [\"" + studies::fileSha256Hex(library).toLatin1() + "\"]}");

    const auto shell = makeShell();

    EXPECT_TRUE(logged("study plugin loaded: test.good (Good Study) from " + library.toStdString())) << logText();
    const auto study = studies::StudyRegistry::instance().create("test.good");
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->displayName(), "Good Study");
    EXPECT_TRUE(shell->quarantinedPlugins.isEmpty());
    ASSERT_NE(shell->addStudyMenu, nullptr);
    QStringList titles;
    // findChildren walks the whole object tree below the menu, so the entry is found in a submenu
    // as well.
    for (const QAction* action : shell->addStudyMenu->findChildren<QAction*>())
        titles.append(action->text());
    EXPECT_TRUE(titles.contains(QStringLiteral("Good Study   [plugin]"))) << titles.join(u',').toStdString();
}

// The start reads, hashes and copies the plug-ins on a worker before the window is built;
// the window loads those checked copies, whatever became of the files meanwhile.
TEST_F(StudyPluginStartupTest, TheWindowLoadsTheCopiesTheStartPreparedOnAWorker)
{
    const QString library = userFile(QStringLiteral("good.so"));
    ASSERT_TRUE(QFile::copy(testing_support::besideTestProgram(VELTRANE_TEST_PLUGIN_GOOD), library));
    // Kept in a variable because the file is gone by the time the trust store is asked about it.
    const QString digest = studies::fileSha256Hex(library);
    writeFile(userFile(QStringLiteral("trusted.json")), "{\"trusted\": [\"" + digest.toLatin1() + "\"]}");
    std::optional<studies::PreparedStudyPlugins> prepared;
    QObject receiver;
    studies::prepareStudyPluginsBehind(&receiver, studies::programStudyPluginsDir(),
                                       [&prepared](studies::PreparedStudyPlugins ready) { prepared = std::move(ready); });
    // qWaitFor runs the event loop while it waits, so a callback delivered to this thread can
    // arrive; it gives up after ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&prepared] { return prepared.has_value(); }, 10'000));
    // With the original deleted, a successful load can come from the prepared copy alone, though
    // the log still names the original path.
    ASSERT_TRUE(QFile::remove(library));
    // Has to happen before the shell is built, since the window takes the prepared set during
    // startup and leaves nothing for a second taker.
    studies::adoptPreparedStudyPlugins(std::move(*prepared));

    const auto shell = makeShell();

    const std::string path = library.toStdString();
    // Registered now, or refused as a second registration of a type an earlier case loaded.
    EXPECT_TRUE(logged("study plugin loaded: test.good (Good Study) from " + path)
                || logged("study plugin REJECTED: " + path + " — typeId 'test.good' already registered"))
        << logText();
    EXPECT_FALSE(studies::takePreparedStudyPlugins().has_value()) << "the window took them";
    EXPECT_TRUE(studies::pluginTrustStore().contains(digest));
    EXPECT_EQ(studies::pluginTrustStore().path(), userFile(QStringLiteral("trusted.json")));
}

TEST_F(StudyPluginStartupTest, EachResultLogsItsLineAndOnlyBlockedOnesAreKept)
{
    // The studies folder is empty here, so neither the log nor the quarantine list holds anything
    // from startup. The paths under /p need not exist, as the results are passed in directly.
    const auto shell = makeShell();
    // The flags pick the line: registered gives "loaded", untrusted gives "QUARANTINED", and a
    // result with neither is "REJECTED" with its error text.
    LoadedPlugin loaded{.path = QStringLiteral("/p/good.so"),
                        .typeId = QStringLiteral("test.good"),
                        .displayName = QStringLiteral("Good Study"),
                        .loaded = 1,
                        .registered = true};
    LoadedPlugin blocked{.path = QStringLiteral("/p/odd.so"),
                         .untrusted = true,
                         .error = QStringLiteral("untrusted (not built by you) — blocked")};
    LoadedPlugin refused{.path = QStringLiteral("/p/old.so"), .error = QStringLiteral("missing required export(s)")};

    shell->logPluginLoadResults({loaded, blocked, refused});

    const std::string text = logText();
    const auto loadedAt = text.find("study plugin loaded: test.good (Good Study) from /p/good.so");
    const auto blockedAt = text.find("study plugin QUARANTINED (untrusted): /p/odd.so");
    const auto refusedAt = text.find("study plugin REJECTED: /p/old.so — missing required export(s)");
    // Checked before the order is compared: npos is the largest size_t, so a missing later line
    // would otherwise pass as coming after.
    ASSERT_NE(loadedAt, std::string::npos) << text;
    ASSERT_NE(blockedAt, std::string::npos) << text;
    ASSERT_NE(refusedAt, std::string::npos) << text;
    EXPECT_LT(loadedAt, blockedAt);
    EXPECT_LT(blockedAt, refusedAt);
    ASSERT_EQ(shell->quarantinedPlugins.size(), 1);
    EXPECT_EQ(shell->quarantinedPlugins[0].path, QStringLiteral("/p/odd.so"));
}

TEST_F(StudyPluginStartupTest, WatchdogDisablesAWedgedStudyAndAnnouncesItOnce)
{
    const auto shell = makeShell();
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    auto wedged = std::make_shared<studies::PluginHealth>("shell.wedged");
    // Start time in epoch milliseconds. Sixty seconds ago is well past the 10s limit named in the
    // message, while the other study began just now and must be left running.
    wedged->busySince = now - 60'000;
    auto busy = std::make_shared<studies::PluginHealth>("shell.busy");
    busy->busySince = now;
    studies::registerPluginHealth(wedged);
    studies::registerPluginHealth(busy);

    shell->watchCustomStudies();
    const QString message = shell->statusBar()->currentMessage();
    // The second pass finds the same study still stuck; the count of one below shows that it is
    // not reported again.
    shell->watchCustomStudies();

    const std::string line = "custom study 'shell.wedged' disabled — compute exceeded 10s (wedged)";
    EXPECT_EQ(countOf(logText(), line), 1u) << logText();
    EXPECT_FALSE(logged("custom study 'shell.busy'"));
    EXPECT_EQ(message, QStringLiteral("Custom study 'shell.wedged' disabled — compute exceeded 10s"));
    EXPECT_EQ(wedged->faulted.load(), 1);
    EXPECT_EQ(busy->faulted.load(), 0);
}

} // namespace
} // namespace veltrane
