// The catalyst feed as the shell docks it: a picked event's ticker goes to the dock's link group. The feed comes with the news panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CatalystFeedWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit CatalystFeedWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Catalysts"), engine, parent)
    {
    }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);
};

} // namespace veltrane
