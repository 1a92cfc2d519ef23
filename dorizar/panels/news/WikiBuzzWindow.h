// The Wiki Buzz panel as the shell docks it; what it shows comes with the news and calendar panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class WikiBuzzWindow : public PendingLinkedEnginePanel {
    Q_OBJECT
public:
    explicit WikiBuzzWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingLinkedEnginePanel(QStringLiteral("Wiki Buzz"), engine, parent)
    {
    }
};

} // namespace veltrane
