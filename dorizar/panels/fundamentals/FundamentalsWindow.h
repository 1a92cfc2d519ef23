// The Fundamentals panel as the shell docks it; what it shows comes with the company fundamentals panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FundamentalsWindow : public PendingLinkedEnginePanel {
    Q_OBJECT
public:
    explicit FundamentalsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingLinkedEnginePanel(QStringLiteral("Fundamentals"), engine, parent)
    {
    }
};

} // namespace veltrane
