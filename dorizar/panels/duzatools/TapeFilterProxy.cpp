/*
 * Accepts or rejects tape rows by minimum size and side, using the model's raw Qt::UserRole values
 * instead of its formatted, translated text.
 */
#include "panels/duzatools/TapeFilterProxy.h"

#include "panels/duzatools/TapeModel.h"

namespace veltrane {

bool TapeFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // With any other source model, every row passes.
    const auto* model = dynamic_cast<const TapeModel*>(sourceModel());
    if (!model)
        return true;
    const double size = model->data(model->index(sourceRow, 2, sourceParent), Qt::UserRole).toDouble();
    if (size < minSize)
        return false;
    const bool isBuy = model->data(model->index(sourceRow, 3, sourceParent), Qt::UserRole).toBool();
    if (sideFilter == 1 && !isBuy)
        return false;
    if (sideFilter == 2 && isBuy)
        return false;
    return true;
}

} // namespace veltrane
