// Inflating a venue's gzip frame (target >= 100 MB/s of output), and one book
// update plus its 40-a-side emission, which must not slow down as the stored
// book grows from 40 to 10,000 levels a side.
#include "BenchQtApp.h"

#include "brokers/CryptoDepthSession.h"
#include "brokers/CryptoVenueJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <zlib.h>

namespace veltrane {
namespace {

QByteArray gzip(const QByteArray& plain)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// An HTX-like depth frame of `levels` levels a side.
QByteArray depthFrame(int levels)
{
    QJsonArray bids;
    QJsonArray asks;
    for (int i = 0; i < levels; ++i) {
        bids.append(QJsonArray{37000.0 - 0.1 * i, 1.0 + 0.001 * i});
        asks.append(QJsonArray{37000.1 + 0.1 * i, 2.0 + 0.001 * i});
    }
    const QJsonObject tick{{"bids", bids}, {"asks", asks}, {"mrid", 1234567890.0}, {"version", 42}};
    return QJsonDocument(QJsonObject{{"ch", "market.BTC-USDT.depth.step0"}, {"ts", 1700000000000.0}, {"tick", tick}})
        .toJson(QJsonDocument::Compact);
}

void BM_InflateFrame(benchmark::State& state)
{
    const QByteArray plain = depthFrame(int(state.range(0)));
    const QByteArray frame = gzip(plain);
    for (auto _ : state) {
        QByteArray out = inflateFrame(frame);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * plain.size());
}
BENCHMARK(BM_InflateFrame)->Arg(20)->Arg(150)->Arg(2000);

// One 50-level delta on a book that holds `range(0)` levels a side, then the emission.
void BM_ApplyAndEmit(benchmark::State& state)
{
    bench::ensureCoreApp();
    CryptoDepthSession session;
    QObject::connect(&session, &CryptoDepthSession::marketDepthReceived, &session,
                     [](const QString&, const QJsonObject& depth) { benchmark::DoNotOptimize(depth); });
    const int stored = int(state.range(0));
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
    for (int i = 0; i < stored; ++i) {
        bids.append({37000.0 - 0.5 * i, 1.0});
        asks.append({37000.5 + 0.5 * i, 1.0});
    }
    session.applyLevels("BTCUSDT", bids, asks, true);

    // Alternating sizes keep every level present, so the book stays the same size.
    QList<CryptoLevel> deltaBids[2];
    QList<CryptoLevel> deltaAsks[2];
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 50; ++i) {
            deltaBids[k].append({37000.0 - 0.5 * i, 1.0 + k});
            deltaAsks[k].append({37000.5 + 0.5 * i, 1.0 + k});
        }
    }
    int turn = 0;
    for (auto _ : state) {
        session.applyLevels("BTCUSDT", deltaBids[turn], deltaAsks[turn], false);
        session.emitDepth("BTCUSDT");
        turn ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyAndEmit)->Arg(40)->Arg(10000);

} // namespace
} // namespace veltrane
