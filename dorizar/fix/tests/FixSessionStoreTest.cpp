// The sequence stores: what counts as a number, what a lost store means, how often the
// inbound mark moves and where it stands around a fill, and what a kill leaves behind.

#include "fix/FixSession.h"
#include "fix/FixWire.h"
#include "fix/StoredNumberFile.h"

#include "FixAcceptor.h"
#include "FixSessionInboundProbe.h"
#include "FixTestApp.h"
#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"
#include "KillDriverRun.h"
#include "driver/KillDriverStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

using testing::FixAcceptor;
using testing::FixAcceptorOptions;

QByteArray storeFileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void putStoreFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Spins the event loop until `done` or the time runs out.
bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

TEST(StoredNumberParseTest, OnlyOneWholeNumberEndedByALineFeedIsANumber)
{
    struct Case {
        const char* name;
        QByteArray content;
        std::optional<uint64_t> value;
    };
    const std::vector<Case> cases = {
        {"as written", "1234\n", 1234},
        {"written on Windows", "1234\r\n", 1234},
        {"blanks around the digits", " \t41 \n", 41},
        {"largest number", "18446744073709551615\n", 18446744073709551615ull},
        {"truncated before the line feed", "12", std::nullopt},
        {"truncated after the carriage return", "1234\r", std::nullopt},
        {"empty", "", std::nullopt},
        {"only a line feed", "\n", std::nullopt},
        {"zero", "0\n", std::nullopt},
        {"sign", "+5\n", std::nullopt},
        {"negative", "-5\n", std::nullopt},
        {"blank inside", "4 5\n", std::nullopt},
        {"letters", "12a\n", std::nullopt},
        {"second line", "41\n42\n", std::nullopt},
        {"empty line first", "\n41\n", std::nullopt},
        {"too large", "18446744073709551616\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseStoredNumber(c.content), c.value);
    }
}

TEST(StoredNumberFileTest, AStoreLostAfterItWasWrittenIsMissingNotFresh)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/broker_seq.dat"));
    EXPECT_EQ(readStoredNumber(path).status, StoredNumberStatus::Fresh);

    QString error;
    ASSERT_TRUE(writeStoredNumber(path, 1234, &error)) << error.toStdString();
    EXPECT_EQ(storedNumberMarker(path), dir.filePath(QStringLiteral("sub/broker_seq.started")));
    EXPECT_TRUE(QFileInfo::exists(storedNumberMarker(path)));
    EXPECT_EQ(storeFileText(path), QByteArray("1234\n"));
    const StoredNumber read = readStoredNumber(path);
    EXPECT_EQ(read.status, StoredNumberStatus::Read);
    EXPECT_EQ(read.value, 1234u);

    putStoreFile(path, "12");
    EXPECT_EQ(readStoredNumber(path).status, StoredNumberStatus::Damaged);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(readStoredNumber(path).status, StoredNumberStatus::Missing);
}

// A write killed before its rename leaves its temporary file; the store's opening removes
// those of the store and its marker and nothing else.
TEST(StoredNumberFileTest, OpeningSweepsOnlyTheTemporaryFilesOfTheStoreAndItsMarker)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broker_seq.dat"));
    QString error;
    ASSERT_TRUE(writeStoredNumber(path, 77, &error)) << error.toStdString();
    struct Case {
        const char* name;
        bool swept;
    };
    const Case cases[] = {
        {"broker_seq.dat.AbC123", true},     {"broker_seq.started.x9Y8z7", true},
        {"broker_seq.dat.AbC12", false},     {"broker_seq.dat.AbC1234", false},
        {"broker_seq.dat.bak", false},       {"broker_seq.dat.AbC-12", false},
        {"broker_seq.dat.AbC12\u00e9", false}, {"broker_seq_in.dat.AbC123", false},
        {"other.dat.AbC123", false},
    };
    for (const Case& c : cases)
        putStoreFile(dir.filePath(QString::fromUtf8(c.name)), "leftover\n");

    EXPECT_EQ(sweepStoredNumberLeftovers(path), 2);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromUtf8(c.name))), !c.swept) << c.name;
    EXPECT_EQ(storeFileText(path), QByteArray("77\n"));
    EXPECT_TRUE(QFileInfo::exists(storedNumberMarker(path)));
}

// Each store the GUI thread puts in place, syncs or writes whole is told to the watcher:
// its renames, fsyncs and writes, in order; a worker's are not.
TEST(StoredNumberFileTest, WorkOnTheGuiThreadIsToldAndAWorkersIsNot)
{
    ensureFixTestApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broker_seq.dat"));
    const testing_support::WorkRecorder recorder;
    QString error;
    ASSERT_TRUE(putStoredNumber(path, 7, &error)) << error.toStdString();
    ASSERT_TRUE(syncStoredNumber(path, &error)) << error.toStdString();
    ASSERT_TRUE(writeStoredNumber(path, 8, &error)) << error.toStdString();
    std::thread worker([&] {
        QString workerError;
        putStoredNumber(path, 9, &workerError);
        syncStoredNumber(path, &workerError);
        writeStoredNumber(path, 10, &workerError);
    });
    worker.join();

    std::vector<BlockingWork> kinds;
    for (const testing_support::WorkRecorder::Told& told : recorder.told)
        kinds.push_back(told.kind);
    const std::vector<BlockingWork> want = {BlockingWork::Rename, BlockingWork::Rename, BlockingWork::Fsync,
                                            BlockingWork::Fsync, BlockingWork::Fsync, BlockingWork::FileWrite};
    EXPECT_EQ(kinds, want) << "the store and its marker put, both synced with their folder, the store written";
    ASSERT_FALSE(recorder.told.empty());
    EXPECT_EQ(recorder.told.front().bytes, 2) << "\"7\\n\"";
    EXPECT_EQ(storeFileText(path), QByteArray("10\n"));
}

class FixSessionStoreTest : public testing_support::IsolatedHomeFixture {
protected:
    FixSessionStoreTest() { ensureFixTestApp(); }

    QString outboundPath() const { return temp_.filePath(QStringLiteral("fix/broker_seq.dat")); }
    QString inboundPath() const { return temp_.filePath(QStringLiteral("fix/broker_seq_inbound.dat")); }

    FixSessionConfig config(quint16 port = 9) const
    {
        FixSessionConfig c;
        c.port = port;
        c.heartBtIntSecs = 30;
        c.reconnectInitialBackoffSecs = 30;
        c.sequenceFile = outboundPath();
        return c;
    }

    static QByteArray inboundFrame(QByteArrayView type, uint64_t seq, FixFieldList more = {})
    {
        FixFieldList fields = {{49, "BROKER"},
                               {56, "VELTRANE"},
                               {34, QByteArray::number(static_cast<qulonglong>(seq))},
                               {52, "20261218-12:00:00.000"}};
        fields += more;
        return buildFixFrame(type, fields);
    }

    static QByteArray fillFrame(uint64_t seq, const QByteArray& execId)
    {
        return inboundFrame("8", seq, {{11, "ORD-1"}, {17, execId}, {150, "F"}, {39, "1"}, {14, "1"}, {6, "100"},
                                       {31, "100"}, {32, "1"}});
    }
};

// A store that cannot be trusted keeps the session offline with the alarm; put right,
// the session connects.
TEST_F(FixSessionStoreTest, TruncatedGarbledOrLostStoreRefusesToConnect)
{
    struct Case {
        const char* name;
        bool inbound;
        std::optional<QByteArray> content; // none: the file is gone after a run
        const char* alarmStart;
    };
    const std::vector<Case> cases = {
        {"outbound truncated", false, QByteArray("12"), "I did not connect to your broker. The file that keeps my "
                                                        "outbound message numbers"},
        {"outbound garbage", false, QByteArray("\x7f" "ELF\n"), "I did not connect to your broker. The file that "
                                                                "keeps my outbound message numbers"},
        {"outbound lost", false, std::nullopt, "I did not connect to your broker. The file that keeps my outbound "
                                               "message numbers"},
        {"inbound truncated", true, QByteArray("12"), "I did not connect to your broker. The file that keeps my "
                                                      "place in your broker's messages"},
        {"inbound garbage", true, QByteArray("12 34\n"), "I did not connect to your broker. The file that keeps my "
                                                         "place in your broker's messages"},
        {"inbound lost", true, std::nullopt, "I did not connect to your broker. The file that keeps my place in your "
                                             "broker's messages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(temp_.filePath(QStringLiteral("fix"))).removeRecursively();
        QString error;
        ASSERT_TRUE(writeStoredNumber(outboundPath(), 1234, &error));
        ASSERT_TRUE(writeStoredNumber(inboundPath(), 567, &error));
        const QString broken = c.inbound ? inboundPath() : outboundPath();
        if (c.content)
            putStoreFile(broken, *c.content);
        else
            ASSERT_TRUE(QFile::remove(broken));

        FixAcceptor acceptor;
        ASSERT_TRUE(acceptor.listen());
        auto session = std::make_unique<FixSession>(config(acceptor.port()));
        QSignalSpy alarms(session.get(), &FixSession::sessionAlarm);
        session->connectToBroker();
        // The broken store is read again off the GUI thread; the refusal comes from there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return alarms.count() > 0; }, 2000));
        EXPECT_EQ(session->state(), FixSession::OffLine);
        ASSERT_EQ(alarms.count(), 1);
        EXPECT_EQ(alarms.front().at(0).value<FixSession::Alarm>(), FixSession::SequenceStoreFailure);
        const QString text = alarms.front().at(1).value<TraderText>().english();
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.alarmStart))) << text.toStdString();
        EXPECT_TRUE(text.contains(broken)) << text.toStdString();
        // Removing the file would not help: a session that has run before refuses a missing store too.
        EXPECT_TRUE(text.contains(QStringLiteral("Put the right number in that file"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("remove"))) << text.toStdString();
        if (!c.content) {
            EXPECT_TRUE(text.contains(QStringLiteral("is missing, although this session has run before")));
            EXPECT_TRUE(text.contains(QStringLiteral("write 1 in it")) || text.contains(QStringLiteral("or 1 if")));
        }
        session.reset(); // nor does the end of the session overwrite what the user must look at
        EXPECT_EQ(storeFileText(broken), c.content.value_or("<none>"));
        QCoreApplication::processEvents();
        EXPECT_EQ(acceptor.connectionCount(), 0);

        // Put right by hand, the next attempt goes ahead.
        putStoreFile(broken, c.inbound ? "567\n" : "1234\r\n");
        FixSession repaired(config(acceptor.port()));
        repaired.connectToBroker();
        ASSERT_TRUE(acceptor.waitFor("A"));
        EXPECT_EQ(acceptor.last("A")->seqNum, 1234u);
    }
}

// A connect over a broken store reads it again on a worker: the leftover of a killed write
// beside it is swept there, not on the GUI thread, and the refusal, and the connect once the
// file is put right, come back from that read.
TEST_F(FixSessionStoreTest, AConnectOverABrokenStoreReadsItOffTheGuiThread)
{
    for (const bool inbound : {false, true}) {
        SCOPED_TRACE(inbound ? "inbound" : "outbound");
        QDir(temp_.filePath(QStringLiteral("fix"))).removeRecursively();
        QString error;
        ASSERT_TRUE(writeStoredNumber(outboundPath(), 1234, &error));
        ASSERT_TRUE(writeStoredNumber(inboundPath(), 567, &error));
        const QString broken = inbound ? inboundPath() : outboundPath();
        putStoreFile(broken, "12");
        FixAcceptor acceptor;
        ASSERT_TRUE(acceptor.listen());
        auto session = std::make_unique<FixSession>(config(acceptor.port()));
        QSignalSpy alarms(session.get(), &FixSession::sessionAlarm);
        const QString leftover = broken + QStringLiteral(".a1b2c3");
        putStoreFile(leftover, "13\n");
        {
            const testing_support::FileCallRecorder calls;
            session->connectToBroker();
            ASSERT_TRUE(QTest::qWaitFor([&] { return alarms.count() > 0; }, 2000)) << "no refusal";
            EXPECT_EQ(calls.callsOn("broker_seq"), 0) << "the GUI thread touched a store";
        }
        EXPECT_FALSE(QFileInfo::exists(leftover)) << "the read again did not sweep the leftover";
        EXPECT_EQ(alarms.front().at(0).value<FixSession::Alarm>(), FixSession::SequenceStoreFailure);
        EXPECT_EQ(session->state(), FixSession::OffLine);
        EXPECT_EQ(storeFileText(broken), QByteArray("12"));

        putStoreFile(broken, inbound ? "567\n" : "1234\n");
        putStoreFile(leftover, "13\n");
        {
            const testing_support::FileCallRecorder calls;
            session->connectToBroker();
            ASSERT_TRUE(acceptor.waitFor("A")) << "the repaired store was not read again";
            EXPECT_EQ(calls.callsOn("broker_seq"), 0) << "the GUI thread touched a store";
        }
        EXPECT_EQ(acceptor.last("A")->seqNum, 1234u);
        EXPECT_FALSE(QFileInfo::exists(leftover));
        EXPECT_EQ(alarms.count(), 1);
    }
}

TEST_F(FixSessionStoreTest, FreshInstallStartsAtOneAndMarksBothStoresAsStarted)
{
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    FixSession session(config(acceptor.port()));
    QSignalSpy alarms(&session, &FixSession::sessionAlarm);
    session.connectToBroker();
    ASSERT_TRUE(spinUntil([&] { return session.state() == FixSession::Online; }, 5000));
    EXPECT_EQ(acceptor.last("A")->seqNum, 1u);
    EXPECT_EQ(alarms.count(), 0);
    session.flushSequenceStores();
    EXPECT_EQ(storeFileText(outboundPath()), QByteArray("2\n"));
    // The Logon answer (their 1) is the first message of the connection: the mark moves at once.
    EXPECT_EQ(storeFileText(inboundPath()), QByteArray("2\n"));
    EXPECT_TRUE(QFileInfo::exists(storedNumberMarker(outboundPath())));
    EXPECT_TRUE(QFileInfo::exists(storedNumberMarker(inboundPath())));
}

// What killed writes left beside both stores is gone once the session opens them.
TEST_F(FixSessionStoreTest, ASessionOpeningItsStoresRemovesWhatKilledWritesLeft)
{
    QString error;
    ASSERT_TRUE(writeStoredNumber(outboundPath(), 40, &error));
    ASSERT_TRUE(writeStoredNumber(inboundPath(), 9, &error));
    const QStringList leftovers = {outboundPath() + QStringLiteral(".Qx1Zr8"), inboundPath() + QStringLiteral(".a0b1c2"),
                                   storedNumberMarker(inboundPath()) + QStringLiteral(".ZZ99zz")};
    for (const QString& leftover : leftovers)
        putStoreFile(leftover, "3");

    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    FixSession session(config(acceptor.port()));
    session.connectToBroker();
    ASSERT_TRUE(acceptor.waitFor("A"));
    EXPECT_EQ(acceptor.last("A")->seqNum, 40u);
    for (const QString& leftover : leftovers)
        EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
}

// Opening the stores, as a save in the connections window does, removes the leftovers on the
// stores' writer before the first number of the run, never on the GUI thread.
TEST_F(FixSessionStoreTest, TheLeftoversOfKilledWritesGoOffTheGuiThread)
{
    QString error;
    ASSERT_TRUE(writeStoredNumber(outboundPath(), 40, &error));
    ASSERT_TRUE(writeStoredNumber(inboundPath(), 9, &error));
    const QStringList leftovers = {outboundPath() + QStringLiteral(".Qx1Zr8"), inboundPath() + QStringLiteral(".a0b1c2")};
    for (const QString& leftover : leftovers)
        putStoreFile(leftover, "3");

    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    std::unique_ptr<FixSession> session;
    int guiCalls = 0;
    {
        const testing_support::FileCallRecorder calls;
        session = std::make_unique<FixSession>(config(acceptor.port()));
        session->connectToBroker();
        ASSERT_TRUE(acceptor.waitFor("A"));
        for (const QString& leftover : leftovers)
            guiCalls += calls.callsOn(QFile::encodeName(leftover));
    }
    EXPECT_EQ(guiCalls, 0);
    for (const QString& leftover : leftovers)
        EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
}

// The mark follows every few messages, and a fill is never past it while booked nor
// behind it once booked.
TEST_F(FixSessionStoreTest, InboundMarkMovesEveryFewMessagesAndAroundEachFill)
{
    FixSession session(config());
    std::vector<QByteArray> storedWhileBooking;
    QObject::connect(&session, &FixSession::executionReport, [&] {
        session.flushSequenceStores();
        storedWhileBooking.push_back(storeFileText(inboundPath()));
    });

    FixSessionInboundProbe::handleFrame(session, inboundFrame("A", 1, {{98, "0"}, {108, "30"}}));
    session.flushSequenceStores();
    EXPECT_EQ(storeFileText(inboundPath()), QByteArray("2\n"));
    const uint64_t every = FixSessionInboundProbe::markEvery();
    ASSERT_EQ(every, 8u) << "the spacing the rest of this case counts with";
    for (uint64_t seq = 2; seq < 2 + every - 1; ++seq)
        FixSessionInboundProbe::handleFrame(session, inboundFrame("0", seq));
    session.flushSequenceStores();
    EXPECT_EQ(storeFileText(inboundPath()), QByteArray("2\n")) << "not yet: " << every - 1 << " messages";
    FixSessionInboundProbe::handleFrame(session, inboundFrame("0", 2 + every - 1));
    session.flushSequenceStores();
    EXPECT_EQ(storeFileText(inboundPath()), QByteArray("10\n"));

    FixSessionInboundProbe::handleFrame(session, inboundFrame("0", 10));
    FixSessionInboundProbe::handleFrame(session, fillFrame(11, "X-11"));
    FixSessionInboundProbe::handleFrame(session, fillFrame(12, "X-12"));
    EXPECT_EQ(storedWhileBooking, (std::vector<QByteArray>{"11\n", "12\n"}));
    session.flushSequenceStores();
    EXPECT_EQ(storeFileText(inboundPath()), QByteArray("13\n"));

    // The same ExecID again is not booked and moves nothing by itself.
    FixSessionInboundProbe::handleFrame(session, fillFrame(13, "X-12"));
    EXPECT_EQ(storedWhileBooking.size(), 2u);
    session.flushSequenceStores();
    EXPECT_EQ(storeFileText(inboundPath()), QByteArray("13\n"));
}

// A receiver that books the fill later holds the mark at it: the messages after it move the
// mark no further until the hold is released, and the fill is settled with the release.
TEST_F(FixSessionStoreTest, AHeldFillKeepsTheMarkAtItUntilItsHoldIsReleased)
{
    FixSession session(config());
    uint64_t hold = 0;
    QObject::connect(&session, &FixSession::executionReport, [&] { hold = session.holdInboundMark(); });
    QList<QByteArray> settled;
    QObject::connect(&session, &FixSession::fillSettled,
                     [&](const QByteArray&, const QByteArray& execId) { settled << execId; });
    FixSessionInboundProbe::handleFrame(session, inboundFrame("A", 1, {{98, "0"}, {108, "30"}}));
    FixSessionInboundProbe::handleFrame(session, fillFrame(2, "X-2"));
    session.flushSequenceStores(); // the first mark lands, then both are handled
    ASSERT_NE(hold, 0u);
    const uint64_t after = 3 + 2 * FixSessionInboundProbe::markEvery();
    for (uint64_t seq = 3; seq < after; ++seq)
        FixSessionInboundProbe::handleFrame(session, inboundFrame("0", seq));
    session.flushSequenceStores();
    EXPECT_EQ(storeFileText(inboundPath()), QByteArray("2\n")) << "the mark moved past a fill still being booked";
    EXPECT_TRUE(settled.isEmpty());
    EXPECT_EQ(session.heldFillCount(), 1);

    session.releaseInboundMark(hold);
    session.flushSequenceStores();
    EXPECT_EQ(settled, QList<QByteArray>{"X-2"});
    EXPECT_EQ(storeFileText(inboundPath()), QByteArray::number(after) + '\n');
    EXPECT_EQ(session.heldFillCount(), 0);
}

// The set-up reads neither store on the GUI thread: the numbers come back from a worker,
// and a connect asked for meanwhile goes out once they are in, on the stored number.
TEST_F(FixSessionStoreTest, TheStoresAreReadOnAWorkerAsTheSessionIsSetUp)
{
    QString error;
    ASSERT_TRUE(writeStoredNumber(outboundPath(), 41, &error)) << error.toStdString();
    ASSERT_TRUE(writeStoredNumber(inboundPath(), 7, &error)) << error.toStdString();
    const std::string restored = "fix_session: restored msgSeqNum=41 from " + outboundPath().toStdString();
    FixAcceptor acceptor;
    ASSERT_TRUE(acceptor.listen());
    FixSession session(config(acceptor.port()));
    EXPECT_FALSE(logged(restored)) << "the set-up read the store on the GUI thread";
    session.connectToBroker();
    ASSERT_TRUE(acceptor.waitFor("A"));
    EXPECT_TRUE(logged(restored));
    EXPECT_TRUE(logged("fix_session: restored inbound expectation 7 from " + inboundPath().toStdString()));
    EXPECT_EQ(acceptor.last("A")->seqNum, 41u);
}

// A new install's first Logon answer is on disk as the start of the broker's stream
// before the session is online and may be sent fills: a kill from then on leaves a mark
// to ask a resend from, not an empty store that takes the broker's next number.
TEST_F(FixSessionStoreTest, FirstLogonAnswerIsStoredBeforeTheSessionGoesOnline)
{
    FixSession session(config());
    // The writer's commit waits for the test's word, or gives up waiting after a while.
    QSemaphore landing;
    std::atomic<bool> waitedOut{false};
    session.setStoreCommit([&](const QString& path, uint64_t value) {
        if (!landing.tryAcquire(1, 10000))
            waitedOut = true;
        QString error;
        if (putStoredNumber(path, value, &error) && syncStoredNumber(path, &error))
            return QString();
        return error;
    });
    std::optional<QByteArray> storedWhenOnline;
    QObject::connect(&session, &FixSession::stateChanged, [&](FixSession::State state) {
        if (state == FixSession::Online)
            storedWhenOnline = storeFileText(inboundPath());
    });
    FixSessionInboundProbe::setState(session, FixSession::LoggingIn);
    FixSessionInboundProbe::handleFrame(session, inboundFrame("A", 41, {{98, "0"}, {108, "30"}}));
    // The GUI thread went on while the mark was on its way; the answer waits for it.
    EXPECT_FALSE(waitedOut.load()) << "the Logon answer's handling waited for the disk";
    EXPECT_FALSE(storedWhenOnline.has_value()) << "online before the mark was on disk";

    landing.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedWhenOnline.has_value(); }, 10000))
        << "the Logon answer did not turn the session online once its mark landed";
    EXPECT_EQ(*storedWhenOnline, QByteArray("41\n"));
    EXPECT_TRUE(QFileInfo::exists(storedNumberMarker(inboundPath())));
    landing.release(8);
    session.flushSequenceStores();
    EXPECT_EQ(storeFileText(inboundPath()), QByteArray("42\n")) << "once handled, the mark is past it";
}

// A mark left higher by an earlier numbering is brought down before a fill is booked.
TEST_F(FixSessionStoreTest, StaleHigherMarkIsNotLeftPastAFill)
{
    QString error;
    ASSERT_TRUE(writeStoredNumber(inboundPath(), 400, &error));
    FixSession session(config());
    QByteArray storedWhileBooking;
    QObject::connect(&session, &FixSession::executionReport, [&] {
        session.flushSequenceStores();
        storedWhileBooking = storeFileText(inboundPath());
    });
    FixSessionInboundProbe::handleFrame(session, inboundFrame("A", 1, {{98, "0"}, {108, "30"}}));
    FixSessionInboundProbe::handleFrame(session, inboundFrame("0", 2));
    FixSessionInboundProbe::handleFrame(session, fillFrame(3, "X-3"));
    EXPECT_EQ(storedWhileBooking, QByteArray("3\n"));
    session.flushSequenceStores();
    EXPECT_EQ(storeFileText(inboundPath()), QByteArray("4\n"));
}

// ---- kills ----

QString killDriverPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/dorizar_fix_kill_driver");
}

// How often each ClOrdID was booked, from the driver's journal.
std::map<QByteArray, int> bookedCounts(const QString& journal)
{
    std::map<QByteArray, int> counts;
    for (const QByteArray& line : storeFileText(journal).split('\n'))
        if (!line.isEmpty() && line != "<none>")
            ++counts[line];
    return counts;
}

class FixSessionKillTest : public FixSessionStoreTest {
protected:
    void TearDown() override
    {
        if (driver.state() != QProcess::NotRunning) {
            driver.kill();
            driver.waitForFinished(3000);
        }
        FixSessionStoreTest::TearDown();
    }

    // The number of the last message the feeding driver had started on.
    uint64_t lastFed() const
    {
        const QList<QByteArray> lines = storeFileText(journal() + QStringLiteral(".fed")).trimmed().split('\n');
        return lines.isEmpty() ? 0 : lines.back().toULongLong();
    }

    // How many messages the feeding drivers have started on, over all runs.
    qsizetype fedCount() const { return storeFileText(journal() + QStringLiteral(".fed")).count('\n'); }

    QString folder() const { return temp_.filePath(QStringLiteral("fix")); }
    QString journal() const { return temp_.filePath(QStringLiteral("journal.txt")); }

    bool startDriver(const QStringList& args, const QByteArray& waitFor)
    {
        QDir().mkpath(folder());
        driver.setProgram(killDriverPath());
        driver.setArguments(args);
        driver.start();
        if (!driver.waitForStarted(5000))
            return false;
        driverOutput.clear();
        return spinUntil(
            [&] {
                driver.waitForReadyRead(5);
                driverOutput += driver.readAllStandardOutput();
                return driverOutput.contains(waitFor) || driver.state() == QProcess::NotRunning;
            },
            5000)
               && driverOutput.contains(waitFor);
    }

    void killDriver()
    {
        ::kill(static_cast<pid_t>(driver.processId()), SIGKILL);
        ASSERT_TRUE(driver.waitForFinished(5000));
    }

    QProcess driver;
    QByteArray driverOutput; // what the driver printed since its start
};

// Killed at random moments while it takes in the broker's stream: every store stays a
// well-formed number, the mark never passes a fill that was not booked, and a fill is
// booked again only where the mark had not passed it at the kill before.
TEST_F(FixSessionKillTest, KilledWhileTakingInTheStreamLosesNoFillAndRebooksAtMostTheOneInHand)
{
    ASSERT_TRUE(QFileInfo::exists(killDriverPath())) << killDriverPath().toStdString();
    constexpr uint64_t kSeed = 20261218;
    constexpr int kTrials = 24;
    constexpr int kMaxTrials = 120;
    constexpr uint64_t kEnoughOfTheStream = 100;
    QRandomGenerator pause(kSeed);
    uint64_t lastMark = 0;
    uint64_t lastOutbound = 0;
    std::map<QByteArray, int> bookedBefore;
    uint64_t markBefore = 0;
    int rebooked = 0;
    const QString inbound = folder() + QStringLiteral("/broker_seq_inbound.dat");
    const QString outbound = folder() + QStringLiteral("/broker_seq.dat");

    QStringList leftByTheKill;
    for (int trial = 0; trial < kMaxTrials && (trial < kTrials || lastMark <= kEnoughOfTheStream); ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_TRUE(startDriver({QStringLiteral("feed"), folder(), journal(), QString::number(kSeed)}, "ready"));
        // The stores' opening removes what the last kill's writes left.
        for (const QString& name : std::as_const(leftByTheKill))
            EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(folder() + QLatin1Char('/') + name); }, 10000))
                << name.toStdString() << ", left by the kill before, is still there";
        // Killed a few messages into the run, wherever the machine's speed puts that, at a
        // random moment inside the message then in hand.
        const qsizetype killAfter = fedCount() + pause.bounded(1, 9);
        ASSERT_TRUE(spinUntil([&] { return fedCount() >= killAfter; }, 10000)) << "fed " << lastFed();
        QThread::usleep(pause.bounded(0, 4000));
        ASSERT_NO_FATAL_FAILURE(killDriver());
        ASSERT_EQ(driver.exitStatus(), QProcess::CrashExit) << "the kill landed before the run ended";
        leftByTheKill = testing_support::killedWriteLeftovers(folder(), true);

        const StoredNumber mark = readStoredNumber(inbound);
        const StoredNumber sent = readStoredNumber(outbound);
        // Fresh only when the kill came before the first message was taken in.
        ASSERT_TRUE(mark.status == StoredNumberStatus::Read
                    || (mark.status == StoredNumberStatus::Fresh && lastMark == 0))
            << "status " << static_cast<int>(mark.status) << ": " << storeFileText(inbound).toStdString();
        ASSERT_NE(sent.status, StoredNumberStatus::Damaged) << storeFileText(outbound).toStdString();
        ASSERT_NE(sent.status, StoredNumberStatus::Missing);
        EXPECT_GE(mark.value, lastMark) << "the mark went backwards";
        EXPECT_GE(sent.value, lastOutbound) << "the outbound number went backwards";
        lastMark = mark.value;
        lastOutbound = sent.value;

        const std::map<QByteArray, int> booked = bookedCounts(journal());
        for (uint64_t seq = 1; seq < mark.value; ++seq) {
            if (kill_stream::kindOf(kSeed, seq) != kill_stream::Kind::Fill)
                continue;
            ASSERT_TRUE(booked.count(kill_stream::fillClOrdId(seq))) << "fill " << seq << " is behind the mark "
                                                                     << mark.value << " but was never booked";
        }
        // The mark reaches the disk on the writer, behind what was handled: this run asked
        // again from the last run's mark, and booked again only fills at or past it.
        for (const auto& [clOrdId, count] : booked) {
            const auto before = bookedBefore.find(clOrdId);
            if (before == bookedBefore.end() || count == before->second)
                continue;
            EXPECT_GE(clOrdId.mid(1).toULongLong(), markBefore) << clOrdId.toStdString() << " booked again";
            ++rebooked;
        }
        bookedBefore = booked;
        markBefore = mark.value;
    }

    EXPECT_GT(lastMark, kEnoughOfTheStream) << "the runs got through too little of the stream to prove anything";
    EXPECT_GT(rebooked, 0) << "no kill came between a booking and its mark";
}

// Killed while online, with fills sent while it was down: the next logon asks for them
// from the stored mark and books each of them once.
TEST_F(FixSessionKillTest, FillsSentWhileKilledAreAskedForAtTheNextLogonAndBookedOnce)
{
    ASSERT_TRUE(QFileInfo::exists(killDriverPath())) << killDriverPath().toStdString();
    FixAcceptorOptions options;
    options.answerResendRequests = true;
    FixAcceptor acceptor(options);
    ASSERT_TRUE(acceptor.listen());
    const QStringList args = {QStringLiteral("connect"), folder(), journal(), QString::number(acceptor.port())};

    ASSERT_TRUE(startDriver(args, "online"));
    const auto fill = [&](const QByteArray& clOrdId, testing::SendOptions send = {}) {
        acceptor.sendExecutionReport(clOrdId, 'F', '1', 1, 100, 1, 100, {}, send);
    };
    fill("BEFORE-1");
    acceptor.sendHeartbeat();
    fill("BEFORE-2");
    // At rest: both booked and the mark past them (a kill inside a booking is the other test's).
    const QString inbound = folder() + QStringLiteral("/broker_seq_inbound.dat");
    ASSERT_TRUE(spinUntil(
        [&] {
            return bookedCounts(journal()).size() == 2 && readStoredNumber(inbound).value == acceptor.nextSeqNum();
        },
        5000));
    ASSERT_NO_FATAL_FAILURE(killDriver());
    ASSERT_TRUE(acceptor.waitForDisconnect());

    const StoredNumber mark = readStoredNumber(inbound);
    ASSERT_EQ(mark.status, StoredNumberStatus::Read);
    fill("WHILE-DOWN-1", testing::SendOptions::lost());
    acceptor.sendHeartbeat();
    fill("WHILE-DOWN-2", testing::SendOptions::lost());
    acceptor.clearReceived();

    ASSERT_TRUE(startDriver(args, "online"));
    ASSERT_TRUE(acceptor.waitFor("2"));
    EXPECT_EQ(acceptor.last("2")->value(7), QByteArray::number(static_cast<qulonglong>(mark.value)));
    ASSERT_TRUE(spinUntil([&] { return bookedCounts(journal()).size() == 4; }, 5000));
    QCoreApplication::processEvents();
    QThread::msleep(50);
    const std::map<QByteArray, int> booked = bookedCounts(journal());
    EXPECT_EQ(booked, (std::map<QByteArray, int>{
                          {"BEFORE-1", 1}, {"BEFORE-2", 1}, {"WHILE-DOWN-1", 1}, {"WHILE-DOWN-2", 1}}));
    EXPECT_TRUE(acceptor.violations().isEmpty()) << acceptor.violations().join('\n').toStdString();
}

// How often each ClOrdID is in a journal of "<ClOrdID> <ExecID>" lines.
std::map<std::string, int> bookedOrderCounts(const QString& journal)
{
    std::map<std::string, int> counts;
    for (const QByteArray& line : storeFileText(journal).split('\n'))
        if (line.contains(' '))
            ++counts[line.left(line.indexOf(' ')).toStdString()];
    return counts;
}

// New installs, each killed at a seeded random moment of its first logon or of its first
// fills (timed from its start or from the moment it said it was online), then started
// once more and left to finish: every fill the broker sent it is booked once, the
// broker's own fills sent once it was online and those of the orders it placed, and
// none of the fills the session carried before its first logon.
TEST_F(FixSessionKillTest, ANewInstallKilledInItsFirstLogonLosesNoFillAndBooksNoEarlierOne)
{
    ASSERT_TRUE(QFileInfo::exists(killDriverPath())) << killDriverPath().toStdString();
    FixAcceptorOptions options;
    options.acceptOrders = true;
    options.answerResendRequests = true;
    FixAcceptor acceptor(options);
    ASSERT_TRUE(acceptor.listen());
    // History from before any install: a resend from too far back brings these in.
    for (int i = 1; i <= 3; ++i)
        acceptor.sendExecutionReport("EARLIER-" + QByteArray::number(i), 'F', '2', 1, 100, 1, 100, {},
                                     testing::SendOptions::lost());

    constexpr int kTrials = 30;
    constexpr int kBrokerFills = 3;
    const QString port = QString::number(acceptor.port());
    QRandomGenerator random(20261229);
    // How long the last undisturbed run took to get online and then through its fills;
    // the kills are spread over a little more than that, however loaded the machine.
    qint64 logonNs = 20'000'000;
    qint64 fillsNs = 10'000'000;
    int killedBeforeAnyMark = 0;
    int killedAfterAFill = 0;

    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const QString install = temp_.filePath(QStringLiteral("install-%1").arg(trial));
        const QString journal = install + QStringLiteral(".journal");
        const QByteArray tag = "T" + QByteArray::number(trial);
        const qsizetype ordersBefore = acceptor.count("D");
        acceptor.setExpectedInboundSeqNum(0); // a new install numbers from 1
        std::vector<QByteArray> sentFills;
        bool brokerFillsSent = false;
        const auto args = [&](const QByteArray& run) {
            return QStringList{QStringLiteral("orders"), install, journal, port, QString::fromUtf8(tag + run),
                               QStringLiteral("2")};
        };
        // Runs the event loop (the acceptor lives on it) until `until` says the moment has
        // come, false when it never did; the broker sends its own fills as soon as the
        // install says it is online.
        qint64 onlineAtNs = -1;
        qint64 endNs = 0;
        const auto drive = [&](const std::function<bool(qint64 sinceStartNs, qint64 sinceOnlineNs)>& until) {
            QElapsedTimer clock;
            clock.start();
            onlineAtNs = -1;
            while (driver.state() == QProcess::Running && clock.elapsed() < 10'000) {
                QCoreApplication::processEvents();
                driverOutput += driver.readAllStandardOutput();
                if (onlineAtNs < 0 && driverOutput.contains("online\n")) {
                    onlineAtNs = clock.nsecsElapsed();
                    for (int i = 1; !brokerFillsSent && i <= kBrokerFills; ++i) {
                        sentFills.push_back(tag + "-broker-" + QByteArray::number(i));
                        acceptor.sendExecutionReport(sentFills.back(), 'F', '2', 1, 100, 1, 100);
                    }
                    brokerFillsSent = true;
                }
                endNs = clock.nsecsElapsed();
                if (until(endNs, onlineAtNs < 0 ? -1 : endNs - onlineAtNs))
                    return true;
            }
            return false;
        };

        const bool fromOnline = random.bounded(2) == 1;
        const qint64 pauseNs = qint64(random.generateDouble() * 1.5 * double(fromOnline ? fillsNs : logonNs));
        ASSERT_TRUE(startDriver(args("a"), "ready\n"));
        ASSERT_TRUE(drive([&](qint64 sinceStart, qint64 sinceOnline) {
            return fromOnline ? sinceOnline >= pauseNs : sinceStart >= pauseNs;
        })) << "the moment never came: "
            << driverOutput.toStdString();
        ASSERT_NO_FATAL_FAILURE(killDriver());
        const StoredNumber mark = readStoredNumber(install + QStringLiteral("/broker_seq_inbound.dat"));
        ASSERT_TRUE(mark.status == StoredNumberStatus::Read || mark.status == StoredNumberStatus::Fresh)
            << "status " << static_cast<int>(mark.status);
        killedBeforeAnyMark += mark.status == StoredNumberStatus::Fresh ? 1 : 0;
        killedAfterAFill += bookedOrderCounts(journal).empty() ? 0 : 1;
        ASSERT_TRUE(acceptor.waitForDisconnect());

        // Undisturbed, until the last of its own orders is filled: in order before that
        // fill comes everything the broker sent earlier, resent where the kill missed it.
        ASSERT_TRUE(startDriver(args("b"), "ready\n"));
        const QByteArray lastOwn = "filled " + tag + "b-2\n";
        ASSERT_TRUE(drive([&](qint64, qint64) { return driverOutput.contains(lastOwn); })) << driverOutput.toStdString();
        logonNs = onlineAtNs;
        fillsNs = endNs - onlineAtNs;
        ASSERT_NO_FATAL_FAILURE(killDriver());
        ASSERT_TRUE(acceptor.waitForDisconnect());

        for (const testing::Inbound& order : acceptor.received("D").mid(ordersBefore))
            sentFills.push_back(order.value(11));
        std::map<std::string, int> expected;
        for (const QByteArray& clOrdId : sentFills)
            expected[clOrdId.toStdString()] = 1;
        EXPECT_EQ(bookedOrderCounts(journal), expected)
            << "killed " << pauseNs / 1000 << " us after " << (fromOnline ? "online" : "its start")
            << "; stored mark " << mark.value;
    }
    // The kills spread over the logon and the fills.
    EXPECT_GT(killedBeforeAnyMark, 0) << "no kill came before the first Logon answer was stored";
    EXPECT_GT(killedAfterAFill, 0) << "no kill came after a fill was booked";
}

} // namespace
} // namespace veltrane
