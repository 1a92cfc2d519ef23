// The COT Report panel as the shell docks it; what it shows comes with the sector and FX panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CotReportWindow : public PendingLinkedEnginePanel {
    Q_OBJECT
public:
    explicit CotReportWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingLinkedEnginePanel(QStringLiteral("COT Report"), engine, parent)
    {
    }
};

} // namespace veltrane
