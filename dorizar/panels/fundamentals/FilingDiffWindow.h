// The 10-K Diff panel as the shell docks it; what it shows comes with the company fundamentals panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FilingDiffWindow : public PendingLinkedEnginePanel {
    Q_OBJECT
public:
    explicit FilingDiffWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingLinkedEnginePanel(QStringLiteral("10-K Diff"), engine, parent)
    {
    }
};

} // namespace veltrane
