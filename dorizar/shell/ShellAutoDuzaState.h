#pragma once

// The automated duza, its dock and its window, each null until made. Held by the main
// window; read by its automated duza source and the market context.

#include <QPointer>

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

class AutoDuza;
class AutoDuzaWindow;

struct ShellAutoDuzaState {
    QPointer<AutoDuza> autoDuza;
    QPointer<ads::CDockWidget> autoDuzaDock;
    QPointer<AutoDuzaWindow> autoDuzaWindow;
};

} // namespace veltrane
