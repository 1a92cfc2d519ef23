/*
 * Builds JSON payloads, depth books, bars and WAV files from plain formulas and fixed-seed
 * generators, reading neither the clock nor a random device. The tick and depth replays sample one
 * price curve, so a book lines up with the trades of the same moment. The seeded books and the
 * one-minute bars create their generators afresh in each call, which makes the order and number of
 * draws part of the output: one extra draw changes what follows it.
 */
#include "selftest/HarnessFixtures.h"

#include <QDataStream>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <random>

namespace veltrane {

namespace {

constexpr char kSymbol[] = "ES";

// The curve the tick and depth replays share, at tick index j.
double replayPrice(qint64 j)
{
    // A sine of 1.6 points, about 251 ticks long, on a drift of one point per 400 ticks, snapped
    // to quarters. At j = 0 it is exactly 7000.
    return quarterRound(1.6 * std::sin(double(j) / 40.0) + 7000.0 + 0.0025 * double(j));
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// x' = 1664525 x + 1013904223 (mod 2^32); u = (x' >> 8) / 2^24.
class BarDraws {
public:
    double next()
    {
        // Unsigned 32-bit arithmetic wraps, which supplies the mod 2^32; a wider type would give
        // another sequence.
        state_ = 1664525u * state_ + 1013904223u;
        return double(state_ >> 8) / 16777216.0;
    }

private:
    uint32_t state_ = 1374535407u;
};

// The number of draws depends on the results: at least two, one more for a wall and one more for a
// whole or half price. The base is 22 to 142; a wall adds 240 to 670, a whole price 110 to 310 and
// a half price 50 to 140.
double seededSize(std::mt19937& twister, double price)
{
    double size = 120.0 * uniform53(twister) + 22.0;
    if (uniform53(twister) < 0.1)
        size += 430.0 * uniform53(twister) + 240.0; // a wall
    const double fraction = price - std::floor(price);
    // Measuring from the nearest whole number also catches 6999.9999, whose fraction is close to
    // 1.
    if (std::abs(price - std::round(price)) <= 0.001)
        size += 200.0 * uniform53(twister) + 110.0;
    else if (std::abs(fraction - 0.5) <= 0.001)
        size += 90.0 * uniform53(twister) + 50.0;
    return std::max(1.0, std::round(size));
}

QJsonObject level(double price, double size)
{
    return QJsonObject{{QStringLiteral("price"), price}, {QStringLiteral("size"), size}};
}

QJsonObject depthBook(const QString& symbol, const QJsonArray& bids, const QJsonArray& asks)
{
    return QJsonObject{{QStringLiteral("symbol"), symbol},
                       {QStringLiteral("bids"), bids},
                       {QStringLiteral("asks"), asks},
                       {QStringLiteral("timestamp"), 1}};
}

} // namespace

double uniform53(std::mt19937& twister)
{
    // Separate statements fix the order of the two calls, which a single expression could leave
    // open. The sum puts the 32 bits of b above the top 21 of a: 53 bits, which a double holds
    // exactly.
    const uint64_t a = twister();
    const uint64_t b = twister();
    return double((b << 21) + (a >> 11)) / 9007199254740992.0;
}

double quarterRound(double value)
{
    return std::round(value * 4.0) / 4.0; // std::round rounds half away from zero
}

QByteArray tickReplayFixture(qint64 fromMs, int count, bool truncated, bool clamped)
{
    count = std::max(0, count);
    QJsonArray ticks;
    // Equals the curve's first price, so the first tick counts as a buy.
    double previous = 7000.0;
    for (int i = 0; i < count; ++i) {
        const double price = replayPrice(i);
        // Tick times are in microseconds, while "from" and "to" below are in milliseconds.
        ticks.append(QJsonObject{{QStringLiteral("t"), double((fromMs + 20 * qint64(i)) * 1000)},
                                 {QStringLiteral("p"), price},
                                 {QStringLiteral("s"), (7 * i) % 9 + 1},
                                 {QStringLiteral("side"), price >= previous ? QStringLiteral("b") : QStringLiteral("s")}});
        previous = price;
    }
    // The window reaches 50 ms before the first tick and 70 ms past the last. The two flags are
    // passed through and change no tick.
    return compact(QJsonObject{{QStringLiteral("symbol"), QLatin1String(kSymbol)},
                               {QStringLiteral("from"), double(fromMs - 50)},
                               {QStringLiteral("to"), double(fromMs + 20 * qint64(count) + 50)},
                               {QStringLiteral("ticks"), ticks},
                               {QStringLiteral("count"), count},
                               {QStringLiteral("truncated"), truncated},
                               {QStringLiteral("clamped"), clamped}});
}

QByteArray ohlcFixtureJson(qint64 nowMs)
{
    BarDraws draws;
    QJsonArray bars;
    // Bar times are in seconds. For nowMs = 600,030,000 the current minute starts at 600,000, so
    // the first bar is at 596,220 and the 64th at 600,000.
    qint64 time = (nowMs / 60000) * 60 - 3780;
    double open = 6986.0;
    for (int bar = 0; bar < 64; ++bar, time += 60) {
        // Named draws keep the order fixed and use five per bar, whatever the prices turn out to
        // be.
        const double u1 = draws.next();
        const double u2 = draws.next();
        const double u3 = draws.next();
        const double u4 = draws.next();
        const double u5 = draws.next();
        // The move is 1.25 to 4.5 points times a direction from -0.88 to 1.12, so it leans
        // upwards. From 6986 with u1 = 0.4 and u2 = 0.94 it is 2.55, and the close rounds to
        // 6988.5.
        const double close = std::max(6975.0, quarterRound(open + (3.25 * u1 + 1.25) * 2.0 * (u2 - 0.44)));
        bars.append(QJsonObject{{QStringLiteral("time"), double(time)},
                                {QStringLiteral("open"), open},
                                {QStringLiteral("high"), quarterRound(std::max(open, close) + 1.75 * u3)},
                                {QStringLiteral("low"), quarterRound(std::min(open, close) - 1.75 * u4)},
                                {QStringLiteral("close"), close},
                                {QStringLiteral("volume"), 1600.0 * u5 + 500.0}});
        open = close;
    }
    return compact(QJsonObject{{QStringLiteral("symbol"), QLatin1String(kSymbol)}, {QStringLiteral("ohlc"), bars}});
}

QByteArray depthReplayFixture(qint64 startMs, int count, qint64 from, qint64 to)
{
    count = std::max(0, count);
    QJsonArray snapshots;
    for (int k = 0; k < count; ++k) {
        // Fifty ticks of 20 ms make the second between snapshots, so snapshot k has the price of
        // tick 50k when both replays start at the same time.
        const double mid = replayPrice(50 * qint64(k));
        QJsonArray bids;
        QJsonArray asks;
        for (int i = 1; i <= 20; ++i) {
            bids.append(level(mid - 0.25 * i, (13 * (k + i)) % 60 + 5));
            asks.append(level(mid + 0.25 * i, (29 * (k + i)) % 60 + 5));
        }
        snapshots.append(QJsonObject{{QStringLiteral("t"), double(startMs + 1000 * qint64(k))},
                                     {QStringLiteral("bids"), bids},
                                     {QStringLiteral("asks"), asks}});
    }
    return compact(QJsonObject{{QStringLiteral("symbol"), QLatin1String(kSymbol)},
                               {QStringLiteral("from"), double(from)},
                               {QStringLiteral("to"), double(to)},
                               {QStringLiteral("snapshots"), snapshots},
                               {QStringLiteral("count"), count},
                               {QStringLiteral("truncated"), false},
                               {QStringLiteral("clamped"), false}});
}

QJsonObject linearDepthBookFixture(double mid, double tick, double askBase, const QString& symbol)
{
    QJsonArray bids;
    QJsonArray asks;
    for (int i = 0; i < 40; ++i) {
        // Level 0 sits on mid itself, so the best bid is mid; the caller sets the spread through
        // askBase.
        bids.append(level(mid - i * tick, i + 25));
        asks.append(level(askBase + i * tick, i + 30));
    }
    return depthBook(symbol, bids, asks);
}

QJsonObject seededDepthBookFixture(double mid, double tick, double askBase, const QString& symbol, bool variant)
{
    // Each side has its own generator, so a wall drawn on one side does not shift the sizes on the
    // other.
    std::mt19937 bidDraws(variant ? 4242u : 1337u);
    std::mt19937 askDraws(variant ? 8585u : 2468u);
    QJsonArray bids;
    QJsonArray asks;
    for (int i = 0; i < 40; ++i) {
        const double bidPrice = mid - i * tick;
        const double askPrice = askBase + i * tick;
        double bidSize = seededSize(bidDraws, bidPrice);
        double askSize = seededSize(askDraws, askPrice);
        // These changes come after the draws and so leave later levels alone: a bid of 100 becomes
        // 33.
        if (variant && i == 2)
            bidSize = std::max(1.0, std::floor(bidSize / 3.0));
        if (variant && i == 1)
            askSize += 220.0;
        bids.append(level(bidPrice, bidSize));
        asks.append(level(askPrice, askSize));
    }
    return depthBook(symbol, bids, asks);
}

QJsonObject depthFixtureJson(double mid, int step)
{
    QJsonArray bids;
    QJsonArray asks;
    int size = 120;
    for (int i = 1; i <= 10; ++i) {
        // With step 4 the asks run from 120 to 165 and the bids from 100 to 145; a step of -1
        // keeps both sides flat.
        bids.append(level(mid - 0.25 * i, size - 20));
        asks.append(level(mid + 0.25 * i, size));
        size += step + 1;
    }
    return QJsonObject{{QStringLiteral("bids"), bids}, {QStringLiteral("asks"), asks}};
}

void barSeriesFixture(std::vector<EngineBar>& bars, qint64 startSeconds, int count, double base, double step)
{
    for (int i = 0; i < count; ++i) {
        const double wave = std::sin(0.7 * i);
        const double open = base + step * i + 4.0 * wave;
        // The sine enters the open with +4 and the close with -2, so a bar's close generally
        // differs from the next open.
        const double close = base + step * (i + 1) - 2.0 * wave;
        bars.push_back(EngineBar{startSeconds + 1800 * qint64(i), open, std::max(open, close) + 2.5,
                                 std::min(open, close) - 2.5, close,
                                 400.0 * std::sin(0.45 * i) + 1200.0 + 50.0 * (i % 5), 0.0, 0.0});
    }
}

void appendTickFixture(QJsonArray& ticks, qint64 ms, double price)
{
    ticks.append(QJsonObject{{QStringLiteral("t"), double(ms * 1000)},
                             {QStringLiteral("p"), price},
                             {QStringLiteral("s"), 2},
                             {QStringLiteral("side"), QStringLiteral("b")}});
}

QJsonObject econEventsFixture(const QDate& date, const char* name, const char* importance)
{
    return QJsonObject{{QStringLiteral("date"), date.toString(QStringLiteral("yyyy-MM-dd"))},
                       {QStringLiteral("name"), QString::fromLatin1(name)},
                       {QStringLiteral("importance"), QString::fromLatin1(importance)}};
}

bool writeWavFixture(const QString& path, double amplitude, int milliseconds, quint32 sampleRate)
{
    // Cut to whole samples: 100 ms at 22050 Hz gives 2205 samples and 4410 data bytes. A negative
    // length gives a header with no samples.
    const quint32 samples = quint32(qint64(std::max(milliseconds, 0)) * sampleRate / 1000);
    const quint32 dataBytes = samples * 2;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // writeRawData adds no length prefix, which the stream's string operators would put before the
    // tag.
    stream.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes.
    stream << quint32(dataBytes + 36);
    stream.writeRawData("WAVEfmt ", 8);
    // In order: format chunk size, PCM, one channel, sample rate, bytes per second, bytes per
    // sample frame, bits per sample. The casts fix the field widths.
    stream << quint32(16) << quint16(1) << quint16(1) << sampleRate << quint32(sampleRate * 2) << quint16(2) << quint16(16);
    stream.writeRawData("data", 4);
    stream << dataBytes;
    // The amplitude has to stay within -1 and 1, or the product leaves the 16-bit range.
    for (quint32 i = 0; i < samples; ++i)
        stream << qint16(std::sin(double(i) * 2.0 * M_PI * 440.0 / sampleRate) * amplitude * 32767.0);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace veltrane
