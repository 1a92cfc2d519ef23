// What the ladder's book guards remember between books: when books came and from whom,
// the last ordering key, runs of crossed and backward books, and which warnings were
// already logged.
#pragma once

#include "marketdata/DepthBook.h"

#include <cstdint>

namespace veltrane {

struct DomBookGuards {
    int64_t lastBookMs = 0;
    int64_t lastDepthMs = 0;
    int64_t brokerDepthUntilMs = 0;
    int crossedRun = 0;
    DepthStampKind lastKeyKind = DepthStampKind::None;
    int64_t lastKeyValue = 0;
    bool haveLastKey = false;
    bool lastKeyBrokerDirect = false;
    int backwardRun = 0;
    uint64_t outOfOrderDrops = 0;
    bool warnedCrossed = false;
    bool warnedOutOfOrder = false;
    bool warnedNoKey = false;
    bool warnedBackwardRebase = false;
    // The harness's book ageing, read once; -1 not read yet.
    int64_t staleAgeMs = -1;
};

} // namespace veltrane
