#pragma once

// Labour turnover (openings, hires, quits and the vacancy-to-unemployment ratio), as the
// catalog builds it. The fetch and the Beveridge view come later.

#include "ui/PendingPanel.h"

namespace veltrane {

class JoltsWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit JoltsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Labor Turnover"), engine, parent)
    {
    }
};

} // namespace veltrane
