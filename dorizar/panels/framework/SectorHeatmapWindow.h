// The sector heatmap as the shell docks it; the tiles themselves come with the overview
// panels, which read the seeded symbols' bars from the engine's registry.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class EngineHandle;
class SymbolBus;

class SectorHeatmapWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit SectorHeatmapWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                                 QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Sector Heatmap"), parent), engine_(engine), symbolBus_(symbolBus)
    {
    }

private:
    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
};

} // namespace veltrane
