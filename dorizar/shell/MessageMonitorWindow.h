#pragma once

// The Message Monitor: a snapshot of the session message log in a modeless window.
// Each opening is its own window; it does not follow later messages.

#include "shell/MessageMonitorLog.h"

#include <QList>
#include <QString>

class QDialog;
class QWidget;

namespace veltrane {

inline constexpr const char* kMessageMonitorTitle = "Message Monitor — this session";
inline constexpr const char* kMessageMonitorEmptyText =
    "Nothing said yet this session.\n\n"
    "Status-line messages and toasts land here as they happen, so a flash you missed is still findable.";

// One line per entry, oldest first: local "HH:mm:ss", the level tag and the text.
QString messageMonitorText(const QList<MessageMonitorEntry>& entries);

// Opens a monitor over the parent on the log as it is now; the window deletes itself
// when closed.
QDialog* openMessageMonitor(QWidget* parent);

} // namespace veltrane
