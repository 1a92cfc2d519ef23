// The blotter's right-click menu: tag entries act on every selected trade, the chart,
// replay, re-trade and delete entries on the right-clicked trade alone. The delete keeps
// the trade undoable for 30 s.
#include "journal/JournalWindow.h"

#include "journal/BlotterSelection.h"
#include "journal/DaySummary.h"
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterView.h"
#include "journal/JournalCountTexts.h"
#include "journal/JournalRecords.h"
#include "journal/TradeStore.h"
#include "ui/LiteralMenuText.h"
#include "ui/Translate.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <iterator>
#include <utility>

namespace veltrane {
namespace {

// The position in this array is the tag kind it heads: the menu loop compares `tag.kind` with the
// index, so reordering these moves tags under the wrong heading. A tag of a kind outside 0 to 3 is
// not listed.
const char* const kBlotterMenuSections[] = {"SETUPS", "MISTAKES", "EMOTIONS", "CONTEXT"};
constexpr char kBlotterMenuNoTags[] = "no tags yet — MANAGE TAGS…";
constexpr char kBlotterMenuCopyAbove[] = "Copy tags from the trade above\tCtrl+D";
constexpr char kBlotterMenuNothingAbove[] = "Nothing above the selection to copy from";
constexpr char kBlotterMenuAboveUntagged[] = "The trade above carries no tags";
constexpr char kBlotterMenuShowOnChart[] = "Show this trade on Chart";
constexpr char kBlotterMenuShowOnChartTip[] =
    "Jump the chart to this trade and draw the entry/exit arrows + the MFE/MAE excursion. Recent trades only — "
    "older trades open in the Vora Rivu.";
constexpr char kBlotterMenuReplay[] = "REPLAY this trade (Game Film)";
constexpr char kBlotterMenuRetrade[] = "RE-TRADE this trade (Vir Ado)";
constexpr char kBlotterMenuRetradeOpenTip[] = "Open trades can't be re-traded — the tape isn't finished";
constexpr char kBlotterMenuDelete[] = "Delete this trade";
constexpr char kBlotterMenuDeleteOpenTip[] = "Open trades can't be deleted — close the position first";

// The trade id of a row of the view's model, 0 when the store does not know it.
qint64 knownTradeIdAt(QAbstractItemView* view, int row)
{
    const qint64 id = view->model()->index(row, 0).data(TradeIdRole).toLongLong();
    return id != 0 && TradeStore::instance().tradeById(id) ? id : 0;
}

// Names follow the order of `tagIds`; an id without a match in `tags` is passed over, so ids 3 and
// 9 with only 3 known give one name and no stray comma.
QString tagNamesOf(const QList<int32_t>& tagIds, const QList<JournalTag>& tags)
{
    QStringList names;
    for (int32_t id : tagIds)
        for (const JournalTag& tag : tags)
            if (tag.id == id)
                names.append(tag.name);
    return names.join(QStringLiteral(", "));
}

} // namespace

// The menu is built afresh for the click, run to its end, and the answer is matched by comparing
// action pointers. `selected` and `counts` are read before it opens and used again after it
// closes, so a bulk action works on the trades the labels spoke of.
void JournalWindow::onBlotterContextMenu(const QPoint& pos)
{
    const QModelIndex at = blotterView->indexAt(pos);
    if (!at.isValid())
        return;
    // Column 0 is where the trade id is read from, whichever column was clicked.
    const QModelIndex clickedIndex = at.sibling(at.row(), 0);
    QItemSelectionModel* selection = blotterView->selectionModel();
    // A right-click inside the selection keeps it, so the tag entries reach all of it; one outside
    // replaces it with the clicked row. This has to come before the selected ids are read, or the
    // menu would count the old selection.
    if (!selection->isRowSelected(clickedIndex.row(), QModelIndex()))
        selection->setCurrentIndex(clickedIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QList<qint64> selected = selectedTradeIds(blotterView);
    const int n = int(selected.size());

    TradeStore& store = TradeStore::instance();
    const qint64 clickedId = clickedIndex.data(TradeIdRole).toLongLong();
    JournalTrade clicked;
    if (clickedId == 0 || !store.tradeById(clickedId, clicked))
        return;

    QMenu menu(this);
    menu.setToolTipsVisible(true);
    // Tag id to the number of selected trades that carry it: three trades with a tag on two of
    // them give 2. A tag found on none has no entry at all, which the clear entry below relies on.
    QHash<int, int> counts;
    for (qint64 id : selected) {
        JournalTrade trade;
        if (!store.tradeById(id, trade))
            continue;
        for (int32_t tagId : trade.tagIds)
            ++counts[tagId];
    }
    // A phrase of its own for the one trade ("this trade"), the count of several in its
    // language's number form.
    const auto forSelection = [n](const char* single, const char* many) {
        return n == 1 ? translateUtf8(single) : translateCount(QString::fromUtf8(many), QString::fromUtf8(many), n);
    };

    QMenu* tagMenu =
        menu.addMenu(forSelection("Tag this trade", "Tag %1 trades"));
    tagMenu->setToolTipsVisible(true);
    QHash<QAction*, int> tagActions;
    const QList<JournalTag>& tags = store.tags();
    for (int kind = 0; kind < int(std::size(kBlotterMenuSections)); ++kind) {
        bool sectioned = false;
        for (const JournalTag& tag : tags) {
            if (tag.kind != kind)
                continue;
            // `std::exchange` returns the old flag while setting it, so the heading is added just
            // before the first tag of the kind, and a kind without tags gets no heading.
            if (!std::exchange(sectioned, true))
                tagMenu->addSection(translate(QString::fromLatin1(kBlotterMenuSections[kind])));
            // `value()` rather than `operator[]`: the latter would insert a zero for each tag
            // looked up, which would enable the clear entry and swell the list of tags it removes.
            const int count = counts.value(tag.id);
            QString label = literalMenuText(tag.name);
            // A tag on some of the trades shows its share, such as "(2 of 3)", and stays
            // unchecked. The three texts go into one `arg` call, so a tag name that itself holds
            // "%2" is not filled in.
            if (count > 0 && count < n)
                label = translate(QStringLiteral("%1   (%2 of %3)")).arg(label, QString::number(count), QString::number(n));
            QAction* action = tagMenu->addAction(label);
            action->setCheckable(true);
            action->setChecked(count == n);
            action->setToolTip(count == n ? forSelection("Remove from this trade", "Remove from %1 trades")
                                          : forSelection("Apply to this trade", "Apply to %1 trades"));
            // The label may carry a share, so the tag is found again by its action and not by its
            // text.
            tagActions.insert(action, tag.id);
        }
    }
    if (tagActions.isEmpty())
        tagMenu->addAction(QString::fromUtf8(kBlotterMenuNoTags))->setEnabled(false);

    // "Above" means the row before the topmost selected one as the view's model now orders them.
    // Row 0 has none, so the lookup is skipped and the id stays 0.
    const int top = topSelectedRow(blotterView);
    const qint64 aboveId = top >= 1 ? knownTradeIdAt(blotterView, top - 1) : 0;
    QAction* copyAbove = menu.addAction(QString::fromUtf8(kBlotterMenuCopyAbove));
    JournalTrade above;
    if (aboveId == 0 || !store.tradeById(aboveId, above)) {
        copyAbove->setEnabled(false);
        copyAbove->setToolTip(QString::fromUtf8(kBlotterMenuNothingAbove));
    } else if (above.tagIds.isEmpty()) {
        copyAbove->setEnabled(false);
        copyAbove->setToolTip(QString::fromUtf8(kBlotterMenuAboveUntagged));
    } else {
        const QString names = tagNamesOf(above.tagIds, tags);
        copyAbove->setToolTip(applyTagsTipText(n, names));
    }
    QAction* clearTags = menu.addAction(forSelection("Clear tags from this trade", "Clear tags from %1 trades"));
    clearTags->setEnabled(!counts.isEmpty());
    menu.addSeparator();
    QAction* showOnChart = menu.addAction(QString::fromUtf8(kBlotterMenuShowOnChart));
    showOnChart->setToolTip(QString::fromUtf8(kBlotterMenuShowOnChartTip));
    QAction* replay = menu.addAction(QString::fromUtf8(kBlotterMenuReplay));
    QAction* retrade = menu.addAction(translate(QString::fromUtf8(kBlotterMenuRetrade)));
    // A trade without a close time is still open. That bars re-trade and delete; chart and replay
    // stay enabled.
    const bool open = clicked.closeMs <= 0;
    if (open) {
        retrade->setEnabled(false);
        retrade->setToolTip(QString::fromUtf8(kBlotterMenuRetradeOpenTip));
    }
    menu.addSeparator();
    QAction* remove = menu.addAction(QString::fromUtf8(kBlotterMenuDelete));
    if (open) {
        remove->setEnabled(false);
        remove->setToolTip(QString::fromUtf8(kBlotterMenuDeleteOpenTip));
    }

    const QPoint global = blotterView->viewport()->mapToGlobal(pos);
    // A runner, when set, stands in for the modal menu and supplies the chosen action itself.
    // Hence the check below covers disabled entries as well as a menu closed without a choice.
    QAction* chosen = contextMenuRunner ? contextMenuRunner(menu, global) : menu.exec(global);
    if (!chosen || !chosen->isEnabled())
        return;
    if (chosen == showOnChart) {
        emit showTradeOnChartRequested(clickedId);
    } else if (chosen == replay) {
        replayTrade(clickedId);
    } else if (chosen == retrade) {
        retradeForTest(clickedId);
    } else if (chosen == remove) {
        deleteTradeWithUndo(clickedId);
    } else if (chosen == copyAbove) {
        // This is given the view, not the trade found earlier, which served only for the entry's
        // enabled state and tooltip.
        copyTagsFromAbove(blotterView, this, [this](const QString& status) { showStatus(status); });
    } else if (chosen == clearTags) {
        // The keys are the tags found on at least one selected trade, so the removal covers the
        // union of their tags.
        bulkTagTrades(selected, {}, counts.keys(), this, [this](const QString& status) { showStatus(status); });
    } else if (const auto tag = tagActions.constFind(chosen); tag != tagActions.cend()) {
        // Decided from the counts and not from the action's check mark, which the click itself has
        // already toggled. With three trades, a tag on all 3 is removed from them; one on 0, 1 or
        // 2 is applied to all three.
        const bool onAll = counts.value(*tag) == n;
        bulkTagTrades(selected, onAll ? QList<int>{} : QList<int>{*tag}, onAll ? QList<int>{*tag} : QList<int>{},
                      this, [this](const QString& status) { showStatus(status); });
    }
}

// The menu's conditions are tested again on a fresh read, since the trade can change while the
// menu is open.
void JournalWindow::deleteTradeWithUndo(qlonglong tradeId)
{
    TradeStore& store = TradeStore::instance();
    JournalTrade trade;
    if (tradeId == 0 || !store.tradeById(tradeId, trade) || trade.closeMs <= 0)
        return;
    // Pending notes are flushed while `selectedTradeId` still names the trade and the store still
    // holds it. The editors are then emptied, so they do not go on showing a trade that is about
    // to go.
    if (tradeId == selectedTradeId) {
        flushPendingNoteSaves();
        selectedTradeId = 0;
        loadTradeEditors(nullptr);
    }
    // Built from the copy read above, before the deletion takes the record away.
    const QString label = QString::fromUtf8("%1 %2 · %3")
                              .arg(trade.symbol, translate(trade.direction > 0 ? QStringLiteral("LONG") : QStringLiteral("SHORT")),
                                   formatSignedDollars(trade.netPnl));
    // When the store refuses, neither the status nor the undo button appears.
    if (!store.deleteTrade(tradeId))
        return;
    showStatus(translate(QStringLiteral("Deleted %1.")).arg(label));
    undoDeleteButton->show();
    // Starting a running timer restarts it, so a second deletion gets the full undo time of its
    // own.
    undoTimer->start();
}

} // namespace veltrane
