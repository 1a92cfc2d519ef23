// The News Feed panel as the shell docks it; what it shows comes with the news and calendar panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class NewsFeedWindow : public PendingSymbolPanel {
    Q_OBJECT
public:
    explicit NewsFeedWindow(SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingSymbolPanel(QStringLiteral("News Feed"), symbolBus, parent)
    {
    }
};

} // namespace veltrane
