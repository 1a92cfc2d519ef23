#pragma once

// The recent-filings tape as the catalog builds it, at its minimum size. The fetch and
// the rows come later.

#include "ui/PendingPanel.h"

namespace veltrane {

class EdgarTapeWindow : public PendingEndpointPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 290;

    EdgarTapeWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle, QWidget* parent = nullptr)
        : PendingEndpointPanel(engine, endpoint, bigTitle, parent)
    {
        setMinimumSize(kMinimumWidth, kMinimumHeight);
    }
};

} // namespace veltrane
