#pragma once

// The largest contract-awards tape as the catalog builds it, at its minimum size. The
// fetch and the rows come later.

#include "ui/PendingPanel.h"

namespace veltrane {

class AwardTapeWindow : public PendingEndpointPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 380;
    static constexpr int kMinimumHeight = 290;

    AwardTapeWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle, QWidget* parent = nullptr)
        : PendingEndpointPanel(engine, endpoint, bigTitle, parent)
    {
        setMinimumSize(kMinimumWidth, kMinimumHeight);
    }
};

} // namespace veltrane
