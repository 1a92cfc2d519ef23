// veltrane-backend-standin: the maker's backend on 127.0.0.1 for a terminal run without it.
// Prints one line with its addresses once it listens, then serves until it is stopped.
#include "BackendStandin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

using veltrane::standin::AsrModelForm;
using veltrane::standin::BackendStandin;
using veltrane::standin::parsePathFault;
using veltrane::standin::PathFault;
using veltrane::standin::StandinOptions;

// The options are fit for use only while `problem` is empty.
struct Parsed {
    StandinOptions options;
    QString problem;
};

// Checks do not stop at the first mistake. Each one overwrites `problem`, so with several bad
// options the last one checked is reported, in the order of the code below and not of the command
// line.
Parsed parseArguments(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the Veltrane backend and market stream."));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Loopback address to listen on."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("HTTP port (0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption wsPort(QStringLiteral("ws-port"),
                                    QStringLiteral("Separate port for the market stream (default: the HTTP port)."),
                                    QStringLiteral("port"));
    const QCommandLineOption fixtures(QStringLiteral("fixtures"), QStringLiteral("Folder of panel fixture files."),
                                      QStringLiteral("dir"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the synthetic market."),
                                  QStringLiteral("n"), QString::number(veltrane::standin::kDefaultSeed));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Prints per second per symbol."),
                                  QStringLiteral("r"), QStringLiteral("4"));
    const QCommandLineOption depthRate(QStringLiteral("depth-rate"),
                                       QStringLiteral("Books per second on each depth channel."), QStringLiteral("hz"),
                                       QStringLiteral("5"));
    const QCommandLineOption logRequests(QStringLiteral("log-requests"),
                                         QStringLiteral("Log every request and its status, not only unanswered ones."));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral("Answer every request of a path with a fault: <path>=<500|401|any 4xx/5xx|malformed|empty|"
                       "delay:ms>. Repeatable; also settable over HTTP at /__standin/faults."),
        QStringLiteral("path=mode"));
    const QCommandLineOption asrModel(QStringLiteral("asr-model"),
                                      QStringLiteral("What the speech model manifest describes: files or archive."),
                                      QStringLiteral("form"), QStringLiteral("files"));
    const QCommandLineOption sessionClock(
        QStringLiteral("session-clock"),
        QStringLiteral("Read the market hours on a clock that starts at these UTC milliseconds and runs on from "
                       "there; prints keep the real time (default: the real hours, or %1).")
            .arg(QString::fromLatin1(veltrane::standin::kSessionClockVariable)),
        QStringLiteral("ms"));
    parser.addOptions({host, port, wsPort, fixtures, seed, rate, depthRate, logRequests, fault, asrModel, sessionClock});
    // Ends the process itself for --help, an unknown option or a missing value, so the code below
    // sees only a well-formed command line.
    parser.process(app);

    Parsed parsed;
    // Shared by all the conversions below, each of which overwrites it; test it before the next
    // conversion runs.
    bool ok = false;
    // 0 is accepted, as the help text promises. 65536 is refused here, because the cast to quint16
    // would silently turn it into 0.
    const auto portValue = [&](const QCommandLineOption& option) {
        const uint value = parser.value(option).toUInt(&ok);
        if (!ok || value > 65535)
            parsed.problem = QStringLiteral("--%1 must be a port number").arg(option.names().first());
        return quint16(value);
    };
    parsed.options.port = portValue(port);
    // Left at the default of StandinOptions when absent, which keeps "not given" distinct from an
    // explicit 0.
    if (parser.isSet(wsPort))
        parsed.options.wsPort = portValue(wsPort);
    // toUInt itself refuses negative numbers, fractions and 4294967296, so no separate range check
    // is needed.
    parsed.options.seed = parser.value(seed).toUInt(&ok);
    if (!ok)
        parsed.problem = QStringLiteral("--seed must be a whole number below 2^32");
    // A value that does not parse converts to 0, but `ok` is tested first, so the message appears
    // either way.
    parsed.options.printsPerSecond = parser.value(rate).toDouble(&ok);
    if (!ok || parsed.options.printsPerSecond < 0.01 || parsed.options.printsPerSecond > 10000.0)
        parsed.problem = QStringLiteral("--rate must be between 0.01 and 10000");
    // The option is a frequency while the server takes an interval: the default 5 gives 200 ms, 3
    // gives 333 ms, and the limits 0.1 and 100 give 10000 ms and 10 ms. The range check comes
    // before the division and so keeps zero out of it.
    const double booksPerSecond = parser.value(depthRate).toDouble(&ok);
    if (!ok || booksPerSecond < 0.1 || booksPerSecond > 100.0)
        parsed.problem = QStringLiteral("--depth-rate must be between 0.1 and 100");
    else
        parsed.options.depthIntervalMs = qRound64(1000.0 / booksPerSecond);
    parsed.options.logRequests = parser.isSet(logRequests);
    // Without the option sessionClockMs is left alone, so the fallback named in the help text
    // still applies. Zero and negative times are refused.
    if (parser.isSet(sessionClock)) {
        parsed.options.sessionClockMs = parser.value(sessionClock).toLongLong(&ok);
        if (!ok || *parsed.options.sessionClockMs <= 0)
            parsed.problem = QStringLiteral("--session-clock must be UTC milliseconds");
    }
    // QHostAddress parses numeric addresses and looks up no names, so "localhost" is mapped by
    // hand. Any other name yields a null address, which the loopback check below rejects.
    const QString hostText = parser.value(host).trimmed();
    parsed.options.address = hostText == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                                     : QHostAddress(hostText);
    if (!parsed.options.address.isLoopback())
        parsed.problem = QStringLiteral("--host must be a loopback address (127.0.0.1, ::1), not %1").arg(hostText);
    // Valid faults are collected in command-line order. A bad one records its reason and the loop
    // goes on, but main then refuses to start.
    for (const QString& text : parser.values(fault)) {
        QString problem;
        if (const std::optional<PathFault> entry = parsePathFault(text, &problem))
            parsed.options.faults.append(*entry);
        else
            parsed.problem = QStringLiteral("--fault: %1").arg(problem);
    }
    // Compared case-sensitively after trimming: "files" keeps the default form, "archive" switches
    // it, and "Archive" is an error.
    const QString asrForm = parser.value(asrModel).trimmed();
    if (asrForm == QLatin1String("archive"))
        parsed.options.asrModelForm = AsrModelForm::Archive;
    else if (asrForm != QLatin1String("files"))
        parsed.problem = QStringLiteral("--asr-model must be files or archive, not %1").arg(asrForm);
    // Made absolute at once, so a relative folder keeps meaning the one seen from the starting
    // directory, and the error message shows the full path.
    if (parser.isSet(fixtures)) {
        parsed.options.fixturesDir = QDir(parser.value(fixtures)).absolutePath();
        if (!QDir(parsed.options.fixturesDir).exists())
            parsed.problem = QStringLiteral("--fixtures: no folder %1").arg(parsed.options.fixturesDir);
    }
    return parsed;
}

}  // namespace

// Exit code 2 means a bad command line and 1 that the server could not start; otherwise the code
// is that of the event loop.
int main(int argc, char** argv)
{
    // Created before parsing, since the parser takes its arguments from it, and before the server,
    // which is therefore destroyed first.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrane-backend-standin"));
    const Parsed parsed = parseArguments(app);
    if (!parsed.problem.isEmpty()) {
        std::fprintf(stderr, "veltrane-backend-standin: %s\n", qPrintable(parsed.problem));
        return 2;
    }
    BackendStandin standin(parsed.options);
    // Has to succeed before the address line is printed, because a script takes that line as the
    // sign that it can connect.
    if (!standin.start()) {
        std::fprintf(stderr, "veltrane-backend-standin: %s\n", qPrintable(standin.errorString()));
        return 1;
    }
    // scripts/run-standin-env reads this line for the addresses.
    std::printf("veltrane-backend-standin listening http=%s ws=%s\n", qPrintable(standin.httpUrl().toString()),
                qPrintable(standin.wsUrl().toString()));
    // Needed when stdout is a pipe: the line would otherwise sit in the buffer while exec runs,
    // and the waiting script would never see it.
    std::fflush(stdout);
    return app.exec();
}
