/*
 * Runs a dialog or menu in its own event loop and reports a result only if the object outlived
 * that loop.
 */
#include "ui/ParentedModal.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>

namespace veltrane {

bool execParentedDialog(QDialog* dialog)
{
    // Must be set before exec, as the pointer turns null only for an object it already watches.
    const QPointer<QDialog> alive(dialog);
    const int result = dialog->exec();
    if (!alive)
        return false;
    alive->deleteLater();
    return result == QDialog::Accepted;
}

QAction* execParentedMenu(QMenu* menu, const QPoint& globalPos)
{
    const QPointer<QMenu> alive(menu);
    QAction* chosen = menu->exec(globalPos);
    if (!alive)
        return nullptr;
    alive->deleteLater();
    return chosen;
}

} // namespace veltrane
