/*
 * Computes a TPO result through the engine and lists its sessions. The layout and the arguments
 * are checked first, then the engine's record goes to the constructor, which builds a list of
 * pointers into it.
 */
#include "engine/TpoV2Workspace.h"

#include "engine/EngineError.h"

#include <algorithm>

namespace veltrane {

namespace {

constexpr const char* kTpoV2Operation = "TpoV2Workspace::computeFromJson";

// Asked once per process: the engine library cannot change under a running desktop.
int32_t engineLayoutVersion()
{
    static const int32_t version = veltrane_tpo_v2_abi_version();
    return version;
}

void requireNumSessions(int32_t numSessions)
{
    if (numSessions < 1)
        engine_call::refuse(kTpoV2Operation, QStringLiteral("numSessions must be >= 1"));
}

} // namespace

void TpoV2Workspace::requireLayoutVersion(int32_t engineVersion)
{
    if (engineVersion == kLayoutVersion)
        return;
    throw EngineError(
        engine_call::kWrapperFailure,
        QStringLiteral("%1: engine-ffi TPO V2 ABI mismatch (header v%2, binary v%3) — rebuild the "
                       "engine's C-interface library (veltrane_engine) before the desktop")
            .arg(QLatin1String(kTpoV2Operation), QString::number(kLayoutVersion), QString::number(engineVersion)));
}

TpoV2Workspace TpoV2Workspace::computeFromJson(const QString& symbol, const QByteArray& chartJson, double tickSize,
                                               int32_t numSessions, float profileHeightPx, float minRowHeightPx,
                                               int32_t sessionMode)
{
    // The layout comes first because the constructor reads session_count and sessions through the
    // header's declarations; with another layout it would read the wrong bytes.
    requireLayoutVersion(engineLayoutVersion());
    engine_call::requireTickSize(kTpoV2Operation, tickSize);
    requireNumSessions(numSessions);
    const QByteArray symbolUtf8 = engine_call::requireSymbol(kTpoV2Operation, symbol);
    engine_call::requireText(kTpoV2Operation, chartJson, "chart JSON");
    // numSessions cannot wrap in the cast because values below 1 were refused above. sessionMode
    // is clamped first, so -1 becomes 0 and not 4294967295.
    TpoV2Result* const result = engine_call::requireRecord(
        veltrane_tpo_v2_compute(symbolUtf8.constData(), chartJson.constData(), tickSize, uint32_t(numSessions),
                                profileHeightPx, minRowHeightPx, uint32_t(std::max(sessionMode, 0))),
        kTpoV2Operation);
    return TpoV2Workspace(result);
}

TpoV2Workspace::TpoV2Workspace(TpoV2Result* result) : record_(result)
{
    const uint64_t count = result->session_count;
    sessions_.reserve(count);
    // With three sessions, i + 1 == count holds only at i = 2; with none, the list stays empty.
    for (uint64_t i = 0; i < count; ++i)
        sessions_.push_back({&result->sessions[i], i + 1 == count});
}

} // namespace veltrane
