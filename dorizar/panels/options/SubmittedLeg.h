// A leg submitted from the strategy builder, remembered so that its resting order can
// be marked at live chain mids.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

struct SubmittedLeg {
    QString symbol;  // the builder's symbol, upper-cased, at submission
    bool isCall = false;
    double listedStrike = 0.0;
    int64_t expiryStamp = 0;  // epoch seconds, the builder's stamp at submission
};

} // namespace veltrane
