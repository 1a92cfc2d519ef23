// The Slicer panel as the shell docks it; what it shows comes with the trade planning tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class TwapSlicerWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit TwapSlicerWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Slicer"), parent)
    {
    }
};

} // namespace veltrane
