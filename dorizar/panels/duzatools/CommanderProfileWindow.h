// The commander profile as the shell docks it: made with its parent only, nothing to show yet.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CommanderProfileWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit CommanderProfileWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Commander Profile"), parent)
    {
    }
};

} // namespace veltrane
