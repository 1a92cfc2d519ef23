// The stat-arb scanner as the shell docks it: a picked pair asks for the spread chart.
// Its scan comes with the quant panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class StatArbScannerWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit StatArbScannerWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Stat-Arb"), engine, parent)
    {
    }

signals:
    void pairSelected(const QString& symA, const QString& symB);
};

} // namespace veltrane
