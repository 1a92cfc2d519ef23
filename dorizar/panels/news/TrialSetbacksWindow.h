#pragma once

// Clinical trials terminated or suspended, as the catalog builds it. The feed and the
// rows come later.

#include "ui/PendingPanel.h"

namespace veltrane {

class TrialSetbacksWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit TrialSetbacksWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Trial Setbacks"), engine, parent)
    {
    }
};

} // namespace veltrane
