#pragma once

// Modal dialogs and menus a panel opens on itself. They live on the heap as children of the
// panel, never on the stack: the panel can be destroyed while the modal loop runs (a preset
// closes its dock, a link change rebuilds a grid), and a child on the stack would then be
// deleted twice. A dialog or menu destroyed that way counts as cancelled, and the caller must
// not touch the panel after a cancel it did not see coming. Otherwise the object is deleted
// once control returns to the event loop, so the caller can still read it.

class QAction;
class QDialog;
class QMenu;
class QPoint;

namespace veltrane {

// True when the dialog was accepted and still exists.
bool execParentedDialog(QDialog* dialog);

// The action chosen; null when none was, or when the menu was destroyed meanwhile.
QAction* execParentedMenu(QMenu* menu, const QPoint& globalPos);

} // namespace veltrane
