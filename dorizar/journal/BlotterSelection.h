// Working on several blotter rows at once: the selection by trade id across model resets,
// bulk tagging with its status line, tags copied from the row above, and the account
// scope selector kept current. The ids come through TradeIdRole of whatever model the
// view shows.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QAbstractItemView;
class QComboBox;
class QObject;

namespace veltrane {

// Item data of the account scope selector: the kind in Qt::UserRole, the account name in
// Qt::UserRole + 1.
enum AccountScopeKind : int { AccountScopeNoSim = 0, AccountScopeAll = 1, AccountScopeAccount = 2 };

QList<qint64> selectedTradeIds(QAbstractItemView* view);
int topSelectedRow(QAbstractItemView* view);
// Ids no longer in the model leave the selection as it was.
void selectTradeIds(QAbstractItemView* view, const QList<qint64>& ids);
QString pluralS(int n);
// The status line of a bulk tagging goes to `told` once the tags are on disk (at once when
// there is nothing to write), while `receiver` lives.
using BlotterStatus = std::function<void(const QString& status)>;
void bulkTagTrades(const QList<qint64>& ids, const QList<int>& addTagIds, const QList<int>& removeTagIds,
                   QObject* receiver, BlotterStatus told);
void copyTagsFromAbove(QAbstractItemView* view, QObject* receiver, BlotterStatus told);
// True when the selected account is gone and the selector fell back to NO SIM.
bool refreshAccountScope(QComboBox* combo);

} // namespace veltrane
