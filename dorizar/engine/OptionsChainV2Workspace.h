#pragma once

#include "engine/EngineCall.h"

#include <veltrane/options_chain_v2.h>

#include <QByteArray>
#include <QString>

namespace veltrane {

// The engine's options-chain rows for one chain document, read in place.
class OptionsChainV2Workspace {
public:
    // Throws EngineError (code 100) on a bad argument or when the engine refuses the document.
    static OptionsChainV2Workspace computeFromJson(const QString& symbol, const QByteArray& chainJson);

    const OptionsChainV2Result* result() const noexcept { return record_.get(); }

private:
    explicit OptionsChainV2Workspace(OptionsChainV2Result* result) noexcept : record_(result) {}

    engine_call::OwnedRecord<OptionsChainV2Result, &veltrane_options_chain_v2_free> record_;
};

} // namespace veltrane
