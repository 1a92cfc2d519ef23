// Every order frame is re-stamped on its way out and every inbound message is parsed
// once: restampMsgSeqNum of a 200-byte frame should stay within 0.5 us, parseFixFields
// of a 20-tag ExecutionReport within 1.5 us.
#include "fix/FixWire.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using veltrane::FixFieldList;

// A NewOrderSingle padded by its Text to 200 bytes.
QByteArray orderFrame()
{
    const FixFieldList head = {{49, "VELTRANE"}, {56, "BROKER"}, {34, "1"}, {52, "20260807-12:00:00.000"},
                               {11, "veltrane-000001"}, {55, "ES"}, {54, "1"}, {38, "2"}, {40, "2"},
                               {44, "5000.25"}, {59, "0"}, {60, "20260807-12:00:00.000"}};
    const qsizetype unpadded = veltrane::buildFixFrame("D", head).size() + 4; // "58=" and SOH
    FixFieldList fields = head;
    fields.append({58, QByteArray(200 - unpadded, 'x')});
    return veltrane::buildFixFrame("D", fields);
}

// An ExecutionReport fill with 20 fields in all.
QByteArray executionReport()
{
    return veltrane::buildFixFrame(
        "8", {{49, "BROKER"}, {56, "VELTRANE"}, {34, "1042"}, {52, "20260807-12:00:00.123"}, {37, "ord-77"},
              {11, "veltrane-000001"}, {17, "exec-9001"}, {150, "F"}, {39, "2"}, {55, "ES"}, {54, "1"}, {38, "2"},
              {32, "2"}, {31, "5000.25"}, {14, "2"}, {6, "5000.25"}});
}

void BM_FixRestampMsgSeqNum(benchmark::State& state)
{
    const QByteArray frame = orderFrame();
    uint64_t seqNum = 100000;
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::restampMsgSeqNum(frame, ++seqNum));
    state.SetBytesProcessed(state.iterations() * frame.size());
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_FixRestampMsgSeqNum);

void BM_FixParseFields(benchmark::State& state)
{
    const QByteArray frame = executionReport();
    qsizetype tags = 0;
    for (auto _ : state) {
        const veltrane::FixFields fields = veltrane::parseFixFields(frame);
        tags = fields.size();
        benchmark::DoNotOptimize(fields.view(150).data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["tags"] = static_cast<double>(tags);
}
BENCHMARK(BM_FixParseFields);

} // namespace
