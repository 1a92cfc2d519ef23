// The Daily Briefing panel as the shell docks it; what it shows comes with the briefings.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class DailyBriefingWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit DailyBriefingWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Daily Briefing"), engine, parent)
    {
    }
};

} // namespace veltrane
