#pragma once

#include "engine/EngineCall.h"

#include <veltrane/scanner_v2.h>

#include <QByteArray>

namespace veltrane {

// The engine's scanner rows and breadth counts for one scanner document, read in place.
class ScannerV2Workspace {
public:
    // Throws EngineError (code 100) on an empty document or when the engine refuses it.
    static ScannerV2Workspace computeFromJson(const QByteArray& scannerJson);

    const ScannerV2Result* result() const noexcept { return record_.get(); }

private:
    explicit ScannerV2Workspace(ScannerV2Result* result) noexcept : record_(result) {}

    engine_call::OwnedRecord<ScannerV2Result, &veltrane_scanner_v2_free> record_;
};

} // namespace veltrane
