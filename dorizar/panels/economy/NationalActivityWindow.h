// The Natl Activity panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class NationalActivityWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit NationalActivityWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Natl Activity"), engine, parent)
    {
    }
};

} // namespace veltrane
