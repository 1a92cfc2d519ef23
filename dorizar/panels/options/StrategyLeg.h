// One leg of a strategy as the builder prices and submits it.
#pragma once

#include <QString>

namespace veltrane {

struct StrategyLeg {
    QString type;               // "Call" or "Put"
    QString side;               // "Long" or "Short"
    double strike = 0.0;        // in the symbol's price units; the scaled listed strike once live-priced
    double listedStrike = 0.0;  // as listed in the options underlying's chain; 0 when not chain-priced
    int qty = 1;
    double premium = 0.0;       // one unit: the live chain mid or the theoretical premium
};

} // namespace veltrane
