// Trading halts as the shell docks them: a picked halt's ticker goes to the dock's link group. The halt feed comes with the news panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class HaltsWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit HaltsWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Halts"), engine, parent)
    {
    }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);
};

} // namespace veltrane
