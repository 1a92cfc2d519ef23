// The Reg SHO threshold list as the shell docks it: a picked row's ticker goes to the dock's link group. Its list comes with the positioning panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class RegShoWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit RegShoWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Reg SHO"), engine, parent)
    {
    }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);
};

} // namespace veltrane
