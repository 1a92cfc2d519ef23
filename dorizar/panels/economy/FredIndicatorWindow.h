#pragma once

// The single-series indicator panel as the catalog builds it. Fetching and painting
// the series come later.

#include "ui/PendingPanel.h"

namespace veltrane {

class FredIndicatorWindow : public PendingEndpointPanel {
    Q_OBJECT
public:
    FredIndicatorWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle, QWidget* parent = nullptr)
        : PendingEndpointPanel(engine, endpoint, bigTitle, parent)
    {
    }
};

} // namespace veltrane
