#pragma once

// What a study plug-in reaches during compute: the callback table and the host's sink
// record behind the opaque VtSink, and the market binding through which the plug-in
// reads the book, tape and gamma of the chart's instrument from the study market feed.

#include "studies/Study.h"
#include "veltrane_study_sdk.h"
#include "voice/StudyMarketFeed.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane::studies {

// First word of a live sink; cleared the moment compute returns.
inline constexpr uint32_t kPluginSinkTag = 0x4b4e5356u;
// Written after the last slot of every series; a changed word means the plug-in wrote
// past its buffer. Not a NaN, so it can never be an honest "no value".
inline constexpr uint64_t kPluginGuardWord = 0x5a5aa5a55a5aa5a5ull;
inline constexpr std::size_t kPluginGuardWords = 16;

// A compute's view of the market: re-armed at the start of every compute, and the first
// ask of each stream fixes what the rest of that compute sees.
struct StudyMarketBinding {
    QString symbol;
    bool bound = false;

    bool depthTaken = false;
    int32_t depthStatus = VT_ERR_NO_DATA;
    int64_t depthAgeMs = -1;
    StudyMarketFeed::DepthSnapshot depth;
    std::vector<VtLevel> bids;
    std::vector<VtLevel> asks;

    bool tapeTaken = false;
    StudyMarketFeed::TapeSnapshot tape;
    std::vector<VtPrint> prints;

    bool gammaTaken = false;
    double spot = 0.0;
    StudyMarketFeed::GammaSnapshot gamma;
    std::vector<VtGammaLevel> strikes;
    std::vector<VtRefLine> lines;
};

// The host's record behind VtSink.
struct PluginSink {
    uint32_t tag = 0;
    uint32_t sequence = 0;
    StudyOutput* output = nullptr;
    uint64_t barCount = 0;
    StudyMarketBinding* binding = nullptr;
};

inline VtSink* asVtSink(PluginSink& sink)
{
    return reinterpret_cast<VtSink*>(&sink);
}

// The nine callbacks and two null words, `size` set.
VtSinkApi pluginSinkApi();

// Takes the calling thread's study symbol and forgets every snapshot, keeping the served
// arrays' capacity.
void rearmStudyMarketBinding(StudyMarketBinding& binding);

// For the market self-test: makes `symbol` (Latin-1) the calling thread's study symbol,
// leaves it so, and re-arms the binding.
void bindStudyMarketForTest(StudyMarketBinding& binding, const char* symbol);

// The terminal's version text that host_info reports.
QString pluginHostVersion();

} // namespace veltrane::studies
