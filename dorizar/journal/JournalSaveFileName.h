// The standard save dialog the journal's export actions ask for a target with; tests
// answer through a hook instead of the modal dialog.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace veltrane {

using JournalSaveFileNameHook =
    std::function<QString(const QString& caption, const QString& proposedName, const QString& filter)>;

// QFileDialog::getSaveFileName; empty when cancelled.
QString askJournalSaveFileName(QWidget* parent, const QString& caption, const QString& proposedName,
                               const QString& filter);
// An empty hook restores the dialog.
void setJournalSaveFileNameHookForTests(JournalSaveFileNameHook hook);

} // namespace veltrane
