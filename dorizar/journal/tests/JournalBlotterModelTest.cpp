/*
 * Checks the trade table from stored trade to painted view. Trades go into the store, the model
 * reads them when it is built or refreshed, and its roles hand out text, colour, tooltip and sort
 * key for each cell. The proxy orders rows by those keys and keeps open trades above closed ones,
 * and the view paints the result. Store signals refresh the model only once the event loop runs,
 * so a test that changes the store after building the model calls refresh or processes events
 * before it looks.
 */
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalBlotterView.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "JournalViewsTestSupport.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <functional>
#include <limits>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// Fixture with short ways to read a cell. The tests that need a particular trade find its row by
// id instead of relying on the store's order.
class JournalBlotterModelTest : public testing_support::JournalViewsTest {
protected:
    QString text(const JournalBlotterModel& model, int row, int column) const
    {
        return model.data(model.index(row, column)).toString();
    }
    // The model hands out its text colour as a brush. A cell without one would read as black, the
    // colour of a default brush, and not as an error.
    QColor colour(const JournalBlotterModel& model, int row, int column) const
    {
        return model.data(model.index(row, column), Qt::ForegroundRole).value<QBrush>().color();
    }
    // Returns -1 when the trade is not in the model. The role is asked on column 0, but it belongs
    // to the row.
    int rowOf(const JournalBlotterModel& model, int64_t id) const
    {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.data(model.index(row, 0), TradeIdRole).toLongLong() == id)
                return row;
        return -1;
    }
    // An open ES trip of two entry fills and no exit.
    void openTwoEntryTrip(const QString& symbol, int64_t openedAgoMs)
    {
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        // One contract each at 5000 and 5001, one millisecond apart, which gives an average entry
        // of 5000.50. A failed ASSERT leaves only this helper, and the calling test goes on.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, 5000.0 + i, 1.0, {}, 0.0,
                                          QStringLiteral("PAPER"), now - openedAgoMs + i, {}, {},
                                          int32_t(FeeSource::Reported), {}));
    }
};

struct HoldCase {
    const char* name;
    int64_t ms;
    const char* text;
};

TEST(JournalHoldDurationTest, HoldTextsFollowTheirUnitSteps)
{
    // The text shows two units at most, and what is smaller is cut off, not rounded: 59'999 ms is
    // still 59s. 7'620'000 ms is 127 minutes, so 2h 07m. 90'061'000 ms is a day, an hour, a minute
    // and a second, and shows as 1d 1h. Seconds and minutes are padded to two digits after a
    // larger unit, hours after days are not. Zero and negative times show a dash.
    const HoldCase cases[] = {{"zero", 0, "—"},
                              {"negative", -5, "—"},
                              {"just under a minute", 59'999, "59s"},
                              {"one minute", 60'000, "1m 00s"},
                              {"padded seconds", 245'000, "4m 05s"},
                              {"just under an hour", 3'599'000, "59m 59s"},
                              {"one hour", 3'600'000, "1h 00m"},
                              {"padded minutes", 7'620'000, "2h 07m"},
                              {"one day", 86'400'000, "1d 0h"},
                              {"day and hour", 90'061'000, "1d 1h"}};
    for (const HoldCase& c : cases)
        EXPECT_EQ(formatHoldDuration(c.ms).toStdString(), c.text) << c.name;
}

TEST_F(JournalBlotterModelTest, AnOpenTripShowsLiveWithoutAnExitAndStaysAboveClosedRowsInEverySort)
{
    for (int64_t id = 1; id <= 3; ++id)
        store->storeTrade(closedTradeFixture(id, id * 10.0));
    // Stored last and opened 30 seconds ago. The model puts it in row 0 even before a proxy sorts
    // anything.
    openTwoEntryTrip(QStringLiteral("NQ"), 30'000);
    JournalBlotterModel model;
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), 12);
    EXPECT_EQ(text(model, 0, BlotterExit).toStdString(), "—");
    EXPECT_EQ(text(model, 0, BlotterHold), QStringLiteral("LIVE"));
    EXPECT_EQ(colour(model, 0, BlotterHold), uiPalette().accent);
    // The open flag belongs to the row, so any column answers it. The proxy needs that when it
    // sorts by an arbitrary column.
    EXPECT_TRUE(model.data(model.index(0, 5), IsOpenRole).toBool());
    EXPECT_FALSE(model.data(model.index(1, 5), IsOpenRole).toBool());
    // An open trade's hold is counted up to the present, in milliseconds. The wide tolerance
    // allows for the time the test itself takes.
    EXPECT_NEAR(model.data(model.index(0, BlotterHold), SortKeyRole).toDouble(), 30'000.0, 5'000.0);
    EXPECT_EQ(text(model, 0, BlotterEntry), QStringLiteral("5000.50"));

    JournalBlotterProxy proxy;
    proxy.setSourceModel(&model);
    // Both directions matter: a comparison that is simply reversed for descending order would send
    // the open trade to the bottom in one of them.
    for (int column = 0; column < BlotterColumnCount; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            proxy.sort(column, order);
            EXPECT_TRUE(proxy.data(proxy.index(0, 0), IsOpenRole).toBool()) << "column " << column << " order " << order;
        }
    }
}

TEST_F(JournalBlotterModelTest, OpenTripsSortBetweenThemselvesByTheClickedColumn)
{
    store->storeTrade(closedTradeFixture(1, 5.0));
    openTwoEntryTrip(QStringLiteral("NQ"), 10'000);
    openTwoEntryTrip(QStringLiteral("CL"), 50'000);
    JournalBlotterModel model;
    JournalBlotterProxy proxy;
    proxy.setSourceModel(&model);
    // CL has been open for 50 seconds and NQ for 10, so the longest hold first means CL, then NQ.
    // Ascending order swaps these two but leaves the closed trade in the third row.
    proxy.sort(BlotterHold, Qt::DescendingOrder);
    EXPECT_EQ(proxy.data(proxy.index(0, BlotterSymbol)).toString(), QStringLiteral("CL"));
    EXPECT_EQ(proxy.data(proxy.index(1, BlotterSymbol)).toString(), QStringLiteral("NQ"));
    proxy.sort(BlotterHold, Qt::AscendingOrder);
    EXPECT_EQ(proxy.data(proxy.index(0, BlotterSymbol)).toString(), QStringLiteral("NQ"));
    EXPECT_FALSE(proxy.data(proxy.index(2, 0), IsOpenRole).toBool());
}

TEST_F(JournalBlotterModelTest, NetRateAndRTextsAndColoursFollowTheTrade)
{
    JournalTrade loser = closedTradeFixture(1, -12.5);
    loser.rMultiple = -0.75;
    loser.rating = 2;
    JournalTrade scratch = closedTradeFixture(2, 0.0);
    // Closed but with no open time, so no hold can be worked out: the cell shows a dash and its
    // sort key is 0.
    scratch.openMs = 0;
    JournalTrade winner = closedTradeFixture(3, 40.0);
    winner.rMultiple = 1.5;
    for (const JournalTrade& trade : {loser, scratch, winner})
        store->storeTrade(trade);
    JournalBlotterModel model;
    const int l = rowOf(model, 1), s = rowOf(model, 2), w = rowOf(model, 3);
    const UiPalette& palette = uiPalette();

    // The sign stands before the dollar sign, and a gain carries a plus. R values show a minus for
    // losses but no plus for gains.
    EXPECT_EQ(text(model, l, BlotterNet), QStringLiteral("-$12.50"));
    EXPECT_EQ(colour(model, l, BlotterNet), palette.negative);
    EXPECT_EQ(text(model, l, BlotterR), QStringLiteral("-0.75R"));
    EXPECT_EQ(colour(model, l, BlotterR), palette.negative);
    // Ratings are out of three stars, so a 2 shows two full and one empty. An unrated trade shows
    // a dot.
    EXPECT_EQ(text(model, l, BlotterRate).toStdString(), "★★☆");

    EXPECT_EQ(text(model, s, BlotterNet), QStringLiteral("$0.00"));
    // A net of exactly zero gets a neutral grey, neither the gain nor the loss colour.
    EXPECT_EQ(colour(model, s, BlotterNet), QColor(160, 165, 170));
    EXPECT_EQ(text(model, s, BlotterRate).toStdString(), "·");
    EXPECT_EQ(text(model, s, BlotterR).toStdString(), "—");
    // A missing R sorts as the most negative double, below every real loss.
    // numeric_limits<double>::min() would not do, being the smallest positive normal value.
    EXPECT_EQ(model.data(model.index(s, BlotterR), SortKeyRole).toDouble(), -std::numeric_limits<double>::max());
    EXPECT_EQ(text(model, s, BlotterHold).toStdString(), "—") << "a closed trade without an open time";
    EXPECT_EQ(model.data(model.index(s, BlotterHold), SortKeyRole).toDouble(), 0.0);

    EXPECT_EQ(text(model, w, BlotterNet), QStringLiteral("+$40.00"));
    EXPECT_EQ(text(model, w, BlotterR), QStringLiteral("1.50R"));
    EXPECT_EQ(colour(model, w, BlotterSide), palette.positive);

    JournalBlotterProxy proxy;
    proxy.setSourceModel(&model);
    // Ascending by R gives trade 2 with none, then -0.75, then 1.50.
    proxy.sort(BlotterR, Qt::AscendingOrder);
    EXPECT_EQ(proxy.data(proxy.index(0, 0), TradeIdRole).toLongLong(), 2) << "no R sorts lowest";
}

// One fee case: sources[0] goes to the entry fill and sources[1] to the exit fill. The expected
// provenance is a rank, not a source code: 0 for the broker's number, 1 for an estimate, 2 for
// missing data.
struct FeeCase {
    const char* name;
    QList<int32_t> sources;
    double fees;
    const char* mark;
    int provenance;
    const char* tooltipStart;
};

TEST_F(JournalBlotterModelTest, FeeMarksShowTheWorstProvenanceOfTheFills)
{
    // The worse of the two fills decides. Sources 1 and 2 rank as estimated; 2 and 0 rank as
    // missing, although 0 is the lowest source code. In the missing cases the tooltip depends on
    // the fees as well: with 2.0 recorded it names the amount, with 0.0 it says that data is
    // lacking and adds a remark on the others if one was estimated.
    const FeeCase cases[] = {
        {"broker", {1, 1}, 2.0, "·", 0, "Commission: your broker's own number"},
        {"estimated", {1, 2}, 2.0, "≈", 1, "Commission: estimated from your schedule"},
        {"estimated and missing", {2, 0}, 2.0, "?", 2, "Commission: $2.00 recorded, but"},
        {"missing without fees, some estimated", {2, 0}, 0.0, "?", 2, "Commission: at least one fill has NO fee data (others"},
        {"missing without fees", {1, 0}, 0.0, "?", 2, "Commission: at least one fill has NO fee data — no broker"},
    };
    const UiPalette& palette = uiPalette();
    // Indexed by provenance rank, so the order has to stay broker, estimated, missing.
    const QColor markColours[3] = {palette.textDim, palette.accentPressed, palette.accent};
    for (const FeeCase& c : cases) {
        // Empties the store for each case, so that row 0 is this case's trade.
        store->clearTradesForTests();
        JournalTrade trade = closedTradeFixture(7, 10.0);
        trade.entryFills[0].feeSource = c.sources[0];
        trade.exitFills[0].feeSource = c.sources[1];
        trade.fees = c.fees;
        // The trade's overall provenance is derived from its fills. It has to be worked out again
        // after the sources change and before the trade is stored.
        trade.refreshFeeProvenance();
        store->storeTrade(trade);
        JournalBlotterModel model;
        EXPECT_EQ(text(model, 0, BlotterFee).toStdString(), c.mark) << c.name;
        EXPECT_EQ(model.data(model.index(0, BlotterTime), FeeProvenanceRole).toInt(), c.provenance) << c.name;
        // The fee column sorts by provenance rank and not by amount, which brings doubtful fees
        // together.
        EXPECT_EQ(model.data(model.index(0, BlotterFee), SortKeyRole).toDouble(), c.provenance) << c.name;
        EXPECT_EQ(colour(model, 0, BlotterFee), markColours[c.provenance]) << c.name;
        // The fee explanation is also the tooltip of the net cell, since the commission is part of
        // how that figure is read. Only the start is compared.
        EXPECT_TRUE(model.data(model.index(0, BlotterNet), Qt::ToolTipRole).toString().startsWith(QString::fromUtf8(c.tooltipStart)))
            << c.name;
        EXPECT_FALSE(model.data(model.index(0, BlotterSymbol), Qt::ToolTipRole).isValid()) << c.name;
    }
}

// The star-rating column reads as a rating and the hold column as a time, never as a rate or
// the analysts' hold.
TEST_F(JournalBlotterModelTest, RatingAndHoldHeadersReadInTheirSense)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* hold;
        const char* rate;
    } cases[] = {{"de", "HALTEDAUER", "BEWERTUNG"}, {"zh", "持仓时间", "评分"}, {"ar", "مدة الاحتفاظ", "التقييم"}};
    // Built once, before the language changes: headers are translated each time they are asked
    // for, so the same model follows a switch without a refresh.
    JournalBlotterModel model;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(model.headerData(BlotterHold, Qt::Horizontal).toString(), QString::fromUtf8(c.hold));
        EXPECT_EQ(model.headerData(BlotterRate, Qt::Horizontal).toString(), QString::fromUtf8(c.rate));
    }
}

// A trade still open says so in its hold cell, not that a feed is live.
TEST_F(JournalBlotterModelTest, AnOpenTradesHoldReadsAsATradeStillOpen)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    JournalTrade trade = closedTradeFixture(3, 2.0);
    // A close time of zero is what makes the trade open, even though the fixture is otherwise that
    // of a closed trade.
    trade.closeMs = 0;
    store->storeTrade(trade);
    JournalBlotterModel model;
    model.refresh();
    const struct {
        const char* code;
        const char* hold;
    } cases[] = {{"en", "LIVE"}, {"zh", "未平仓"}, {"ja", "未決済"}, {"de", "OFFEN"}, {"ar", "مفتوحة"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Like the headers, the cell text is translated when it is read, so no refresh is needed
        // after the switch.
        setLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(model.data(model.index(0, BlotterHold)).toString(), QString::fromUtf8(c.hold));
    }
}

TEST_F(JournalBlotterModelTest, HeadersTooltipsAndFlags)
{
    JournalBlotterModel model;
    QStringList headers;
    for (int section = 0; section < model.columnCount(); ++section)
        headers << model.headerData(section, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"TIME", "SYMBOL", "SIDE", "QTY", "ENTRY", "EXIT", "HOLD", "NET P&L", "FEE", "R",
                                    "RATE", "TAGS"}));
    // Only NET P&L (7) and FEE (8) explain themselves in the header, and the net header carries
    // the fee explanation.
    for (int section = 0; section < 12; ++section)
        EXPECT_EQ(model.headerData(section, Qt::Horizontal, Qt::ToolTipRole).isValid(), section == 7 || section == 8)
            << section;
    EXPECT_TRUE(model.headerData(7, Qt::Horizontal, Qt::ToolTipRole).toString().startsWith(
        QString::fromUtf8("FEE — where this row's commission came from:\n")));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    store->storeTrade(closedTradeFixture(1, 1.0));
    model.refresh();
    // The flags are compared as a whole, so adding an editable or draggable flag would fail here.
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_FALSE(model.data(model.index(1, 0)).isValid()) << "a row past the end";
}

TEST_F(JournalBlotterModelTest, SymbolsSortIgnoringCaseAndKeepTheStoreOrderWhenEqual)
{
    // Trades 1 and 2 differ only in the case of their symbol, which makes them equal to the sort.
    // Their order then has to come from the store.
    JournalTrade lower = closedTradeFixture(1, 1.0);
    lower.symbol = QStringLiteral("es");
    JournalTrade upper = closedTradeFixture(2, 2.0);
    JournalTrade other = closedTradeFixture(3, 3.0);
    other.symbol = QStringLiteral("CL");
    for (const JournalTrade& trade : {lower, upper, other})
        store->storeTrade(trade);
    JournalBlotterModel model;
    // The symbol's key has to stay a string for the comparison to be able to ignore case; the
    // numeric columns hand out doubles.
    EXPECT_EQ(model.data(model.index(0, BlotterSymbol), SortKeyRole).typeId(), QMetaType::QString);
    JournalBlotterProxy proxy;
    proxy.setSourceModel(&model);
    proxy.sort(BlotterSymbol, Qt::AscendingOrder);
    EXPECT_EQ(proxy.data(proxy.index(0, BlotterSymbol)).toString(), QStringLiteral("CL"));
    // Newest close first in the store: trade 2 (ES) before trade 1 (es).
    EXPECT_EQ(proxy.data(proxy.index(1, 0), TradeIdRole).toLongLong(), 2);
    EXPECT_EQ(proxy.data(proxy.index(2, 0), TradeIdRole).toLongLong(), 1);
}

TEST_F(JournalBlotterModelTest, TheFiveStoreSignalsResetTheModelButAnIdChangeDoesNot)
{
    JournalBlotterModel model;
    // Attached after the model is built, so the first load is not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const std::function<void()> signalsOfTheStore[] = {[&] { emit store->tradeOpened(1); },
                                                       [&] { emit store->tradeUpdated(1); },
                                                       [&] { emit store->tradeClosed(1); },
                                                       [&] { emit store->tagsChanged(); },
                                                       [&] { emit store->storeReset(); }};
    // Events are processed after each signal because the refresh is put off to the event loop.
    // Without that, the five signals would merge into a single reset.
    for (const auto& emitSignal : signalsOfTheStore) {
        emitSignal();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(resets.count(), 5);
    // A changed id, here from -1 to 1, does not reset the model, so the count stays at five.
    emit store->tradeIdChanged(-1, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 5);

    // A burst within one event-loop turn refreshes once.
    for (int i = 0; i < 10; ++i)
        emit store->tradeUpdated(1);
    // Ten signals and one pass of the event loop bring the count from 5 to 6.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 6);

    store->storeTrade(closedTradeFixture(4, 1.0));
    // The filter is applied when the model reads the store, so it takes a refresh for the row to
    // drop out.
    model.filter.symbol = QStringLiteral("NQ");
    model.refresh();
    EXPECT_EQ(model.rowCount(), 0) << "the filter is the store query's";
    model.filter = TradeFilter();
    // A refresh set off by a signal uses the filter as it stands by then, so the cleared filter
    // brings the trade back.
    emit store->storeReset();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(JournalBlotterModelTest, AnEmptyViewPaintsTheNoTradesNotice)
{
    JournalBlotterModel model;
    JournalBlotterProxy proxy;
    proxy.setSourceModel(&model);
    JournalBlotterView view;
    view.setModel(&proxy);
    // A fixed size, so that the sampled rectangle below covers the middle of the view: x 100 to
    // 499 and y 130 to 189 of 600 by 300.
    view.resize(600, 300);
    // Painted before the trade is stored, as the same view is used for both pictures.
    const QImage empty = render(view);
    store->storeTrade(closedTradeFixture(1, 1.0));
    model.refresh();
    const QImage filled = render(view);
    // The notice is drawn in the middle of the viewport only while there are no rows.
    const QRect middle(100, 130, 400, 60);
    // Counts the different colours in the rectangle, not the pixels. Smoothed text brings many
    // shades, while a bare background has very few, so the test does not depend on the font or the
    // wording.
    auto inkIn = [&](const QImage& image) {
        QMap<QRgb, int> counts;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                ++counts[image.pixel(x, y)];
        return counts.size();
    };
    // More than three colours means that text was drawn. With one row at the top of the table, the
    // middle is bare again and stays at three or fewer.
    EXPECT_GT(inkIn(empty), 3);
    EXPECT_LE(inkIn(filled), 3);
}

} // namespace
} // namespace veltrane
