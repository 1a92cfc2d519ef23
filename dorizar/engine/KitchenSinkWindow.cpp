#include "engine/KitchenSinkWindow.h"

namespace veltrane {

KitchenSinkWindow::KitchenSinkWindow(EngineHandle* engine, EventDispatcher* dispatcher, QWidget* parent)
    : QWidget(parent), engine_(engine), dispatcher_(dispatcher)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
}

} // namespace veltrane
