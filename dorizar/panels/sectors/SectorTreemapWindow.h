// The Sectors panel as the shell docks it; what it shows comes with the sector and FX panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SectorTreemapWindow : public PendingSymbolPanel {
    Q_OBJECT
public:
    explicit SectorTreemapWindow(SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingSymbolPanel(QStringLiteral("Sectors"), symbolBus, parent)
    {
    }
};

} // namespace veltrane
