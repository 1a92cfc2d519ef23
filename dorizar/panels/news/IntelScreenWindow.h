// The intel screen as the shell docks it: a picked row's ticker goes to the dock's link group. Its screen comes with the news panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class IntelScreenWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit IntelScreenWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Intel Screen"), engine, parent)
    {
    }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);
};

} // namespace veltrane
