#pragma once

#include "engine/EngineCall.h"

#include <veltrane/time_sales_v2.h>

#include <QByteArray>
#include <QString>

namespace veltrane {

// The engine's time-and-sales prints and summary for one tape document, read in place.
class TimeSalesV2Workspace {
public:
    // Throws EngineError (code 100) on a bad argument or when the engine refuses the document.
    static TimeSalesV2Workspace computeFromJson(const QString& symbol, const QByteArray& tapeJson);

    const TimeSalesV2Result* result() const noexcept { return record_.get(); }

private:
    explicit TimeSalesV2Workspace(TimeSalesV2Result* result) noexcept : record_(result) {}

    // The engine has no release of its own for this kind: the options-chain
    // release finds the shared tail at the same offset.
    static void release(TimeSalesV2Result* result);

    engine_call::OwnedRecord<TimeSalesV2Result, &TimeSalesV2Workspace::release> record_;
};

} // namespace veltrane
