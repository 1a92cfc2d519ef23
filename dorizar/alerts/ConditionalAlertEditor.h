// The way to the conditional-alert editor, which lives in a higher area (the duza tools):
// the shell installs it, the alerts window runs it.
#pragma once

#include "alerts/AlertEntry.h"

#include <functional>
#include <optional>

class QWidget;

namespace veltrane {

// Runs the editor modally on `editing` (null for a new rule); the finished rule when
// accepted, nothing when cancelled.
using ConditionalAlertEditor = std::function<std::optional<AlertEntry>(QWidget* parent, const AlertEntry* editing)>;

void setConditionalAlertEditor(ConditionalAlertEditor editor);
// Nothing when no editor is installed.
std::optional<AlertEntry> editConditionalAlert(QWidget* parent, const AlertEntry* editing);

} // namespace veltrane
