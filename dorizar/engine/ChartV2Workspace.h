#pragma once

#include "engine/EngineCall.h"

#include <veltrane/chart_v2.h>

#include <QByteArray>
#include <QString>

namespace veltrane {

// The engine's chart computation for one chart response, read in place.
class ChartV2Workspace {
public:
    // Throws EngineError (code 100) on a bad argument or when the engine refuses the document.
    static ChartV2Workspace computeFromJson(const QString& symbol, const QByteArray& chartJson, double tickSize);

    const ChartV2Result* result() const noexcept { return record_.get(); }

private:
    explicit ChartV2Workspace(ChartV2Result* result) noexcept : record_(result) {}

    engine_call::OwnedRecord<ChartV2Result, &veltrane_chart_v2_free> record_;
};

} // namespace veltrane
