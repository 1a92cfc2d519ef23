// Short-volume heat as the shell docks it: a picked row's ticker goes to the dock's link group. Its data comes with the positioning panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ShortVolumeWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit ShortVolumeWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Short Heat"), engine, parent)
    {
    }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);
};

} // namespace veltrane
