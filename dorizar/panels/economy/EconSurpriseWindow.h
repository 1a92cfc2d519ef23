// The Econ Surprise panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class EconSurpriseWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit EconSurpriseWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Econ Surprise"), engine, parent)
    {
    }
};

} // namespace veltrane
