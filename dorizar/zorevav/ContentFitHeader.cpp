#include "zorevav/ContentFitHeader.h"

#include <QEvent>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace veltrane {
namespace {

constexpr qsizetype kContentFitMaxTexts = 4096;

// Only these roles change how wide a cell wants to be.
bool contentFitRoleSizesCell(int role)
{
    return role == Qt::DisplayRole || role == Qt::DecorationRole || role == Qt::SizeHintRole
           || role == Qt::FontRole;
}

} // namespace

ContentFitHeader::ContentFitHeader(QTableView* view)
    : QHeaderView(Qt::Horizontal, view), view_(view), fitTimer_(new QTimer(this)), measureTimer_(new QTimer(this))
{
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(kCoalescedFitMs);
    connect(fitTimer_, &QTimer::timeout, this, &ContentFitHeader::fitColumns);
    measureTimer_->setSingleShot(true);
    measureTimer_->setInterval(0);
    connect(measureTimer_, &QTimer::timeout, this, &ContentFitHeader::measureChangedCells);
    // What the view's own header has.
    setSectionsClickable(true);
    setHighlightSections(true);
    view->setHorizontalHeader(this);
    setSectionResizeMode(QHeaderView::ResizeToContents);
}

// A horizontal header hears of new columns only: rows added to a shown table are measured
// as changed cells, or the first rows stay in columns fitted to the header's captions.
void ContentFitHeader::setModel(QAbstractItemModel* model)
{
    QObject::disconnect(rowsInserted_);
    QHeaderView::setModel(model);
    if (model)
        rowsInserted_ = connect(model, &QAbstractItemModel::rowsInserted, this, &ContentFitHeader::rowsAdded);
}

void ContentFitHeader::rowsAdded(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid() || count() == 0)
        return;
    const QAbstractItemModel* cells = model();
    dataChanged(cells->index(first, 0), cells->index(last, count() - 1), {});
}

void ContentFitHeader::fitColumns()
{
    fitTimer_->stop();
    measureTimer_->stop();
    changedCells_.clear();
    widthByText_.clear();
    ++fitCount_;
    resizeSections();
}

void ContentFitHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        widthByText_.clear();
    QHeaderView::changeEvent(event);
}

bool ContentFitHeader::isFitPending() const
{
    return fitTimer_->isActive();
}

void ContentFitHeader::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!roles.isEmpty() && std::none_of(roles.begin(), roles.end(), contentFitRoleSizesCell))
        return;
    if (!topLeft.isValid() || !bottomRight.isValid()) {
        ++fitCount_;
        QHeaderView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
            changedCells_.insert(quint64(quint32(row)) << 32 | quint32(column));
    }
    if (!measureTimer_->isActive())
        measureTimer_->start();
}

void ContentFitHeader::measureChangedCells()
{
    measureTimer_->stop();
    if (changedCells_.isEmpty())
        return;
    const bool fit = changedCellsFit();
    changedCells_.clear();
    if (!fit) {
        // A cell grew past its column: fit now, as Qt's own header would.
        fitColumns();
        return;
    }
    if (!fitTimer_->isActive())
        fitTimer_->start();
}

// Each changed cell measured the way the view measures a column for its fit.
bool ContentFitHeader::changedCellsFit()
{
    const QAbstractItemModel* cells = view_->model();
    if (!cells)
        return true;
    const int grid = view_->showGrid() ? 1 : 0;
    for (const quint64 cell : changedCells_) {
        const int row = int(cell >> 32);
        const int column = int(cell & 0xffffffffu);
        if (row >= cells->rowCount() || column >= count() || sectionResizeMode(column) != QHeaderView::ResizeToContents
            || isSectionHidden(column))
            continue;
        if (cellWidth(cells->index(row, column)) + grid > sectionSize(column))
            return false;
    }
    return true;
}

// The cells of a column share their delegate and font, so one text has one width there.
int ContentFitHeader::cellWidth(const QModelIndex& cell)
{
    const QPair<int, QString> key(cell.column(), cell.data(Qt::DisplayRole).toString());
    const auto known = widthByText_.constFind(key);
    if (known != widthByText_.cend())
        return known.value();
    if (widthByText_.size() >= kContentFitMaxTexts)
        widthByText_.clear();
    const int width = view_->sizeHintForIndex(cell).width();
    widthByText_.insert(key, width);
    return width;
}

} // namespace veltrane
