// The chart menu's entries for the written readouts at the pointer: "Autopsy This Bar…"
// for the bar under it and "Price Dossier at %1…" for the price under it.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QMenu;
class QObject;

namespace veltrane {

class ChartReadoutEntries {
public:
    struct Opens {
        std::function<void(int64_t barIndex)> autopsy;
        std::function<void(double price)> dossier;
    };
    // The autopsy entry for a bar at or above 0, the dossier's for a price above 0 (worded
    // in the symbol's price format); nothing else. The triggers live as long as `context`.
    static void add(QMenu* menu, int64_t barIndex, double price, const QString& symbol, QObject* context,
                    const Opens& opens);
};

} // namespace veltrane
