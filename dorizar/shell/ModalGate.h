#pragma once

// While a dialog is open (an order's confirm, a prompt) no command from outside it runs:
// a MIDI pad, a spoken command, the command line or a second launch would act behind the
// question the trader is answering. The hotkeys follow the same rule.

#include <QApplication>
#include <QString>

namespace veltrane {

inline constexpr char kModalOpenReason[] = "a dialog is open — answer it first";

inline bool modalDialogOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

} // namespace veltrane
