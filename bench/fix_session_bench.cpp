// Sending one order frame on a live session: taking the MsgSeqNum (the store is
// written whole and synced before the frame is built), re-stamping, the socket write
// and the ledger entry. The peer is a local server that answers the Logon and reads.
#include "fix/FixSession.h"
#include "fix/FixWire.h"

#include "BenchFixPeer.h"
#include "BenchQtApp.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using veltrane::FixSession;

void BM_FixSendOrderFrame(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    const bool inMemory = state.range(0) != 0;
    state.SetLabel(veltrane::bench::storeLabel(inMemory));
    const auto folder = veltrane::bench::storeFolder(inMemory);
    veltrane::bench::LogonPeer peer;
    FixSession session(peer.sessionConfig(*folder));
    session.connectToBroker();
    if (!veltrane::bench::waitUntil([&] { return session.state() == FixSession::Online; })) {
        state.SkipWithError("the session did not come online");
        return;
    }
    const QByteArray frame = veltrane::buildFixFrame(
        "D", {{49, "VELTRANE"}, {56, "BROKER"}, {34, "7"}, {52, "20260807-12:00:00.000"}, {11, "veltrane-000001"},
              {55, "ESZ6"}, {54, "1"}, {60, "20260807-12:00:00.000"}, {38, "2"}, {40, "2"}, {44, "5000"},
              {59, "0"}});
    int64_t sent = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.sendOrderFrame(frame, "veltrane-000001"));
        if (++sent % 256 == 0)
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_FixSendOrderFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
