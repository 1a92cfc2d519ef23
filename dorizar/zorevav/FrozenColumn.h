// Keeps a wide table's first column in view while the others scroll sideways: a frameless
// table over the view's left edge shows column 0 of the same model, rows and selection.
#pragma once

class QTableView;

namespace veltrane {

// Call once, after the view's model, selection settings, column-0 delegate and sorting
// are final; later changes of those are not copied. Nothing without a view or model.
void installFrozenColumn(QTableView* view);

} // namespace veltrane
