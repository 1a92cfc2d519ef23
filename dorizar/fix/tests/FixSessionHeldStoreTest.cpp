// A link event while a sequence store's write is still on its way: the GUI thread goes on
// without waiting for the writer, and every message still goes out only once the store
// holds the number after its own.
#include "fix/FixSession.h"
#include "fix/StoredNumberFile.h"

#include "FixAcceptor.h"
#include "FixSessionInboundProbe.h"
#include "FixTestApp.h"
#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTest>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing::FixAcceptor;

// The stores' writes, held until the test opens them. A write held out to its deadline
// means the GUI thread stood waiting for it: nothing else keeps the test from opening it.
class HeldStores {
public:
    // Holds the writes of the files whose name holds `part`.
    void hold(QByteArray part)
    {
        QMutexLocker lock(&mutex_);
        heldPart_ = std::move(part);
    }
    void open()
    {
        QMutexLocker lock(&mutex_);
        heldPart_.clear();
        opened_.wakeAll();
    }
    QString write(const QString& path, uint64_t value)
    {
        {
            QMutexLocker lock(&mutex_);
            const QDeadlineTimer deadline(3000);
            while (held(path) && opened_.wait(&mutex_, deadline)) {
            }
            if (held(path)) {
                forcedByDeadline_ = true;
                heldPart_.clear();
            }
        }
        QString error;
        if (!putStoredNumber(path, value, &error))
            return error;
        return syncStoredNumber(path, &error) ? QString() : error;
    }
    bool forcedByDeadline()
    {
        QMutexLocker lock(&mutex_);
        return forcedByDeadline_;
    }

private:
    bool held(const QString& path) const
    {
        return !heldPart_.isEmpty() && QFileInfo(path).fileName().toUtf8().contains(heldPart_);
    }

    QMutex mutex_;
    QWaitCondition opened_;
    QByteArray heldPart_;
    bool forcedByDeadline_ = false;
};

class FixSessionHeldStoreTest : public testing_support::IsolatedHomeFixture {
protected:
    FixSessionHeldStoreTest() { ensureFixTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(acceptor.listen());
        FixSessionConfig config;
        config.port = acceptor.port();
        config.heartBtIntSecs = 30;
        config.sequenceFile = outboundPath();
        session = std::make_unique<FixSession>(config);
        session->setStoreCommit([disk = disk](const QString& path, uint64_t value) { return disk->write(path, value); });
    }

    void TearDown() override
    {
        disk->open();
        session.reset();
        IsolatedHomeFixture::TearDown();
    }

    QString outboundPath() const { return temp_.filePath(QStringLiteral("fix/broker_seq.dat")); }
    QString inboundPath() const { return temp_.filePath(QStringLiteral("fix/broker_seq_inbound.dat")); }

    static uint64_t storedIn(const QString& path) { return readStoredNumber(path).value; }

    void goOnline()
    {
        session->connectToBroker();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 5000)) << "never online";
    }

    // Every message the acceptor took carried a number below `stored`, what the outbound
    // store held once they were in, each above the one before.
    void expectNumbersBelowTheStore(uint64_t stored)
    {
        const QList<testing::Inbound> all = acceptor.received();
        ASSERT_FALSE(all.isEmpty());
        for (qsizetype i = 0; i < all.size(); ++i) {
            EXPECT_LT(all[i].seqNum, stored) << "msg " << all[i].msgType.toStdString();
            if (i > 0) {
                EXPECT_GT(all[i].seqNum, all[i - 1].seqNum);
            }
        }
        EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join(QLatin1Char('\n')).toStdString();
    }

    FixAcceptor acceptor;
    std::shared_ptr<HeldStores> disk = std::make_shared<HeldStores>();
    std::unique_ptr<FixSession> session;
};

// The link goes while the writer holds a number: the session is off line and the mark it
// keeps lands once the writer gets to it, with no wait or file call on the GUI thread.
TEST_F(FixSessionHeldStoreTest, ALinkDropWithAStoreHeldDoesNotWaitForIt)
{
    ASSERT_NO_FATAL_FAILURE(goOnline());
    acceptor.sendHeartbeat();
    disk->hold("broker_seq");
    const uint64_t beatsBefore = acceptor.count("0");
    {
        const testing_support::FileCallRecorder calls;
        // The answer to the test request takes a number whose store is held.
        acceptor.sendTestRequest("HELD");
        const uint64_t markAtDrop = acceptor.nextSeqNum();
        ASSERT_TRUE(QTest::qWaitFor([&] { return FixSessionInboundProbe::expected(*session) == markAtDrop; }, 2000))
            << "the test request never reached the session";
        acceptor.dropConnection();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() != FixSession::Online; }, 2000))
            << "the drop was not seen while the store was held";
        EXPECT_EQ(calls.callsOn("broker_seq"), 0) << "the GUI thread touched a store";
    }
    const uint64_t markAtDrop = acceptor.nextSeqNum();
    disk->open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedIn(inboundPath()) == markAtDrop; }, 2000))
        << "the mark left by the drop never landed: " << storedIn(inboundPath());
    EXPECT_FALSE(disk->forcedByDeadline()) << "the GUI thread waited for the held write";
    EXPECT_EQ(uint64_t(acceptor.count("0")), beatsBefore) << "the answer held for its store went out on a dead link";
}

// A reconnect after a link that went with a gap open: the Logon answer's own number is
// the new start of the stream, handed to the writer while a write is held. The session
// turns online without waiting, and the mark lands once the writer gets to it.
TEST_F(FixSessionHeldStoreTest, ALogonWithItsMarkHeldGoesOnlineWithoutWaiting)
{
    ASSERT_NO_FATAL_FAILURE(goOnline());
    acceptor.sendHeartbeat();
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedIn(inboundPath()) > 0; }, 2000));
    acceptor.skipSeqNums(2); // lost: the session asks for them and no answer comes
    acceptor.sendHeartbeat();
    ASSERT_TRUE(acceptor.waitFor("2")) << "no resend asked for";
    const uint64_t askedFrom = acceptor.last("2")->value(7).toULongLong();
    acceptor.dropConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() != FixSession::Online; }, 2000));
    // The mark left stands at or before the gap: a kill asks for the lost ones again.
    const uint64_t markAtDrop = storedIn(inboundPath());
    ASSERT_GT(markAtDrop, 0u);
    ASSERT_LE(markAtDrop, askedFrom);
    acceptor.clearReceived();
    acceptor.setSilent(true);
    session->connectToBroker();
    ASSERT_TRUE(acceptor.waitFor("A")) << "no Logon";
    disk->hold("_inbound");
    const uint64_t answerSeq = acceptor.nextSeqNum();
    {
        const testing_support::FileCallRecorder calls;
        acceptor.send("A", {{98, "0"}, {108, "30"}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->state() == FixSession::Online; }, 2000))
            << "the logon waited for the held inbound mark";
        EXPECT_EQ(storedIn(inboundPath()), markAtDrop) << "the held mark landed before it was opened";
        EXPECT_EQ(calls.callsOn("broker_seq"), 0) << "the GUI thread touched a store";
    }
    const uint64_t storedWhenOnline = storedIn(outboundPath());
    disk->open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedIn(inboundPath()) == answerSeq + 1; }, 2000))
        << "the mark past the Logon answer never landed: " << storedIn(inboundPath());
    EXPECT_FALSE(disk->forcedByDeadline()) << "the GUI thread waited for the held write";
    ASSERT_EQ(acceptor.count("A"), 1);
    expectNumbersBelowTheStore(storedWhenOnline);
}

// The broker's stream goes backwards and the session gives up: its Logout goes out once
// its number is stored, and only then does the link end; the GUI thread never waits.
TEST_F(FixSessionHeldStoreTest, AGivenUpSessionSendsItsLogoutOnceStoredWithoutWaiting)
{
    ASSERT_NO_FATAL_FAILURE(goOnline());
    acceptor.sendHeartbeat();
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedIn(inboundPath()) > 0; }, 2000));
    acceptor.clearReceived();
    disk->hold("broker_seq.dat");
    bool gaveUp = false;
    QObject::connect(session.get(), &FixSession::sessionAlarm, [&](FixSession::Alarm kind, const TraderText&) {
        gaveUp = gaveUp || kind == FixSession::InboundSequenceIntegrity;
    });
    {
        const testing_support::FileCallRecorder calls;
        // Numbered below what the session has seen, and not a replay.
        acceptor.send("0", {}, testing::SendOptions::at(1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return gaveUp; }, 2000)) << "the session did not give up";
        EXPECT_EQ(acceptor.count("5"), 0) << "the Logout went out before its number was stored";
        EXPECT_TRUE(acceptor.isClientConnected()) << "the link ended before the Logout went out";
        EXPECT_EQ(calls.callsOn("broker_seq"), 0) << "the GUI thread touched a store";
    }
    const uint64_t storedBefore = storedIn(outboundPath());
    disk->open();
    ASSERT_TRUE(acceptor.waitFor("5")) << "the Logout never went out";
    EXPECT_LT(storedBefore, storedIn(outboundPath())) << "the Logout's store never landed";
    const uint64_t storedAtLogout = storedIn(outboundPath());
    EXPECT_EQ(acceptor.received().size(), 1) << "something else went out after the session gave up";
    EXPECT_TRUE(acceptor.waitForDisconnect()) << "the link never ended";
    EXPECT_FALSE(disk->forcedByDeadline()) << "the GUI thread waited for the held write";
    expectNumbersBelowTheStore(storedAtLogout);
}

} // namespace
} // namespace veltrane
