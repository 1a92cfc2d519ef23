// The backtest panel as the shell docks it: made with the engine handle it will run on,
// nothing to run yet.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class EngineHandle;

class BacktestWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit BacktestWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Backtest"), parent), engine_(engine)
    {
    }

    EngineHandle* engine() const { return engine_; }

private:
    EngineHandle* engine_ = nullptr;
};

} // namespace veltrane
