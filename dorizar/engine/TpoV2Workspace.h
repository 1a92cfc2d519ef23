#pragma once

#include "engine/EngineCall.h"

#include <veltrane/tpo_v2.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

// The engine's market profiles of the last sessions of one chart response, read in place.
class TpoV2Workspace {
public:
    // The TPO result layout these declarations were written for.
    static constexpr int32_t kLayoutVersion = VELTRANE_TPO_V2_LAYOUT_VERSION;

    // One session of the result, oldest first; only the newest has isLast.
    struct SessionEntry {
        const TpoV2Session* session;
        bool isLast;
    };

    // Throws EngineError (code 100) on a layout mismatch, a bad argument, or
    // when the engine refuses the document. A negative sessionMode reaches the engine as 0.
    static TpoV2Workspace computeFromJson(const QString& symbol, const QByteArray& chartJson, double tickSize,
                                          int32_t numSessions, float profileHeightPx, float minRowHeightPx,
                                          int32_t sessionMode);

    // Throws the layout-mismatch EngineError unless the engine reports kLayoutVersion.
    static void requireLayoutVersion(int32_t engineVersion);

    const TpoV2Result* result() const noexcept { return record_.get(); }
    // Points into result(): valid exactly as long as this object.
    const std::vector<SessionEntry>& sessions() const noexcept { return sessions_; }

private:
    explicit TpoV2Workspace(TpoV2Result* result);

    engine_call::OwnedRecord<TpoV2Result, &veltrane_tpo_v2_free> record_;
    std::vector<SessionEntry> sessions_;
};

} // namespace veltrane
