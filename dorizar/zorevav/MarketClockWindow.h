// The market clock panel as the shell reaches it: made with the engine handle, nothing
// to show yet.
#pragma once

#include "ui/PendingPanel.h"

#include <QString>

namespace veltrane {

class EngineHandle;

class MarketClockWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit MarketClockWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Market Clock"), parent), engine_(engine)
    {
    }

    EngineHandle* engine() const { return engine_; }

private:
    EngineHandle* engine_ = nullptr;
};

} // namespace veltrane
