/*
 * Loads a ladder window with a two-sided book and a seeded run of prints, times how long it takes
 * to ingest and draw them, and reports the timings as one line. runDomLoadTestMode times one cold
 * grab and then three series of grabs on the same window: after a new print, after a new book, and
 * after no change. Each series starts from the state the previous one left, and the window's own
 * counters are read before and after it. The figures are written out only if the paint counter
 * grew by at least the number of timed grabs.
 */
#include "selftest/DomLoadTestMode.h"

#include "dom/DomV2Window.h"
#include "engine/EngineHandle.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/LadderSurfaceWait.h"
#include "selftest/ShotImageCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace veltrane {

namespace {

constexpr int kDefaultPrints = 250000;
constexpr int kDefaultDepth = 350;
constexpr QSize kDefaultLadderSize(660, 920);
// domLoadResultLine spells out "/20" beside its counts, so a change here needs the same change in
// that text.
constexpr int kRounds = 20;
constexpr int kWarmFullLevels = 60;
constexpr uint32_t kPrintSeed = 12345;
constexpr double kBid = 4511.5;
constexpr double kAsk = 4511.75;
constexpr double kTick = 0.25;
// In ms: 29 minutes and 10 seconds, which spaces the default 250000 prints 7 ms apart.
constexpr double kTapeSpanMs = 1750000;

// An unset, unparsable, zero or negative variable gives the fallback, so callers can rely on a
// count of at least 1 as long as the fallback is one.
int positiveEnv(const char* name, int fallback)
{
    bool read = false;
    const int value = qEnvironmentVariable(name).trimmed().toInt(&read);
    return read && value > 0 ? value : fallback;
}

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The average ms of `rounds` runs of `round`.
template <typename Round>
double averageMs(int rounds, Round round)
{
    double total = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        round(r);
        total += elapsedMs(timer);
    }
    return total / rounds;
}

// Returns the ms of the whole loop, random draws included. The seed repeats the same prints on
// each run, but the standard distributions may differ between library implementations, so prints
// can differ between toolchains.
double ingestPrints(DomV2Window& ladder, int count, qint64 startMs)
{
    std::mt19937 engine(kPrintSeed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const QString symbol = QStringLiteral("ES");
    double drift = 0;
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; k < count; ++k) {
        // The drift is in ticks, moves by at most 0.25 per print and stays within 400 ticks (100
        // points) of the bid. A drift of 2 with a normal draw of 1 gives 5 ticks, a price of
        // 4512.75.
        drift = std::clamp(drift + (uniform(engine) - 0.5) * 0.5, -400.0, 400.0);
        const double price = kBid + kTick * std::round(3 * normal(engine) + drift);
        const double size = std::floor(8 * uniform(engine)) + 1;
        // Times rise towards startMs and stay before it: the first print lies 1750000 ms back, the
        // middle one 875000. Without the cast to double the division would be an integer one and
        // give 0 for each k.
        const qint64 at = startMs - qint64((1.0 - double(k) / count) * kTapeSpanMs);
        const bool buy = uniform(engine) < 0.5;
        ladder.ingestTradeAtTime(symbol, price, size, buy, at);
    }
    return elapsedMs(timer);
}

// A file that cannot be opened is passed over silently; the caller still prints the same lines to
// standard error.
void appendResult(const QString& line, const QString& profile)
{
    // The working folder: beside the program may be read-only and is shared by every run.
    QFile file(QString::fromLatin1(kDomLoadResultFile));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    file.write(line.toUtf8() + '\n');
    if (!profile.isEmpty())
        file.write("  DOMPROF  " + profile.toUtf8() + '\n');
}

} // namespace

QJsonObject domLoadDepthSnapshot(int depth, int sizeBase, double timestamp, int sizeOffset)
{
    QJsonArray bids;
    QJsonArray asks;
    for (int i = 0; i < depth; ++i) {
        // Sizes repeat after 200 levels: base 50 without offset runs from 50 to 249, then starts
        // at 50 again. An offset raised by one moves the pattern by one level, so the book changes
        // in size but not in price.
        const double size = double((i + sizeOffset) % 200 + sizeBase);
        bids.append(QJsonObject{{QStringLiteral("price"), kBid - i * kTick}, {QStringLiteral("size"), size}});
        asks.append(QJsonObject{{QStringLiteral("price"), kAsk + i * kTick}, {QStringLiteral("size"), size}});
    }
    return QJsonObject{{QStringLiteral("symbol"), QStringLiteral("ES")},
                       {QStringLiteral("bids"), bids},
                       {QStringLiteral("asks"), asks},
                       {QStringLiteral("timestamp"), timestamp}};
}

QString domLoadResultLine(const DomLoadFigures& f)
{
    // Microseconds per print: 500 ms for 250000 prints gives 2.000. Zero prints give 0 instead of
    // a division by zero.
    const double perPrintUs = f.prints > 0 ? f.ingestMs * 1000.0 / f.prints : 0.0;
    // The last figure is the warm full average minus the warm paint average. It is an estimate:
    // the full rounds also pay for building and ingesting a snapshot, and timer noise can make it
    // negative.
    return QStringLiteral("DOMLOADTEST mtf=%1 N=%2 : ingest=%3ms (%4 us/trade)  coldPaint=%5ms  warmPaint=%6ms "
                          "(regen %7/20)  warmFull=%8ms (regen %9/20, S3-inval %10/20)  idle=%11ms (regen %12/20)  "
                          "bodyRegen~=%13ms")
        .arg(QLatin1String(f.mtf ? "on" : "off"), QString::number(f.prints), QString::number(f.ingestMs, 'f', 0),
             QString::number(perPrintUs, 'f', 3), QString::number(f.coldPaintMs, 'f', 1),
             QString::number(f.warmPaintMs, 'f', 2), QString::number(f.warmPaintRegens),
             QString::number(f.warmFullMs, 'f', 2), QString::number(f.warmFullRegens),
             QString::number(f.warmFullInvalidations), QString::number(f.idleMs, 'f', 2), QString::number(f.idleRegens),
             QString::number(f.warmFullMs - f.warmPaintMs, 'f', 2));
}

int runDomLoadTestMode(const QString& selectorValue)
{
    // The ladder's columns and flow settings come from a throw-away store, never the user's.
    const TemporarySettingsSandbox settings;
    DomLoadFigures f;
    // Only the exact lower-case "off" turns it off; an empty or unknown value leaves it on.
    f.mtf = selectorValue != QLatin1String("off");
    f.prints = positiveEnv("VELTRANE_DOMLOADTEST_N", kDefaultPrints);
    const int depth = positiveEnv("VELTRANE_DOMLOADTEST_DEPTH", kDefaultDepth);

    // Declared before the ladder, which is given a pointer to it, so that it is destroyed after
    // the ladder.
    EngineHandle engine;
    DomV2Window ladder(&engine);
    ladder.setSymbol(QStringLiteral("ES"));
    ladder.setMtfVaEnabled(f.mtf);
    ladder.setFootprintEnabled(qEnvironmentVariable("VELTRANE_DOMLOADTEST_FP") != QLatin1String("off"));
    ladder.resize(shotSizeParameter("VELTRANE_DOMLOADTEST", kDefaultLadderSize));

    ladder.ingestDepthSnapshot(QStringLiteral("ES"), domLoadDepthSnapshot(depth, 50, 1.0, 0));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    f.ingestMs = ingestPrints(ladder, f.prints, start);

    // The first grab asks for the surface, whose images come from a pool: until they land a
    // grab paints the background only, and the cold frame is the first one with the book.
    ladder.grab();
    waitForLadderSurface(ladder);
    // Read after the untimed grab and the wait, so that their frames do not count towards the
    // timed ones.
    const uint64_t framesBefore = ladder.parts().frames.paints;
    QElapsedTimer cold;
    cold.start();
    ladder.grab();
    f.coldPaintMs = elapsedMs(cold);

    const QString symbol = QStringLiteral("ES");
    uint64_t regens = ladder.bodyRegenCount();
    f.warmPaintMs = averageMs(kRounds, [&](int r) {
        // Prices step through 3 ticks either side of the bid, 4510.75 to 4512.25, and times go on
        // from the end of the loaded history.
        ladder.ingestTradeAtTime(symbol, kBid + ((r % 7) - 3) * kTick, 3, r % 2 == 1, start + r);
        ladder.grab();
    });
    f.warmPaintRegens = int(ladder.bodyRegenCount() - regens);

    regens = ladder.bodyRegenCount();
    const uint64_t invalidations = ladder.layerInvalidationCount();
    f.warmFullMs = averageMs(kRounds, [&](int r) {
        // Timestamps run from 2 to 21, after the 1.0 of the starting book, and the offset r gives
        // each round different sizes.
        ladder.ingestDepthSnapshot(symbol, domLoadDepthSnapshot(kWarmFullLevels, 40, double(r + 2), r));
        ladder.grab();
    });
    f.warmFullRegens = int(ladder.bodyRegenCount() - regens);
    f.warmFullInvalidations = int(ladder.layerInvalidationCount() - invalidations);

    regens = ladder.bodyRegenCount();
    f.idleMs = averageMs(kRounds, [&](int) { ladder.grab(); });
    f.idleRegens = int(ladder.bodyRegenCount() - regens);

    // A timed grab of the background times no frame: the figures would read far too good.
    const uint64_t timedGrabs = 1 + 3 * kRounds;
    const uint64_t framed = ladder.parts().frames.paints - framesBefore;
    if (framed < timedGrabs) {
        std::fprintf(stderr, "DOMLOADTEST: FAIL %llu of %llu timed grabs painted the book\n",
                     static_cast<unsigned long long>(framed), static_cast<unsigned long long>(timedGrabs));
        // Leaves before appendResult, so a failed run adds nothing to the result file.
        return 1;
    }
    const QString line = domLoadResultLine(f);
    const QString profile = ladder.profileReport();
    appendResult(line, profile);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    if (!profile.isEmpty())
        std::fprintf(stderr, "  DOMPROF  %s\n", profile.toUtf8().constData());
    std::fflush(stderr);
    return 0;
}

} // namespace veltrane
