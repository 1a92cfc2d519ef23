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
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<qint64> ids;
    for (const QModelIndex& row : rows) {
        const qint64 id = row.data(TradeIdRole).toLongLong();
        if (id != 0 && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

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
    const QSet<qint64> wanted(ids.begin(), ids.end());
    QAbstractItemModel* model = view->model();
    const int lastColumn = model->columnCount() - 1;
    QItemSelection selection;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex first = model->index(row, 0);
        if (wanted.contains(first.data(TradeIdRole).toLongLong()))
            selection.select(first, model->index(row, lastColumn));
    }
    if (!selection.isEmpty())
        view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QString pluralS(int n)
{
    return n == 1 ? QString() : QStringLiteral("s");
}

QString bulkTagTrades(const QList<qint64>& ids, const QList<int>& addTagIds, const QList<int>& removeTagIds)
{
    if (ids.isEmpty())
        return QString::fromUtf8(kSelectFirst);
    const int n = TradeStore::instance().bulkTag(toTradeIds(ids), toTagIds(addTagIds), toTagIds(removeTagIds));
    if (n < 0)
        return QString::fromUtf8(kWriteRefused);
    if (n == 0)
        return QString::fromUtf8("No change — tags already as asked.");
    return QStringLiteral("%1 %2 trade%3.")
        .arg(addTagIds.isEmpty() ? QStringLiteral("Cleared tags on") : QStringLiteral("Tagged"), QString::number(n),
             pluralS(n));
}

QString copyTagsFromAbove(QAbstractItemView* view)
{
    const QList<qint64> ids = selectedTradeIds(view);
    if (ids.isEmpty())
        return QString::fromUtf8(kSelectFirst);
    const int top = topSelectedRow(view);
    if (top < 1 || !view->model())
        return QString::fromUtf8(kNothingAbove);
    const qint64 sourceId = view->model()->index(top - 1, 0).data(TradeIdRole).toLongLong();
    JournalTrade source;
    if (sourceId == 0 || !TradeStore::instance().tradeById(sourceId, source))
        return QString::fromUtf8(kNothingAbove);
    if (source.tagIds.isEmpty())
        return QStringLiteral("The trade above has no tags to copy.");
    const int n = TradeStore::instance().bulkTag(toTradeIds(ids), source.tagIds, {});
    if (n < 0)
        return QString::fromUtf8(kWriteRefused);
    if (n == 0)
        return QString::fromUtf8("Already carries those tags — nothing to copy.");
    const int tagCount = int(source.tagIds.size());
    return QStringLiteral("Copied %1 tag%2 from the trade above onto %3 trade%4.")
        .arg(QString::number(tagCount), pluralS(tagCount), QString::number(n), pluralS(n));
}

bool refreshAccountScope(QComboBox* combo)
{
    if (!combo)
        return false;
    const QStringList accounts = TradeStore::instance().accounts();
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i, Qt::UserRole).toInt() == AccountScopeAccount)
            shown.append(combo->itemData(i, Qt::UserRole + 1).toString());
    if (combo->count() > 0 && shown == accounts)
        return false;
    // The list never changes under the user's pointer.
    if (combo->count() > 0 && combo->view() && combo->view()->isVisible())
        return false;
    const int current = combo->currentIndex();
    const int kind = current >= 0 ? combo->itemData(current, Qt::UserRole).toInt() : AccountScopeNoSim;
    const QString account = current >= 0 ? combo->itemData(current, Qt::UserRole + 1).toString() : QString();

    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(translate(QStringLiteral("NO SIM")), int(AccountScopeNoSim));
    combo->addItem(translate(QStringLiteral("ALL")), int(AccountScopeAll));
    if (!accounts.isEmpty())
        combo->insertSeparator(combo->count());
    for (const QString& name : accounts) {
        combo->addItem(name, int(AccountScopeAccount));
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
    combo->setCurrentIndex(kind == AccountScopeAll ? 1 : 0);
    return false;
}

} // namespace veltrane
