/*
 * Runs the peer program as a child process and checks it from both sides: FIX frames over a TCP
 * socket, and command and report lines over its standard input and output. SetUp starts the peer,
 * waits for its READY line and only then connects, so the test body begins with an open socket but
 * no logon yet. The wait helpers collect whatever has arrived into members that last the whole
 * test, so frame counts and line matches cover everything since the start.
 */
#include "FixAcceptor.h"
#include "QuickFixPeer.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace veltrane::testing {
namespace {

using Fields = std::map<int, QByteArray>;

// Splits at the first '=' only, so a value may itself contain one. The empty piece after the
// closing delimiter has no '=' and is dropped; a repeated tag keeps its last value.
Fields parseFrame(const QByteArray& frame)
{
    Fields out;
    for (const QByteArray& field : frame.split('\x01')) {
        const qsizetype eq = field.indexOf('=');
        if (eq > 0)
            out[field.left(eq).toInt()] = field.mid(eq + 1);
    }
    return out;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The peer with a raw client: checks that it answers as the FIX session's test expects.
class QuickFixPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!quickFixPeerProgram())
            GTEST_SKIP() << kNoQuickFixPeer;
        port = freePort();
        peer.setProgram(testing_support::besideTestProgram(quickFixPeerProgram()));
        peer.setArguments({QString::number(port), "BROKER", "VELTRANE", folder.path(), "1"});
        peer.start();
        ASSERT_TRUE(waitLine("READY " + QByteArray::number(port)));
        socket.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
    }
    void TearDown() override
    {
        peer.closeWriteChannel();
        if (!peer.waitForFinished(5000))
            peer.kill();
        EXPECT_EQ(peer.exitCode(), 0);
    }
    // Matches a whole line anywhere in the output so far, so a line printed before the call counts
    // too. qWaitFor runs the event loop, which lets the process deliver its output meanwhile.
    bool waitLine(const QByteArray& line)
    {
        return QTest::qWaitFor([&] {
            output += peer.readAllStandardOutput();
            return output.split('\n').contains(line);
        }, 5000);
    }
    void send(const QByteArray& type, const FieldList& body)
    {
        // The sequence number rises before use, so the first message carries 34=1.
        const FieldList header = {{49, "VELTRANE"}, {56, "BROKER"}, {34, QByteArray::number(++seq)},
                                  {52, FixAcceptor::sendingTimeNow()}};
        socket.write(FixAcceptor::frame(type, header + body));
    }
    // Frames from the peer, all of whose structure the acceptor's own checks accept.
    bool waitFrames(qsizetype n)
    {
        return QTest::qWaitFor([&] {
            buffer += socket.readAll();
            // The literal is in two parts because "\x0110=" would be read as one long hex escape.
            // Tag 10, the checksum, ends a FIX message; if its closing delimiter has not arrived,
            // the partial frame stays in the buffer for the next pass.
            for (qsizetype at = buffer.indexOf("\x01" "10="); at >= 0; at = buffer.indexOf("\x01" "10=")) {
                const qsizetype end = buffer.indexOf('\x01', at + 1);
                if (end < 0)
                    break;
                frames.append(buffer.left(end + 1));
                buffer.remove(0, end + 1);
            }
            return frames.size() >= n;
        }, 5000);
    }
    Fields frameAt(qsizetype i) const { return parseFrame(frames.value(i)); }

    QTemporaryDir folder;
    QProcess peer;
    quint16 port = 0;
    QTcpSocket socket;
    int seq = 0;
    QByteArray output;
    QByteArray buffer;
    QList<QByteArray> frames;
};

TEST_F(QuickFixPeerTest, AnswersAnOrderWithNewThenFillAndGapFillsASkip)
{
    send("A", {{98, "0"}, {108, "5"}});
    ASSERT_TRUE(waitFrames(1));
    EXPECT_EQ(frameAt(0).at(35), "A");
    ASSERT_TRUE(waitLine("LOGON"));

    send("D", {{11, "veltrane-000001"}, {55, "ES"}, {54, "1"}, {38, "2"}, {40, "2"}, {59, "0"},
               {44, "5000.25"}, {60, FixAcceptor::sendingTimeNow()}});
    ASSERT_TRUE(waitFrames(3));
    EXPECT_EQ(frameAt(1).at(150), "0");
    EXPECT_EQ(frameAt(1).at(39), "0");
    EXPECT_EQ(frameAt(2).at(150), "F");
    EXPECT_EQ(frameAt(2).at(39), "2");
    EXPECT_EQ(frameAt(2).at(32), "2");
    EXPECT_EQ(frameAt(2).at(31), "5000.25");
    EXPECT_EQ(frameAt(2).at(11), "veltrane-000001");

    peer.write("SKIP 3\nPING\n");
    ASSERT_TRUE(waitFrames(4));
    // Logon and the two execution reports used 1 to 3, so skipping three numbers makes the next
    // frame 7.
    EXPECT_EQ(frameAt(3).at(34), "7"); // 4, 5 and 6 never sent
    // Asks for a resend from 4 onwards; in FIX an end of 0 means no upper limit. The reply must be
    // a sequence reset (35=4) with the gap-fill flag, itself numbered 4.
    send("2", {{7, "4"}, {16, "0"}});
    ASSERT_TRUE(waitLine("RESEND 4 0"));
    ASSERT_TRUE(waitFrames(5));
    EXPECT_EQ(frameAt(4).at(35), "4");
    EXPECT_EQ(frameAt(4).at(34), "4");
    EXPECT_EQ(frameAt(4).at(123), "Y");
    for (const QByteArray& frame : frames) {
        const Fields fields = parseFrame(frame);
        EXPECT_EQ(fields.at(49), "BROKER");
        EXPECT_EQ(fields.at(56), "VELTRANE");
    }
}

} // namespace
} // namespace veltrane::testing
