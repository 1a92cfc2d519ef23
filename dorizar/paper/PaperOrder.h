#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

// One resting paper order.
struct PaperOrder {
    int64_t id = 0;
    QString symbol;
    bool buy = false;
    int qty = 0;
    double price = 0.0;
    bool stop = false;
    double takeProfit = 0.0;  // absolute price, 0 none
    double stopLoss = 0.0;    // absolute price, 0 none
    uint64_t groupId = 0;     // bracket group, 0 none
    bool bracketChild = false; // the take-profit or stop leg of a bracket group
    QString kind;              // "MKT", "LMT" or "STP"

    bool operator==(const PaperOrder&) const = default;
};

} // namespace veltrane
