/*
 * Exercises the helpers around the trade table's selection: reading trade ids from a view and
 * restoring them after a reset, tagging many trades at once, copying tags from the row above, and
 * refilling the account box. Model rows carry their trade id under TradeIdRole, which links a
 * selected row to a stored trade. Tagging is asynchronous: the request goes to the journal's
 * writer and a callback brings the status text, so the fixture's wrappers flush the writer before
 * they return that text. The account box is refilled from the accounts of the stored trades.
 */
#include "journal/BlotterSelection.h"
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"
#include "ui/Translate.h"

#include "GuiThreadStatements.h"
#include "JournalViewsTestSupport.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// Trade ids of these tests stay clear of the rows other tests write.
constexpr int64_t kSelectionIdBase = 8'800'000;

// Adds to the shared journal fixture two tags to work with, a maker of numbered trades and
// blocking forms of the two tag calls.
class BlotterSelectionTest : public testing_support::JournalViewsTest {
protected:
    void SetUp() override
    {
        JournalViewsTest::SetUp();
        // Picks the first two Context tags in the store's order. 0 marks a slot as unfilled, so
        // the first match goes to tagA and the next falls through to tagB. The asserts end a test
        // that would otherwise go on with tag id 0.
        for (const JournalTag& tag : store->tags()) {
            if (tag.kind == int32_t(TagKind::Context) && tagA == 0)
                tagA = tag.id;
            else if (tag.kind == int32_t(TagKind::Context) && tagB == 0)
                tagB = tag.id;
        }
        ASSERT_GT(tagA, 0);
        ASSERT_GT(tagB, 0);
    }
    // Trades 1..n, newest close last, shown newest first.
    void storeTrades(int n)
    {
        // Closes lie one minute apart, so sorting by close time never meets a tie. storeTrades(4)
        // shows trades 4, 3, 2, 1 in rows 0 to 3.
        for (int i = 1; i <= n; ++i)
            store->storeTrade(closedTradeFixture(kSelectionIdBase + i, i, 1'700'000'000'000 + i * 60'000));
    }
    QList<int32_t> tagsOf(int64_t id) const
    {
        JournalTrade trade;
        // A trade that isn't stored gives -1, so it can't pass for a stored trade without tags,
        // whose list is empty.
        return store->tradeById(id, trade) ? trade.tagIds : QList<int32_t>{-1};
    }
    // The status line of a bulk tagging once the writer has written it.
    QString tagged(const QList<qint64>& ids, const QList<int>& adds, const QList<int>& removes)
    {
        // The callback writes to this local by reference and receiver is handed over with it, so
        // both must live until the write is told. The flush before the return ensures that.
        QString status;
        QObject receiver;
        bulkTagTrades(ids, adds, removes, &receiver, [&status](const QString& told) { status = told; });
        store->flushWrites();
        return status;
    }
    QString copiedFromAbove(QAbstractItemView* view)
    {
        // Same pattern as tagged: the text is read after the flush, while the locals still exist.
        QString status;
        QObject receiver;
        copyTagsFromAbove(view, &receiver, [&status](const QString& told) { status = told; });
        store->flushWrites();
        return status;
    }
    static void selectRows(QTableView& view, const QList<int>& rows)
    {
        // Clearing first makes the selection exactly the given rows. Column 0 is enough as index,
        // since the Rows flag widens it to the whole row.
        view.selectionModel()->clearSelection();
        for (int row : rows)
            view.selectionModel()->select(view.model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    int32_t tagA = 0;
    int32_t tagB = 0;
};

TEST_F(BlotterSelectionTest, SelectedIdsFollowTheRowsOnceEachWithoutZero)
{
    QStandardItemModel model(4, 2);
    // Id 7 stands in two rows and the second row holds 0, so four selected rows must boil down to
    // two ids.
    const qint64 ids[] = {7, 0, 7, 9};
    for (int row = 0; row < 4; ++row)
        model.setData(model.index(row, 0), ids[row], TradeIdRole);
    QTableView view;
    view.setModel(&model);
    // Row 3 is selected first, yet the result is 7, 9: ids follow the row order, not the order of
    // selecting.
    selectRows(view, {3, 0, 1, 2});
    EXPECT_EQ(selectedTradeIds(&view), (QList<qint64>{7, 9}));
    EXPECT_EQ(topSelectedRow(&view), 0);
    // A null view is accepted and counts as nothing selected, with -1 for the row.
    EXPECT_TRUE(selectedTradeIds(nullptr).isEmpty());
    EXPECT_EQ(topSelectedRow(nullptr), -1);
    view.selectionModel()->clearSelection();
    EXPECT_EQ(topSelectedRow(&view), -1);
}

TEST_F(BlotterSelectionTest, ASelectionSurvivesAModelResetByIdAndUnknownIdsKeepIt)
{
    storeTrades(4);
    JournalBlotterModel model;
    JournalBlotterProxy proxy;
    proxy.setSourceModel(&model);
    QTableView view;
    view.setModel(&proxy);
    selectRows(view, {1, 3});
    const QList<qint64> kept = selectedTradeIds(&view);
    ASSERT_EQ(kept.size(), 2);
    // The reset drops the selection, so the ids must be read before it. Ids still name the same
    // trades afterwards, which row numbers need not.
    model.refresh();
    EXPECT_TRUE(selectedTradeIds(&view).isEmpty());
    selectTradeIds(&view, kept);
    EXPECT_EQ(selectedTradeIds(&view), kept);
    EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), 2 * BlotterColumnCount) << "whole rows";
    selectTradeIds(&view, {424242});
    EXPECT_EQ(selectedTradeIds(&view), kept) << "unknown ids leave the selection";
}

TEST_F(BlotterSelectionTest, BulkTagTextsAndTheLogLine)
{
    storeTrades(3);
    const QList<qint64> all = {kSelectionIdBase + 1, kSelectionIdBase + 2, kSelectionIdBase + 3};
    EXPECT_EQ(tagged({}, {tagA}, {}), QStringLiteral("Select a trade first."));
    EXPECT_EQ(tagged(all, {tagA}, {}), QStringLiteral("Tagged 3 trades."));
    EXPECT_TRUE(logged("Journal bulk tag — 3 trades, +1 / -0 tags"));
    // The text depends on trades that changed, not on trades asked for: repeating the request
    // changes none and gets a wording of its own.
    EXPECT_EQ(tagged(all, {tagA}, {}).toStdString(), "No change — tags already as asked.");
    // A request that just removes reads as cleared, and a count of 1 drops the plural s.
    EXPECT_EQ(tagged({kSelectionIdBase + 2}, {}, {tagA}), QStringLiteral("Cleared tags on 1 trade."));
    EXPECT_TRUE(tagsOf(kSelectionIdBase + 2).isEmpty());
    EXPECT_EQ(tagsOf(kSelectionIdBase + 1), QList<int32_t>{tagA});
}

// Rows of one tag of a trade in the journal file.
int tagRowsOnDisk(int64_t tradeId, int32_t tagId)
{
    // Asks the file and not the store, so a tag that the book holds but nobody wrote counts 0.
    return testing_support::readJournalFile(
               QStringLiteral("SELECT COUNT(*) FROM trade_tags WHERE trade_id = %1 AND tag_id = %2")
                   .arg(QString::number(tradeId), QString::number(tagId)))
        .toInt();
}

TEST_F(BlotterSelectionTest, ARefusedBulkWriteChangesNoTrade)
{
    // The refusal is meant to come back from the writer, so it runs before the trades are stored.
    TradeStoreTestHooks::setWriterRunning(*store, true);
    storeTrades(2);
    // In the file, so that whichever connection writes the tags meets it.
    QSqlQuery trigger(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName)));
    // Rejects the tag row of the second trade and lets that of the first pass. In SQLite
    // RAISE(ABORT) undoes just the failing statement, so a row already inserted for the first
    // trade stays unless the whole batch is rolled back. The last check of the test looks for that
    // row.
    ASSERT_TRUE(trigger.exec(QStringLiteral("CREATE TRIGGER refuse_selection_tags BEFORE INSERT ON trade_tags "
                                            "WHEN NEW.trade_id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                 .arg(kSelectionIdBase + 2)));
    const QString status = tagged({kSelectionIdBase + 1, kSelectionIdBase + 2}, {tagB}, {});
    // Dropped ahead of the checks, so a failing one leaves no trigger in the journal file.
    ASSERT_TRUE(trigger.exec(QStringLiteral("DROP TRIGGER refuse_selection_tags")));
    EXPECT_EQ(status.toStdString(), "Journal write refused — no tags were changed.");
    EXPECT_TRUE(tagsOf(kSelectionIdBase + 1).isEmpty());
    EXPECT_TRUE(tagsOf(kSelectionIdBase + 2).isEmpty());
    EXPECT_EQ(tagRowsOnDisk(kSelectionIdBase + 1, tagB), 0) << "nothing of it is written";
}

// The tags go to the writer: the book takes them, and the status line tells of them, once
// they are on disk, and the GUI thread runs no statement of them.
TEST_F(BlotterSelectionTest, BulkTagsAreWrittenOnTheWriterAndToldOnceOnDisk)
{
    TradeStoreTestHooks::setWriterRunning(*store, true);
    storeTrades(3);
    const QList<qint64> all = {kSelectionIdBase + 1, kSelectionIdBase + 2, kSelectionIdBase + 3};
    // Starts after the trades are stored, so the single reset counted below belongs to the
    // tagging.
    QSignalSpy reset(store, &TradeStore::storeReset);
    // Records from here on; what storeTrades ran is not in the list.
    testing_support::GuiThreadStatements gui;
    QString status;
    QObject receiver;
    // Called directly, because the flush inside tagged would hide the state between request and
    // write that the next three checks look at.
    bulkTagTrades(all, {tagA}, {}, &receiver, [&status](const QString& told) { status = told; });
    EXPECT_TRUE(status.isEmpty()) << "told only once on disk";
    EXPECT_TRUE(tagsOf(kSelectionIdBase + 1).isEmpty());
    EXPECT_EQ(reset.size(), 0);

    store->flushWrites();
    EXPECT_EQ(status, QStringLiteral("Tagged 3 trades."));
    // One reset covers the batch of three, so a view listening to it reloads once and not per
    // trade.
    EXPECT_EQ(reset.size(), 1);
    for (const qint64 id : all) {
        EXPECT_EQ(tagsOf(id), QList<int32_t>{tagA}) << id;
        EXPECT_EQ(tagRowsOnDisk(id, tagA), 1) << id;
    }
    EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
}

// The bulk tag lines count trades at run time; each reads whole in the language shown.
TEST_F(BlotterSelectionTest, BulkTagTextsReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    storeTrades(3);
    const QList<qint64> all = {kSelectionIdBase + 1, kSelectionIdBase + 2, kSelectionIdBase + 3};
    const struct {
        const char* language;
        const char* selectFirst;
        const char* taggedMany;
        const char* clearedOne;
        const char* noChange;
    } cases[] = {
        {"de", "Wähle zuerst einen Trade aus.", "3 Trades getaggt.", "Tags von 1 Trade entfernt.",
         "Keine Änderung — die Tags sind schon so."},
        {"ja", "まずトレードを選んでください。", "3 件のトレードにタグを付けました。", "1 件のトレードのタグを外しました。",
         "変更なし — タグはすでにそのとおりです。"},
        {"ar", "اختر صفقة أولًا.", "وُسمت 3 صفقات.", "أُزيلت الوسوم من صفقة واحدة.", "لا تغيير — الوسوم كما طُلبت بالفعل."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(tagged({}, {tagA}, {}), QString::fromUtf8(c.selectFirst));
        // The order counts: the same request again is the no-change case, and the removal after it
        // needs trade 2 still tagged.
        EXPECT_EQ(tagged(all, {tagA}, {}), QString::fromUtf8(c.taggedMany));
        EXPECT_EQ(tagged(all, {tagA}, {}), QString::fromUtf8(c.noChange));
        EXPECT_EQ(tagged({kSelectionIdBase + 2}, {}, {tagA}), QString::fromUtf8(c.clearedOne));
        // The next language starts from untagged trades.
        tagged(all, {}, {tagA});
    }
}

// The count of tagged trades takes the Arabic number form of its count: the dual for two, the
// plural for three to ten, the singular's accusative from eleven.
TEST_F(BlotterSelectionTest, BulkTagCountsTakeTheArabicNumberForms)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("ar"));
    storeTrades(11);
    QList<qint64> all;
    for (int i = 1; i <= 11; ++i)
        all << kSelectionIdBase + i;
    // The steps build on each other. The first tags 2 trades; the second asks for all 11 but
    // changes the 9 still untagged, and says 9; the third then finds all 11 tagged and clears
    // them. Run in another order, the counts and so the word forms would differ.
    const struct {
        QList<qint64> ids;
        QList<int> add;
        QList<int> remove;
        const char* told;
    } steps[] = {
        {all.mid(0, 2), {tagA}, {}, "وُسمت صفقتان."},
        {all, {tagA}, {}, "وُسمت 9 صفقات."},
        {all, {}, {tagA}, "أُزيلت الوسوم من 11 صفقةً."},
    };
    for (const auto& step : steps)
        EXPECT_EQ(tagged(step.ids, step.add, step.remove), QString::fromUtf8(step.told));
}

TEST_F(BlotterSelectionTest, CopyingTagsFromTheRowAbove)
{
    storeTrades(4); // rows: 4, 3, 2, 1
    JournalBlotterModel model;
    QTableView view;
    view.setModel(&model);
    EXPECT_EQ(copiedFromAbove(&view), QStringLiteral("Select a trade first."));
    // Row 0 has no row above it, which is told apart from a row above that carries no tags, the
    // case of row 1 next.
    selectRows(view, {0});
    EXPECT_EQ(copiedFromAbove(&view), QStringLiteral("Nothing above the selection to copy tags from."));
    selectRows(view, {1});
    EXPECT_EQ(copiedFromAbove(&view), QStringLiteral("The trade above has no tags to copy."));

    // Trade 4 becomes the source with two tags. Trade 2 gets the same two, so that the copy has a
    // trade to pass over.
    ASSERT_EQ(tagged({kSelectionIdBase + 4}, {tagA, tagB}, {}), QStringLiteral("Tagged 1 trade."));
    ASSERT_EQ(tagged({kSelectionIdBase + 2}, {tagA, tagB}, {}), QStringLiteral("Tagged 1 trade."));
    model.refresh();
    // These are trades 3, 2 and 1, with trade 4 above the topmost. Trade 2 already carries both
    // tags, so the text names 2 tags and 2 trades, not 3.
    selectRows(view, {1, 2, 3});
    EXPECT_EQ(copiedFromAbove(&view), QStringLiteral("Copied 2 tags from the trade above onto 2 trades."));
    EXPECT_EQ(tagsOf(kSelectionIdBase + 1), (QList<int32_t>{tagA, tagB}));
    // A refresh resets the model and with it the selection, so the rows are selected anew before
    // the copy is repeated.
    model.refresh();
    selectRows(view, {1, 2, 3});
    EXPECT_EQ(copiedFromAbove(&view).toStdString(), "Already carries those tags — nothing to copy.");
}

TEST_F(BlotterSelectionTest, TheAccountScopeKeepsTheChoiceAndFallsBackWhenTheAccountGoes)
{
    QComboBox combo;
    // The result tells whether the chosen scope had to be given up, not whether the list was
    // filled: this first filling returns false.
    EXPECT_FALSE(refreshAccountScope(&combo));
    ASSERT_EQ(combo.count(), 2) << "NO SIM and ALL only, no separator";
    EXPECT_EQ(combo.itemText(0), QStringLiteral("NO SIM"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("ALL"));
    EXPECT_EQ(combo.currentIndex(), 0);

    JournalTrade live = closedTradeFixture(kSelectionIdBase + 1, 1.0);
    live.account = QStringLiteral("LIVE1");
    JournalTrade sim = closedTradeFixture(kSelectionIdBase + 2, 1.0);
    sim.account = QStringLiteral("SIM");
    store->storeTrade(live);
    store->storeTrade(sim);
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    EXPECT_FALSE(refreshAccountScope(&combo));
    // NO SIM, ALL, a separator at index 2, then LIVE1 at 3 and SIM at 4.
    ASSERT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.itemText(3), QStringLiteral("LIVE1"));
    // UserRole holds the kind of scope and the role after it the account name, so an entry can be
    // identified without its visible text.
    EXPECT_EQ(combo.itemData(4, Qt::UserRole).toInt(), int(AccountScopeAccount));
    EXPECT_EQ(combo.itemData(4, Qt::UserRole + 1).toString(), QStringLiteral("SIM"));
    combo.setCurrentIndex(3);
    const int changesBefore = int(changed.count());
    EXPECT_FALSE(refreshAccountScope(&combo)) << "same accounts, nothing changes";

    store->clearTradesForTests();
    store->storeTrade(sim);
    // LIVE1 was chosen and went with its trades, so the box falls back to NO SIM. The true
    // returned here is how the caller learns of it, as the index signal stays silent.
    EXPECT_TRUE(refreshAccountScope(&combo));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(changed.count(), changesBefore) << "the rebuild emits no index change";

    // ALL names no account, so adding LIVE1 to the list leaves the choice at index 1 and the
    // result false.
    combo.setCurrentIndex(1);
    store->storeTrade(live);
    EXPECT_FALSE(refreshAccountScope(&combo));
    EXPECT_EQ(combo.currentIndex(), 1) << "ALL stays ALL";
}

TEST_F(BlotterSelectionTest, TheAccountScopeIsLeftAloneWhileItsListIsOpen)
{
    QComboBox combo;
    ASSERT_FALSE(refreshAccountScope(&combo));
    combo.show();
    combo.showPopup();
    // Without a visible popup the state under test can't be produced, so the case is skipped
    // rather than failed.
    if (!combo.view()->isVisible())
        GTEST_SKIP() << "the platform shows no popup";
    JournalTrade live = closedTradeFixture(kSelectionIdBase + 1, 1.0);
    live.account = QStringLiteral("LIVE1");
    store->storeTrade(live);
    EXPECT_FALSE(refreshAccountScope(&combo));
    EXPECT_EQ(combo.count(), 2) << "no new entry under the pointer";
    // The account held back is added by the first call after the list closes: two fixed entries,
    // the separator and LIVE1 make 4.
    combo.hidePopup();
    EXPECT_FALSE(refreshAccountScope(&combo));
    EXPECT_EQ(combo.count(), 4);
}

// Just 1 goes without the s; 0 takes it like any larger count.
TEST_F(BlotterSelectionTest, PluralEnding)
{
    EXPECT_EQ(pluralS(1), QString());
    EXPECT_EQ(pluralS(0), QStringLiteral("s"));
    EXPECT_EQ(pluralS(2), QStringLiteral("s"));
}

} // namespace
} // namespace veltrane
