// The replay panel as the shell docks it: made with the engine handle it will replay
// through, nothing loaded yet.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class EngineHandle;

class ReplayWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit ReplayWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Replay"), parent), engine_(engine)
    {
    }

    EngineHandle* engine() const { return engine_; }

private:
    EngineHandle* engine_ = nullptr;
};

} // namespace veltrane
