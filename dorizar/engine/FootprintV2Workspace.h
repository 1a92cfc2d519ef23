#pragma once

#include "engine/EngineCall.h"

#include <veltrane/footprint_v2.h>

#include <QByteArray>
#include <QString>

namespace veltrane {

// The engine's footprint computation for one chart response, read in place.
class FootprintV2Workspace {
public:
    // Throws EngineError (code 100) on a bad argument or when the engine refuses the document.
    static FootprintV2Workspace computeFromJson(const QString& symbol, const QByteArray& chartJson, double tickSize);

    const FootprintV2Result* result() const noexcept { return record_.get(); }

private:
    explicit FootprintV2Workspace(FootprintV2Result* result) noexcept : record_(result) {}

    engine_call::OwnedRecord<FootprintV2Result, &veltrane_footprint_v2_free> record_;
};

} // namespace veltrane
