// The real terminal executable, started as a process in a home of its own: settings,
// data, log and run folder in a temporary directory, the backend on a local server.

#include "app/ActivationChannel.h"
#include "studies/PluginTrustStore.h"
#include "selftest/ShotImageCheck.h"
#include "services/RunFiles.h"

#include "AppTestSupport.h"
#include "TestHttpServer.h"
#include "TestPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <sys/stat.h>
#include <csignal>
#include <algorithm>
#include <unistd.h>
#include <utime.h>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// Upper limit for the waits on a start or an exit. The waits return as soon as their condition
// holds, so only a failing run spends the full 30 seconds.
constexpr int kStartTimeoutMs = 30000;

// Each test prepares files and extraEnv_, starts the terminal, waits for a log line or the exit,
// and then judges what the process left behind: exit code, output, log, settings and run folder.
// Whatever the terminal should read at start-up has to be on disk before start() is called.
class TerminalProcessTest : public ::testing::Test {
protected:
    TerminalProcessTest() { testing_support::testApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(QDir().mkpath(runFolder()));
        // A runtime directory has to belong to its user alone, so group and others get no access.
        // Qt checks these permissions when it looks up the runtime location.
        ASSERT_TRUE(QFile::setPermissions(runFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(backend_.listen());
    }

    // A test that stops at a failed ASSERT, or that never asks the terminal to quit, leaves it
    // running. It is killed and waited for here, so that it no longer writes into the home while
    // the temporary directory is being removed.
    void TearDown() override
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QString path(const QString& relative) const { return home_.filePath(relative); }
    QString runFolder() const { return path(QStringLiteral("run")); }
    QString runFile(const char* name) const { return runFolder() + QLatin1Char('/') + QLatin1String(name); }
    // The user's own log, below the data folder that environment() hands to the process. Tests
    // compare it with harnessLogFile() to tell a normal run from a harness run.
    QString logFile() const
    {
        return path(QStringLiteral("data/Veltrane Zorevav/Veltrane Dorizar/logs/dorizar.log"));
    }
    // Where a harness run's log goes: the standard locations' test-mode tree.
    QString harnessLogFile() const
    {
        return path(QStringLiteral(".qttest/share/Veltrane Zorevav/Veltrane Dorizar/logs/dorizar.log"));
    }
    QString settingsFile() const { return path(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf")); }

    // Writes the accepted version the way the terminal stores it. The QSettings object is local,
    // so its destructor puts the file on disk before the caller goes on to start(). A test that
    // leaves this call out meets the agreement first.
    void acceptAgreement()
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("eula/acceptedVersion"), 5);
    }

    // Builds the environment afresh for each start, from the system's own plus the folders of this
    // home. All the paths point below home_, which keeps a run away from the settings and data of
    // whoever runs the tests.
    QProcessEnvironment environment(const char* platform) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runFolder());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
        env.insert(QStringLiteral("VELTRANE_BACKEND_URL"), backend_.baseUrl());
        env.insert(QStringLiteral("VELTRANE_LOCALE"), QStringLiteral("en"));
        env.insert(QStringLiteral("VELTRANE_LOG_LEVEL"), QStringLiteral("debug"));
        // The test's own variables go in last and so replace the ones set above. The test of the
        // unusable run folder depends on this order when it puts another XDG_RUNTIME_DIR in place.
        for (auto it = extraEnv_.cbegin(); it != extraEnv_.cend(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    void start(const QStringList& arguments, const char* platform = "minimal")
    {
        startProgram(testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), arguments,
                     environment(platform));
    }

    // Starts any program on process_, which may be used again once its last run has ended. The
    // ASSERT leaves only this function: a failed start marks the test as failed, but the test body
    // still goes on to its own waits.
    void startProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
    {
        process_.setProcessEnvironment(env);
        // Standard error is joined to standard output, so output() holds both in one text. The
        // local feed self-test needs them apart and therefore starts its process without this
        // function.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, arguments);
        ASSERT_TRUE(process_.waitForStarted(5000));
        // Kept because QProcess reports process id 0 once the process has ended, while the normal
        // run's test needs the number afterwards.
        pid_ = process_.processId();
    }

    // Exit code, or -1 when it did not end in time.
    int waitForExit(int timeoutMs = kStartTimeoutMs)
    {
        // qWaitFor keeps this program's event loop turning while it waits. QProcess needs that to
        // notice the end, and so does the local server that one test runs in place of a first
        // terminal.
        const bool ended = QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
        // A process ended by a signal gives -1 as well, so a crash cannot pass for an exit code. A
        // test that wants the crash itself looks at exitStatus() instead.
        if (!ended || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }

    // Reads the whole file again at each call, so a poll sees what the terminal has added since. A
    // log that does not exist yet reads as empty text, which lets a wait begin before the terminal
    // has opened it.
    std::string log() const
    {
        QFile file(logFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    bool logged(const std::string& line) const { return log().find(line) != std::string::npos; }
    // Looks through the whole log and not only through new lines. A test that starts the terminal
    // several times and waits for the same line must remove the log in between, or the wait ends
    // at once on the previous run's line.
    bool waitForLog(const std::string& line, int timeoutMs = kStartTimeoutMs)
    {
        return QTest::qWaitFor([&] { return logged(line); }, timeoutMs);
    }
    // Takes the text out of the process: a second call returns only what arrived after the first.
    // Tests with several checks on the output therefore keep it in a local variable.
    std::string output() { return process_.readAll().toStdString(); }

    // Declared first and so destroyed last: the process and the backend are gone before the
    // directory is deleted.
    QTemporaryDir home_{QDir::tempPath() + QStringLiteral("/terminal-XXXXXX")};
    test::TestHttpServer backend_;
    QProcess process_;
    qint64 pid_ = 0;
    // Stays filled from one start() to the next within a test. Tests with a table of modes assign
    // or clear the whole hash for each row, so the selector of the row before is not still set.
    QHash<QString, QString> extraEnv_;
};

// The full life of a terminal: boot, launch ping, quit request, orderly end. The checks on the
// ready file and the settings come after the exit, when the process can no longer change them.
TEST_F(TerminalProcessTest, NormalRunStartsLiveAndQuitsThroughTheActivationChannel)
{
    acceptAgreement();
    start({});
    ASSERT_TRUE(waitForLog("clean boot: dirty-boot sentinel cleared")) << log() << output();
    // The quit goes through the socket of this name, so the test waits for it to appear before it
    // signals. A clean boot in the log does not by itself say that the channel is listening.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(runFile("veltrane-desktop-activate")); }, 5000));
    // The launch ping is fire-and-forget: wait for it before asking the terminal to quit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backend_.requestsTo("/api/panels/activation").isEmpty(); }, 10000));

    ASSERT_TRUE(signalRunningInstance(runFile("veltrane-desktop-activate"), "quit\n", 2000));
    EXPECT_EQ(waitForExit(), 0) << output();

    EXPECT_TRUE(logged("Veltrane Dorizar starting up"));
    EXPECT_TRUE(logged("engine attached: version="));
    EXPECT_TRUE(logged(" abi=1"));
    EXPECT_TRUE(logged("activation channel: graceful quit requested"));
    EXPECT_TRUE(logged("Veltrane Dorizar exiting rc=0"));
    // The log closes after the window's teardown, so its closing line comes last.
    const std::string text = log();
    EXPECT_GT(text.find("logging shutting down"), text.find("Veltrane Dorizar exiting rc=0"));

    // The ready file carries the process id of the terminal in its name, so pid_, stored at the
    // start, is used here after the end. Its content "1" is also what the splash child's test
    // writes.
    QFile ready(runFile(qPrintable(QStringLiteral("veltrane-splash-%1.ready").arg(pid_))));
    ASSERT_TRUE(ready.open(QIODevice::ReadOnly));
    EXPECT_EQ(ready.readAll(), "1");

    // Opened only now, so it reads the state the finished run left. A boot that went well has
    // moved its phase to "live" and dropped the in-progress mark.
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("boot/lastPhase")).toString(), QStringLiteral("live"));
    EXPECT_FALSE(settings.contains(QStringLiteral("boot/in_progress")));
}

TEST_F(TerminalProcessTest, LocalFeedStartsFromItsSettingsWithQuotesAndFills)
{
    acceptAgreement();
    // Port 0 lets the system choose a free port. The probe is closed again before the terminal
    // starts, because the terminal has to bind the same number itself.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    {
        // The inner block ends the life of this object before start(), which writes both keys to
        // disk in time for the terminal to read them.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("localfeed/enabled"), true);
        settings.setValue(QStringLiteral("localfeed/port"), int(port));
    }
    start({});
    ASSERT_TRUE(waitForLog("LocalDataServer: read-only feed listening on 127.0.0.1:" + std::to_string(port)
                           + " (2 feeds)"))
        << log() << output();
    // The requests come from a separate client process, as a user's tool would send them. The -i
    // option puts the status line and headers in front of the body, which is why the index is
    // expected to start with "HTTP/1.1 200 OK".
    const auto curl = [port](const char* path) {
        QProcess client;
        client.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-i"),
                                              QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
        client.waitForFinished(20000);
        return client.readAllStandardOutput();
    };
    const QByteArray index = curl("/");
    EXPECT_TRUE(index.startsWith("HTTP/1.1 200 OK\r\n")) << index.toStdString();
    // The list is compared as raw text, so the order counts as well: "fills" stands before
    // "quotes". The two entries match the "(2 feeds)" in the log line above.
    EXPECT_TRUE(index.contains(R"("feeds":[{"name":"fills","path":"/fills"},{"name":"quotes","path":"/quotes")"))
        << index.toStdString();
    const QByteArray quotes = curl("/quotes");
    EXPECT_TRUE(quotes.contains(R"("feed":"quotes")")) << quotes.toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(runFile("veltrane-desktop-activate")); }, 5000));
    ASSERT_TRUE(signalRunningInstance(runFile("veltrane-desktop-activate"), "quit\n", 2000));
    EXPECT_EQ(waitForExit(), 0) << output();
    EXPECT_TRUE(logged("LocalDataServer: stopped"));
}

// Two real terminals share one home. The second finds the first one's lock, hands its panel over
// and ends with code 0, and the panel must then open in the first.
TEST_F(TerminalProcessTest, SecondLaunchOpensItsPanelInTheRunningTerminal)
{
    acceptAgreement();
    start({});
    ASSERT_TRUE(waitForLog("clean boot: dirty-boot sentinel cleared")) << log() << output();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(runFile("veltrane-desktop-activate")); }, 5000));
    QProcess second;
    // The same environment as the first start gives the same run folder, and that is how the
    // second process meets the lock and the socket of the first.
    second.setProcessEnvironment(environment("minimal"));
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), {QStringLiteral("--panel=journal")});
    ASSERT_TRUE(second.waitForFinished(kStartTimeoutMs)) << second.readAll().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    // Both processes log to the same file. The second has ended, so its line can be checked at
    // once, while the panel opens in the first terminal in its own time and has to be waited for.
    EXPECT_TRUE(logged("another Veltrane Dorizar instance is already running"));
    EXPECT_TRUE(waitForLog("surfaceSingletonDock[journal]: EXIT")) << "the running terminal opened the journal";

    ASSERT_TRUE(signalRunningInstance(runFile("veltrane-desktop-activate"), "quit\n", 2000));
    EXPECT_EQ(waitForExit(), 0) << output();
    // The quit closed the window, and closing saved the workspace with the new panel in it.
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    // Read after the exit, since the list of open panels is saved while the window closes.
    const QStringList open = settings.value(QStringLiteral("workspace/open_panels")).toStringList();
    EXPECT_TRUE(open.contains(QStringLiteral("journal"))) << open.join(' ').toStdString();
}

TEST_F(TerminalProcessTest, AnEmptySettingsLockLeftByAKillIsClearedBeforeTheFirstSettingsRead)
{
    acceptAgreement();
    // The store's lock of earlier builds, and QSettings' of the file the writer writes first.
    for (const char* suffix : {".lock", ".writing.lock"}) {
        SCOPED_TRACE(suffix);
        // A run killed between creating the lock and writing its owner into it.
        QFile lock(settingsFile() + QLatin1String(suffix));
        // Opening for writing creates the file with no content, which is the state of a lock whose
        // maker died before it could write its owner.
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.close();
        // The second round waits for the same boot line as the first, so the old log has to go
        // before the start.
        QFile::remove(logFile());

        start({});
        // Qt would call the lock stale only after 30 s, and the first settings write would wait.
        ASSERT_TRUE(waitForLog("clean boot: dirty-boot sentinel cleared", 20000)) << log() << output();
        const std::string text = log();
        const std::size_t removed = text.find("settings: removed the empty lock " + lock.fileName().toStdString());
        ASSERT_NE(removed, std::string::npos) << text;
        // Finding the message is not enough: the lock must have been removed early. The line about
        // the fonts marks a later point of start-up, and the removal has to stand before it in the
        // log.
        EXPECT_LT(removed, text.find("fonts registered"));
        EXPECT_FALSE(QFile::exists(lock.fileName()));

        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(runFile("veltrane-desktop-activate")); }, 5000));
        ASSERT_TRUE(signalRunningInstance(runFile("veltrane-desktop-activate"), "quit\n", 2000));
        // The loop needs the process to have ended before it can start the next one on the same
        // QProcess object.
        EXPECT_EQ(waitForExit(), 0) << output();
    }
}

// Counterpart to the test with a held lock: there a live owner keeps the lock and the new start
// gives way, here the file names no owner, so the start removes it and becomes a full terminal.
TEST_F(TerminalProcessTest, AnInstanceLockAKillLeftWithoutItsOwnerDoesNotKeepTheNextStartOut)
{
    acceptAgreement();
    // Killed between making the lock and writing itself into it: no owner to ask or judge.
    QFile lock(runFile("veltrane-dorizar.instance.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    start({});
    ASSERT_TRUE(waitForLog("clean boot: dirty-boot sentinel cleared", 20000)) << log() << output();
    EXPECT_TRUE(logged("single-instance: removed the instance lock " + lock.fileName().toStdString()
                       + " a killed run left behind"));
    EXPECT_FALSE(logged("another Veltrane Dorizar instance is already running"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(runFile("veltrane-desktop-activate")); }, 5000));
    ASSERT_TRUE(signalRunningInstance(runFile("veltrane-desktop-activate"), "quit\n", 2000));
    EXPECT_EQ(waitForExit(), 0) << output();
}

// acceptAgreement() is left out on purpose, so the run stops at the agreement. It ends by itself
// with code 0 and no quit is sent. The checks then show that neither the engine nor the instance
// lock was reached.
TEST_F(TerminalProcessTest, DeclinedAgreementExitsBeforeAnyWorkspace)
{
    extraEnv_.insert(QStringLiteral("VELTRANE_EULASHOT"), path(QStringLiteral("eula.png")));
    start({});
    EXPECT_EQ(waitForExit(), 0) << output();
    EXPECT_TRUE(logged("EULA declined — exiting before workspace build."));
    EXPECT_FALSE(logged("engine attached"));
    EXPECT_FALSE(QFile::exists(runFile("veltrane-dorizar.instance.lock")));
    // Nothing is reported before the agreement is accepted.
    EXPECT_TRUE(backend_.requestsTo("/api/panels/activation").isEmpty());
}

TEST_F(TerminalProcessTest, SecondLaunchAsksTheRunningInstanceEvenBehindAnOldLock)
{
    acceptAgreement();
    // This program takes the lock and so plays the running instance. QLockFile writes the owner's
    // process id into the file, which is why the log line is expected to name this program's own
    // id.
    QLockFile held(runFile("veltrane-dorizar.instance.lock"));
    ASSERT_TRUE(held.tryLock(0));
    // Older than the 30 s stale time: a live owner still keeps it.
    const QByteArray lockPath = QFile::encodeName(runFile("veltrane-dorizar.instance.lock"));
    // Sets the file's times two minutes back, well past the 30 seconds. A check by age alone would
    // take the lock for abandoned and let a second terminal in.
    const time_t old = time(nullptr) - 120;
    const utimbuf times{old, old};
    ASSERT_EQ(utime(lockPath.constData(), &times), 0);

    // Stands in for the running terminal's channel by listening under the name the second launch
    // connects to. What arrives there is what a real first instance would have been sent.
    QLocalServer running;
    running.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(running.listen(runFile("veltrane-desktop-activate")));
    QByteArray received;
    QObject::connect(&running, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = running.nextPendingConnection();
        // The socket pointer is captured by value because it is local to the outer lambda and gone
        // by the time data arrives. The other captures refer to variables of the test body, which
        // live longer.
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] { received += socket->readAll(); });
    });

    // Two panels are asked for and only the first is passed on: the message is "panel:journal" and
    // "dom" does not appear in it.
    start({QStringLiteral("--panel=journal"), QStringLiteral("--panel=dom")});
    EXPECT_EQ(waitForExit(), 0) << output();
    // The process may be gone while its message still waits in the socket, and a message can
    // arrive in pieces. The newline at its end tells when it is complete.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.endsWith('\n'); }, 2000));
    EXPECT_EQ(received, "panel:journal\n");
    EXPECT_TRUE(logged(QStringLiteral("another Veltrane Dorizar instance is already running (pid=%1)")
                           .arg(QCoreApplication::applicationPid())
                           .toStdString()));
    EXPECT_FALSE(logged("engine attached"));
}

// Started with --after-update, the terminal treats a held lock as its predecessor still closing
// and waits. Without that argument the same lock makes it give way, as the test before this one
// shows.
TEST_F(TerminalProcessTest, BuildStartedByAnUpdateWaitsForItsPredecessorToExit)
{
    acceptAgreement();
    extraEnv_.insert(QStringLiteral("VELTRANE_NO_SELF_UPDATE"), QStringLiteral("1"));
    QLockFile predecessor(runFile("veltrane-dorizar.instance.lock"));
    ASSERT_TRUE(predecessor.tryLock(0));

    start({QStringLiteral("--after-update")});
    // There is no event to wait for, since the point is that nothing happens. After 1.5 seconds
    // the process must still be running, and only then is the lock released.
    QTest::qWait(1500);
    ASSERT_EQ(process_.state(), QProcess::Running) << "it must not give up as a second instance" << output();
    predecessor.unlock();

    ASSERT_TRUE(waitForLog("clean boot: dirty-boot sentinel cleared")) << log() << output();
    EXPECT_FALSE(logged("another Veltrane Dorizar instance is already running"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(runFile("veltrane-desktop-activate")); }, 5000));
    ASSERT_TRUE(signalRunningInstance(runFile("veltrane-desktop-activate"), "quit\n", 2000));
    EXPECT_EQ(waitForExit(), 0) << output();
}

// The offscreen platform counts as a run without a user: no lock, no channel, no boot mark. As
// there is no channel, no quit can be sent either, and TearDown ends the process.
TEST_F(TerminalProcessTest, OffscreenRunTakesNoLockAndCountsNoBoot)
{
    acceptAgreement();
    start({}, "offscreen");
    // The checks below look for things that are absent, so they mean something only once start-up
    // has come this far.
    ASSERT_TRUE(waitForLog("win-shell: initialized")) << log() << output();
    EXPECT_FALSE(QFile::exists(runFile("veltrane-dorizar.instance.lock")));
    EXPECT_FALSE(QFile::exists(runFile("veltrane-desktop-activate")));
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_FALSE(settings.contains(QStringLiteral("boot/in_progress")));
    EXPECT_TRUE(backend_.requestsTo("/api/panels/activation").isEmpty()); // no launch ping offscreen
}

TEST_F(TerminalProcessTest, SplashChildEndsWhenTheReadyFileExistsOrItsParentIsGone)
{
    struct Case {
        const char* name;
        bool readyWritten;
        qint64 parentPid;
    };
    QProcess dead;
    dead.start(QStringLiteral("true"));
    ASSERT_TRUE(dead.waitForStarted(5000));
    // The id must be read while QProcess still knows it. After waitForFinished the process has
    // been collected and the number stands for a parent that is gone.
    const qint64 deadPid = dead.processId();
    ASSERT_TRUE(dead.waitForFinished(5000));
    // Each row leaves one reason to end. The first has a ready file and a living parent, this
    // program itself; the second has no file and a dead parent. A child that ignored its reason
    // would run into the time limit.
    const Case cases[] = {{"ready file", true, QCoreApplication::applicationPid()}, {"parent gone", false, deadPid}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ready = path(QStringLiteral("splash.ready"));
        QFile::remove(ready);
        if (c.readyWritten) {
            ASSERT_TRUE(writeRunFileExclusive(ready, "1"));
        }
        start({QStringLiteral("--splash"), ready, QString::number(c.parentPid)});
        EXPECT_EQ(waitForExit(10000), 0) << output();
    }
}

TEST_F(TerminalProcessTest, CrashStoreSelfTestRunsInsteadOfTheTerminalBeforeTheLogOpens)
{
    extraEnv_.insert(QStringLiteral("VELTRANE_CRASHSTORE_SELFTEST"), QStringLiteral("1"));
    extraEnv_.insert(QStringLiteral("USERNAME"), QStringLiteral("plovertrader"));
    start({}, "offscreen");
    EXPECT_EQ(waitForExit(), 0);
    const std::string text = output();
    EXPECT_NE(text.find("crashreport: ALL PASS (0 failure(s))"), std::string::npos) << text;
    // The search is case-sensitive, so the word "failure(s)" in the passing summary does not
    // match.
    EXPECT_EQ(text.find(" FAIL"), std::string::npos) << text;
    EXPECT_TRUE(QDir(runFile("veltrane-crashreport-selftest")).exists());
    EXPECT_FALSE(QFile::exists(logFile()));
}

TEST_F(TerminalProcessTest, FixSessionSelfTestRunsInsteadOfTheTerminalAndReportsEveryCheck)
{
    const QString tmp = path(QStringLiteral("tmp"));
    // The folder must exist before the run, because TMPDIR only names the place and Qt does not
    // create it. With it inside the home, the self-test's data file lands where the test can find
    // it and is deleted with the home.
    ASSERT_TRUE(QDir().mkpath(tmp));
    extraEnv_.insert(QStringLiteral("VELTRANE_FIXSEQ_SELFTEST"), QStringLiteral("1"));
    extraEnv_.insert(QStringLiteral("TMPDIR"), tmp);
    start({}, "offscreen");
    EXPECT_EQ(waitForExit(), 0);
    const std::string text = output();
    // The summary and the first check are searched as one text, so they must follow each other
    // directly. The count is part of it: adding a check to the self-test means changing the 51
    // here.
    EXPECT_NE(text.find("FixSession session self-test: 51 passed, 0 failed\n"
                        "  ok   idempotent on known-good frame (9=65, 10=062)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  ok   declared four, sent one, marked last: the orders leg is unavailable, not diffed\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
    EXPECT_TRUE(QFile::exists(tmp + QStringLiteral("/veltrane_fixseq_selftest.dat")));
    EXPECT_FALSE(QFile::exists(logFile()));
}

// Each crypto self-test runs instead of the terminal, before the log opens, and ends it.
TEST_F(TerminalProcessTest, CryptoSelfTestsRunInsteadOfTheTerminalAndReportEveryCheck)
{
    struct Case {
        const char* selector;
        const char* firstLine;
        const char* lastLine;
    };
    const Case cases[] = {
        {"VELTRANE_CRYPTOAGG_SELFTEST",
         "CryptoDepthAggregator self-test: 14 passed, 0 failed\n  ok   Binance BTC -> BTCUSDT\n", ""},
        {"VELTRANE_CRYPTODEPTH_SELFTEST",
         "CryptoDepthSession depth self-test: 20 passed, 0 failed\n  ok   Bitget books15 snapshot\n", ""},
        {"VELTRANE_SIGNER_SELFTEST", "[PASS] hmac256 vector\n", "[PASS] deribit sign\nRESULT: ALL PASS\n"},
        {"VELTRANE_CRYPTOORDERTEST", "order: PASS bybit-market-built\n",
         "order: PASS client-ids-charset-safe\norder: PASS submit-timeout-set\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        // Assigning the whole hash drops the selector of the row before. Left in place, two
        // self-tests would be asked for at once.
        extraEnv_ = {{QString::fromLatin1(c.selector), QStringLiteral("1")}};
        start({}, "offscreen");
        EXPECT_EQ(waitForExit(), 0);
        const std::string text = output();
        EXPECT_NE(text.find(c.firstLine), std::string::npos) << text;
        EXPECT_NE(text.find(c.lastLine), std::string::npos) << text;
        EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
        EXPECT_FALSE(QFile::exists(logFile()));
    }
}

// The plug-in self-tests end the process with their report and their failure count. The
// libraries the variable names load only when their user trusts them.
TEST_F(TerminalProcessTest, PluginSelfTestsRunInsteadOfTheTerminalAndExitWithTheirReport)
{
    const QString v1 = testing_support::besideTestProgram(VELTRANE_TEST_PLUGIN_SWAP_V1);
    const QString v2 = testing_support::besideTestProgram(VELTRANE_TEST_PLUGIN_SWAP_V2);
    // The variable takes both library paths in one value, separated by a semicolon, first the
    // build to load and then the one to swap in.
    const QString builds = v1 + QLatin1Char(';') + v2;
    const QString studies = path(QStringLiteral("studies"));
    ASSERT_TRUE(QDir().mkpath(studies));
    // Writes the list of trusted libraries as SHA-256 digests of the files themselves, so trust
    // follows the content and not the name. The file is truncated each time: an empty list takes
    // back what the row before had trusted.
    const auto trust = [&](const QStringList& libraries) {
        QJsonArray digests;
        for (const QString& library : libraries)
            digests.append(studies::fileSha256Hex(library));
        QFile file(studies + QStringLiteral("/trusted.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("trusted"), digests}}).toJson());
    };
    struct Case {
        const char* selector;
        QString value;
        QStringList trusted;
        int exitCode;
        const char* report;
    };
    // The first three rows use the same two libraries and differ only in trust. With both trusted
    // the swap succeeds and the code is 0; with none the first load is blocked, code 1; with v1
    // alone the load works but the swap to v2 fails, code 2.
    const Case cases[] = {
        {"VELTRANE_PLUGINTEST", builds, {v1, v2}, 0, "PLUGINTEST PASSED\n"},
        {"VELTRANE_PLUGINTEST", builds, {}, 1, "untrusted (not built by you) \xE2\x80\x94 blocked\nPLUGINTEST FAIL: v1 load failed\n"},
        {"VELTRANE_PLUGINTEST", builds, {v1}, 2, "PLUGINTEST FAIL: v2 hot-swap failed\n"},
        {"VELTRANE_PLUGINTEST", QStringLiteral("only-one.so"), {}, 1, "PLUGINTEST FAIL: need two dll paths 'v1;v2'\n"},
        {"VELTRANE_STUDYMKTTEST", QStringLiteral("1"), {}, 0, "STUDYMKTTEST PASSED\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // The digests must be on disk before the start, as the process reads them when it loads a
        // library.
        trust(c.trusted);
        extraEnv_ = {{QString::fromLatin1(c.selector), c.value}, {QStringLiteral("VELTRANE_STUDIES_DIR"), studies}};
        start({}, "offscreen");
        EXPECT_EQ(waitForExit(), c.exitCode);
        EXPECT_NE(output().find(c.report), std::string::npos) << output();
    }
}

// The probe runs in the harness's own data folder and a throw-away settings store: the
// user's fallback file and settings are byte for byte what they were.
TEST_F(TerminalProcessTest, AuthFallbackProbeLeavesTheUsersStoresAlone)
{
    const QString realFallback = path(QStringLiteral("data/Veltrane Zorevav/Veltrane Dorizar/authfallback.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(realFallback).absolutePath()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile()).absolutePath()));
    // Comments and spacing a rewrite would drop.
    const QByteArray fallbackBytes = "; the user's own\n[keychain]\nbroker-token = @ByteArray(kept)\n";
    const QByteArray settingsBytes = "; the user's own\n[General]\nkept = 1\n";
    // Both files get fixed bytes, and the same pairs are read back after the run. Comparing bytes
    // rather than values also catches a store that was opened and written again with the same
    // content.
    for (const auto& [file, bytes] : {std::pair{realFallback, fallbackBytes}, std::pair{settingsFile(), settingsBytes}}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    extraEnv_ = {{QStringLiteral("VELTRANE_AUTHFALLBACK"), QStringLiteral("1")}};
    start({}, "offscreen");
    EXPECT_EQ(waitForExit(), 0) << output();
    EXPECT_NE(output().find("authfallback: PASS \xE2\x80\x94 token round-trips obfuscated through the Wine fallback store\n"),
              std::string::npos)
        << output();
    for (const auto& [file, bytes] : {std::pair{realFallback, fallbackBytes}, std::pair{settingsFile(), settingsBytes}}) {
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(in.readAll(), bytes) << file.toStdString();
    }
}

TEST_F(TerminalProcessTest, AlpacaOrderShapeSelfTestRunsInsteadOfTheTerminal)
{
    extraEnv_.insert(QStringLiteral("VELTRANE_ALPACA_SELFTEST"), QStringLiteral("1"));
    start({}, "offscreen");
    EXPECT_EQ(waitForExit(), 0);
    const std::string text = output();
    // Searched as one text, so both checks and the result must stand in this order with no line
    // between them.
    EXPECT_NE(text.find("[PASS] market buy shape\n[PASS] limit sell + limit_price\nRESULT: ALL PASS\n"), std::string::npos)
        << text;
    EXPECT_FALSE(QFile::exists(logFile()));
}

// Every mode of the catalogue is built: these quick ones stand for their groups.
TEST_F(TerminalProcessTest, AHarnessModeLogsOnlyInTheTestModeTreeAndNeverStartsTheTerminal)
{
    // Each row stands for a group of modes that starts at another point of start-up. The closing
    // line shows that the mode ran to its end, and logOpened tells whether the log in the
    // test-mode tree should exist by then.
    struct Case {
        const char* name;
        const char* selector;
        const char* value;
        const char* closingLine;
        bool logOpened; // main and late modes run after the log opens, early ones before
    };
    const QString splash = path(QStringLiteral("splash"));
    const Case cases[] = {
        {"early mode", "VELTRANE_VITALSTEST", "1", "VITALSTEST fails=0", false},
        {"main mode", "VELTRANE_LEVELALERTTEST", "1", "levelalert: ALL PASS (0 failure(s))", true},
        {"late mode", "VELTRANE_SPLASHSHOT", nullptr, "saved: ", true},
    };
    // The agreement is accepted and the platform stays the default "minimal", so neither a refusal
    // nor an offscreen run can explain why the terminal does not start. That leaves the mode's own
    // variable.
    acceptAgreement();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both logs are removed for each row. A harness log from the main mode would otherwise
        // still be there when another row checks whether one was created.
        QFile::remove(logFile());
        QFile::remove(harnessLogFile());
        // A row without a value gets the splash path instead, since that mode is given a place for
        // its pictures and not a mere switch.
        extraEnv_ = {{QString::fromLatin1(c.selector), c.value ? QString::fromLatin1(c.value) : splash}};
        start({});
        EXPECT_EQ(waitForExit(), 0) << output();
        EXPECT_NE(output().find(c.closingLine), std::string::npos) << output();
        EXPECT_EQ(QFile::exists(harnessLogFile()), c.logOpened);
        EXPECT_FALSE(QFile::exists(logFile())) << "a harness run's log is never the user's";
        EXPECT_FALSE(logged("engine attached"));
        EXPECT_FALSE(QFile::exists(runFile("veltrane-dorizar.instance.lock")));
    }
}

// The instance lock keeps a second terminal out, not a harness mode.
TEST_F(TerminalProcessTest, AModeRunsBesideARunningTerminal)
{
    acceptAgreement();
    // This program holds the lock for the whole run and is alive, so a second terminal would give
    // way here. The mode must still finish with code 0 and its report.
    QLockFile held(runFile("veltrane-dorizar.instance.lock"));
    ASSERT_TRUE(held.tryLock(0));
    extraEnv_.insert(QStringLiteral("VELTRANE_LEVELALERTTEST"), QStringLiteral("1"));
    start({});
    EXPECT_EQ(waitForExit(), 0) << output();
    EXPECT_NE(output().find("levelalert: ALL PASS (0 failure(s))"), std::string::npos) << output();
    EXPECT_FALSE(logged("another Veltrane Dorizar instance is already running"));
}

// Screenshot modes run on "offscreen": the minimal platform has no font database, so its
// pictures would show boxes for every letter.
TEST_F(TerminalProcessTest, PanelShotSavesAPictureWithInkOfEachAddedPanel)
{
    // The size is passed as text and must come back as the picture's size: "640x400" gives 640 by
    // 400, and the row that names none expects 900 by 520.
    struct Case {
        const char* slot;
        const char* size; // empty: the default
        QSize picture;
        int frames;
    };
    const Case cases[] = {
        {"onAddDomV2Panel", "", QSize(900, 520), 1},
        {"onAddOrderEntryPanel", "640x400", QSize(640, 400), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const QString shot = path(QString::fromLatin1(c.slot) + QStringLiteral(".png"));
        const QString trace = path(QString::fromLatin1(c.slot) + QStringLiteral(".trace"));
        extraEnv_ = {{QStringLiteral("VELTRANE_PANELSHOT"), shot},
                     {QStringLiteral("VELTRANE_PANELSHOT_ADD"), QString::fromLatin1(c.slot)},
                     {QStringLiteral("VELTRANE_PANELSHOT_SIZE"), QString::fromLatin1(c.size)},
                     {QStringLiteral("VELTRANE_PANELSHOT_FRAMES"), QString::number(c.frames)},
                     {QStringLiteral("VELTRANE_PANELSHOT_FRAME_MS"), QStringLiteral("10")},
                     {QStringLiteral("VELTRANE_PANELSHOT_SETTLE_MS"), QStringLiteral("300")},
                     {QStringLiteral("VELTRANE_PANELSHOT_FETCH_WAIT_MS"), QStringLiteral("0")},
                     {QStringLiteral("VELTRANE_PANELSHOT_TRACE"), trace}};
        start({}, "offscreen");
        // The exit is awaited before the output is read, so that the text is complete. It is then
        // kept, because several checks below use it.
        const int rc = waitForExit();
        const std::string text = output();
        EXPECT_EQ(rc, 0) << text;
        EXPECT_NE(text.find("panelshot:  OK nonbg="), std::string::npos) << text;
        const QImage image(shot);
        EXPECT_EQ(image.size(), c.picture);
        // The right size alone would also fit an empty picture, so a sampled share of the pixels
        // has to differ enough to count as ink.
        EXPECT_GE(sampledInkFraction(image), kSampledInkFloor) << "the saved picture is blank";
        // With one frame the condition is false from the start and no numbered picture is
        // expected. With three, the names run from onAddOrderEntryPanel-0001.png to
        // onAddOrderEntryPanel-0003.png, the number padded to four digits.
        for (int frame = 1; c.frames > 1 && frame <= c.frames; ++frame) {
            const QString name = QStringLiteral("%1-%2.png").arg(QLatin1String(c.slot)).arg(frame, 4, 10, QLatin1Char('0'));
            const QImage framed(path(name));
            EXPECT_EQ(framed.size(), c.picture) << "frame " << frame;
        }
        if (c.frames > 1) {
            EXPECT_NE(text.find("panelshot: frames 3/3 saved, 3 with ink"), std::string::npos) << text;
        }
        QFile traced(trace);
        ASSERT_TRUE(traced.open(QIODevice::ReadOnly));
        // The trace holds one stage per line in the order they happened, so comparing positions in
        // the text compares times. The leading space and the newline in each search keep a stage
        // from matching inside a longer name.
        const QByteArray stages = traced.readAll();
        // The panel left its dock before it was shown, and the last grab came after the loop.
        EXPECT_LT(stages.indexOf(" add-end\n"), stages.indexOf(" detach-end\n")) << stages.toStdString();
        EXPECT_LT(stages.indexOf(" detach-end\n"), stages.indexOf(" panel-show-end\n")) << stages.toStdString();
        // The last grab is the one that counts, as there can be more than one in a trace. It has
        // to come after the event loop has returned.
        EXPECT_LT(stages.indexOf(" exec-exit\n"), stages.lastIndexOf(" grab-begin\n")) << stages.toStdString();
        EXPECT_TRUE(stages.endsWith(" toimage-done\n")) << stages.toStdString();
        EXPECT_FALSE(logged("engine attached")) << "a mode never starts the interactive terminal";
    }
}

TEST_F(TerminalProcessTest, PanelShotEndsWithItsCodeWhenThereIsNothingToPicture)
{
    const QString fixture = path(QStringLiteral("fixture.json"));
    QFile written(fixture);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("{\"rows\":[]}");
    // Closing puts the content on disk. The terminal opens the same file as another process and
    // would otherwise find it empty.
    written.close();
    struct Case {
        const char* name;
        QHash<QString, QString> parameters;
        int rc;
        std::string said;
    };
    // Only the path is made, never the file, so reading it must fail.
    const QString missing = path(QStringLiteral("missing.json"));
    // The exit codes keep the reasons apart: an unknown panel and an unreadable fixture give 1, a
    // readable fixture that the panel has no use for gives 2.
    const Case cases[] = {
        {"no such catalog panel", {{QStringLiteral("VELTRANE_PANELSHOT_PANEL"), QStringLiteral("noSuchPanel")}}, 1,
         "panelshot: no panel for 'noSuchPanel'\n"},
        {"a fixture no slot takes",
         {{QStringLiteral("VELTRANE_PANELSHOT_ADD"), QStringLiteral("onAddOrderEntryPanel")},
          {QStringLiteral("VELTRANE_PANELSHOT_JSON"), fixture}},
         2, ""},
        {"an unreadable fixture",
         {{QStringLiteral("VELTRANE_PANELSHOT_ADD"), QStringLiteral("onAddOrderEntryPanel")},
          {QStringLiteral("VELTRANE_PANELSHOT_JSON"), missing}},
         1, "panelshot: cannot read " + missing.toStdString() + "\n"},
    };
    const QString shot = path(QStringLiteral("shot.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        extraEnv_ = c.parameters;
        // Added to each row's parameters because this variable turns the mode on. No row may leave
        // a picture at this path, and no earlier row can have left one, as the check after each
        // run shows.
        extraEnv_.insert(QStringLiteral("VELTRANE_PANELSHOT"), shot);
        start({}, "offscreen");
        const int rc = waitForExit();
        const std::string text = output();
        EXPECT_EQ(rc, c.rc) << text;
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_EQ(text.find("panelshot:  OK"), std::string::npos) << text;
        EXPECT_FALSE(QFile::exists(shot));
    }
}

TEST_F(TerminalProcessTest, PanelShotListWritesEveryCatalogIdSorted)
{
    const QString list = path(QStringLiteral("ids.txt"));
    extraEnv_ = {{QStringLiteral("VELTRANE_PANELSHOT"), path(QStringLiteral("shot.png"))},
                 {QStringLiteral("VELTRANE_PANELSHOT_LIST"), list}};
    start({}, "offscreen");
    EXPECT_EQ(waitForExit(), 0) << output();
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.endsWith('\n'));
    // The text ends with a newline, so a plain split would yield an empty last entry. Leaving out
    // empty parts keeps it out of the count and the sort.
    QStringList ids = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_GT(ids.size(), 200) << "the catalogue's panels";
    EXPECT_TRUE(ids.contains(QStringLiteral("auctionsTable")));
    QStringList sorted = ids;
    // Sorted by character code, capitals before small letters, as the expected order. A sort that
    // ignored case could place the same ids differently.
    sorted.sort(Qt::CaseSensitive);
    EXPECT_EQ(ids, sorted);
    // The picture's path was given too, but a run that lists the ids takes no picture.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("shot.png"))));
}

TEST_F(TerminalProcessTest, PresetWorkspaceDumpsThePresetsDocksAndSavesItsPicture)
{
    struct Case {
        const char* preset;
        bool dumpToFile;
        QString picture;
        int rc;
        const char* verdict;
        QStringList openDocks;
    };
    // The first row writes the tree to a file and can save its picture. The second has no dump
    // file and a picture path in a folder that does not exist, so it must report FAIL with code 1
    // and still print the tree.
    const Case cases[] = {
        {"flight-deck", true, path(QStringLiteral("flight-deck.png")), 0, "OK",
         {QStringLiteral("footprint-v2-panel"), QStringLiteral("dom-v2-panel"), QStringLiteral("tpo-v2-panel"),
          QStringLiteral("overview-panel"), QStringLiteral("watchlist-panel"), QStringLiteral("chartV3-deck-ES"),
          QStringLiteral("chartV3-deck-HEAT")}},
        // The tree goes to standard error without a dump file; a picture that cannot be saved fails.
        {"launch", false, path(QStringLiteral("no-such-folder/launch.png")), 1, "FAIL", {QStringLiteral("chartCanvasV3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const QString dump = path(QStringLiteral("tree.txt"));
        // Both rows use the same file name, so a tree left by the first must not be there for the
        // next.
        QFile::remove(dump);
        extraEnv_ = {{QStringLiteral("VELTRANE_PRESETWS"), QString::fromLatin1(c.preset)},
                     {QStringLiteral("VELTRANE_PRESETWS_PNG"), c.picture}};
        if (c.dumpToFile)
            extraEnv_.insert(QStringLiteral("VELTRANE_PRESETWS_DUMP"), dump);
        start({});
        const int rc = waitForExit();
        const std::string text = output();
        EXPECT_EQ(rc, c.rc) << text;
        // For the first row this makes "presetws: OK preset=flight-deck -> " followed by the
        // picture's full path. Since code, verdict and path are all checked, a failed save cannot
        // pass unnoticed.
        const std::string verdict = std::string("presetws: ") + c.verdict + " preset=" + c.preset + " -> "
                                    + c.picture.toStdString() + "\n";
        EXPECT_NE(text.find(verdict), std::string::npos) << text;

        // The merged output serves as the tree unless a dump file was asked for, in which case the
        // file replaces it. The checks below are then the same for both rows.
        QString tree = QString::fromStdString(text);
        if (c.dumpToFile) {
            QFile file(dump);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            tree = QString::fromUtf8(file.readAll());
            EXPECT_TRUE(tree.startsWith(QStringLiteral("── ADS layout tree ──\n[splitter "))) << tree.toStdString();
        }
        ASSERT_TRUE(tree.contains(QStringLiteral("── ADS layout tree ──\n"))) << tree.toStdString();
        // Each dock on an open area's list, not marked closed.
        for (const QString& dock : c.openDocks) {
            // Matches an area with at least one open dock and the name as a whole word in its
            // list. " open=2 docks=watchlist-panel overview-panel" followed by a newline fits both
            // names. An area with open=0 does not fit, nor does "chartCanvasV3(closed)", where a
            // bracket follows the name instead of a space or line end.
            const QRegularExpression open(QStringLiteral(" open=[1-9][0-9]* docks=(\\S+ )*%1( |\\n)")
                                              .arg(QRegularExpression::escape(dock)));
            EXPECT_TRUE(open.match(tree).hasMatch()) << dock.toStdString() << " in\n" << tree.toStdString();
        }
        if (c.dumpToFile) {
            // The flight deck replaced the layout the terminal launched with.
            EXPECT_TRUE(tree.contains(QStringLiteral("chartCanvasV3(closed)"))) << tree.toStdString();
            // An image that could not be loaded has size 0 by 0, so this also shows that the file
            // is there and readable.
            EXPECT_EQ(QImage(c.picture).size(), QSize(1920, 1080));
        }
        // The shell it built recorded its session in the harness's folder, not the user's.
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("data/Veltrane Zorevav/Veltrane Dorizar/sessions"))));
    }
}

// A private run folder whose path leaves no room for the lock file's name.
QString runFolderTooDeepForTheLock(const QString& base)
{
    // Adds folders of up to 200 letters until the path has exactly 4080 characters. From a base of
    // 80, nineteen steps of 201 reach 3899, and the last adds a slash and 180 letters. The folder
    // can still be created, but a slash and the 30 characters of the lock's name bring the path to
    // 4111.
    QString folder = base;
    const int target = 4080; // the lock's path then passes the system's limit of 4096
    while (folder.size() < target)
        folder += QLatin1Char('/') + QString(std::min<int>(200, target - int(folder.size()) - 1), QLatin1Char('d'));
    // An empty result means the folder could not be made. The caller checks for that before it
    // uses the path.
    return QDir().mkpath(folder) ? folder : QString();
}

// A lock that cannot be created is not the same as a lock held by someone else. The run must say
// so and end with code 1, where a second instance would leave quietly with 0.
TEST_F(TerminalProcessTest, AnUnusableRunFolderIsReportedNotTakenForAnotherInstance)
{
    struct Case {
        const char* name;
        bool readOnly; // else too deep
    };
    const Case cases[] = {{"read-only folder", true}, {"lock path too long", false}};
    acceptAgreement();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnly && geteuid() == 0)
            continue; // root writes into a read-only folder
        QFile::remove(logFile());
        const QString folder = c.readOnly ? runFolder() : runFolderTooDeepForTheLock(path(QStringLiteral("deep")));
        ASSERT_FALSE(folder.isEmpty());
        const auto privateMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // The read-only case takes away the write permission alone, so the folder can still be
        // entered and listed but no lock file can be created in it.
        ASSERT_TRUE(QFile::setPermissions(folder, c.readOnly ? QFile::ReadOwner | QFile::ExeOwner : privateMode));
        // Replaces the run folder that environment() sets. The value stays for the next row unless
        // that row sets its own, which each one that runs does.
        extraEnv_.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        start({});
        const int rc = waitForExit();
        // The permission comes back before anything is judged, so a failing check cannot leave a
        // folder that the temporary directory is unable to clean up.
        ASSERT_TRUE(QFile::setPermissions(folder, privateMode));
        EXPECT_EQ(rc, 1);
        const std::string text = output();
        EXPECT_NE(text.find("single-instance: cannot take the instance lock"), std::string::npos) << text;
        EXPECT_TRUE(logged("ERROR single-instance: cannot take the instance lock"));
        EXPECT_FALSE(logged("another Veltrane Dorizar instance is already running"));
        EXPECT_FALSE(logged("engine attached"));
    }
}

TEST_F(TerminalProcessTest, AFatalSignalLeavesACrashReportWithStackDumpNoteAndLogRing)
{
    acceptAgreement();
    start({});
    ASSERT_TRUE(waitForLog("clean boot: dirty-boot sentinel cleared")) << log() << output();
    // The signal is sent from outside to a terminal that has finished booting, so the report must
    // come from its own handler while the process was otherwise idle or at work.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid_), SIGSEGV), 0);
    // waitForExit() would return -1 for a crash and for a timeout alike. The state and the exit
    // status are checked separately here to tell the two apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(process_.exitStatus(), QProcess::CrashExit);

    const QString logs = QFileInfo(logFile()).absolutePath();
    const QStringList reports = QDir(logs).entryList({QStringLiteral("crash-*.log")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1) << log();
    QFile reportFile(logs + QLatin1Char('/') + reports.front());
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = reportFile.readAll().split('\n');
    // Guards the fixed positions read below: a report cut short ends the test here instead of
    // reading past the end of the list.
    ASSERT_GT(lines.size(), 8);
    EXPECT_EQ(lines[0], "Veltrane Dorizar crash report");
    EXPECT_TRUE(lines[4].startsWith("reason: fatal signal SIGSEGV (11) at ")) << lines[4].toStdString();
    EXPECT_TRUE(lines.contains("stack trace (up to 32 frames):"));
    // Only the head of the report has fixed line numbers. The sections after the stack trace move
    // with the number of frames, so they are looked for by how their line begins.
    const auto has = [&](const char* prefix) {
        return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) { return line.startsWith(prefix); });
    };
    EXPECT_TRUE(has("  #00 "));
    EXPECT_TRUE(has("minidump: crashdumps/crash-"));
    EXPECT_TRUE(has("log ring ("));
    // The ring keeps the newest lines; the boot's last one is among them whatever start-up logged.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QByteArray& line) {
        return line.endsWith("clean boot: dirty-boot sentinel cleared");
    }));
    // The dump folder lies beside the log folder, not in it, so the path goes one level up from
    // the logs.
    const QString dumps = QFileInfo(logs).absolutePath() + QStringLiteral("/crashdumps");
    EXPECT_EQ(QDir(dumps).entryList({QStringLiteral("crash-*.dmp")}, QDir::Files).size(), 1);
    EXPECT_TRUE(logged("CRIT  crash: fatal signal SIGSEGV (11) at "));
}

TEST_F(TerminalProcessTest, SplashShotWritesTheSplashImageAndExits)
{
    const QString shot = path(QStringLiteral("splash.png"));
    extraEnv_.insert(QStringLiteral("VELTRANE_SPLASH_SHOT"), shot);
    // Neither a ready file nor a parent is given, so nothing from outside tells the child to stop.
    // It has to end by itself once the picture is written.
    start({QStringLiteral("--splash")}, "offscreen");
    EXPECT_EQ(waitForExit(10000), 0) << output();
    const QImage image(shot);
    EXPECT_EQ(image.size(), QSize(720, 405)); // the child's video window
}

TEST_F(TerminalProcessTest, GpuProbeChildRefusesTheSoftwareRenderer)
{
    // The test needs a virtual X server and is skipped, not failed, on a machine that has none.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    extraEnv_.insert(QStringLiteral("VELTRANE_GPU_PROBE"), QStringLiteral("1"));
    extraEnv_.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    // Under a virtual X server with Mesa's software rasteriser.
    startProgram(xvfb, {QStringLiteral("-a"), testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE)},
                 environment("xcb"));
    // xvfb-run hands on the exit code of the program it started, so the 2 is the probe's own. The
    // limit is doubled because the X server has to start first.
    EXPECT_EQ(waitForExit(60000), 2);
    EXPECT_NE(output().find("GPUPROBE_FAIL software-renderer:"), std::string::npos);

    // The probe notes each stage in a file as it goes, so the trail survives whatever ends the
    // process. It must begin with the stage before the application object and the one after it.
    QFile stage(runFile("veltrane_gpu_probe_stage.txt"));
    ASSERT_TRUE(stage.open(QIODevice::ReadOnly));
    const QByteArray trail = stage.readAll();
    EXPECT_TRUE(trail.startsWith("child-alive-pre-qapp\nchild-qapp-ok\n")) << trail.toStdString();
}

TEST_F(TerminalProcessTest, StudySelfTestModesRunFromTheEnvironmentAndLeaveTheirVerdicts)
{
    struct Mode {
        const char* variable;
        const char* lastLine;
        // File name and full expected content of each verdict. One mode can leave several: the
        // first row expects one for the parity check and one for the context check.
        std::vector<std::pair<const char*, const char*>> verdicts;
    };
    const Mode modes[] = {
        {"VELTRANE_STUDYTEST",
         "STUDYCTX PASSED (0 failures)",
         {{"studyparity_diag.txt", "STUDYPARITY PASSED: 36 studies checked, 0 failures\n"},
          {"studyctx_diag.txt", "STUDYCTX PASSED: 0 failures\n"}}},
        {"VELTRANE_STUDYMEMBERS",
         "STUDYMEMBERS PASSED (4 bespoke studies, 0 failures)",
         {{"studymembers_diag.txt", "STUDYMEMBERS PASSED: 4 bespoke studies checked, 0 failures\n"}}},
        {"VELTRANE_STUDYVERTEST", "STUDYVER PASSED (0 failures)", {{"studyver_diag.txt", "STUDYVER PASSED: 0 failures\n"}}},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.variable);
        const QString folder = path(QString::fromLatin1(mode.variable));
        ASSERT_TRUE(QDir().mkpath(folder));
        extraEnv_.clear();
        // Only the presence of the variable counts.
        extraEnv_.insert(QString::fromLatin1(mode.variable), QString());
        // The verdict files are looked for in the process's working directory. A folder of its own
        // for each mode keeps one mode's files from being taken for another's.
        process_.setWorkingDirectory(folder);
        start({}, "offscreen");
        EXPECT_EQ(waitForExit(), 0);
        const std::string out = output();
        EXPECT_NE(out.find(mode.lastLine), std::string::npos) << out;
        for (const auto& [name, line] : mode.verdicts) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
            EXPECT_EQ(file.readAll().toStdString(), line);
        }
    }
}

TEST_F(TerminalProcessTest, AlertSelfTestModesRunFromTheEnvironmentAndExitWithTheirFailureCount)
{
    struct Mode {
        const char* variable;
        const char* firstLine;
        const char* summary;
    };
    const Mode modes[] = {
        {"VELTRANE_BOOKALERTTEST", "BOOKALERTTEST ok:   first payload never fires (no before to report)\n",
         "BOOKALERTTEST ok:   a price row's summary is unchanged\nBOOKALERTTEST: 0 failure(s)\n"},
        {"VELTRANE_ALERTSTUDYTEST", "ALERTSTUDYTEST ok: enumeration non-empty\n",
         "ALERTSTUDYTEST ok: sweep reaches a line undefined at the last bar\nALERTSTUDYTEST: 0 failure(s)\n"},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.variable);
        extraEnv_.clear();
        extraEnv_.insert(QString::fromLatin1(mode.variable), QString());
        start({}, "offscreen");
        EXPECT_EQ(waitForExit(), 0);
        const std::string out = output();
        EXPECT_NE(out.find(mode.firstLine), std::string::npos) << out;
        EXPECT_NE(out.find(mode.summary), std::string::npos) << out;
        EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
        // A mode that the program does not contain reports itself as not built, and that must not
        // count as a pass.
        EXPECT_EQ(out.find(": not built"), std::string::npos) << out;
    }
}

TEST_F(TerminalProcessTest, LocalFeedSelfTestRunsEveryCaseAndExitsWithTheFailureCount)
{
    // Only the presence of the variable counts, "0" included.
    extraEnv_ = {{QStringLiteral("VELTRANE_LOCALFEEDTEST"), QStringLiteral("0")}};
    // Starts the process by hand instead of through start(), which would merge the two channels.
    // Here the passed checks are counted on standard output and failures are looked for on
    // standard error.
    process_.setProcessEnvironment(environment("offscreen"));
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), {});
    ASSERT_TRUE(process_.waitForStarted(5000));
    EXPECT_EQ(waitForExit(), 0);
    const QList<QByteArray> lines = process_.readAllStandardOutput().split('\n');
    const QByteArray errors = process_.readAllStandardError();
    const qsizetype okLines = std::count_if(lines.cbegin(), lines.cend(), [](const QByteArray& line) {
        return line.startsWith("LOCALFEEDTEST ok:   ");
    });
    // The exact number catches a check that was silently left out, which a search for failures
    // alone would miss. A check added to the self-test changes the number.
    EXPECT_EQ(okLines, 73);
    EXPECT_FALSE(errors.contains("LOCALFEEDTEST FAIL: ")) << errors.toStdString();
    ASSERT_GE(lines.size(), 73);
    EXPECT_EQ(lines.first(), QByteArray("LOCALFEEDTEST ok:   GET is read-only"));
    EXPECT_TRUE(lines.contains("LOCALFEEDTEST ok:   closing the gate drops the shadow"));
    EXPECT_FALSE(QFile::exists(settingsFile())) << "the run writes no settings";
}

TEST_F(TerminalProcessTest, ChatStreamModeChecksAStreamedAnswerInTheRealShellAndLeavesItsVerdict)
{
    // The report is one line of seven checks in a fixed order. It is expected twice: behind the
    // "chatstream: " prefix in the output, and without it in the verdict file, where the result
    // follows on a line of its own.
    const char report[] =
        "ok ack-shows-ellipsis; ok anchor-set-on-ack; ok no-ellipsis-residue-after-final; ok final-answer-exactly-once; "
        "ok exactly-one-operator-line; ok user-bubble-preserved; ok anchor-released-after-final";
    const QString folder = path(QStringLiteral("chatstream"));
    ASSERT_TRUE(QDir().mkpath(folder));
    acceptAgreement();
    extraEnv_ = {{QStringLiteral("VELTRANE_CHATSTREAM"), QString()}};
    // The verdict file is written to the working directory, so the run gets a folder inside the
    // home.
    process_.setWorkingDirectory(folder);
    start({}, "offscreen");
    EXPECT_EQ(waitForExit(), 0);
    const std::string out = output();
    EXPECT_NE(out.find(std::string("chatstream: ") + report + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("chatstream: RESULT ALL PASS\n"), std::string::npos) << out;
    QFile verdict(folder + QStringLiteral("/chatstream_diag.txt"));
    ASSERT_TRUE(verdict.open(QIODevice::ReadOnly));
    EXPECT_EQ(verdict.readAll().toStdString(), std::string(report) + "\nRESULT ALL PASS\n");
    // The shell it built recorded its session in the harness's folder, not the user's.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("data/Veltrane Zorevav/Veltrane Dorizar/sessions"))));
}

} // namespace
} // namespace veltrane
