// The engine diagnostics panel as the shell reaches it: made with the engine handle and
// the event dispatcher it will read, and nothing to show yet.
#pragma once

#include "ui/PendingPanel.h"

#include <QString>

namespace veltrane {

class EngineHandle;
class EventDispatcher;

// No signals or slots of its own yet; the engine library builds no widgets, so this
// header carries no meta-object and stays header-only.
class KitchenSinkWindow : public PendingPanel {
public:
    static constexpr int kMinimumWidth = 900;
    static constexpr int kMinimumHeight = 600;

    KitchenSinkWindow(EngineHandle* engine, EventDispatcher* dispatcher, QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Engine Diagnostics"), parent), engine_(engine), dispatcher_(dispatcher)
    {
        setMinimumSize(kMinimumWidth, kMinimumHeight);
    }

    EngineHandle* engine() const { return engine_; }
    EventDispatcher* dispatcher() const { return dispatcher_; }

private:
    EngineHandle* engine_ = nullptr;
    EventDispatcher* dispatcher_ = nullptr;
};

} // namespace veltrane
