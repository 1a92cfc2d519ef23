// Runs a FixSession until it is killed, so a test can look at what a kill leaves behind.
//
//   feed <folder> <journal> <seed>     the broker's stream fed straight into the session,
//                                      from the stored inbound mark on
//   connect <folder> <journal> <port>  a real session against an acceptor on 127.0.0.1
//
// Every fill the session delivers is booked as one line (its ClOrdID) in the journal,
// appended with one write, as the terminal books it. In feed mode each number is also
// written to <journal>.fed before its message goes in, so a test knows how far the
// session had got. The sequence stores live in <folder>.
// Exit 3: a store is damaged or lost, so the session would refuse to start.

#include "KillDriverStream.h"

#include "fix/FixSession.h"
#include "fix/StoredNumberFile.h"

#include <QCoreApplication>
#include <QFile>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 || (args.at(1) != QLatin1String("feed") && args.at(1) != QLatin1String("connect"))) {
        std::fputs("usage: feed <folder> <journal> <seed> | connect <folder> <journal> <port>\n", stderr);
        return 2;
    }
    const bool feed = args.at(1) == QLatin1String("feed");
    FixSessionConfig config;
    config.sequenceFile = args.at(2) + QStringLiteral("/broker_seq.dat");
    config.port = feed ? 9 : args.at(4).toUShort();
    const QString inboundStore = args.at(2) + QStringLiteral("/broker_seq_inbound.dat");
    if (storeRefused(config.sequenceFile) || storeRefused(inboundStore))
        return 3;
    const StoredNumber mark = readStoredNumber(inboundStore);

    QFile journal(args.at(3));
    if (!journal.open(QIODevice::Append | QIODevice::Unbuffered))
        return 2;
    FixSession session(config);
    QObject::connect(&session, &FixSession::executionReport, [&journal](const QByteArray& clOrdId) {
        journal.write(clOrdId + '\n');
    });

    if (!feed) {
        QObject::connect(&session, &FixSession::stateChanged, [](FixSession::State state) {
            if (state == FixSession::Online)
                say("online\n");
        });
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
