/*
 * Checks the symbol and tape text, has the engine compute the prints, and owns the result.
 */
#include "engine/TimeSalesV2Workspace.h"

#include <cstddef>

namespace veltrane {

namespace {
constexpr const char* kTimeSalesV2Operation = "TimeSalesV2Workspace::computeFromJson";
}

TimeSalesV2Workspace TimeSalesV2Workspace::computeFromJson(const QString& symbol, const QByteArray& tapeJson)
{
    // A named local keeps the UTF-8 bytes alive, so constData() stays valid during the engine
    // call.
    const QByteArray symbolUtf8 = engine_call::requireSymbol(kTimeSalesV2Operation, symbol);
    engine_call::requireText(kTimeSalesV2Operation, tapeJson, "tape JSON");
    return TimeSalesV2Workspace(engine_call::requireRecord(
        veltrane_time_sales_v2_compute(symbolUtf8.constData(), tapeJson.constData()), kTimeSalesV2Operation));
}

void TimeSalesV2Workspace::release(TimeSalesV2Result* result)
{
    // Stops the build if the two records ever hold engine_private at different offsets, because
    // the cast below relies on that match.
    static_assert(offsetof(TimeSalesV2Result, engine_private) == offsetof(OptionsChainV2Result, engine_private));
    veltrane_options_chain_v2_free(reinterpret_cast<OptionsChainV2Result*>(result));
}

} // namespace veltrane
