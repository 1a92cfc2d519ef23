// Fails to deliver as the shell docks them: a picked row's ticker goes to the dock's link group. The fails list comes with the positioning panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FtdWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit FtdWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("FTD"), engine, parent)
    {
    }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);
};

} // namespace veltrane
