#pragma once

#include <QString>

namespace veltrane {

// The live route attached to the order ticket, as the ticket and both of its receivers see it.
struct OrderRoute {
    bool live = false;
    bool canBracket = true;
    bool routesEntries = false;
    QString name;  // "Rithmic", "FIX" or empty
    QString bracketReason;
    QString entryReason;
};

// The route a Rithmic order plant (with or without a complete identity) and a FIX session
// in the given states attach: Rithmic first, and no live route without either.
OrderRoute describeOrderRoute(bool rithmicOrderPlantUp, bool rithmicIdentityComplete, bool fixOnline);

} // namespace veltrane
