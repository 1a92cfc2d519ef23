// The ladder's order ticket: whether clicks trade, the size, the bracket and its preset,
// and the gates the shell sets over it.
#pragma once

#include <QString>

namespace veltrane {

struct DomTicket {
    bool armed = false;
    bool riskLockout = false;
    bool zorevavEnabled = true;
    int qty = 1;
    QString modeLabel = QStringLiteral("PAPER");
    int tpTicks = 0;
    int slTicks = 0;
    int bracketMode = 0;
    int bracketPresetIndex = 0;
    bool hedgingAllowed = false;
};

} // namespace veltrane
