// The News Alerter panel as the shell docks it; what it shows comes with the trade planning tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class NewsAlerterWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit NewsAlerterWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("News Alerter"), parent)
    {
    }
};

} // namespace veltrane
