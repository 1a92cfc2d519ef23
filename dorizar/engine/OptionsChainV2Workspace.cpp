#include "engine/OptionsChainV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kOptionsChainV2Operation = "OptionsChainV2Workspace::computeFromJson";
}

OptionsChainV2Workspace OptionsChainV2Workspace::computeFromJson(const QString& symbol, const QByteArray& chainJson)
{
    const QByteArray symbolUtf8 = engine_call::requireSymbol(kOptionsChainV2Operation, symbol);
    engine_call::requireText(kOptionsChainV2Operation, chainJson, "chain JSON");
    return OptionsChainV2Workspace(engine_call::requireRecord(
        veltrane_options_chain_v2_compute(symbolUtf8.constData(), chainJson.constData()), kOptionsChainV2Operation));
}

} // namespace veltrane
