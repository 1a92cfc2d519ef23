#pragma once

// The metrics list of one backend path as the shell docks it: it keeps its path, heading
// and refresh interval. Fetching, the timer and painting come later.

#include "ui/PendingPanel.h"

namespace veltrane {

class MetricsPanelWindow : public PendingEndpointPanel {
    Q_OBJECT
public:
    MetricsPanelWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle, int refreshIntervalMs,
                       QWidget* parent = nullptr)
        : PendingEndpointPanel(engine, endpoint, bigTitle, parent), refreshIntervalMs_(refreshIntervalMs)
    {
    }

    int refreshIntervalMs() const { return refreshIntervalMs_; }

private:
    int refreshIntervalMs_;
};

} // namespace veltrane
