// The sequence stores are put in place before the message that takes a number, and reach
// the disk through a writer thread: the newest number lands, a file never goes back,
// failures are raised on the GUI thread, and reads wait for the writes.
#include "fix/FixSession.h"
#include "fix/StoredNumberFile.h"

#include "FixSessionInboundProbe.h"
#include "FixTestApp.h"
#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

class FixSessionStoreWriterTest : public testing_support::IsolatedHomeFixture {
protected:
    FixSessionStoreWriterTest() { ensureFixTestApp(); }

    QString outboundPath() const { return temp_.filePath(QStringLiteral("fix/broker_seq.dat")); }
    QString inboundPath() const { return temp_.filePath(QStringLiteral("fix/broker_seq_inbound.dat")); }

    FixSessionConfig config(const QString& sequenceFile) const
    {
        FixSessionConfig c;
        c.heartBtIntSecs = 30;
        c.sequenceFile = sequenceFile;
        return c;
    }
};

TEST_F(FixSessionStoreWriterTest, TheNewestNumberLandsAndTheFileNeverGoesBack)
{
    FixSession session(config(outboundPath()));
    std::atomic<bool> done{false};
    std::vector<uint64_t> seen;
    std::thread reader([&] {
        while (!done.load()) {
            const StoredNumber stored = readStoredNumber(outboundPath());
            if (stored.status == StoredNumberStatus::Read && (seen.empty() || seen.back() != stored.value))
                seen.push_back(stored.value);
        }
    });
    constexpr uint64_t kTaken = 2000;
    for (uint64_t i = 1; i <= kTaken; ++i)
        ASSERT_EQ(FixSessionInboundProbe::takeOutbound(session), i);
    session.flushSequenceStores();
    EXPECT_EQ(readStoredNumber(outboundPath()).value, kTaken + 1) << "after the flush the file holds the newest";
    done = true;
    reader.join();
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_LT(seen[i - 1], seen[i]) << "the store went back from " << seen[i - 1] << " to " << seen[i];
}

// The GUI thread never touches the stores: the writer puts and syncs each number, and a
// message waits for the store of the number after its own (the kill trials hold it to that).
TEST_F(FixSessionStoreWriterTest, TheStoresAreWrittenOffTheGuiThreadAndHoldTheNextNumber)
{
    FixSession session(config(outboundPath()));
    {
        const testing_support::FileCallRecorder calls;
        for (uint64_t taken = 1; taken <= 50; ++taken)
            ASSERT_EQ(FixSessionInboundProbe::takeOutbound(session), taken);
        session.flushSequenceStores();
        EXPECT_EQ(calls.callsOn("broker_seq"), 0) << "the GUI thread wrote a sequence store";
    }
    const StoredNumber stored = readStoredNumber(outboundPath());
    ASSERT_EQ(stored.status, StoredNumberStatus::Read);
    EXPECT_EQ(stored.value, 51u);
    // The inbound mark only lags what was handled: the writer puts it in place.
    FixSessionInboundProbe::setExpected(session, 77);
    FixSessionInboundProbe::persistInbound(session);
    session.flushSequenceStores();
    EXPECT_EQ(readStoredNumber(inboundPath()).value, 77u);
}

TEST_F(FixSessionStoreWriterTest, ARestoreAfterPendingWritesReadsTheNewestNumbers)
{
    FixSession session(config(outboundPath()));
    for (int i = 0; i < 500; ++i)
        FixSessionInboundProbe::takeOutbound(session);
    FixSessionInboundProbe::setExpected(session, 740);
    FixSessionInboundProbe::persistInbound(session);
    FixSessionInboundProbe::restoreStores(session);
    EXPECT_EQ(FixSessionInboundProbe::nextOutbound(session), 501u);
    EXPECT_EQ(FixSessionInboundProbe::resumeMark(session), 740u);
}

// Each store's failure: the same alarm and log line, raised once per run of failures on the
// GUI thread, before the message that took the number goes out.
TEST_F(FixSessionStoreWriterTest, AFailedWriteRaisesTheAlarmOnTheGuiThread)
{
    struct Case {
        const char* name;
        bool inbound;
        const char* logLine;
        const char* alarmStart;
    };
    const std::vector<Case> cases = {
        {"outbound", false, "fix_session: could not write the sequence store",
         "I could not save my outbound message number to "},
        {"inbound", true, "fix_session: could not store the inbound sequence in",
         "I could not save my place in your broker's messages to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile blocker(temp_.filePath(QStringLiteral("blocked-") + QLatin1String(c.name)));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FixSession session(config(blocker.fileName() + QStringLiteral("/broker_seq.dat")));
        std::vector<QString> texts;
        std::vector<QThread*> threads;
        QObject::connect(&session, &FixSession::sessionAlarm, [&](FixSession::Alarm kind, const TraderText& alarm) {
            const QString text = alarm.english();
            if (kind == FixSession::SequenceStoreFailure && text.startsWith(QLatin1String(c.alarmStart))) {
                texts.push_back(text);
                threads.push_back(QThread::currentThread());
            }
        });
        for (uint64_t mark : {5, 6}) {
            if (c.inbound) {
                FixSessionInboundProbe::setExpected(session, mark);
                FixSessionInboundProbe::persistInbound(session);
            } else {
                FixSessionInboundProbe::takeOutbound(session);
            }
        }
        // Both stores are written by the writer; the message that took the outbound number
        // waits for the store's outcome, which raises the alarm first.
        session.flushSequenceStores();
        ASSERT_FALSE(texts.empty()) << "known before the message is sent";
        session.flushSequenceStores();
        EXPECT_EQ(texts.size(), 1u) << "once per run of failures";
        EXPECT_EQ(threads.front(), QCoreApplication::instance()->thread());
        EXPECT_TRUE(logged(c.logLine)) << logText();
    }
}

} // namespace
} // namespace veltrane
