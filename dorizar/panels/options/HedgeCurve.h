// The dealer hedge tape's curve: the dealer-gamma projection grid of one symbol, a price
// with the dealer gamma at each, from which the tape reads the model-implied hedging for
// a move between two prices.
#pragma once

#include <QList>

namespace veltrane {

struct HedgeCurve {
    QList<double> prices; // ascending
    QList<double> gamma;  // one value per price

    // Every reader asks this first and treats a failing curve as having no grid: at least
    // two points, and a value at both ends of every interval. Only the counts are read.
    bool isValid() const
    {
        const qsizetype n = prices.size();
        return n >= 2 && gamma.size() == n;
    }
};

} // namespace veltrane
