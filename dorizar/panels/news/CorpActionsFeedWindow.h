// The day's corporate actions as the shell docks them: a picked row's ticker goes to the dock's link group. The actions table comes with the news panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CorpActionsFeedWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit CorpActionsFeedWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Corp Actions"), engine, parent)
    {
    }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);
};

} // namespace veltrane
