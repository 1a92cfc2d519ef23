/*
 * Builds a synthetic tape, plays it through a ReplayFeed twice and compares the tick and progress
 * signals with values worked out again from each print's index. The tape builder and
 * ReplayFeedExpectation::onTick hold the same formulas, so neither can change alone. The signals
 * update the expectation object while a local event loop lets playback run, and the runner reads
 * its counts and verdicts after each run. The second run starts from a seek into the middle of the
 * finished tape, and the expectation has to be restarted before that seek.
 */
#include "selftest/ReplayFeedMode.h"

#include "replay/ReplayFeed.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

#include <cmath>

namespace veltrane {

namespace {

// These numbers depend on each other: 200 prints 20 ms apart span 3980 ms, and the window opens 50
// ms before the first print and closes 50 ms after the last.
constexpr int kReplayTestTapeTicks = 200;
constexpr int64_t kReplayTestTapeFirstUs = 1781100000000000;
constexpr int64_t kReplayTestTapeFromMs = 1781099999950;
constexpr int64_t kReplayTestTapeToMs = 1781100004030;
// The target lies 2000 ms after the first print, which is exactly print 100 (2000 / 20), so the
// target and the base index must move together.
constexpr int64_t kReplayTestSeekTargetMs = 1781100002000;
constexpr int kReplayTestSeekBase = 100;
constexpr double kReplayTestSpeed = 4.0;
// Well above the 3000 ms pacing limit, so a run that is merely slow is reported as a pacing
// failure and not as a stall.
constexpr int kReplayTestWatchdogMs = 15000;

struct ReplayTestRun {
    bool finished = false;
    int64_t elapsedMs = 0;
};

// Plays until the feed finishes, fails or the watchdog fires; no button is live here.
ReplayTestRun replayTestPlayToEnd(ReplayFeed& feed)
{
    ReplayTestRun run;
    QEventLoop loop;
    const QMetaObject::Connection done = QObject::connect(&feed, &ReplayFeed::finished, &loop, [&] {
        run.finished = true;
        loop.quit();
    });
    // An error ends the wait but leaves run.finished false, just as the watchdog does; the caller
    // tells the two apart by whether an error text arrived.
    const QMetaObject::Connection failed = QObject::connect(&feed, &ReplayFeed::error, &loop, &QEventLoop::quit);
    // With the loop as context object, a timer still pending when the function returns is dropped
    // together with the loop.
    QTimer::singleShot(kReplayTestWatchdogMs, &loop, &QEventLoop::quit);
    feed.setSpeed(kReplayTestSpeed);
    QElapsedTimer wall;
    wall.start();
    feed.play();
    // If finished is emitted inside play() itself, the quit() comes before exec() and has no
    // lasting effect; entering the loop then would wait for the watchdog.
    if (!run.finished)
        loop.exec();
    run.elapsedMs = wall.elapsed();
    QObject::disconnect(done);
    QObject::disconnect(failed);
    return run;
}

void replayTestWriteResult(const QString& line, const QString& selectorValue, std::FILE* out)
{
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fflush(out);
    if (selectorValue.isEmpty() || selectorValue == QLatin1String("1"))
        return;
    QFile file(selectorValue);
    // A file that cannot be opened is passed over without a message; the line has already gone to
    // `out` and the exit code does not depend on the file.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

} // namespace

QByteArray replayTestTape()
{
    QJsonArray ticks;
    for (int i = 0; i < kReplayTestTapeTicks; ++i) {
        // Each field follows from the index: print 7 is priced 7001.75, has size 3 (7 % 5 + 1) and
        // is a buy because 7 % 3 is not 0. The microsecond times stay below 2^53, so a double
        // holds them exactly.
        ticks.append(QJsonObject{
            {QStringLiteral("t"), double(kReplayTestTapeFirstUs + 20000LL * i)},
            {QStringLiteral("p"), 7000.0 + 0.25 * i},
            {QStringLiteral("s"), (i % 5) + 1},
            {QStringLiteral("side"), i % 3 == 0 ? QStringLiteral("s") : QStringLiteral("b")},
        });
    }
    const QJsonObject tape{
        {QStringLiteral("symbol"), QStringLiteral("ES")},
        {QStringLiteral("from"), double(kReplayTestTapeFromMs)},
        {QStringLiteral("to"), double(kReplayTestTapeToMs)},
        {QStringLiteral("ticks"), ticks},
        {QStringLiteral("count"), kReplayTestTapeTicks},
        {QStringLiteral("truncated"), false},
        {QStringLiteral("clamped"), false},
    };
    return QJsonDocument(tape).toJson(QJsonDocument::Compact);
}

void ReplayFeedExpectation::onTick(const QString& symbol, double price, double size, bool isBuy, int64_t tMs)
{
    // k is the position in the whole tape, not in the current run: after restartAt(100) the first
    // tick must be priced 7025.0, with size 1, and be a buy.
    const int k = indexBase + emitted;
    const bool matches = symbol == QLatin1String("ES") && std::abs(price - (7000.0 + 0.25 * k)) <= 1e-9
                         && std::abs(size - double((k % 5) + 1)) <= 1e-9 && isBuy == (k % 3 != 0)
                         && tMs >= lastTickMs;
    // The verdict only ever turns false here, so one bad tick is still visible after all the later
    // good ones.
    if (!matches)
        ticksInOrder = false;
    lastTickMs = tMs;
    ++emitted;
}

void ReplayFeedExpectation::onProgress(int64_t tMs, int64_t fromMs, int64_t toMs)
{
    // Repeating a position is allowed, going back is not. The starting value of -1 lets the first
    // report be judged by the window alone.
    if (tMs < lastProgressMs || tMs < fromMs || tMs > toMs)
        progressInWindow = false;
    lastProgressMs = tMs;
}

void ReplayFeedExpectation::restartAt(int base)
{
    indexBase = base;
    emitted = 0;
    lastTickMs = 0;
    lastProgressMs = -1;
}

int runReplayFeedTest(const QString& selectorValue, std::FILE* out)
{
    ReplayFeed feed;
    ReplayFeedExpectation expect;
    QString errorText;
    QObject::connect(&feed, &ReplayFeed::tick, &feed,
                     [&](const QString& symbol, double price, double size, bool isBuy, qint64 tMs) {
                         expect.onTick(symbol, price, size, isBuy, tMs);
                     });
    QObject::connect(&feed, &ReplayFeed::progress, &feed,
                     [&](qint64 tMs, qint64 fromMs, qint64 toMs) { expect.onProgress(tMs, fromMs, toMs); });
    // Connected before the load, so that the message of a rejected tape can be printed below.
    QObject::connect(&feed, &ReplayFeed::error, &feed, [&](const QString& message) { errorText = message; });

    if (!feed.loadFromJson(QStringLiteral("ES"), replayTestTape())) {
        std::fprintf(out, "replaytest: FAIL loadFromJson rejected (%s)\n", errorText.toUtf8().constData());
        std::fflush(out);
        return 1;
    }
    // From here on failures are collected instead of returned at once, so the one result line can
    // name several of them.
    QStringList failures;
    if (feed.tickCount() != kReplayTestTapeTicks)
        failures << QStringLiteral("tickCount %1 != %2").arg(QString::number(feed.tickCount()),
                                                             QString::number(kReplayTestTapeTicks));
    if (feed.state() != ReplayFeed::State::Ready)
        failures << QStringLiteral("state != Ready after load");
    if (feed.truncated() || feed.clamped())
        failures << QStringLiteral("truncated/clamped flags set on an unflagged fixture");

    const ReplayTestRun first = replayTestPlayToEnd(feed);
    if (!first.finished)
        failures << QStringLiteral("never finished (error/watchdog): %1")
                        .arg(errorText.isEmpty() ? QStringLiteral("timeout") : errorText);
    if (expect.emitted != kReplayTestTapeTicks)
        failures << QStringLiteral("emitted %1 ticks != %2").arg(QString::number(expect.emitted),
                                                                 QString::number(kReplayTestTapeTicks));
    if (!expect.ticksInOrder)
        failures << QStringLiteral("tick ordering/content mismatch");
    if (!expect.progressInWindow)
        failures << QStringLiteral("progress not monotonic / out of window");
    // Progress has to reach the end of the window, 50 ms past the last print, and not merely the
    // last print's time.
    if (expect.lastProgressMs != kReplayTestTapeToMs)
        failures << QStringLiteral("final progress %1 != to %2").arg(QString::number(expect.lastProgressMs),
                                                                     QString::number(kReplayTestTapeToMs));
    if (feed.state() != ReplayFeed::State::Finished)
        failures << QStringLiteral("state != Finished after playback");
    // First to last print is 3980 ms, or 995 ms at 4x. The bounds leave room for timer jitter and
    // a loaded machine, yet playback at 1x would still fall outside them.
    if (first.elapsedMs < 600 || first.elapsedMs > 3000)
        failures << QStringLiteral("pacing %1 ms outside [600, 3000] (expected ~995)").arg(first.elapsedMs);

    // The restart comes before the seek because the last progress seen was the window's end; a
    // position reported from the seek target would otherwise count as going back.
    expect.restartAt(kReplayTestSeekBase);
    feed.seek(kReplayTestSeekTargetMs);
    if (feed.state() != ReplayFeed::State::Paused)
        failures << QStringLiteral("state != Paused after seek-from-Finished");
    if (feed.positionMs() != kReplayTestSeekTargetMs)
        failures << QStringLiteral("position %1 != seek target %2").arg(QString::number(feed.positionMs()),
                                                                        QString::number(kReplayTestSeekTargetMs));

    const ReplayTestRun second = replayTestPlayToEnd(feed);
    // The print lying exactly on the seek target is replayed too, so prints 100 to 199 give 100
    // ticks.
    const int secondTicks = kReplayTestTapeTicks - kReplayTestSeekBase;
    if (!second.finished)
        failures << QStringLiteral("seek-replay never finished");
    if (expect.emitted != secondTicks)
        failures << QStringLiteral("seek-replay emitted %1 ticks != %2").arg(QString::number(expect.emitted),
                                                                             QString::number(secondTicks));
    // restartAt leaves the verdicts alone, so a mismatch from the first run is listed here a
    // second time.
    if (!expect.ticksInOrder)
        failures << QStringLiteral("seek-replay ordering/content mismatch");
    if (!expect.progressInWindow)
        failures << QStringLiteral("seek-replay progress not monotonic / out of window");
    if (expect.lastProgressMs != kReplayTestTapeToMs)
        failures << QStringLiteral("seek-replay final progress %1 != to %2").arg(QString::number(expect.lastProgressMs),
                                                                                 QString::number(kReplayTestTapeToMs));
    // From print 100 to print 199 is 1980 ms, or 495 ms at 4x.
    if (second.elapsedMs < 250 || second.elapsedMs > 2000)
        failures << QStringLiteral("seek-replay pacing %1 ms outside [250, 2000] (expected ~495)").arg(second.elapsedMs);

    // The "200 ticks, 4x" part is fixed text and does not follow the constants.
    const QString line = failures.isEmpty()
                             ? QStringLiteral("replaytest: PASS (200 ticks, 4x, %1 ms paced; seek-replay %2 ticks, %3 ms)")
                                   .arg(QString::number(first.elapsedMs), QString::number(secondTicks),
                                        QString::number(second.elapsedMs))
                             : QStringLiteral("replaytest: FAIL %1").arg(failures.join(QStringLiteral("; ")));
    replayTestWriteResult(line, selectorValue, out);
    return failures.isEmpty() ? 0 : 1;
}

} // namespace veltrane
