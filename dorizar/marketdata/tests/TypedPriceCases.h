// One price per instrument kind, as a trader types it between two ticks and as every price
// box must land and show it. The perpetuals' ticks come from master records: note them first.
#pragma once

#include "marketdata/InstrumentCatalogue.h"

#include <QString>

namespace veltrane::test {

struct TypedPriceCase {
    const char* name;
    const char* symbol;
    double price;         // on the instrument's tick
    const char* shown;    // as a price box shows it
    double tick;
    const char* offGrid;  // typed between two ticks
    double snapped;       // where that lands
};

inline constexpr TypedPriceCase kTypedPriceCases[] = {
    {"index future", "ES", 7500.25, "7500.25", 0.25, "7500.3", 7500.25},
    {"bond future in 32nds", "ZN", 110.515625, "110'16+", 1.0 / 64, "110.52", 110.515625},
    {"euro future", "6E", 1.08525, "1.08525", 0.00005, "1.08527", 1.08525},
    {"yen future", "6J", 0.0066655, "0.0066655", 0.0000005, "0.0066657", 0.0066655},
    {"crude", "CL", 71.43, "71.43", 0.01, "71.434", 71.43},
    {"bitcoin perpetual", "BTC-PERP", 64847.5, "64847.50", 0.5, "64847.7", 64847.5},
    {"ether perpetual", "ETH-PERP", 2132.45, "2132.45", 0.05, "2132.47", 2132.45},
    {"stock", "AAPL", 187.43, "187.43", 0.01, "187.434", 187.43},
    {"option", "ES_CALL_7450", 12.35, "12.35", 0.05, "12.37", 12.35},
};

inline void noteTypedPriceRecords()
{
    InstrumentCatalogue::instance().noteMasterRecord(QStringLiteral("BTC-PERP"), 0.5);
    InstrumentCatalogue::instance().noteMasterRecord(QStringLiteral("ETH-PERP"), 0.05);
}

} // namespace veltrane::test
