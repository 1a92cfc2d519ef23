/*
 * Rejects an empty scanner document, passes the text to the engine, and wraps the returned record
 * in an object that releases it.
 */
#include "engine/ScannerV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kScannerV2Operation = "ScannerV2Workspace::computeFromJson";
}

ScannerV2Workspace ScannerV2Workspace::computeFromJson(const QByteArray& scannerJson)
{
    engine_call::requireText(kScannerV2Operation, scannerJson, "scanner JSON");
    return ScannerV2Workspace(
        engine_call::requireRecord(veltrane_scanner_v2_compute(scannerJson.constData()), kScannerV2Operation));
}

} // namespace veltrane
