/*
 * Builds the orders table with its notice and count line, and refills them when the snapshot store
 * reports new orders. A refill takes the cached JSON, computes a workspace from it, and gives the
 * result to the model for the rows and to the label for the counts. Rows that are inserted or
 * removed singly reach refreshEmptyState through the model's signals; a model reset does not, so
 * the refill calls it directly. The Cancel button and the row menu both end in signals that carry
 * an order id, and the row itself is not changed here.
 */
#include "zorevav/OrdersWindow.h"

#include "engine/EngineError.h"
#include "engine/OrdersV2Workspace.h"
#include "marketdata/SnapshotStore.h"
#include "services/Logger.h"
#include "ui/ApplicationStyle.h"
#include "ui/TabularNumericDelegate.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"
#include "zorevav/CancelButtonDelegate.h"
#include "zorevav/ContentFitHeader.h"

#include <QLabel>
#include <QMenu>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

namespace veltrane {

namespace {

const QString kNoCounts = QStringLiteral("\u2014");
const QString kCountsFormat = QStringLiteral("%1 rows  \u00b7  %2 working  \u00b7  %3 filled  \u00b7  %4 cancelled");
const QString kEmptyStateText = QStringLiteral("NO WORKING ORDERS");
const QString kEmptyStateStyle = QStringLiteral(
    "QLabel { color: #a0a5aa; font-size: 11px; letter-spacing: 1px; background: rgba(10, 10, 14, 200); }");
const QString kCountsStyle = QStringLiteral("color: #a0a5aa; font-size: 9pt;");

} // namespace

// The three states go in through one arg() call, which fills the lowest open markers in order, so
// translateCount must already have put the row count into %1.
QString ordersCountsText(int rows, int working, int filled, int cancelled)
{
    // The rows are the counted noun; the states after them are read as the numbers they are.
    return translateCount(QStringLiteral("%1 row  \u00b7  %2 working  \u00b7  %3 filled  \u00b7  %4 cancelled"),
                          kCountsFormat, rows)
        .arg(QString::number(working), QString::number(filled), QString::number(cancelled));
}

// The model is made in the initialiser list because buildTable() attaches it to the view.
OrdersWindow::OrdersWindow(QWidget* parent) : QWidget(parent), model_(new OrdersModel(this))
{
    setWindowTitle(QStringLiteral("Orders"));
    setMinimumSize(740, 260);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(makeCapsLabel(QStringLiteral("Working Orders")));

    auto* container = new QWidget(this);
    stack_ = new QStackedLayout(container);
    stack_->setStackingMode(QStackedLayout::StackAll);
    // Creates table_ without a parent; adding it to the stack just after gives it one, and with it
    // an owner.
    buildTable();
    stack_->addWidget(table_);

    emptyStateLabel_ = new QLabel(kEmptyStateText, container);
    emptyStateLabel_->setObjectName(QStringLiteral("ordersEmptyState"));
    emptyStateLabel_->setAlignment(Qt::AlignCenter);
    emptyStateLabel_->setStyleSheet(kEmptyStateStyle);
    // The notice lies over the table and would otherwise take the clicks meant for it.
    emptyStateLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack_->addWidget(emptyStateLabel_);
    stack_->setCurrentWidget(emptyStateLabel_);  // on top of the table in stack-all mode
    table_->setVisible(true);
    // Hidden for now; the refill at the end of the constructor decides whether it shows.
    emptyStateLabel_->setVisible(false);
    layout->addWidget(container, 1);

    countsLabel_ = new QLabel(kNoCounts, this);
    countsLabel_->setObjectName(QStringLiteral("ordersCounts"));
    countsLabel_->setStyleSheet(kCountsStyle);
    layout->addWidget(countsLabel_);

    connect(&SnapshotStore::instance(), &SnapshotStore::ordersIngested, this, &OrdersWindow::onOrdersIngested);
    // The shell adds and ends rows one by one too (broker submissions, paper orders).
    connect(model_, &QAbstractItemModel::rowsInserted, this, &OrdersWindow::refreshEmptyState);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &OrdersWindow::refreshEmptyState);
    // Picks up a snapshot that arrived before the panel existed, since its signal has already
    // passed. This runs last because the refill uses the model and both labels.
    onOrdersIngested();
}

void OrdersWindow::buildTable()
{
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("ordersTable"));
    table_->setModel(model_);
    // Lets a single click open an editor. The model's flags make only the Actions cells editable,
    // so clicks elsewhere just select the row.
    table_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->verticalHeader()->hide();

    // Every column as wide as its widest cell: a stretched column cut the status ("WORKI…"),
    // a price or a long symbol where the panel was narrow.
    new ContentFitHeader(table_);

    cancelDelegate_ = new CancelButtonDelegate(this);
    table_->setItemDelegateForColumn(OrdersModel::ActionsColumn, cancelDelegate_);
    // Signal to signal: the delegate's request leaves the panel with no step in between.
    connect(cancelDelegate_, &CancelButtonDelegate::cancelRequested, this, &OrdersWindow::cancelRequested);

    // Each of these delegates serves two columns. A view does not own the delegates it is given,
    // so the window is their parent.
    auto* wholeNumbers = new TabularNumericDelegate(this, 0);
    auto* prices = new TabularNumericDelegate(this, 2);
    table_->setItemDelegateForColumn(OrdersModel::QtyColumn, wholeNumbers);
    table_->setItemDelegateForColumn(OrdersModel::FilledColumn, wholeNumbers);
    table_->setItemDelegateForColumn(OrdersModel::LimitColumn, prices);
    table_->setItemDelegateForColumn(OrdersModel::StopColumn, prices);

    connect(table_, &QWidget::customContextMenuRequested, this, &OrdersWindow::onContextMenuRequested);
}

void OrdersWindow::onOrdersIngested()
{
    rebuildWorkspace();
}

// Every path ends in refreshEmptyState: a reset emits neither rowsInserted nor rowsRemoved, and
// the notice would keep its old state.
void OrdersWindow::rebuildWorkspace()
{
    const QByteArray body = SnapshotStore::instance().ordersJson();
    if (body.isEmpty()) {
        // Without a snapshot the table is emptied, including rows the shell had appended.
        model_->setOrders({});
        refreshEmptyState();
        logFormat(LogLevel::Info, "OrdersWindow::rebuildWorkspace — no cached orders snapshot");
        return;
    }
    try {
        // The workspace is released when it leaves this scope.
        const OrdersV2Workspace workspace = OrdersV2Workspace::computeFromJson(body);
        const OrdersV2Result& result = *workspace.result();
        // Replaces the whole list, so an order the shell appended stays only if the snapshot has
        // it too.
        model_->setFromWorkspace(workspace);
        // Set before refreshEmptyState, which puts the dash back when there are no rows. The other
        // order would leave a line of zero counts on show.
        countsLabel_->setText(
            ordersCountsText(result.row_count, result.working_count, result.filled_count, result.cancelled_count));
        logFormat(LogLevel::Info, "OrdersWindow::rebuildWorkspace — rows={} working={} filled={} cancelled={}",
                  result.row_count, result.working_count, result.filled_count, result.cancelled_count);
    } catch (const EngineError& error) {
        model_->setOrders({});
        logFormat(LogLevel::Info, "OrdersWindow::rebuildWorkspace — compute failed: {}",
                  error.toString().toStdString());
    }
    refreshEmptyState();
}

// While rows exist the counts are left alone, so they remain those of the last snapshot: after one
// of 3 rows the line still says 3 when the shell appends a fourth.
void OrdersWindow::refreshEmptyState()
{
    const bool empty = model_->rowCount() == 0;
    emptyStateLabel_->setVisible(empty);
    if (empty)
        countsLabel_->setText(kNoCounts);
}

void OrdersWindow::onContextMenuRequested(const QPoint& pos)
{
    // The position is in viewport coordinates, which is why the viewport also maps it to the
    // screen below. A click under the last row finds no cell and opens nothing.
    const QModelIndex clicked = table_->indexAt(pos);
    if (!clicked.isValid())
        return;
    const QModelIndex row = model_->index(clicked.row(), OrdersModel::ActionsColumn);
    const QString orderId = row.data(OrdersModel::OrderIdRole).toString();
    if (orderId.isEmpty())
        return;

    // Opened without a nested loop: the menu acts on the order it was opened for, and as the
    // panel's child it goes with the panel if that closes first.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ordersRowMenu"));
    // Hidden by a pick as by a dismissal; deleted later so the picked action still runs.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    QAction* cancel = menu->addAction(translateKeyed(QStringLiteral("Cancel"), QStringLiteral("Cancel (cancel orders)")));
    cancel->setProperty(i18nprop::kDynamic, true);
    // Both flags are read once, as the menu opens. A PENDING NEW order, for example, can be
    // cancelled but not modified.
    cancel->setEnabled(row.data(OrdersModel::CancellableRole).toBool());
    // The id is captured by value, so a pick names the right order even if its row has moved or
    // gone since.
    connect(cancel, &QAction::triggered, this, [this, orderId] { emit cancelRequested(orderId); });
    QAction* modify = menu->addAction(QStringLiteral("Modify..."));
    modify->setEnabled(row.data(OrdersModel::ModifiableRole).toBool());
    connect(modify, &QAction::triggered, this, [this, orderId] { emit modifyRequested(orderId); });
    menu->popup(table_->viewport()->mapToGlobal(pos));
}

} // namespace veltrane
