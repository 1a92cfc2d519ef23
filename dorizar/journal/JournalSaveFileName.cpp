#include "journal/JournalSaveFileName.h"

#include <QFileDialog>

namespace veltrane {

namespace {

JournalSaveFileNameHook& saveFileNameHook()
{
    static JournalSaveFileNameHook hook;
    return hook;
}

} // namespace

QString askJournalSaveFileName(QWidget* parent, const QString& caption, const QString& proposedName,
                               const QString& filter)
{
    if (saveFileNameHook())
        return saveFileNameHook()(caption, proposedName, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposedName, filter);
}

void setJournalSaveFileNameHookForTests(JournalSaveFileNameHook hook)
{
    saveFileNameHook() = std::move(hook);
}

} // namespace veltrane
