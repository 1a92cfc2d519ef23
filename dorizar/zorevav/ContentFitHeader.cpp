#include "zorevav/ContentFitHeader.h"

#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace veltrane {
namespace {

// Only these roles change how wide a cell wants to be.
bool contentFitRoleSizesCell(int role)
{
    return role == Qt::DisplayRole || role == Qt::DecorationRole || role == Qt::SizeHintRole
           || role == Qt::FontRole;
}

} // namespace

ContentFitHeader::ContentFitHeader(QTableView* view)
    : QHeaderView(Qt::Horizontal, view), view_(view), fitTimer_(new QTimer(this))
{
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(kCoalescedFitMs);
    connect(fitTimer_, &QTimer::timeout, this, &ContentFitHeader::fitColumns);
    // What the view's own header has.
    setSectionsClickable(true);
    setHighlightSections(true);
    view->setHorizontalHeader(this);
    setSectionResizeMode(QHeaderView::ResizeToContents);
}

void ContentFitHeader::fitColumns()
{
    fitTimer_->stop();
    ++fitCount_;
    resizeSections();
}

bool ContentFitHeader::isFitPending() const
{
    return fitTimer_->isActive();
}

void ContentFitHeader::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!roles.isEmpty() && std::none_of(roles.begin(), roles.end(), contentFitRoleSizesCell))
        return;
    if (!topLeft.isValid() || !bottomRight.isValid() || !changedCellsFit(topLeft, bottomRight)) {
        // A cell grew past its column: fit now, as Qt's own header would.
        ++fitCount_;
        QHeaderView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    if (!fitTimer_->isActive())
        fitTimer_->start();
}

// Each changed cell measured the way the view measures a column for its fit.
bool ContentFitHeader::changedCellsFit(const QModelIndex& topLeft, const QModelIndex& bottomRight) const
{
    const int grid = view_->showGrid() ? 1 : 0;
    for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
        if (sectionResizeMode(column) != QHeaderView::ResizeToContents || isSectionHidden(column))
            continue;
        const int width = sectionSize(column);
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const QModelIndex cell = topLeft.sibling(row, column);
            if (view_->sizeHintForIndex(cell).width() + grid > width)
                return false;
        }
    }
    return true;
}

} // namespace veltrane
