// Runs a FixSession until it is killed, so a test can look at what a kill leaves behind.
//
//   feed <folder> <journal> <seed>     the broker's stream fed straight into the session,
//                                      from the stored inbound mark on
//   connect <folder> <journal> <port>  a real session against an acceptor on 127.0.0.1
//   orders <folder> <journal> <port> <tag> <count>
//                                      the same against an acceptor that fills orders:
//                                      once online it places <count> orders, <tag>-1 and
//                                      on, each next one once the one before is filled
//
// Every fill the session delivers is written as one line (its ClOrdID) to the journal,
// appended with one write; in orders mode the line is "<ClOrdID> <ExecID>" and an ExecID
// the journal holds already is not written again. That is what the session hands on, not
// the terminal's booking: the shell's restart tests put resent reports through the shell. In feed mode each number is also
// written to <journal>.fed before its message goes in, so a test knows how far the
// session had got. The sequence stores live in <folder>.
// "ready" goes out just before the session starts, "online" when it is online and, in
// orders mode, "filled <ClOrdID>" once the fill of one of its orders is booked.
// Exit 3: a store is damaged or lost, so the session would refuse to start.

#include "KillDriverStream.h"

#include "fix/FixSession.h"
#include "fix/StoredNumberFile.h"

#include "veltrane/fix.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTimer>

#include <cstdio>

using namespace veltrane;

namespace {

// Far past where any kill run gets to; a run that reaches it ends on its own.
constexpr uint64_t kStreamEnd = 200000;

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

bool storeRefused(const QString& path)
{
    const StoredNumberStatus status = readStoredNumber(path).status;
    return status == StoredNumberStatus::Damaged || status == StoredNumberStatus::Missing;
}

// A one-lot limit buy as the engine encodes it; the session stamps its own number.
QByteArray orderFrame(const QByteArray& clOrdId)
{
    uint8_t* out = nullptr;
    size_t length = 0;
    const QByteArray time = fixSendingTime();
    if (fix_encode_new_order_single("VELTRANE", "BROKER", 1, time.constData(), clOrdId.constData(), "ESZ6", '1', 1,
                                    '2', 5000.0, 0.0, '0', time.constData(), &out, &length)
        != 0)
        return {};
    QByteArray frame(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
    fix_free_buffer(out, length);
    return frame;
}

bool isFillReport(char execType, double lastQty)
{
    return (execType == 'F' || execType == '1' || execType == '2') && lastQty > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const bool feed = mode == QLatin1String("feed");
    const bool orders = mode == QLatin1String("orders");
    if (args.size() != (orders ? 7 : 5) || (!feed && !orders && mode != QLatin1String("connect"))) {
        std::fputs("usage: feed <folder> <journal> <seed> | connect <folder> <journal> <port>"
                   " | orders <folder> <journal> <port> <tag> <count>\n",
                   stderr);
        return 2;
    }
    FixSessionConfig config;
    config.sequenceFile = args.at(2) + QStringLiteral("/broker_seq.dat");
    config.port = feed ? 9 : args.at(4).toUShort();
    const QString inboundStore = args.at(2) + QStringLiteral("/broker_seq_inbound.dat");
    if (storeRefused(config.sequenceFile) || storeRefused(inboundStore))
        return 3;
    const StoredNumber mark = readStoredNumber(inboundStore);

    QSet<QByteArray> bookedExecIds;
    if (orders) {
        QFile booked(args.at(3));
        if (booked.open(QIODevice::ReadOnly))
            for (const QByteArray& line : booked.readAll().split('\n'))
                if (line.contains(' '))
                    bookedExecIds.insert(line.mid(line.indexOf(' ') + 1));
    }
    QFile journal(args.at(3));
    if (!journal.open(QIODevice::Append | QIODevice::Unbuffered))
        return 2;
    FixSession session(config);
    const QByteArray tag = orders ? args.at(5).toUtf8() + '-' : QByteArray();
    const int count = orders ? args.at(6).toInt() : 0;
    int placed = 0;
    const auto placeNext = [&session, &placed, count, &tag] {
        if (placed == count)
            return;
        const QByteArray clOrdId = tag + QByteArray::number(++placed);
        session.sendOrderFrame(orderFrame(clOrdId), clOrdId);
    };
    QObject::connect(&session, &FixSession::executionReport,
                     [&](const QByteArray& clOrdId, const QByteArray&, char execType, char, double, double, double,
                         double lastQty, bool, double, const FixExecutionFacts& facts) {
                         if (!orders) {
                             journal.write(clOrdId + '\n');
                             return;
                         }
                         if (!isFillReport(execType, lastQty) || bookedExecIds.contains(facts.execId))
                             return;
                         journal.write(clOrdId + ' ' + facts.execId + '\n');
                         bookedExecIds.insert(facts.execId);
                         if (!clOrdId.startsWith(tag))
                             return;
                         say(QByteArray("filled " + clOrdId + '\n').constData());
                         placeNext();
                     });

    if (!feed) {
        QObject::connect(&session, &FixSession::stateChanged, [&placeNext](FixSession::State state) {
            if (state != FixSession::Online)
                return;
            say("online\n");
            placeNext();
        });
        say("ready\n");
        session.connectToBroker();
        return app.exec();
    }

    // The broker replays from where the stored mark says we stopped.
    const uint64_t seed = args.at(4).toULongLong();
    uint64_t seq = mark.status == StoredNumberStatus::Read ? mark.value : 1;
    QFile fed(args.at(3) + QStringLiteral(".fed"));
    if (!fed.open(QIODevice::Append | QIODevice::Unbuffered))
        return 2;
    say("ready\n");
    for (; seq < kStreamEnd; ++seq) {
        fed.write(QByteArray::number(static_cast<qulonglong>(seq)) + '\n');
        session.receiveInboundBytes(kill_stream::frameAt(seed, seq));
    }
    return 0;
}
