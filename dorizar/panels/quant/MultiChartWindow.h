// The quad chart as the shell reaches it: the shared crosshair's horizontal fraction,
// which the shell writes and repaints after. The four tiles come with the quant panels.
#pragma once

#include "ui/PendingPanel.h"

#include <limits>

namespace veltrane {

class EngineHandle;
class SymbolBus;

class MultiChartWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit MultiChartWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                              QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Quad Chart"), parent), engine_(engine), symbolBus_(symbolBus)
    {
    }

    // NaN until the crosshair first moves.
    double crosshairFraction = std::numeric_limits<double>::quiet_NaN();

private:
    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
};

} // namespace veltrane
