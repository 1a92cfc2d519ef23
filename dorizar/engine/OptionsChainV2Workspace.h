#pragma once

#include "engine/EngineCall.h"

#include <veltrane/options_chain_v2.h>

#include <QByteArray>
#include <QString>

namespace veltrane {

using ChainRow = OptionsChainV2Row;

// The engine's options-chain rows for one chain document, read in place.
class OptionsChainV2Workspace {
public:
    // Throws EngineError (code 100) on a bad argument or when the engine refuses the document.
    static OptionsChainV2Workspace computeFromJson(const QString& symbol, const QByteArray& chainJson);

    const OptionsChainV2Result* result() const noexcept { return record_.get(); }

    qint64 expirySecs() const noexcept { return record_.get()->expiry_unix_s; }
    double spot() const noexcept { return record_.get()->underlying_price; }
    double atmIv() const noexcept { return record_.get()->atm_iv; }
    qint64 lastUpdatedMs() const noexcept { return record_.get()->last_updated_ms; }
    const ChainRow* rows() const noexcept { return record_.get()->rows; }
    quint64 rowCount() const noexcept { return record_.get()->row_count; }

private:
    explicit OptionsChainV2Workspace(OptionsChainV2Result* result) noexcept : record_(result) {}

    engine_call::OwnedRecord<OptionsChainV2Result, &veltrane_options_chain_v2_free> record_;
};

} // namespace veltrane
