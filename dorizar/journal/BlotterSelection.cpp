/*
 * Links the selected rows of a trade table to TradeStore: it reads trade ids from the selection,
 * restores a selection by id, sends tag changes to the store and keeps the account box in step
 * with the store's accounts. Tag changes report through a callback: a missing selection or source
 * is told at once, while the outcome of a write arrives as a count from the store. Ids, not row
 * numbers, are what pass between view and store, so sorting or reloading the table does not
 * redirect a change.
 */
#include "journal/BlotterSelection.h"

#include "journal/JournalBlotterModel.h"
#include "journal/TradeStore.h"
#include "ui/Translate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>

namespace veltrane {

namespace {

const char* const kSelectFirst = "Select a trade first.";
const char* const kWriteRefused = "Journal write refused — no tags were changed.";
const char* const kNothingAbove = "Nothing above the selection to copy tags from.";
const char* const kNoTagsAbove = "The trade above has no tags to copy.";
const char* const kNoTagChange = "No change — tags already as asked.";
const char* const kTagsAlreadyThere = "Already carries those tags — nothing to copy.";
// Whole sentences for one and for many, so that each language words its own number forms.
const char* const kTaggedOne = "Tagged 1 trade.";
const char* const kTaggedMany = "Tagged %1 trades.";
const char* const kClearedOne = "Cleared tags on 1 trade.";
const char* const kClearedMany = "Cleared tags on %1 trades.";
const char* const kCopiedOneOntoOne = "Copied 1 tag from the trade above onto 1 trade.";
const char* const kCopiedOneOntoMany = "Copied 1 tag from the trade above onto %1 trades.";
const char* const kCopiedManyOntoOne = "Copied %1 tags from the trade above onto 1 trade.";
const char* const kCopiedManyOntoMany = "Copied %1 tags from the trade above onto %2 trades.";

// The store's lists use fixed-width integer types. QList<qint64> and QList<int64_t> can be
// different types on some platforms, so the ids are copied across rather than passed on.
QList<int32_t> toTagIds(const QList<int>& ids)
{
    return QList<int32_t>(ids.begin(), ids.end());
}

QList<int64_t> toTradeIds(const QList<qint64>& ids)
{
    return QList<int64_t>(ids.begin(), ids.end());
}

} // namespace

QList<qint64> selectedTradeIds(QAbstractItemView* view)
{
    if (!view || !view->selectionModel())
        return {};
    QModelIndexList rows = view->selectionModel()->selectedRows(0);
    // The selection model gives rows in the order of its ranges, not from top to bottom; sorting
    // makes the result follow the table.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<qint64> ids;
    for (const QModelIndex& row : rows) {
        const qint64 id = row.data(TradeIdRole).toLongLong();
        // An id of 0 stands for a row without a trade, which is also what an absent value converts
        // to. An id shown on several rows is kept once, so a trade is not sent twice.
        if (id != 0 && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// Returns the smallest selected row number, or -1 without a selection. Rows 7, 4 and 5 give 4.
int topSelectedRow(QAbstractItemView* view)
{
    if (!view || !view->selectionModel())
        return -1;
    int top = -1;
    for (const QModelIndex& row : view->selectionModel()->selectedRows(0))
        top = top < 0 ? row.row() : std::min(top, row.row());
    return top;
}

void selectTradeIds(QAbstractItemView* view, const QList<qint64>& ids)
{
    if (!view || !view->model() || !view->selectionModel() || ids.isEmpty())
        return;
    // A set keeps the test quick, since every row of the model is checked against it.
    const QSet<qint64> wanted(ids.begin(), ids.end());
    QAbstractItemModel* model = view->model();
    const int lastColumn = model->columnCount() - 1;
    QItemSelection selection;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex first = model->index(row, 0);
        if (wanted.contains(first.data(TradeIdRole).toLongLong()))
            selection.select(first, model->index(row, lastColumn));
    }
    // If none of the ids is in the table the present selection stays. Otherwise one call replaces
    // it as a whole, instead of growing it row by row with a signal each time.
    if (!selection.isEmpty())
        view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QString pluralS(int n)
{
    return n == 1 ? QString() : QStringLiteral("s");
}

void bulkTagTrades(const QList<qint64>& ids, const QList<int>& addTagIds, const QList<int>& removeTagIds,
                   QObject* receiver, BlotterStatus told)
{
    if (ids.isEmpty()) {
        told(translateUtf8(kSelectFirst));
        return;
    }
    // With nothing to add, the request is worded as a clearing. A call that both adds and removes
    // is reported as tagging.
    const bool clearing = addTagIds.isEmpty();
    // The result is the number of trades changed, with below 0 meaning refused and 0 meaning that
    // the tags were already as asked. The callback is moved into the lambda so that it outlives
    // this call.
    TradeStore::instance().bulkTag(toTradeIds(ids), toTagIds(addTagIds), toTagIds(removeTagIds), receiver,
                                   [clearing, told = std::move(told)](int32_t n) {
                                       if (n < 0)
                                           told(translateUtf8(kWriteRefused));
                                       else if (n == 0)
                                           told(translateUtf8(kNoTagChange));
                                       else
                                           told(translateCount(QString::fromUtf8(clearing ? kClearedOne : kTaggedOne),
                                                               QString::fromUtf8(clearing ? kClearedMany : kTaggedMany), n));
                                   });
}

// The source is the row just above the topmost selected one: with rows 4, 5 and 9 selected, the
// tags of row 3 go onto all three. Rows between the selected ones play no part.
void copyTagsFromAbove(QAbstractItemView* view, QObject* receiver, BlotterStatus told)
{
    const QList<qint64> ids = selectedTradeIds(view);
    if (ids.isEmpty()) {
        told(translateUtf8(kSelectFirst));
        return;
    }
    const int top = topSelectedRow(view);
    // Row 0 has nothing above it and no selection gives -1, so both end with id 0 and the "nothing
    // above" message.
    const qint64 sourceId = top >= 1 && view->model() ? view->model()->index(top - 1, 0).data(TradeIdRole).toLongLong() : 0;
    JournalTrade source;
    // Tags are read from the store by id rather than from the table's cells. A row whose trade the
    // store cannot find counts as nothing above.
    if (sourceId == 0 || !TradeStore::instance().tradeById(sourceId, source)) {
        told(translateUtf8(kNothingAbove));
        return;
    }
    if (source.tagIds.isEmpty()) {
        told(translateUtf8(kNoTagsAbove));
        return;
    }
    const int tagCount = int(source.tagIds.size());
    // The list of tags to remove is empty, so the selected trades keep the tags they have. Two
    // counts go into the message: 3 tags reaching 5 trades reads "Copied 3 tags from the trade
    // above onto 5 trades."
    TradeStore::instance().bulkTag(toTradeIds(ids), source.tagIds, {}, receiver,
                                   [tagCount, told = std::move(told)](int32_t n) {
                                       if (n < 0)
                                           told(translateUtf8(kWriteRefused));
                                       else if (n == 0)
                                           told(translateUtf8(kTagsAlreadyThere));
                                       else if (tagCount == 1 && n == 1)
                                           told(translateUtf8(kCopiedOneOntoOne));
                                       else if (tagCount == 1)
                                           told(translateUtf8(kCopiedOneOntoMany).arg(n));
                                       else if (n == 1)
                                           told(translateUtf8(kCopiedManyOntoOne).arg(tagCount));
                                       else
                                           told(translateUtf8(kCopiedManyOntoMany).arg(QString::number(tagCount), QString::number(n)));
                                   });
}

// Returns true only when the chosen account is gone and the box has fallen back to NO SIM. Signals
// are blocked during the rebuild, so this result is the caller's one notice that the scope changed
// and its trades need filtering again.
bool refreshAccountScope(QComboBox* combo)
{
    if (!combo)
        return false;
    const QStringList accounts = TradeStore::instance().accounts();
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i, Qt::UserRole).toInt() == AccountScopeAccount)
            shown.append(combo->itemData(i, Qt::UserRole + 1).toString());
    // The comparison includes order. An empty box goes on even when there are no accounts, because
    // NO SIM and ALL still have to be added.
    if (combo->count() > 0 && shown == accounts)
        return false;
    // The list never changes under the user's pointer.
    if (combo->count() > 0 && combo->view() && combo->view()->isVisible())
        return false;
    // The choice is remembered by kind and name, since an account's index can move when the list
    // is rebuilt.
    const int current = combo->currentIndex();
    const int kind = current >= 0 ? combo->itemData(current, Qt::UserRole).toInt() : AccountScopeNoSim;
    const QString account = current >= 0 ? combo->itemData(current, Qt::UserRole + 1).toString() : QString();

    // Clearing and refilling would otherwise announce passing index changes and make listeners
    // filter for choices the user did not make.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(translate(QStringLiteral("NO SIM")), int(AccountScopeNoSim));
    combo->addItem(translate(QStringLiteral("ALL")), int(AccountScopeAll));
    if (!accounts.isEmpty())
        combo->insertSeparator(combo->count());
    for (const QString& name : accounts) {
        combo->addItem(name, int(AccountScopeAccount));
        // The plain name is stored beside the kind, and both the comparison above and the search
        // below read it from there.
        combo->setItemData(combo->count() - 1, name, Qt::UserRole + 1);
    }
    if (kind == AccountScopeAccount) {
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemData(i, Qt::UserRole).toInt() == AccountScopeAccount
                && combo->itemData(i, Qt::UserRole + 1).toString() == account) {
                combo->setCurrentIndex(i);
                return false;
            }
        }
        combo->setCurrentIndex(0);
        return true;
    }
    // Relies on the order of the two adds above: NO SIM at 0, ALL at 1. The separator comes after
    // them and does not shift either.
    combo->setCurrentIndex(kind == AccountScopeAll ? 1 : 0);
    return false;
}

} // namespace veltrane
