// The alerts panel's table, buttons, filter and context menu, and the actions they run.
// Every action changes the model only; the shell's workspace save writes the list.
#include "alerts/AddAlertDialog.h"
#include "alerts/AlertsFilterProxy.h"
#include "alerts/AlertsWindow.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "ui/Prompt.h"
#include "ui/TabularNumericDelegate.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

// Builds the alerts panel and carries out what its buttons, table and context menu ask for. A
// filter proxy sits between model and table, so actions on a selection first turn view rows into
// model rows through selectedSourceRows. The editors return at once and deliver their rule later
// through a callback, which checks that it is complete before adding or updating it. buildPanel
// needs model_ to exist already, while the symbol bus and the two editor callbacks may be absent.
constexpr const char* kAlertsNoFireYet = "No alert has fired yet.";
constexpr const char* kAlertsDefaultSymbol = "ES";
// 300000 ms is five minutes; the context menu's "Snooze 5m" text states the same length and has to
// change with it.
constexpr int64_t kAlertsSnoozeMs = 300000;
constexpr int kAlertsRowHeight = 22;
constexpr int kAlertsColumnWidths[] = {72, 88, 96, 116, 40, 80, 140};

QPushButton* alertsButton(QWidget* parent, const char* text, const char* tooltip = nullptr)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    if (tooltip)
        button->setToolTip(QString::fromUtf8(tooltip));
    return button;
}

} // namespace

void AlertsWindow::buildPanel()
{
    proxy_ = new AlertsFilterProxy(this);
    proxy_->setSourceModel(model_);

    table_ = new QTableView(this);
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setAlternatingRowColors(true);
    table_->setSortingEnabled(true);
    // Column -1 means no sort column: rows keep the model's order until the user clicks a header,
    // although sorting is enabled.
    table_->sortByColumn(-1, Qt::AscendingOrder);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(kAlertsRowHeight);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header has sections only once a model is set, so the widths have to come after setModel.
    for (int column = 0; column < int(std::size(kAlertsColumnWidths)); ++column)
        table_->setColumnWidth(column, kAlertsColumnWidths[column]);
    // The view does not take ownership of a delegate; the table as its parent deletes it.
    table_->setItemDelegateForColumn(2, new TabularNumericDelegate(table_, 2));

    newButton_ = alertsButton(this, "New");
    newButton_->setDefault(true);
    conditionalButton_ = alertsButton(
        this, "+ Conditional…",
        "Multi-condition rule (price + any indicator study output) with AND/OR combinators");
    bookButton_ = alertsButton(
        this, "+ Book…",
        "Alert on the dealer book moving — net gamma flipping sign, a wall migrating, the 0DTE share crossing a "
        "level. Fires on a change that holds across two gamma updates, and holds instead of firing when the gamma "
        "data is stale.");
    editButton_ = alertsButton(this, "Edit");
    deleteButton_ = alertsButton(this, "Delete");
    resetButton_ = alertsButton(this, "Reset", "Un-fire selected alerts so they can trigger again");
    clearFiredButton_ = alertsButton(this, "Clear Fired");
    clearAllButton_ = alertsButton(this, "Clear All");

    filterBox_ = new QLineEdit(this);
    filterBox_->setPlaceholderText(QStringLiteral("Filter symbol / note…"));
    filterBox_->setClearButtonEnabled(true);
    filterBox_->setMaximumWidth(200);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    // The casts give the list one element type, without which the loop could not deduce it from
    // buttons and a line edit.
    for (QWidget* widget : {static_cast<QWidget*>(newButton_), static_cast<QWidget*>(conditionalButton_),
                            static_cast<QWidget*>(bookButton_), static_cast<QWidget*>(editButton_),
                            static_cast<QWidget*>(deleteButton_), static_cast<QWidget*>(resetButton_),
                            static_cast<QWidget*>(filterBox_)})
        top->addWidget(widget);
    top->addStretch(1);
    top->addWidget(clearFiredButton_);
    top->addWidget(clearAllButton_);

    fireLogLabel_ = new QLabel(this);
    // The last fire's line carries scanner and study text.
    fireLogLabel_->setTextFormat(Qt::PlainText);
    fireLogLabel_->setStyleSheet(QStringLiteral("color:%1;").arg(uiPalette().textMuted.name(QColor::HexRgb)));
    fireLogLabel_->setToolTip(
        QStringLiteral("The most recent alert fire. History is kept even after Clear Fired, and across restarts."));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addLayout(top);
    column->addWidget(table_, 1);
    column->addWidget(fireLogLabel_);
    refreshFireLogLabel();

    connect(newButton_, &QPushButton::clicked, this, &AlertsWindow::onNewAlert);
    connect(conditionalButton_, &QPushButton::clicked, this, &AlertsWindow::onNewConditionalAlert);
    connect(bookButton_, &QPushButton::clicked, this, &AlertsWindow::onNewBookAlert);
    connect(editButton_, &QPushButton::clicked, this, &AlertsWindow::onEditSelected);
    connect(deleteButton_, &QPushButton::clicked, this, &AlertsWindow::onDeleteSelected);
    connect(resetButton_, &QPushButton::clicked, this, &AlertsWindow::onResetSelected);
    connect(clearFiredButton_, &QPushButton::clicked, this, &AlertsWindow::onClearFired);
    connect(clearAllButton_, &QPushButton::clicked, this, &AlertsWindow::onClearAll);
    // The clicked index is dropped: the slot edits the first row of the selection.
    connect(table_, &QTableView::doubleClicked, this, &AlertsWindow::onEditSelected);
    connect(filterBox_, &QLineEdit::textChanged, proxy_, &AlertsFilterProxy::setFilterText);
    connect(table_, &QWidget::customContextMenuRequested, this, &AlertsWindow::showContextMenu);
}

QString AlertsWindow::defaultSymbol() const
{
    if (symbolBus_ && !symbolBus_->symbol().isEmpty())
        return symbolBus_->symbol();
    return QString::fromLatin1(kAlertsDefaultSymbol);
}

// Returns model rows, which differ from view rows as soon as the table is sorted or filtered. Each
// selected row appears once, in no promised order, so a caller that depends on the order has to
// sort.
QList<int> AlertsWindow::selectedSourceRows() const
{
    QList<int> rows;
    const QItemSelectionModel* selection = table_ ? table_->selectionModel() : nullptr;
    if (!selection)
        return rows;
    for (const QModelIndex& index : selection->selectedRows(0)) {
        const int row = proxy_->mapToSource(index).row();
        if (row >= 0)
            rows.append(row);
    }
    return rows;
}

void openAlertEditor(QDialog* dialog, std::function<AlertEntry()> read, AlertsWindow::AlertAccepted accepted)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is also the context object, so the connection and both callbacks go away with it.
    // Deletion on close is deferred to the event loop, which is why `read` can still query the
    // dialog while accepted is being handled.
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [read = std::move(read), accepted = std::move(accepted)] { accepted(read()); });
    // open() returns immediately, so nothing after this call may assume that the user has
    // answered.
    dialog->open();
}

namespace {

bool isStorablePriceAlert(const AlertEntry& entry)
{
    // A NaN threshold is refused as well, since NaN > 0 is false.
    return !entry.symbol.isEmpty() && entry.threshold > 0;
}

bool isStorableConditionalAlert(const AlertEntry& entry)
{
    return !entry.symbol.isEmpty() && !entry.conditions.empty();
}

bool isStorableBookAlert(const AlertEntry& entry)
{
    return !entry.symbol.isEmpty() && entry.book_metric != 0;
}

} // namespace

void AlertsWindow::openPriceAlertDialog(const AlertEntry* editing, const QString& symbol, double threshold)
{
    auto* dialog = new AddAlertDialog(this, editing, symbol, threshold);
    // Only this flag goes into the callback. `editing` may point to a caller's local, as in
    // onEditSelected, which is gone by the time the user accepts.
    const bool adding = editing == nullptr;
    openAlertEditor(dialog, [dialog] { return dialog->toEntry(); }, [this, adding](const AlertEntry& entry) {
        if (!isStorablePriceAlert(entry))
            return;
        if (adding)
            model_->addAlert(entry);
        else
            model_->updateAlert(entry);
    });
}

void AlertsWindow::onNewAlert()
{
    openPriceAlertDialog(nullptr, defaultSymbol(), 0.0);
}

void AlertsWindow::onNewConditionalAlert()
{
    if (!conditionalEditor_)
        return;
    conditionalEditor_(this, nullptr, {}, [this](const AlertEntry& entry) {
        if (isStorableConditionalAlert(entry))
            model_->addAlert(entry);
    });
}

void AlertsWindow::onNewBookAlert()
{
    if (!bookEditor_)
        return;
    bookEditor_(this, nullptr, defaultSymbol(), [this](const AlertEntry& entry) {
        if (!isStorableBookAlert(entry))
            return;
        model_->addAlert(entry);
        refreshBookStatus();
    });
}

void AlertsWindow::onEditSelected()
{
    const QList<int> rows = selectedSourceRows();
    if (rows.isEmpty() || !model_->entryAt(rows.first()))
        return;
    // Prints, the timer and reloads go on while the dialog is open: it works on a copy and
    // the result is written back by id.
    const AlertEntry editing = *model_->entryAt(rows.first());
    // The order decides the editor: a book rule goes to the book editor whatever its conditions,
    // then a rule without conditions counts as a price alert, and the remainder is conditional.
    if (editing.isBookAlert()) {
        if (!bookEditor_)
            return;
        bookEditor_(this, &editing, editing.symbol, [this](const AlertEntry& edited) {
            if (!isStorableBookAlert(edited))
                return;
            // Memory gathered under the old settings must not count towards the edited rule. This
            // runs only on acceptance, so a cancelled edit keeps it.
            forgetBookRule(edited.id);
            model_->updateAlert(edited);
            refreshBookStatus();
        });
        return;
    }
    if (editing.conditions.empty()) {
        openPriceAlertDialog(&editing, editing.symbol, editing.threshold);
        return;
    }
    if (!conditionalEditor_)
        return;
    conditionalEditor_(this, &editing, editing.symbol, [this](const AlertEntry& edited) {
        if (isStorableConditionalAlert(edited))
            model_->updateAlert(edited);
    });
}

void AlertsWindow::onDeleteSelected()
{
    QList<int> rows = selectedSourceRows();
    // Highest row first, because each removal shifts the rows below it. With rows 2 and 5
    // selected, removing 2 first would move the other rule to row 4, and row 5 would then hit a
    // different one.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        model_->removeAlert(row);
}

void AlertsWindow::onResetSelected()
{
    for (int row : selectedSourceRows()) {
        AlertEntry* entry = model_->entryAt(row);
        // Rows with nothing to clear are left alone. A waiting time alone is enough to go on, so a
        // reset also ends a snooze or cooldown; `armed` is not touched, and a disarmed rule stays
        // disarmed.
        if (!entry || (!entry->fired && entry->next_eligible_ms == 0))
            continue;
        entry->fired = false;
        entry->next_eligible_ms = 0;
        // The entry was changed through a pointer, past the model's own methods, so the change has
        // to be announced for the table to show it.
        model_->rowChanged(row);
    }
}

void AlertsWindow::onDuplicateSelected()
{
    const QList<int> rows = selectedSourceRows();
    if (rows.isEmpty() || !model_->entryAt(rows.first()))
        return;
    AlertEntry copy = *model_->entryAt(rows.first());
    // The window finds rules by id, so the copy must not carry the original's.
    copy.id.clear();
    copy.created = QDateTime();
    // Starts disarmed, so that the copy does not fire alongside the original before the user has
    // adjusted it.
    copy.armed = false;
    copy.fired = false;
    copy.next_eligible_ms = 0;
    // A note "gap" becomes "gap (copy)", and duplicating that one gives "gap (copy) (copy)".
    copy.note = copy.note.isEmpty() ? QStringLiteral("(copy)") : copy.note + QStringLiteral(" (copy)");
    model_->addAlert(copy);
}

void AlertsWindow::onSnoozeSelected()
{
    // One deadline for the whole selection. With the clock at 1000000 it is 1300000, and since the
    // evaluators skip a rule only while the deadline is greater than the clock, the rule is
    // eligible again at exactly 1300000.
    const int64_t until = depthClockMs() + kAlertsSnoozeMs;
    for (int row : selectedSourceRows()) {
        AlertEntry* entry = model_->entryAt(row);
        if (!entry)
            continue;
        // Snoozing a fired rule also un-fires it, so it can trigger again after the wait, provided
        // it is armed.
        entry->fired = false;
        entry->next_eligible_ms = until;
        model_->rowChanged(row);
    }
}

void AlertsWindow::onClearFired()
{
    // Runs from the last row up, so a removal shifts only rows that were already checked.
    for (int row = model_->rowCount() - 1; row >= 0; --row) {
        if (model_->entryAt(row)->fired)
            model_->removeAlert(row);
    }
    refreshFireLogLabel();
}

void AlertsWindow::refreshFireLogLabel()
{
    // Tolerates a call made before the panel or the model exists.
    if (!fireLogLabel_ || !model_)
        return;
    const QString summary = model_->lastFireSummary();
    fireLogLabel_->setText(summary.isEmpty() ? QString::fromUtf8(kAlertsNoFireYet) : summary);
}

void AlertsWindow::onClearAll()
{
    const int count = model_->rowCount();
    // An empty list returns before the user is asked to confirm anything.
    if (count == 0)
        return;
    if (!prompt::confirm(this, QStringLiteral("Clear all alerts?"),
                         translate(QStringLiteral("Delete every alert (%1 total)? This cannot be undone.")).arg(count),
                         QStringLiteral("DELETE ALL")))
        return;
    model_->clearAlerts();
}

void AlertsWindow::showContextMenu(const QPoint& position)
{
    const bool selected = table_->selectionModel() && table_->selectionModel()->hasSelection();
    QMenu menu(this);
    // Capturing locals by reference works because the helper is used only inside this function.
    // The slots take no argument, so the action's checked flag is dropped.
    const auto add = [&](const char* text, void (AlertsWindow::*slot)(), bool enabled) {
        QAction* action = menu.addAction(QString::fromUtf8(text));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    add("New Alert…", &AlertsWindow::onNewAlert, true);
    add("New Book Alert…", &AlertsWindow::onNewBookAlert, true);
    add("Edit", &AlertsWindow::onEditSelected, selected);
    add("Duplicate", &AlertsWindow::onDuplicateSelected, selected);
    add("Delete", &AlertsWindow::onDeleteSelected, selected);
    add("Reset (un-fire)", &AlertsWindow::onResetSelected, selected);
    add("Snooze 5m", &AlertsWindow::onSnoozeSelected, selected);
    menu.addSeparator();
    add("Clear Fired", &AlertsWindow::onClearFired, true);
    add("Clear All", &AlertsWindow::onClearAll, true);
    // The table reports the position in viewport coordinates; mapping from the table itself would
    // shift the menu by the header's height. exec() blocks until the menu closes, so the menu can
    // live on the stack.
    menu.exec(table_->viewport()->mapToGlobal(position));
}

} // namespace veltrane
