// The penny scanner as the shell docks it: a picked row's ticker goes to the dock's link group. Its scans come with the market boards.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class PennyScannerWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit PennyScannerWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Penny Scanner"), engine, parent)
    {
    }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);
};

} // namespace veltrane
