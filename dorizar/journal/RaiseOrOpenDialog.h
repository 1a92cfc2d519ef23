// One modeless dialog of its kind at a time: a visible one is raised, otherwise a new one
// is made that deletes itself when it closes.
#pragma once

#include <QPointer>
#include <QWidget>

namespace veltrane {

template <typename Dialog>
void raiseOrOpenDialog(QPointer<Dialog>& slot, QWidget* parent)
{
    if (slot && slot->isVisible()) {
        slot->raise();
        slot->activateWindow();
        return;
    }
    auto* dialog = new Dialog(parent);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    slot = dialog;
    dialog->show();
}

} // namespace veltrane
