// The terminal killed on its live fill road and started again on the same journal.db,
// live fill book and FIX stores: the FIX 4.4 acceptor on 127.0.0.1 (the scripted one, or
// QuickFIX with its own file store) resends what the killed run had not finished, and every
// fill is booked exactly once. The terminal is the fill driver, a process of its own that
// builds the real shell.

#include "FixAcceptor.h"
#include "QuickFixPeer.h"
#include "KillDriverRun.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iterator>
#include <map>
#include <string>

namespace veltrane {
namespace {

using testing::ExecReport;
using testing::FixAcceptor;
using testing::FixAcceptorOptions;

QCoreApplication& restartTestApp()
{
    static int argc = 1;
    static char name[] = "dorizar_shell_restart_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// What the report run printed: every journal fill by its key, the trips, the live book
// and the positions table.
struct StoredBook {
    std::map<QString, int> fillsByKey; // how often each key is in the journal
    std::map<QString, int> fillQty;    // the signed quantity journaled under each key
    int closedTrips = 0;
    int openTrips = 0;
    std::map<QString, int> live;
    std::map<QString, int> positions;
    std::map<std::string, std::string> orders; // the order registry: ClOrdID to "<symbol> <side> <status> <qty> <limit>"
};

// The journal key of the fill a driver's "report <ClOrdID> <ExecID> F" line names.
QString fillKeyOf(const QByteArray& reportLine)
{
    const QList<QByteArray> parts = reportLine.split(' ');
    return QString::fromUtf8(parts.value(1) + '|' + parts.value(2));
}

// A round trip of one lot, bought and sold back, booked once: the opening fill and the
// closing fill once each in the journal, one closed trip, nothing left open anywhere.
void expectOneBookedTrip(StoredBook& book, const QString& openingKey, const QString& closingKey)
{
    EXPECT_EQ(book.closedTrips, 1);
    EXPECT_EQ(book.openTrips, 0) << "a closing sell booked twice opens a short";
    EXPECT_TRUE(book.live.empty()) << "the live book is flat";
    EXPECT_TRUE(book.positions.empty()) << "the positions table shows no position";
    EXPECT_EQ(book.fillsByKey.size(), 2u);
    EXPECT_EQ(book.fillsByKey[openingKey], 1);
    EXPECT_EQ(book.fillsByKey[closingKey], 1) << "the journal keeps the closing fill under its ExecID";
    EXPECT_EQ(book.fillQty[openingKey], 1);
    EXPECT_EQ(book.fillQty[closingKey], -1);
}

class LiveFillRestartTest : public ::testing::Test {
protected:
    LiveFillRestartTest() { restartTestApp(); }

    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    void TearDown() override
    {
        if (driver.state() != QProcess::NotRunning) {
            driver.kill();
            driver.waitForFinished(5000);
        }
        // The stores and the driver's log stay for a look at what went wrong.
        if (HasFailure()) {
            home.setAutoRemove(false);
            ADD_FAILURE() << "the driver's HOME is kept at " << home.path().toStdString();
        }
    }

    QString fixFolder() const { return home.filePath(QStringLiteral("fix")); }

    // The driver's world: this test's HOME, offscreen, every outside service refused at once.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELTRANE_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
        env.insert(QStringLiteral("VELTRANE_UPDATE_URL"), QStringLiteral("http://127.0.0.1:9"));
        return env;
    }

    QString runtimeFolder() const
    {
        const QString folder = home.filePath(QStringLiteral("run"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder;
    }

    void startDriver(const QStringList& args)
    {
        output.clear();
        driver.setProcessEnvironment(environment());
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(testing_support::besideTestProgram(VELTRANE_FILL_DRIVER), args);
        ASSERT_TRUE(driver.waitForStarted(5000)) << driver.errorString().toStdString();
    }

    void startLive(quint16 port, const QStringList& extra = {})
    {
        startDriver(QStringList{QStringLiteral("live"), fixFolder(), QString::number(port)} + extra);
    }

    // Runs this process's event loop (the acceptor lives on it) until `done` or the time runs out.
    bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (driver.isOpen())
                output += driver.readAllStandardOutput();
            if (done())
                return true;
            QThread::usleep(500);
        }
        if (driver.isOpen())
            output += driver.readAllStandardOutput();
        return done();
    }

    bool said(const QByteArray& line) const { return output.contains(line + '\n'); }
    // The driver's "report ... F" lines so far, one per fill it handled.
    QList<QByteArray> fillReports() const
    {
        QList<QByteArray> lines;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("report ") && line.endsWith(" F"))
                lines.append(line);
        return lines;
    }
    bool waitForLine(const QByteArray& line, int timeoutMs = 30000)
    {
        return spinUntil([&] { return said(line) || driver.state() == QProcess::NotRunning; }, timeoutMs) && said(line);
    }

    void killDriver()
    {
        ::kill(static_cast<pid_t>(driver.processId()), SIGKILL);
        ASSERT_TRUE(driver.waitForFinished(5000));
    }

    StoredBook readBack()
    {
        startDriver({QStringLiteral("report")});
        EXPECT_TRUE(spinUntil([&] { return driver.state() == QProcess::NotRunning; }, 20000)) << "the report hangs";
        output += driver.readAllStandardOutput();
        EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(driver.exitCode(), 0);
        EXPECT_TRUE(said("done")) << output.right(2000).toStdString();
        EXPECT_TRUE(said("journal 1")) << "journal.db did not open: " << output.right(2000).toStdString();
        StoredBook book;
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            const QString name = QString::fromUtf8(parts.value(1));
            const int number = parts.value(2).toInt();
            if (parts.value(0) == "fill") {
                ++book.fillsByKey[name];
                book.fillQty[name] = number;
            } else if (parts.value(0) == "trips") {
                book.closedTrips = parts.value(1).toInt();
                book.openTrips = number;
            } else if (parts.value(0) == "live") {
                book.live[name] = number;
            } else if (parts.value(0) == "position") {
                book.positions[name] = number;
            } else if (parts.value(0) == "order") {
                book.orders[name.toStdString()] = parts.mid(2).join(' ').toStdString();
            }
        }
        return book;
    }

    QTemporaryDir home{QDir::tempPath() + QStringLiteral("/live-restart-XXXXXX")};
    QProcess driver;
    QByteArray output;
};

// ---- the loss lockout, killed before the settings writer landed its day ----

TEST_F(LiveFillRestartTest, ALockoutKilledBeforeItsDayLandedStillLocksTheNextStart)
{
    startDriver({QStringLiteral("lockout")});
    ASSERT_TRUE(spinUntil([&] { return driver.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(said("locked")) << output.toStdString();
    EXPECT_EQ(driver.exitStatus(), QProcess::CrashExit) << "killed, not ended";
    readBack();
    EXPECT_TRUE(said("lockout 1")) << output.right(2000).toStdString();
}

// ---- the ticket's round trip, killed inside the booking of its closing fill ----

TEST_F(LiveFillRestartTest, ATicketTripKilledWhileItsClosingFillIsBookedIsBookedOnceWhenTheBrokerResendsIt)
{
    FixAcceptorOptions options;
    options.acceptOrders = true;
    options.answerResendRequests = true;
    FixAcceptor acceptor(options);
    ASSERT_TRUE(acceptor.listen());

    startLive(acceptor.port(), {QStringLiteral("BUY:5000"), QStringLiteral("SELL:5004"), QStringLiteral("--die-after-fill"),
                                QStringLiteral("2")});
    ASSERT_TRUE(spinUntil([&] { return driver.state() == QProcess::NotRunning; }));
    EXPECT_EQ(driver.exitStatus(), QProcess::CrashExit) << output.toStdString();
    ASSERT_EQ(acceptor.count("D"), 2) << output.toStdString();
    EXPECT_EQ(acceptor.received("D").at(0).value(54), QByteArray("1"));
    EXPECT_EQ(acceptor.received("D").at(1).value(54), QByteArray("2"));
    EXPECT_TRUE(said("position ES 1")) << "the positions table showed the open trip: " << output.toStdString();
    ASSERT_TRUE(acceptor.waitForDisconnect());

    // The closing fill's report is the last one the killed run handled.
    const QList<QByteArray> reports = fillReports();
    ASSERT_EQ(reports.size(), 2) << output.toStdString();

    acceptor.clearReceived();
    startLive(acceptor.port());
    ASSERT_TRUE(waitForLine("online"));
    ASSERT_TRUE(acceptor.waitFor("2")) << "the restart asks for the fill it had in hand";
    ASSERT_TRUE(waitForLine(reports.at(1))) << "the acceptor resent the closing fill: " << output.toStdString();
    ASSERT_NO_FATAL_FAILURE(killDriver());

    StoredBook book = readBack();
    expectOneBookedTrip(book, fillKeyOf(reports.at(0)), fillKeyOf(reports.at(1)));
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join('\n').toStdString();
}

// The journal writes on a thread of its own: while another connection holds its write lock
// the closing fill waits there, and the booking must wait with it before the live book and
// the inbound mark say the fill was taken.
TEST_F(LiveFillRestartTest, AClosingFillSaidBookedWhileTheJournalIsBusyIsInTheJournalAfterAKill)
{
    FixAcceptorOptions options;
    options.acceptOrders = true;
    FixAcceptor acceptor(options);
    ASSERT_TRUE(acceptor.listen());

    startLive(acceptor.port(), {QStringLiteral("BUY:5000"), QStringLiteral("SELL:5004"),
                                QStringLiteral("--hold-journal-after-fill"), QStringLiteral("1"), QStringLiteral("400"),
                                QStringLiteral("--die-after-fill"), QStringLiteral("2")});
    ASSERT_TRUE(spinUntil([&] { return driver.state() == QProcess::NotRunning; }));
    EXPECT_EQ(driver.exitStatus(), QProcess::CrashExit) << output.toStdString();
    const QList<QByteArray> reports = fillReports();
    ASSERT_EQ(reports.size(), 2) << output.toStdString();

    StoredBook book = readBack();
    expectOneBookedTrip(book, fillKeyOf(reports.at(0)), fillKeyOf(reports.at(1)));
}

// ---- a broker order killed on its way out ----

// Killed the moment the broker holds the order's frame, run after run: every restart's
// order registry still holds each order the broker was sent, so the caps count it and the
// lockout cancels it. The broker never answers them; they stay working there.
TEST_F(LiveFillRestartTest, ABrokerOrderKilledAsItsFrameReachesTheBrokerIsInTheRegistryAfterTheRestart)
{
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    QObject::connect(&acceptor, &FixAcceptor::messageReceived, &acceptor, [this](const testing::Inbound& message) {
        if (message.msgType == "D")
            ::kill(static_cast<pid_t>(driver.processId()), SIGKILL);
    });
    constexpr int kKills = 5;
    constexpr int kPendingNew = 5; // the registry's status code of an order the broker has not answered
    std::map<std::string, std::string> sent;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const int limit = 4990 - kill;
        startLive(acceptor.port(), {QStringLiteral("BUY:%1").arg(limit)});
        ASSERT_TRUE(spinUntil([&] { return driver.state() == QProcess::NotRunning; })) << output.toStdString();
        ASSERT_EQ(driver.exitStatus(), QProcess::CrashExit) << output.toStdString();
        ASSERT_EQ(acceptor.count("D"), kill + 1) << "the broker got this run's order";
        const std::string clOrdId = acceptor.received("D").at(kill).value(11).toStdString();
        sent[clOrdId] = "ES 0 " + std::to_string(kPendingNew) + " 1 " + std::to_string(limit);
        ASSERT_TRUE(acceptor.waitForDisconnect());
    }
    ASSERT_EQ(sent.size(), std::size_t(kKills)) << "each run numbered its order anew";

    const StoredBook book = readBack();
    EXPECT_EQ(book.orders, sent);
}

// ---- killed inside the booking while fills of earlier orders stream in ----

// Fill i belongs to the order of pair i / 2: pairs alternate buy and sell, so the position
// runs 1, 2, 1, 0 and a round trip closes every four fills.
struct StreamFill {
    QByteArray clOrdId;
    QByteArray execId;
    bool buy = true;
    int cumQty = 1;
};

StreamFill streamFill(int i)
{
    const int pair = i / 2;
    return {"before-" + QByteArray::number(pair), "x-" + QByteArray::number(i), pair % 2 == 0, i % 2 + 1};
}

QString keyOf(const StreamFill& fill)
{
    return QString::fromUtf8(fill.clOrdId + '|' + fill.execId);
}

int netAfter(int fills)
{
    int net = 0;
    for (int i = 0; i < fills; ++i)
        net += streamFill(i).buy ? 1 : -1;
    return net;
}

void sendStreamFill(FixAcceptor& acceptor, int i, testing::SendOptions send = {})
{
    const StreamFill fill = streamFill(i);
    ExecReport report;
    report.clOrdId = fill.clOrdId;
    report.execId = fill.execId;
    report.execType = 'F';
    report.ordStatus = fill.cumQty == 2 ? '2' : '1';
    report.cumQty = fill.cumQty;
    report.lastQty = 1;
    report.avgPx = report.lastPx = 5000 + i / 2 % 5;
    report.symbol = "ES";
    report.side = fill.buy ? '1' : '2';
    acceptor.sendExecutionReport(report, send);
}

QByteArray reportLineOf(const StreamFill& fill)
{
    return "report " + fill.clOrdId + ' ' + fill.execId + " F";
}

// ---- fills the broker sent while the terminal was down ----

// The closing half of a round trip is filled while the terminal is down: the next logon
// asks for it from the stored mark, the resent reports reach the shell's own booking and
// the journal closes the trip with each fill once, the booked one resent with them included.
TEST_F(LiveFillRestartTest, FillsSentWhileTheTerminalWasDownAreAskedForAtTheNextLogonAndJournaledOnce)
{
    FixAcceptorOptions options;
    options.answerResendRequests = true;
    FixAcceptor acceptor(options);
    ASSERT_TRUE(acceptor.listen());

    // Killed right after booking the second fill, before its mark moves past it.
    startLive(acceptor.port(), {QStringLiteral("--die-after-fill"), QStringLiteral("2")});
    ASSERT_TRUE(waitForLine("online")) << output.toStdString();
    sendStreamFill(acceptor, 0);
    sendStreamFill(acceptor, 1);
    ASSERT_TRUE(spinUntil([&] { return driver.state() == QProcess::NotRunning; }));
    EXPECT_EQ(driver.exitStatus(), QProcess::CrashExit) << output.toStdString();
    ASSERT_TRUE(said(reportLineOf(streamFill(1)))) << output.toStdString();
    ASSERT_TRUE(said("position ES 2")) << output.toStdString();
    ASSERT_TRUE(acceptor.waitForDisconnect());

    sendStreamFill(acceptor, 2, testing::SendOptions::lost());
    sendStreamFill(acceptor, 3, testing::SendOptions::lost());
    acceptor.clearReceived();

    startLive(acceptor.port());
    ASSERT_TRUE(waitForLine("online")) << output.toStdString();
    ASSERT_TRUE(acceptor.waitFor("2")) << "the logon asks for what it missed";
    ASSERT_TRUE(waitForLine(reportLineOf(streamFill(3)))) << output.toStdString();
    EXPECT_TRUE(said(reportLineOf(streamFill(1)))) << "the booked fill in hand came again: " << output.toStdString();
    ASSERT_NO_FATAL_FAILURE(killDriver());

    StoredBook book = readBack();
    EXPECT_EQ(book.closedTrips, 1);
    EXPECT_EQ(book.openTrips, 0) << "a resent buy booked twice leaves a long open";
    EXPECT_TRUE(book.live.empty()) << "the live book is flat";
    EXPECT_TRUE(book.positions.empty()) << "the positions table shows no position";
    EXPECT_EQ(book.fillsByKey.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const StreamFill fill = streamFill(i);
        EXPECT_EQ(book.fillsByKey[keyOf(fill)], 1) << "fill " << i;
        EXPECT_EQ(book.fillQty[keyOf(fill)], fill.buy ? 1 : -1) << "fill " << i;
    }
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join('\n').toStdString();
}

// The steps of the booking the driver can be killed at, by the names it takes.
const char* const kBookingSteps[] = {"journal", "book", "mark"};

// Each run is killed at a seeded point inside the booking: the n-th time it passes the
// journal's commit, the live book's save or the moment before the inbound mark moves.
// Fills the killed runs left come again first in the next run, so the n-th passing falls
// within the run's own burst at the latest and every kill lands where it was aimed.
TEST_F(LiveFillRestartTest, KilledAHundredTimesInsideTheBookingItBooksEveryFillExactlyOnce)
{
    FixAcceptorOptions options;
    options.answerResendRequests = true;
    FixAcceptor acceptor(options);
    ASSERT_TRUE(acceptor.listen());
    constexpr int kKills = 100;
    QRandomGenerator random(20261228);
    int sent = 0;
    std::map<std::string, int> aimed;
    std::map<std::string, int> landed;

    QStringList leftByTheKill;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const int burst = random.bounded(4, 16);
        const int ordinal = random.bounded(1, burst + 1);
        const std::string step = kBookingSteps[random.bounded(int(std::size(kBookingSteps)))];
        ++aimed[step];
        startLive(acceptor.port(), {QStringLiteral("--kill-at"), QString::fromStdString(step), QString::number(ordinal)});
        ASSERT_TRUE(waitForLine("online")) << output.toStdString();
        // Each store's opening removes what the last kill's writes left beside it.
        for (const QString& name : std::as_const(leftByTheKill))
            EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(home.filePath(name)); }))
                << name.toStdString() << ", left by the kill before, is still there";
        for (int i = 0; i < burst; ++i)
            sendStreamFill(acceptor, sent++);
        // A run that never reaches its kill point is killed from here, and counts as a miss.
        if (!spinUntil([&] { return driver.state() == QProcess::NotRunning; }, 20000)) {
            ASSERT_NO_FATAL_FAILURE(killDriver());
        }
        ASSERT_EQ(driver.exitStatus(), QProcess::CrashExit);
        if (said(QByteArray("kill ") + step.c_str() + ' ' + QByteArray::number(ordinal)))
            ++landed[step];
        leftByTheKill = testing_support::killedWriteLeftovers(home.path(), true);
        ASSERT_TRUE(acceptor.waitForDisconnect());
    }
    EXPECT_EQ(landed, aimed) << "every kill lands inside the booking, at the step it was aimed at";
    EXPECT_EQ(aimed.size(), std::size(kBookingSteps)) << "the seed aims at every step";

    // An undisturbed run takes in whatever the broker resends, then one last fill.
    startLive(acceptor.port());
    ASSERT_TRUE(waitForLine("online"));
    const StreamFill last = streamFill(sent);
    sendStreamFill(acceptor, sent++);
    // Everything the killed runs left is resent first; on a loaded machine that takes a while.
    ASSERT_TRUE(waitForLine("report " + last.clOrdId + ' ' + last.execId + " F", 90000)) << output.toStdString();
    ASSERT_NO_FATAL_FAILURE(killDriver());

    StoredBook book = readBack();
    const int net = netAfter(sent);
    EXPECT_EQ(book.closedTrips, sent / 4);
    EXPECT_EQ(book.live[QStringLiteral("ES")], net) << "the live fill book";
    EXPECT_EQ(book.positions[QStringLiteral("ES")], net) << "the positions table";
    int lost = 0;
    int duplicated = 0;
    QStringList offenders;
    for (int i = 0; i < sent; ++i) {
        const auto it = book.fillsByKey.find(keyOf(streamFill(i)));
        const int count = it == book.fillsByKey.end() ? 0 : it->second;
        lost += count == 0 ? 1 : 0;
        duplicated += count > 1 ? count - 1 : 0;
        if (count != 1 && offenders.size() < 10)
            offenders << QStringLiteral("fill %1 journaled %2 times").arg(i).arg(count);
    }
    EXPECT_EQ(lost, 0) << offenders.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(duplicated, 0) << offenders.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(book.fillsByKey.size(), std::size_t(sent)) << "the journal holds only the broker's fills";
}

// ---- the same trip against QuickFIX, which resends from its own store ----

class QuickFixFillRestartTest : public LiveFillRestartTest {
protected:
    void SetUp() override
    {
        LiveFillRestartTest::SetUp();
        if (!testing::quickFixPeerProgram())
            GTEST_SKIP() << testing::kNoQuickFixPeer;
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
        probe.close();
        peer.setProgram(testing_support::besideTestProgram(testing::quickFixPeerProgram()));
        peer.setArguments({QString::number(port), QStringLiteral("BROKER"), QStringLiteral("VELTRANE"),
                           home.filePath(QStringLiteral("quickfix")), QStringLiteral("30")});
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start();
        ASSERT_TRUE(peer.waitForStarted(5000)) << peer.errorString().toStdString();
        ASSERT_TRUE(peerSaid("READY " + QByteArray::number(port))) << peerOutput.toStdString();
    }

    void TearDown() override
    {
        peer.closeWriteChannel();
        if (!peer.waitForFinished(5000))
            peer.kill();
        LiveFillRestartTest::TearDown();
    }

    int peerCount(const QByteArray& line)
    {
        peerOutput += peer.readAllStandardOutput();
        return int(peerOutput.split('\n').count(line));
    }
    bool peerSaid(const QByteArray& line, int times = 1)
    {
        return spinUntil([&] { return peerCount(line) >= times; }, 30000);
    }
    QList<QByteArray> peerLinesStartingWith(const QByteArray& start)
    {
        peerOutput += peer.readAllStandardOutput();
        QList<QByteArray> lines;
        for (const QByteArray& line : peerOutput.split('\n'))
            if (line.startsWith(start))
                lines.append(line);
        return lines;
    }

    QProcess peer;
    quint16 port = 0;
    QByteArray peerOutput;
};

TEST_F(QuickFixFillRestartTest, ATripKilledAfterBookingItsClosingFillIsBookedOnceWhenQuickFixResendsIt)
{
    startLive(port, {QStringLiteral("BUY:5000"), QStringLiteral("SELL:5004"), QStringLiteral("--die-after-fill"),
                     QStringLiteral("2")});
    ASSERT_TRUE(spinUntil([&] { return driver.state() == QProcess::NotRunning; }, 30000)) << output.toStdString();
    EXPECT_EQ(driver.exitStatus(), QProcess::CrashExit) << output.toStdString();
    ASSERT_EQ(peerLinesStartingWith("ORDER ").size(), 2) << peerOutput.toStdString();
    EXPECT_TRUE(said("position ES 1")) << "the positions table showed the open trip: " << output.toStdString();
    ASSERT_TRUE(peerSaid("LOGOUT")) << "QuickFIX saw the link drop: " << peerOutput.toStdString();

    const QList<QByteArray> fills = fillReports();
    ASSERT_EQ(fills.size(), 2) << output.toStdString();
    const QString openingKey = fillKeyOf(fills.at(0));
    const QString closingKey = fillKeyOf(fills.at(1));
    ASSERT_NE(openingKey, closingKey) << "QuickFIX gives each fill its own ExecID";

    startLive(port);
    ASSERT_TRUE(waitForLine("online")) << output.toStdString();
    ASSERT_TRUE(peerSaid("LOGON", 2)) << peerOutput.toStdString();
    // The restart has not stored its mark past the closing fill: it asks, and QuickFIX
    // replays the fill from its store as a possible duplicate.
    ASSERT_TRUE(spinUntil([&] { return !peerLinesStartingWith("RESEND ").isEmpty(); }, 30000))
        << peerOutput.toStdString();
    ASSERT_TRUE(waitForLine(fills.at(1))) << "QuickFIX resent the closing fill: " << output.toStdString();
    ASSERT_NO_FATAL_FAILURE(killDriver());

    StoredBook book = readBack();
    expectOneBookedTrip(book, openingKey, closingKey);
    EXPECT_EQ(peerLinesStartingWith("ORDER ").size(), 2) << "the restart sent no order again";
}


} // namespace
} // namespace veltrane
