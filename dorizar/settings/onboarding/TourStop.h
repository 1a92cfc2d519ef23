#pragma once

#include <QString>

namespace veltrane {

// One card of the guided tour: the panel it points at (an empty key points at none and
// draws no ring), its texts and whether it shows the SYMBOL row.
struct TourStop {
    QString panelKey;
    QString title;
    QString body;
    // The card's extra button; empty hides it.
    QString actionLabel;
    bool showSymbolRow = false;
};

} // namespace veltrane
