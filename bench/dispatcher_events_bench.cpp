// Engine events per second from a worker thread through EventDispatcher to the
// GUI thread, one signal per event (nothing is coalesced): the road of every
// "ibkr.market_depth" event.
#include "BenchQtApp.h"

#include "engine/EventDispatcher.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <string>
#include <thread>

namespace veltrane {
namespace {

std::string dispatcherDepthPayload(int levels)
{
    std::string out = R"({"symbol":"AAPL","exchange":"","bids":[)";
    for (int i = 0; i < levels; ++i)
        out += (i ? "," : "") + std::string(R"({"price":189.5,"size":100,"orders":0})");
    out += R"(],"asks":[)";
    for (int i = 0; i < levels; ++i)
        out += (i ? "," : "") + std::string(R"({"price":189.51,"size":200,"orders":0})");
    out += R"(],"cleared":false})";
    return out;
}

void BM_DispatcherEventsToGuiThread(benchmark::State& state)
{
    bench::ensureCoreApp();
    EventDispatcher dispatcher;
    const std::string payload = dispatcherDepthPayload(int(state.range(0)));
    constexpr int kBatch = 2000;
    int delivered = 0;
    QEventLoop loop;
    QObject::connect(&dispatcher, &EventDispatcher::unknownEvent, &loop, [&](const QString&, const QByteArray&) {
        if (++delivered == kBatch)
            loop.quit();
    });

    for (auto _ : state) {
        delivered = 0;
        std::thread engine([&] {
            for (int i = 0; i < kBatch; ++i)
                EventDispatcher::engineCallback("ibkr.market_depth", reinterpret_cast<const uint8_t*>(payload.data()),
                                                payload.size(), nullptr);
        });
        loop.exec();
        engine.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_DispatcherEventsToGuiThread)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
