#pragma once

// The engine diagnostics panel as the shell reaches it: made with the engine handle and
// the event dispatcher it will exercise. Its call buttons and event log come later.

#include <QWidget>

namespace veltrane {

class EngineHandle;
class EventDispatcher;

class KitchenSinkWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 900;
    static constexpr int kMinimumHeight = 600;

    KitchenSinkWindow(EngineHandle* engine, EventDispatcher* dispatcher, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    EventDispatcher* dispatcher() const { return dispatcher_; }

private:
    EngineHandle* engine_ = nullptr;
    EventDispatcher* dispatcher_ = nullptr;
};

} // namespace veltrane
