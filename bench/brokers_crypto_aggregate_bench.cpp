// The cross-venue merge: three venues of 150 levels a side into 40 one-dollar
// buckets a side, one pass over every level.
#include "brokers/CryptoDepthAggregator.h"

#include <benchmark/benchmark.h>

namespace veltrane::aggregate_bench {
namespace {

QList<VenueDepth> threeVenues()
{
    QList<VenueDepth> books;
    for (int venue = 0; venue < 3; ++venue) {
        VenueDepth book{CryptoDepthVenue(venue), {}, {}};
        for (int i = 0; i < 150; ++i) {
            book.bids.append({43000.0 - 0.1 * i - 0.03 * venue, 0.5 + 0.01 * i});
            book.asks.append({43000.5 + 0.1 * i + 0.03 * venue, 0.5 + 0.01 * i});
        }
        books.append(book);
    }
    return books;
}

void BM_CryptoAggregatorMerge3x150(benchmark::State& state)
{
    const QList<VenueDepth> books = threeVenues();
    const double bucket = CryptoDepthAggregator::autoBucket(43000.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(CryptoDepthAggregator::mergeDepth(books, bucket));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CryptoAggregatorMerge3x150)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane::aggregate_bench
