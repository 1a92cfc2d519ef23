/*
 * Lays a second table over the left edge of the first, showing only column 0, and keeps the two in
 * step. Model and selection model are shared, so data and selection need no copying; column width,
 * row heights and scroll position are forwarded by signals, and resizes of the view arrive through
 * an event filter. Appearance settings are copied once, during set-up.
 */
#include "zorevav/FrozenColumn.h"

#include <QEvent>
#include <QHeaderView>
#include <QObject>
#include <QScrollBar>
#include <QTableView>

namespace veltrane {

namespace {

class FrozenColumn : public QObject {
public:
    // Being a child of the view ties this object's life to it, so the raw pointers and the lambdas
    // connected below do not outlive the table.
    FrozenColumn(QTableView* view, QTableView* overlay)
        : QObject(view), view_(view), overlay_(overlay)
    {
        setUp();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event is only observed and then passed on, so the view still handles its own resize.
        if (watched == view_ && event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void setUp()
    {
        // The model goes in first: setModel gives the overlay a selection model of its own, which
        // would undo the sharing set up below, and the columns to hide exist only once there is a
        // model.
        overlay_->setModel(view_->model());
        overlay_->setObjectName(QStringLiteral("frozenColumnView"));
        overlay_->setFocusPolicy(Qt::NoFocus);
        overlay_->setFrameStyle(QFrame::NoFrame);
        overlay_->verticalHeader()->hide();
        // Fixed keeps the user from dragging the overlay's own header; its width follows the
        // view's column 0 instead.
        overlay_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);

        overlay_->setSelectionModel(view_->selectionModel());
        overlay_->setSelectionBehavior(view_->selectionBehavior());
        overlay_->setSelectionMode(view_->selectionMode());
        overlay_->setShowGrid(view_->showGrid());
        overlay_->setAlternatingRowColors(view_->alternatingRowColors());
        overlay_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The delegate is shared, not handed over: an item view does not take ownership of it.
        overlay_->setItemDelegateForColumn(0, view_->itemDelegateForColumn(0));

        overlay_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        overlay_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Per pixel on both, so the rows line up mid-row too.
        view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        overlay_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

        const int columns = view_->model()->columnCount();
        for (int column = 1; column < columns; ++column)
            overlay_->setColumnHidden(column, true);
        overlay_->setColumnWidth(0, view_->columnWidth(0));

        // Both widgets are children of the view, and the viewport must lie below the overlay or it
        // would cover the frozen column.
        view_->viewport()->stackUnder(overlay_);
        overlay_->show();

        connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int section, int, int newSize) {
                    if (section != 0)
                        return;
                    // A wider column needs both steps: the section inside the overlay and the
                    // overlay's own geometry.
                    overlay_->setColumnWidth(0, newSize);
                    place();
                });
        connect(view_->verticalHeader(), &QHeaderView::sectionResized, this,
                [this](int section, int, int newSize) { overlay_->setRowHeight(section, newSize); });
        // The bars are linked both ways, so a wheel turn over the frozen column also scrolls the
        // table. This does not loop, because setValue with the value already held emits nothing.
        connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, overlay_->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(overlay_->verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(),
                &QAbstractSlider::setValue);
        // The overlay's header covers the real one at column 0, so clicks there are taken here and
        // sorted through the view. Column 0 sorted ascending turns descending; from any other
        // state it becomes ascending.
        if (view_->isSortingEnabled()) {
            overlay_->horizontalHeader()->setSectionsClickable(true);
            connect(overlay_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) {
                const QHeaderView* header = view_->horizontalHeader();
                const bool ascendingNow =
                    header->sortIndicatorSection() == 0 && header->sortIndicatorOrder() == Qt::AscendingOrder;
                view_->sortByColumn(0, ascendingNow ? Qt::DescendingOrder : Qt::AscendingOrder);
            });
        }

        view_->installEventFilter(this);
        place();
    }

    // Over the view's header cell and the cells of column 0, exactly.
    void place()
    {
        // The frame offset puts the overlay inside the border. With a frame of 1, a column of 90,
        // a viewport 300 high and a header of 24, it sits at (1, 1) and measures 90 by 324.
        const int frame = view_->frameWidth();
        overlay_->setGeometry(frame, frame, view_->columnWidth(0),
                              view_->viewport()->height() + view_->horizontalHeader()->height());
    }

    QTableView* view_;
    QTableView* overlay_;
};

} // namespace

void installFrozenColumn(QTableView* view)
{
    if (!view || !view->model())
        return;
    // Nothing keeps these pointers because the view is the parent of both objects and deletes them
    // with itself.
    new FrozenColumn(view, new QTableView(view));
}

} // namespace veltrane
