/*
 * Drives a FixSession through connecting, logging on, losing the link and retrying, against a
 * local acceptor that can be told to stay silent, drop the link or present a bad certificate. A
 * probe fires the session's timer slots by hand, so waits of seconds or minutes are checked by
 * their interval and not sat through. The sequence store, a file holding the next outgoing message
 * number, ties the sessions of a test together: one session writes it and the next starts from it.
 * State changes arrive through the event loop, so tests wait for a state before checking what
 * follows from it.
 */
#include "fix/FixSession.h"

#include "FixAcceptor.h"
#include "IsolatedHomeFixture.h"
#include "FixTestApp.h"
#include "GuiThreadWorkRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {

// Reaches the connection half of a session: its counters, timers and slots.
struct FixSessionConnectProbe {
    // The number the next message will carry; taking one is part of sending, so an unchanged value
    // shows that nothing went out.
    static uint64_t nextOutbound(const FixSession& s) { return s.nextOutboundSeqNum; }
    // A session whose TLS setup failed has no socket at all, which is how the tests tell it from
    // one that is merely offline.
    static bool hasSocket(const FixSession& s) { return s.socket != nullptr; }
    static const QTimer& reconnectTimer(const FixSession& s) { return *s.reconnectTimer; }
    static const QTimer& watchdog(const FixSession& s) { return *s.heartbeatWatchdogTimer; }
    // Runs the slot at once, as the timer would when it ran out, and leaves the timer's interval
    // readable for the check before or after.
    static void fireReconnect(FixSession& s) { s.onReconnectTick(); }
    static void fireWatchdog(FixSession& s) { s.onHeartbeatWatchdog(); }
    static void fireHeartbeat(FixSession& s) { s.onHeartbeatTick(); }
    static void setState(FixSession& s, FixSession::State state) { s.state_ = state; }
    // Counts one drop in the back-off and the circuit breaker without any socket being involved.
    static void failOnce(FixSession& s) { s.reconnectOrOpenCircuit(); }
    static uint64_t takeSeqNum(FixSession& s) { return s.takeOutboundSeqNum(); }
    static void announceState(FixSession& s, FixSession::State state) { s.setState(state); }
    static bool linkUp(const FixSession& s) { return s.linkUp; }
    static void fireConnectTimeout(FixSession& s) { s.onConnectTimeout(); }
    // Puts the delay at its configured first value, for a test that counts drops without
    // connecting.
    static void startBackOff(FixSession& s) { s.reconnectBackoffSecs = s.config_.reconnectInitialBackoffSecs; }
};

namespace {

using testing::FixAcceptor;
using testing::FixAcceptorOptions;
using testing::TlsMode;

// Every alarm a session raised, in order.
struct AlarmLog {
    // Keeps the English text, so the checks do not depend on the language shown. It listens from
    // its own construction on, so an alarm raised while the session was being built would not be
    // recorded.
    explicit AlarmLog(FixSession& session)
    {
        QObject::connect(&session, &FixSession::sessionAlarm,
                         [this](FixSession::Alarm kind, const TraderText& text) { alarms.emplace_back(kind, text.english()); });
    }
    int count(FixSession::Alarm kind) const
    {
        return static_cast<int>(std::count_if(alarms.begin(), alarms.end(), [kind](const auto& a) { return a.first == kind; }));
    }
    std::vector<std::pair<FixSession::Alarm, QString>> alarms;
};

class FixSessionConnectTest : public testing_support::IsolatedHomeFixture {
protected:
    FixSessionConnectTest() { ensureFixTestApp(); }

    // Lies in a subfolder that only writeStore creates here, so a session that starts without a
    // store has to make the folder itself.
    QString seqPath() const { return temp_.filePath(QStringLiteral("fix/broker_seq.dat")); }

    FixSessionConfig configFor(const FixAcceptor& acceptor) const
    {
        FixSessionConfig config;
        config.port = acceptor.port();
        config.sequenceFile = seqPath();
        return config;
    }

    void writeStore(const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(seqPath()).path());
        QFile file(seqPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray readStore() const
    {
        QFile file(seqPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A port nothing listens on.
    static quint16 closedPort()
    {
        // Port 0 lets the system choose a free port, and closing the server leaves one that
        // refuses connections. On the loopback address the refusal comes at once, so the tests
        // need not sit out a connect time-out.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        const quint16 port = server.serverPort();
        server.close();
        return port;
    }
};

// A session on the default sequence file, as a save in the connections window sets up, names
// the file in the data folder without making the folder on the GUI thread; the store's writer
// makes it with the first number.
TEST_F(FixSessionConnectTest, ASessionOnTheDefaultSequenceFileMakesNoFolderOnTheGuiThread)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Removed first, so that a folder found at the end can only have been made during the test.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    FixSessionConfig config;
    config.port = closedPort();
    std::unique_ptr<FixSession> session;
    int guiCalls = 0;
    {
        // Lives only inside this block, so it counts the calls made while the session is built and
        // none of the later ones by the store's writer.
        const testing_support::FileCallRecorder calls;
        session = std::make_unique<FixSession>(config);
        guiCalls = calls.callsOn(QFile::encodeName(folder));
    }
    EXPECT_EQ(guiCalls, 0);
    EXPECT_EQ(FixSessionConnectProbe::takeSeqNum(*session), 1u);
    // The read below depends on the session's end having let the writer finish. The file then
    // holds 2, the number after the one just taken.
    session.reset();
    QFile store(folder + QStringLiteral("/broker_seq.dat"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly)) << "the writer made the folder";
    EXPECT_EQ(store.readAll().trimmed(), QByteArray("2"));
}

TEST_F(FixSessionConnectTest, FirstLogonWithoutStoreCarriesSeqOneAndGoesOnline)
{
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    FixSession session(configFor(acceptor));
    std::vector<FixSession::State> states;
    // Connected before connectToBroker, or the change to Connecting would be missed.
    QObject::connect(&session, &FixSession::stateChanged, [&](FixSession::State s) { states.push_back(s); });

    session.connectToBroker();
    ASSERT_TRUE(acceptor.waitFor("A"));
    const testing::Inbound logon = *acceptor.last("A");
    EXPECT_EQ(logon.seqNum, 1u);
    // Tag 98 is the encryption method, 0 for none, and tag 108 the heartbeat interval in seconds,
    // here the default of 30.
    EXPECT_EQ(logon.value(98), "0");
    EXPECT_EQ(logon.value(108), "30");
    // The store already names 2 when Logon number 1 has arrived. A session that ended abruptly at
    // this point would start again at 2 and not send number 1 twice.
    EXPECT_EQ(readStore(), "2\n");

    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Online; }, 5000))
        << "session.state() never became FixSession::Online";
    EXPECT_EQ(states, (std::vector<FixSession::State>{FixSession::Connecting, FixSession::LoggingIn, FixSession::Online}));
    EXPECT_EQ(FixSession::stateText(session.state()), QStringLiteral("Broker session online"));
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged("fix_session: connecting to 127.0.0.1:" + std::to_string(acceptor.port())
                       + " sender=VELTRANE target=BROKER seq=1 tls=off"));
}

TEST_F(FixSessionConnectTest, StoredNumberIsRestoredAndAdvancedBeforeEachMessage)
{
    // Blanks around the number are accepted, so this reads as 41; two numbers in one file, as in
    // the damaged cases, are not.
    writeStore("  41 \n");
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    FixSession session(configFor(acceptor));
    session.connectToBroker();
    ASSERT_TRUE(acceptor.waitFor("A"));
    EXPECT_TRUE(logged("fix_session: restored msgSeqNum=41 from " + seqPath().toStdString()));
    EXPECT_EQ(acceptor.last("A")->seqNum, 41u);
    EXPECT_EQ(readStore(), "42\n");
    // Written whole through a temporary file: nothing else is left beside the store.
    const QStringList left = QDir(QFileInfo(seqPath()).path()).entryList(QDir::Files);
    EXPECT_TRUE(left.contains(QStringLiteral("broker_seq.dat")));
    EXPECT_TRUE(left.filter(QStringLiteral("broker_seq.dat.")).isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// A damaged store never silently restarts at 1: the session refuses to log on
// until the file is put right, and leaves the file as it found it.
TEST_F(FixSessionConnectTest, DamagedStoreRefusesLogonUntilRepaired)
{
    // None of these contents is a single number of at least 1. An empty file counts as damage too,
    // unlike an absent one, which starts the numbering at 1.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"zero", "0\n"}, {"letters", "abc\n"}, {"negative", "-5\n"}, {"empty", ""}, {"two numbers", "4 5\n"}};
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        writeStore(content);
        FixAcceptor acceptor;
        ASSERT_TRUE(acceptor.listen());
        auto session = std::make_unique<FixSession>(configFor(acceptor));
        AlarmLog alarms(*session);

        session->connectToBroker();
        // The broken store is read again off the GUI thread; the refusal comes from there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return alarms.count(FixSession::SequenceStoreFailure) > 0; }, 2000));
        EXPECT_EQ(session->state(), FixSession::OffLine);
        ASSERT_EQ(alarms.count(FixSession::SequenceStoreFailure), 1);
        EXPECT_TRUE(alarms.alarms.front().second.contains(seqPath()));
        EXPECT_TRUE(FixSession::isCriticalAlarm(FixSession::SequenceStoreFailure));
        session.reset(); // the destructor must not overwrite the damaged file either
        EXPECT_EQ(readStore(), content);
        // The refusal comes before a connection is opened, so the broker sees nothing of the
        // attempt.
        EXPECT_EQ(acceptor.connectionCount(), 0);
    }

    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    // Built while the store still holds the last damaged content, "4 5", and only then is the file
    // repaired. connectToBroker has to read the file again; a verdict kept from construction would
    // refuse the logon for good.
    FixSession session(configFor(acceptor));
    writeStore("77\n");
    session.connectToBroker();
    ASSERT_TRUE(acceptor.waitFor("A"));
    EXPECT_EQ(acceptor.last("A")->seqNum, 77u);
}

TEST_F(FixSessionConnectTest, UnwritableStoreIsAlarmedOncePerRunOfFailures)
{
    // A plain file stands where the store's folder would have to be, so neither the folder nor the
    // store can be made.
    QFile blocker(temp_.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FixSessionConfig config;
    config.sequenceFile = blocker.fileName() + QStringLiteral("/broker_seq.dat");
    FixSession session(config);
    AlarmLog alarms(session);

    // The numbers go on counting in memory, 1 and then 2, although none of them reaches the disk.
    EXPECT_EQ(FixSessionConnectProbe::takeSeqNum(session), 1u);
    EXPECT_EQ(FixSessionConnectProbe::takeSeqNum(session), 2u);
    // Settles the outstanding writes; without it the alarms could be counted before the writer had
    // reported its failure.
    session.flushSequenceStores();
    EXPECT_EQ(alarms.count(FixSession::SequenceStoreFailure), 1);
    EXPECT_TRUE(logged("fix_session: could not write the sequence store"));
}

TEST_F(FixSessionConnectTest, TrustAnchorFileWithoutCertificatesLeavesNoSocket)
{
    QFile anchors(temp_.filePath(QStringLiteral("anchors.pem")));
    ASSERT_TRUE(anchors.open(QIODevice::WriteOnly));
    // The file exists and can be read but holds no certificate, so the failure lies in its content
    // and not in the path.
    anchors.write("this is not a certificate\n");
    anchors.close();
    FixSessionConfig config;
    config.sequenceFile = seqPath();
    config.useTls = true;
    config.tlsCaFile = anchors.fileName();
    FixSession session(config);
    AlarmLog alarms(session);
    // The anchors are read while the session is built. With none usable it gets no socket, so a
    // later connect cannot slip back to an unencrypted link.
    EXPECT_FALSE(FixSessionConnectProbe::hasSocket(session));

    session.connectToBroker();
    session.connectToBroker();
    // One alarm for each refused attempt, here 2; the store's alarm, by contrast, comes once per
    // run of failures.
    EXPECT_EQ(alarms.count(FixSession::TlsUnavailable), 2);
    EXPECT_EQ(session.state(), FixSession::OffLine);
    EXPECT_TRUE(logged("fix_session: TLS trust anchor " + anchors.fileName().toStdString()
                       + " yielded no usable certificates"));
    // The number in brackets is the alarm kind. Kinds 8 and 9 are critical and logged as ALARM in
    // capitals, while kind 10, which is not, appears as alarm in small letters.
    EXPECT_TRUE(logged("fix_session: ALARM[8] connect refused: useTls set, no usable socket"));
}

TEST_F(FixSessionConnectTest, VerifiedTlsLogsOnAndBadCertificatesSendNothing)
{
    struct Case {
        const char* name;
        // Picks the certificate the acceptor presents; derAnchors only changes the format of the
        // trust file on the session's side.
        TlsMode mode;
        bool derAnchors;
        bool online;
    };
    const Case cases[] = {
        {"good certificate, PEM anchors", TlsMode::Good, false, true},
        {"good certificate, DER anchors", TlsMode::Good, true, true},
        {"wrong host name", TlsMode::WrongName, false, false},
        {"untrusted self-signed", TlsMode::SelfSigned, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixAcceptorOptions options;
        options.tls = c.mode;
        FixAcceptor acceptor(options);
        ASSERT_TRUE(acceptor.listen());
        FixSessionConfig config = configFor(acceptor);
        config.useTls = true;
        config.tlsCaFile = acceptor.caFile();
        if (c.derAnchors) {
            // Writes the acceptor's own CA certificate out again in binary form, so the two good
            // cases differ in nothing but the file format the session has to read.
            const QList<QSslCertificate> pem = QSslCertificate::fromPath(acceptor.caFile());
            ASSERT_FALSE(pem.isEmpty());
            QFile der(temp_.filePath(QStringLiteral("ca.der")));
            ASSERT_TRUE(der.open(QIODevice::WriteOnly));
            der.write(pem.first().toDer());
            der.close();
            config.tlsCaFile = der.fileName();
        }
        FixSession session(config);
        AlarmLog alarms(session);
        ASSERT_TRUE(FixSessionConnectProbe::hasSocket(session));

        session.connectToBroker();
        if (c.online) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Online; }, 5000))
                << "session.state() never became FixSession::Online";
            EXPECT_EQ(FixSessionConnectProbe::watchdog(session).isActive(), true);
        } else {
            // The alarm is awaited before the state, since a refused certificate has to be
            // reported and then still end in the usual retry.
            ASSERT_TRUE(QTest::qWaitFor([&] { return alarms.count(FixSession::TlsRefused) == 1; }, 5000))
                << "alarms.count(FixSession::TlsRefused) never became 1";
            ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Reconnecting; }, 5000))
                << "session.state() never became FixSession::Reconnecting";
            // Not even a Logon arrived: the certificate is judged before the first message is
            // built, so the credentials in it are never sent to the wrong peer.
            EXPECT_TRUE(acceptor.received().isEmpty());
            EXPECT_TRUE(logged("fix_session: ALARM[9] TLS verification failed: "));
        }
    }
}

// TCP is up but the peer never speaks TLS: the connect time-out ends the attempt
// and the dropped-link path takes over; no Logon goes out in the clear.
TEST_F(FixSessionConnectTest, HungHandshakeTimesOutIntoTheDropPath)
{
    // The system completes the TCP connection for a listening socket, so the link comes up
    // although nothing here ever answers the TLS handshake.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    FixSessionConfig config;
    config.port = silent.serverPort();
    config.sequenceFile = seqPath();
    config.useTls = true;
    FixSession session(config);
    session.connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FixSessionConnectProbe::linkUp(session); }, 5000))
        << "never held: FixSessionConnectProbe::linkUp(session)";
    // An open TCP link is not enough to leave Connecting when TLS is on; the handshake has to
    // finish first.
    EXPECT_EQ(session.state(), FixSession::Connecting);
    EXPECT_EQ(FixSessionConnectProbe::nextOutbound(session), 1u); // no Logon built

    // Fired by hand in place of the wait of 10000 ms that the log line names.
    FixSessionConnectProbe::fireConnectTimeout(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Reconnecting; }, 5000))
        << "session.state() never became FixSession::Reconnecting";
    EXPECT_TRUE(logged("fix_session: connect to 127.0.0.1:" + std::to_string(config.port) + " timed out after 10000 ms"));
}

TEST_F(FixSessionConnectTest, CredentialsOverPlaintextAreWarnedOncePerSession)
{
    FixSessionConfig config;
    config.port = closedPort();
    config.sequenceFile = seqPath();
    // A user name without a password is already enough to count as configured credentials.
    config.username = QStringLiteral("trader");
    FixSession session(config);
    AlarmLog alarms(session);

    session.connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Reconnecting; }, 5000))
        << "session.state() never became FixSession::Reconnecting";
    // A second attempt within the same session: the count stays at 1, so the warning belongs to
    // the session and not to each connect. Nothing listens on the port, so the warning does not
    // depend on a link coming up.
    session.connectToBroker();
    EXPECT_EQ(alarms.count(FixSession::CredentialsOverPlaintext), 1);
    EXPECT_TRUE(logged("fix_session: alarm[10] plaintext transport with credentials configured"));
}

// A connect that never reaches the broker takes the path of a dropped link, and
// the circuit breaker still comes back for one more round after its window.
TEST_F(FixSessionConnectTest, RefusedConnectsBackOffThenOpenTheCircuitThatRetriesLater)
{
    FixSessionConfig config;
    config.port = closedPort();
    config.sequenceFile = seqPath();
    FixSession session(config);

    session.connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Reconnecting; }, 5000))
        << "session.state() never became FixSession::Reconnecting";
    // With the defaults the first refusal waits 1 second and the second doubles that to 2. The
    // third reaches the limit of 3 failures within 300 seconds, opens the circuit and sets the
    // timer to that whole window.
    EXPECT_EQ(FixSessionConnectProbe::reconnectTimer(session).interval(), 1000);
    // The slot moves the state on to Connecting, so the wait that follows cannot be satisfied by
    // the Reconnecting left over from the round before.
    FixSessionConnectProbe::fireReconnect(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Reconnecting; }, 5000))
        << "session.state() never became FixSession::Reconnecting";
    EXPECT_EQ(FixSessionConnectProbe::reconnectTimer(session).interval(), 2000);
    FixSessionConnectProbe::fireReconnect(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::CircuitOpen; }, 5000))
        << "session.state() never became FixSession::CircuitOpen";
    EXPECT_TRUE(FixSessionConnectProbe::reconnectTimer(session).isActive());
    EXPECT_EQ(FixSessionConnectProbe::reconnectTimer(session).interval(), 300 * 1000);

    // The round after an open circuit starts afresh. The delay is back at 1000 ms, and the three
    // earlier failures no longer count; otherwise this fourth refusal would open the circuit again
    // at once.
    FixSessionConnectProbe::fireReconnect(session);
    EXPECT_EQ(session.state(), FixSession::Connecting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Reconnecting; }, 5000))
        << "session.state() never became FixSession::Reconnecting";
    EXPECT_EQ(FixSessionConnectProbe::reconnectTimer(session).interval(), 1000);
}

TEST_F(FixSessionConnectTest, ThirdDropWithoutLogonAnswerOpensTheCircuit)
{
    FixAcceptorOptions options;
    // The link comes up and the Logon is received but never answered. Such a round has to count as
    // a failure, or a broker that accepts and then drops would be retried without the circuit ever
    // opening.
    options.answerLogon = false;
    FixAcceptor acceptor(options);
    ASSERT_TRUE(acceptor.listen());
    FixSession session(configFor(acceptor));

    const std::vector<std::pair<FixSession::State, int>> expected = {
        {FixSession::Reconnecting, 1000}, {FixSession::Reconnecting, 2000}, {FixSession::CircuitOpen, 300000}};
    for (std::size_t drop = 0; drop < expected.size(); ++drop) {
        SCOPED_TRACE(drop);
        if (drop == 0)
            session.connectToBroker();
        else
            FixSessionConnectProbe::fireReconnect(session);
        // The acceptor counts Logons over all its connections, so the third round waits for three
        // of them.
        ASSERT_TRUE(acceptor.waitFor("A", static_cast<int>(drop) + 1));
        acceptor.dropConnection();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == expected[drop].first; }, 5000))
            << "session.state() never became expected[drop].first";
        // The interval is checked in the open circuit too, where it is the 300-second window and
        // not the next doubled delay of 4000 ms.
        EXPECT_EQ(FixSessionConnectProbe::reconnectTimer(session).interval(), expected[drop].second);
    }
    // Each Logon took the next number: the store is the session's, not the connection's.
    const QList<testing::Inbound> logons = acceptor.received("A");
    EXPECT_EQ(logons.at(2).seqNum, logons.at(0).seqNum + 2);
}

// Drops as the circuit breaker counts them, on a pinned clock.
TEST_F(FixSessionConnectTest, BackOffAndCircuitFollowTheFailureWindow)
{
    struct Case {
        const char* name;
        int initialSecs;
        int maxSecs;
        // Seconds after the start of the pinned clock; the delay expected after each drop stands
        // at the same position in delaysMs.
        std::vector<int64_t> dropsAtSecs;
        std::vector<int> delaysMs; // 0: the circuit opened
    };
    // In the second case the drops at 0 and 10 lie outside the 300-second window by second 400, so
    // the circuit stays closed, yet the delay still doubles to 4000. In the third the first wait
    // is the initial 4 seconds, uncapped, and only the next, doubled to 8, is cut to the maximum
    // of 2. In the last a maximum of zero would mean no wait, so 1 second is the floor.
    const Case cases[] = {
        {"three drops in the window", 1, 60, {0, 10, 20}, {1000, 2000, 0}},
        {"first drop left the window", 1, 60, {0, 10, 400}, {1000, 2000, 4000}},
        {"max below initial", 4, 2, {0, 1000, 2000, 3000}, {4000, 2000, 2000, 2000}},
        {"max of zero still waits a second", 1, 0, {0, 1000, 2000}, {1000, 1000, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixSessionConfig config;
        config.sequenceFile = seqPath();
        config.reconnectInitialBackoffSecs = c.initialSecs;
        config.reconnectMaxBackoffSecs = c.maxSecs;
        FixSession session(config);
        const int64_t start = 1'000'000'000;
        int64_t now = start;
        // The session reads now through a reference, so setting it before each drop moves its
        // clock without any real waiting.
        session.setNowMsSource([&now] { return now; });
        // Nothing connects in this test, so the first delay has to be put in place by hand before
        // the first drop is counted.
        FixSessionConnectProbe::startBackOff(session);
        for (std::size_t i = 0; i < c.dropsAtSecs.size(); ++i) {
            SCOPED_TRACE(i);
            now = start + c.dropsAtSecs[i] * 1000;
            FixSessionConnectProbe::failOnce(session);
            if (c.delaysMs[i] == 0) {
                EXPECT_EQ(session.state(), FixSession::CircuitOpen);
            } else {
                EXPECT_EQ(session.state(), FixSession::Reconnecting);
                EXPECT_EQ(FixSessionConnectProbe::reconnectTimer(session).interval(), c.delaysMs[i]);
            }
        }
    }
}

TEST_F(FixSessionConnectTest, SilenceBringsTestRequestThenTeardown)
{
    FixAcceptorOptions options;
    // The Logon is still answered, so the session gets online and only then meets silence.
    options.answerTestRequests = false;
    FixAcceptor acceptor(options);
    ASSERT_TRUE(acceptor.listen());
    FixSession session(configFor(acceptor));
    session.connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Online; }, 5000))
        << "session.state() never became FixSession::Online";
    // 1.5 x the default 30 s interval, then 30 s more.
    EXPECT_EQ(FixSessionConnectProbe::watchdog(session).interval(), 45000);

    // The first trip does not end the session: it sends a TestRequest, message type 1, and gives
    // the broker one more interval to answer. With the defaults a silent link is therefore given
    // up after 45 + 30 = 75 seconds.
    FixSessionConnectProbe::fireWatchdog(session);
    ASSERT_TRUE(acceptor.waitFor("1"));
    // Tag 112 is the id that a heartbeat answering the request has to repeat; the session's first
    // one is tr-1.
    EXPECT_EQ(acceptor.last("1")->value(112), "tr-1");
    EXPECT_EQ(FixSessionConnectProbe::watchdog(session).interval(), 30000);

    // No message has come in since the TestRequest, so this second trip closes the link and leaves
    // the retry to the dropped-link path.
    FixSessionConnectProbe::fireWatchdog(session);
    EXPECT_TRUE(logged("fix_session: heartbeat watchdog tripped, tearing down"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Reconnecting; }, 5000))
        << "session.state() never became FixSession::Reconnecting";
    EXPECT_TRUE(acceptor.waitForDisconnect());
}

TEST_F(FixSessionConnectTest, HeartbeatsGoOutOnlyWhileOnline)
{
    FixAcceptorOptions options;
    // Holds the session in LoggingIn until the test sends the answer itself.
    options.answerLogon = false;
    FixAcceptor acceptor(options);
    ASSERT_TRUE(acceptor.listen());
    FixSessionConfig config = configFor(acceptor);
    config.heartBtIntSecs = 1;
    FixSession session(config);
    session.connectToBroker();
    ASSERT_TRUE(acceptor.waitFor("A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::LoggingIn; }, 5000))
        << "session.state() never became FixSession::LoggingIn";
    const uint64_t before = FixSessionConnectProbe::nextOutbound(session);
    // A heartbeat sent now would reach the broker before the Logon was answered. Any message takes
    // a number, so an unchanged counter shows that none was sent.
    FixSessionConnectProbe::fireHeartbeat(session);
    EXPECT_EQ(FixSessionConnectProbe::nextOutbound(session), before);

    acceptor.send("A", {{98, "0"}, {108, "1"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Online; }, 5000))
        << "session.state() never became FixSession::Online";
    // The heartbeat timer's own rhythm, at heartBtIntSecs 1.
    EXPECT_TRUE(acceptor.waitFor("0", 1, 5000));
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FixSessionConnectTest, AHeartbeatOutsideOneSecondToAnHourNeverConnects)
{
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    // The record is filled in directly, without the file reader's check, so the session has to
    // keep the bounds itself. The last value shows why an upper bound matters: 1.5 times 1,500,000
    // seconds is 2,250,000,000 ms, more than a 32-bit timer interval can hold.
    for (const int secs : {0, -30, 3601, 1'500'000}) {
        SCOPED_TRACE(secs);
        FixSessionConfig config = configFor(acceptor);
        config.heartBtIntSecs = secs;
        FixSession session(config);
        const std::size_t logFrom = logText().size();
        session.connectToBroker();
        EXPECT_EQ(session.state(), FixSession::OffLine);
        EXPECT_TRUE(logged("fix_session: heartBtIntSecs " + std::to_string(secs)
                               + " is outside 1 to 3600 seconds — not connecting",
                           logFrom));
    }
    // Counted before the valid session below connects, so it covers exactly the four refused ones.
    EXPECT_EQ(acceptor.connectionCount(), 0);

    FixSessionConfig hour = configFor(acceptor);
    hour.heartBtIntSecs = 3600;
    FixSession session(hour);
    session.connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Online; }, 5000));
    // The upper bound itself is accepted: 1.5 times 3600 seconds is 5400 seconds, or 5,400,000 ms.
    EXPECT_EQ(FixSessionConnectProbe::watchdog(session).interval(), 5'400'000);
}

TEST_F(FixSessionConnectTest, ASessionShutDownWritesNoStoreOnceItsSuccessorRuns)
{
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    // Held by pointer so that it can be destroyed later, while its successor is already running.
    auto first = std::make_unique<FixSession>(configFor(acceptor));
    first->connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->state() == FixSession::Online; }, 5000));
    first->shutDown();
    // The store is complete as soon as shutDown returns, although the object lives on; the
    // successor can therefore read it straight away.
    EXPECT_EQ(readStore(), "2\n");
    ASSERT_TRUE(acceptor.waitForDisconnect());

    FixSession second(configFor(acceptor));
    second.connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == FixSession::Online; }, 5000));
    // The successor took 2 from the store for its Logon and put 3 there in turn.
    EXPECT_EQ(acceptor.last("A")->seqNum, 2u);
    // The old session still knows 2 as its next number. Writing that on destruction would replace
    // the 3, and the following session would use number 2 again.
    first.reset();
    EXPECT_EQ(readStore(), "3\n") << "the successor's number stays";
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FixSessionConnectTest, ConnectWhileOnlineChangesNothing)
{
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    FixSession session(configFor(acceptor));
    session.connectToBroker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == FixSession::Online; }, 5000))
        << "session.state() never became FixSession::Online";
    int changes = 0;
    // Attached once the session is online, so only the second connect could raise the count.
    QObject::connect(&session, &FixSession::stateChanged, [&] { ++changes; });
    session.connectToBroker();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(acceptor.count("A"), 1);
    // A second connect that reached the socket would show here even if no further Logon had
    // followed.
    EXPECT_EQ(acceptor.connectionCount(), 1);
}

TEST_F(FixSessionConnectTest, SameStateIsSignalledWithoutALogLine)
{
    FixSessionConfig config;
    config.sequenceFile = seqPath();
    FixSession session(config);
    // Announced before the signal is connected, so this real change gives the log line but is not
    // recorded below.
    FixSessionConnectProbe::announceState(session, FixSession::Online);
    std::vector<FixSession::State> states;
    QObject::connect(&session, &FixSession::stateChanged, [&](FixSession::State s) { states.push_back(s); });
    FixSessionConnectProbe::announceState(session, FixSession::Online);
    // The repeated state is passed on to listeners once more; only the log leaves it out.
    EXPECT_EQ(states, std::vector<FixSession::State>{FixSession::Online});
    EXPECT_TRUE(logged("fix_session: OffLine -> Online"));
    EXPECT_FALSE(logged("fix_session: Online -> Online"));
}

TEST(FixSessionStateTextTest, NamesAndTextsOfEveryState)
{
    struct Case {
        int value;
        const char* name;
        const char* text;
    };
    // The numbers are written out so that reordering the enum fails here. 42 belongs to no state:
    // its name is Unknown, while its text falls back to the one for offline.
    const Case cases[] = {
        {0, "OffLine", "Broker session offline"},
        {1, "Connecting", "Broker session connecting"},
        {2, "LoggingIn", "Broker session authenticating"},
        {3, "Online", "Broker session online"},
        {4, "LoggingOut", "Broker session disconnecting"},
        {5, "Reconnecting", "Broker session reconnecting"},
        {6, "CircuitOpen", "Broker session offline, retry shortly"},
        {42, "Unknown", "Broker session offline"},
    };
    for (const Case& c : cases) {
        const auto state = static_cast<FixSession::State>(c.value);
        EXPECT_EQ(FixSession::stateName(state), QLatin1String(c.name)) << c.value;
        EXPECT_EQ(FixSession::stateText(state), QString::fromUtf8(c.text)) << c.value;
    }
    for (int kind = 0; kind <= 13; ++kind) {
        // The critical kinds are listed by number, and each other kind from 0 to 13 must give
        // false. Kind 10, credentials over plaintext, is one of those: it warns but does not stop
        // the connection.
        const bool critical = kind == 2 || kind == 3 || kind == 5 || kind == 7 || kind == 8 || kind == 9
                              || kind == 12 || kind == 13;
        EXPECT_EQ(FixSession::isCriticalAlarm(static_cast<FixSession::Alarm>(kind)), critical) << kind;
    }
}

} // namespace
} // namespace veltrane
