// The IPO pipeline as the shell docks it: a picked row's ticker goes to the dock's link group. Its filings list comes with the news panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class IpoPipelineWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit IpoPipelineWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("IPO Pipeline"), engine, parent)
    {
    }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);
};

} // namespace veltrane
