/*
 * Drives a PositionsModel through its public calls and reads back rows, cell texts and signals.
 * Rows reach the model from paper fills, broker pushes, snapshots or a direct reset, and the tests
 * pin which source may touch which row, since a symbol held by one source is not taken over by
 * another. Marks then move a row's P&L and start a timed flash. The fixture supplies a hand-moved
 * clock and an engine for the Greeks. Tests that need an empty start per case build their own
 * model, while the others carry one model through ordered steps.
 */
#include "zorevav/PositionsModel.h"

#include "engine/EngineHandle.h"
#include "engine/PositionsV2Workspace.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "IsolatedHomeFixture.h"
#include "TestNumbers.h"

#include <QApplication>
#include <QColor>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Hands back the process's running QApplication if there is one and otherwise makes one, because
// Qt allows a single application object. The one made here is never deleted, so it outlasts each
// fixture.
QApplication& positionsTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these have
    // to be static rather than locals of the call.
    static int argc = 1;
    static char name[] = "dorizar_zorevav_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class PositionsModelTest : public testing_support::IsolatedHomeFixture {
protected:
    // Members are built before this body runs, so the application is there for SetUp and the
    // tests, but not yet while the engine and model are constructed.
    PositionsModelTest() { positionsTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // The lambda reads nowMs at each call, so a test moves time by adding to the field and
        // never sleeps.
        model.setClock([this] { return nowMs; });
    }

    QString text(int row, int column) const { return model.data(model.index(row, column)).toString(); }
    QVariant role(int row, int column, int role) const { return model.data(model.index(row, column), role); }
    // A flash stamp is the clock's milliseconds with the direction as its sign: positive for an up
    // move, negative for a down move, 0 for no flash.
    qint64 flash(int row, int column) const { return role(row, column, PositionsModel::FlashRole).toLongLong(); }

    // Has to start above zero, because a stamp of 0 means no flash and the sign is taken by the
    // direction.
    int64_t nowMs = 1'000'000;
    // Declared before the model, which holds a pointer to it: members are destroyed in reverse
    // order, so the engine outlives the model.
    EngineHandle engine;
    PositionsModel model{&engine};
};

// The steps build on each other and cannot be reordered. Averages run (2*100 + 2*110) / 4 = 105,
// then stay 105 when one is sold. Selling 5 against 3 leaves -2 at the fill's own 90, and shorting
// two more at 96 gives (2*90 + 2*96) / 4 = 93.
TEST_F(PositionsModelTest, FillsAddReduceFlipAndCloseOneRow)
{
    struct Step {
        const char* name;
        const char* side;
        int qty;
        double price;
        // The row's index after the fill, or -1 when no row is left for the symbol.
        int expectedReturn;
        int expectedQty;
        double expectedAverage;
    };
    const Step steps[] = {
        {"a first buy opens the row at its price", "BUY", 2, 100, 0, 2, 100},
        {"a second buy averages in", "BUY", 2, 110, 0, 4, 105},
        {"a partial sell keeps the average", "SELL", 1, 120, 0, 3, 105},
        {"a sell through zero restarts the average", "SELL", 5, 90, 0, -2, 90},
        {"adding to the short averages in", "SS", 2, 96, 0, -4, 93},
        {"covering part keeps the average", "BUY TO COVER", 1, 80, 0, -3, 93},
        {"the closing buy removes the row", "BUY", 3, 95, -1, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(model.applyFill(QStringLiteral("ES"), QString::fromLatin1(step.side), step.qty, step.price, 50),
                  step.expectedReturn);
        EXPECT_EQ(model.liveQty(QStringLiteral("ES")), step.expectedQty);
        // After the closing fill there is no row 0 to read, so the checks below are skipped.
        if (step.expectedReturn < 0) {
            EXPECT_EQ(model.rowCount(), 0);
            continue;
        }
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_DOUBLE_EQ(model.row(0).averagePrice, step.expectedAverage);
        // A fill also marks the row at its price, so P&L can be read without waiting for a print.
        EXPECT_EQ(model.row(0).mark, step.price);
        EXPECT_FALSE(model.row(0).brokerFed);
    }
}

// Case and surrounding blanks do not matter, but the word has to match as a whole: "BUYS" and
// "SHORT SELL" are refused although they contain known sides.
TEST_F(PositionsModelTest, SideTextsShortenLengthenOrAreRefused)
{
    struct Case {
        const char* side;
        int expectedQty;  // 0: refused
    };
    const Case cases[] = {
        {"SELL", -1}, {" sell ", -1}, {"S", -1}, {"sld", -1}, {"SHORT", -1}, {"Ss", -1}, {"sell short", -1},
        {"SELL_SHORT", -1}, {"buy", 1}, {"B", 1}, {"bot", 1}, {"Buy To Cover", 1}, {" COVER", 1},
        {"", 0}, {"LONG", 0}, {"SHORT SELL", 0}, {"BUYS", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        // A new model per case makes the fill an opening one, so liveQty shows the side's sign
        // directly: -1 for a sell, 1 for a buy.
        PositionsModel fresh;
        const int result = fresh.applyFill(QStringLiteral("NQ"), QString::fromLatin1(c.side), 1, 100, 20);
        EXPECT_EQ(fresh.liveQty(QStringLiteral("NQ")), c.expectedQty);
        // A refusal and a closing fill both return -1. Nothing was open here, so -1 can only mean
        // a refusal.
        EXPECT_EQ(result, c.expectedQty == 0 ? -1 : 0);
        EXPECT_EQ(fresh.rowCount(), c.expectedQty == 0 ? 0 : 1);
    }
    EXPECT_TRUE(logged("PositionsModel::applyFill — unknown side \"LONG\" for NQ"));
}

// Each case breaks one argument of an otherwise valid BUY. Had one been taken on ES, the quantity,
// average or mark would have left 2, 100 and 100; one taken on NQ would add a second row.
TEST_F(PositionsModelTest, BadFillsChangeNothing)
{
    struct Case {
        const char* name;
        const char* symbol;
        int qty;
        double price;
        // Most cases leave the point value out and get this valid 50, so that the argument they
        // name is the one at fault.
        double pointValue = 50;
    };
    const Case cases[] = {
        {"zero quantity", "ES", 0, 101},
        {"negative quantity", "ES", -3, 101},
        {"zero price", "ES", 1, 0},
        {"negative price", "ES", 1, -101},
        {"NaN price", "ES", 1, kNaN},
        {"infinite price", "ES", 1, std::numeric_limits<double>::infinity()},
        {"empty symbol", "", 1, 101},
        {"zero point value", "ES", 1, 101, 0},
        {"negative point value", "ES", 1, 101, -50},
        {"infinite point value", "ES", 1, 101, kInf},
        {"zero point value of a new row", "NQ", 1, 101, 0},
    };
    ASSERT_EQ(model.applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 100, 50), 0);
    // Attached after the opening fill, so it counts signals from the refused fills alone.
    QSignalSpy changes(&model, &PositionsModel::dataChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model.applyFill(QString::fromLatin1(c.symbol), QStringLiteral("BUY"), c.qty, c.price, c.pointValue),
                  -1);
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.row(0).quantity, 2);
        EXPECT_EQ(model.row(0).averagePrice, 100);
        EXPECT_EQ(model.row(0).mark, 100);
    }
    // A refused fill must not announce a change either, since views repaint on dataChanged.
    EXPECT_EQ(changes.count(), 0);
}

// P&L is (mark - average) * quantity * point value, and the percentage divides it by the entry
// value. Two long from 100 to 110 at 50 make 1000 on 2*100*50 = 10000, so 10%. For the short
// marked at 99.5, -0.5 * -2 * 50 = 50, which is 0.5%.
TEST_F(PositionsModelTest, OpenPnlReadsAsMoneyAndPercent)
{
    struct Case {
        const char* name;
        int32_t quantity;
        double mark;
        const char* pnl;
        const char* percent;
        const char* last;
        QColor colour;
    };
    const UiPalette& palette = uiPalette();
    const Case cases[] = {
        {"long marked up", 2, 110, "+$1000.00", "+10.00%", "110.00", palette.positive},
        {"short marked up", -2, 110, "-$1000.00", "-10.00%", "110.00", palette.negative},
        {"short marked down", -2, 99.5, "+$50.00", "+0.50%", "99.50", palette.positive},
        {"marked at the average", 2, 100, "$0.00", "0.00%", "100.00", palette.textSecondary},
        {"never marked", 2, 0, "—", "—", "—", palette.textSecondary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields in order are symbol, quantity, average, mark and point value. No P&L is
        // passed in, so the model has to work it out while taking the rows.
        model.resetRows({PositionRow{QStringLiteral("XYZ"), c.quantity, 100, c.mark, 50}});
        EXPECT_EQ(text(0, PositionsModel::PnlColumn).toStdString(), c.pnl);
        EXPECT_EQ(text(0, PositionsModel::PnlPercentColumn).toStdString(), c.percent);
        EXPECT_EQ(text(0, PositionsModel::LastColumn).toStdString(), c.last);
        EXPECT_EQ(role(0, PositionsModel::PnlColumn, Qt::ForegroundRole).value<QColor>(), c.colour);
        // A mark of 0 means never priced. Its sort value is invalid rather than 0, which keeps
        // such a row distinct from one that breaks even.
        EXPECT_EQ(role(0, PositionsModel::PnlColumn, PositionsModel::SortValueRole).isValid(), c.mark > 0);
    }
}

// For the option, 0.75 * -3 * 100 = -225 on an entry value of 4.5*3*100 = 1350, hence -16.67%. The
// future has no mark, so price and P&L show dashes, while its delta is still its quantity.
TEST_F(PositionsModelTest, RowsReadAsTableTexts)
{
    PositionRow option{QStringLiteral("SPY"), -3, 4.5, 5.25, 100};
    // Kind 2 is a put, and together with the strike it turns the symbol's text into "SPY 500P".
    // The test sets no expiry or volatility, and the Greeks read zero.
    option.optionKind = 2;
    option.strike = 500;
    PositionRow future{QStringLiteral("ES"), 2, 4521.25, 0, 50};
    model.resetRows({option, future});

    const QStringList expected[] = {
        {"SPY 500P", "-3", "4.50", "5.25", "-$225.00", "-16.67%", "0.000", "0.0000", "0.00"},
        {"ES", "+2", "4521.25", "—", "—", "—", "2.000", "0.0000", "0.00"},
    };
    // The expected texts are indexed by column number, so adding or moving a column means changing
    // both lists; at() would otherwise run past their end.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < PositionsModel::ColumnCount; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            EXPECT_EQ(text(row, column), expected[row].at(column));
        }
    }
}

// The last price's column keeps its English title, as the watchlist's does; the columns
// beside it read in the language shown.
TEST_F(PositionsModelTest, TheLastColumnKeepsItsEnglishTitleAsTheWatchlistsDoes)
{
    // The language is shared by the process, so it is set back even if the test is left early;
    // later tests compare English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        EXPECT_EQ(model.headerData(PositionsModel::LastColumn, Qt::Horizontal).toString(), QStringLiteral("Last"));
        // Proves that the language did switch. Without it, the check on "Last" would also pass if
        // no translation were loaded.
        EXPECT_NE(model.headerData(PositionsModel::AvgPriceColumn, Qt::Horizontal).toString(), QStringLiteral("Avg Price"));
    }
}

// A P&L sent by the broker is an anchor valid at the mark held when it arrives, and later prints
// add their price move to it instead of working from the average again.
TEST_F(PositionsModelTest, BrokerPnlAnchorsAndPrintsMoveItForward)
{
    const QString es = QStringLiteral("ES");
    // The flag before the last argument says whether the P&L that follows counts. A new row has no
    // print yet, so its mark starts at the average, 5000.
    ASSERT_EQ(model.applyBrokerPosition(es, 3, 5000, 20, true, 250), 0);
    EXPECT_EQ(model.row(0).mark, 5000);
    EXPECT_DOUBLE_EQ(model.row(0).openPnl, 250);
    EXPECT_TRUE(model.row(0).brokerFed);

    model.markRow(0, 5002);
    // 250 + (5002 - 5000) * 3 * 20 = 370; worked from the average alone it would be 120.
    EXPECT_DOUBLE_EQ(model.row(0).openPnl, 370);
    EXPECT_DOUBLE_EQ(model.row(0).openPnlPercent, 370.0 / (3 * 5000 * 20) * 100);

    // A later push is true at the mark it arrives at.
    ASSERT_EQ(model.applyBrokerPosition(es, 3, 0, 0, true, 300), 0);
    // The push above sent 0 for both average and point value, which leaves the stored figures in
    // place.
    EXPECT_EQ(model.row(0).averagePrice, 5000);
    EXPECT_EQ(model.row(0).pointValue, 20);
    EXPECT_DOUBLE_EQ(model.row(0).openPnl, 300);
    model.markRow(0, 5001);
    // The new anchor is 300 at 5002, so one point down gives 300 - 1*3*20 = 240.
    EXPECT_DOUBLE_EQ(model.row(0).openPnl, 240);
    // The paper total leaves broker rows out, while the overall total includes them.
    EXPECT_DOUBLE_EQ(model.paperOpenPnl(), 0);
    EXPECT_DOUBLE_EQ(model.totalOpenPnl(), 240);
}

// -2 tells the caller that a paper row holds the symbol, and -1 that no row results, whether the
// push was flat or refused. The paper row has to survive both kinds of push.
TEST_F(PositionsModelTest, BrokerPushesKeepOffPaperRowsAndRemoveOnZero)
{
    struct Case {
        const char* name;
        const char* symbol;
        int32_t qty;
        int expectedReturn;
        int expectedRows;
    };
    const Case cases[] = {
        {"a push onto the paper row is refused", "ES", 5, -2, 2},
        {"a flat push onto the paper row is refused too", "ES", 0, -2, 2},
        {"a flat push without a row adds nothing", "CL", 0, -1, 2},
        {"an empty symbol is refused", "", 4, -1, 2},
        {"a flat push removes the broker row", "NQ", 0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionsModel fresh;
        // Each case starts with a paper ES at row 0 and a broker NQ at row 1, so two rows is the
        // unchanged count and one row means NQ went.
        ASSERT_EQ(fresh.applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 50), 0);
        ASSERT_EQ(fresh.applyBrokerPosition(QStringLiteral("NQ"), 2, 20000, 20, false, 0), 1);
        EXPECT_EQ(fresh.applyBrokerPosition(QString::fromLatin1(c.symbol), c.qty, 5100, 50, true, 10),
                  c.expectedReturn);
        EXPECT_EQ(fresh.rowCount(), c.expectedRows);
        EXPECT_EQ(fresh.liveQty(QStringLiteral("ES")), 1);
        EXPECT_FALSE(fresh.row(0).brokerFed);
    }
}

TEST_F(PositionsModelTest, ABrokerPushWithoutAReadableAverageOrPointValueMakesNoRow)
{
    struct Case {
        const char* name;
        double average;
        double pointValue;
    };
    const Case cases[] = {
        {"zero average", 0, 20},
        {"negative average", -18000, 20},
        {"NaN average", kNaN, 20},
        {"infinite average", kInf, 20},
        {"zero point value", 18000, 0},
        {"negative point value", 18000, -20},
        {"NaN point value", 18000, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionsModel fresh;
        // The quantity is valid throughout, so the refusal comes from the average or the point
        // value alone.
        EXPECT_EQ(fresh.applyBrokerPosition(QStringLiteral("NQ"), 2, c.average, c.pointValue, false, 0), -1);
        EXPECT_EQ(fresh.rowCount(), 0);
    }

    // An existing row keeps what it had: the next print marks it from a real average.
    ASSERT_EQ(model.applyBrokerPosition(QStringLiteral("NQ"), 2, 18000, 20, false, 0), 0);
    // The quantity is taken even though the other two figures are unusable; they are judged apart
    // from it when the row already exists.
    ASSERT_EQ(model.applyBrokerPosition(QStringLiteral("NQ"), 3, -1, -20, false, 0), 0);
    EXPECT_EQ(model.row(0).quantity, 3);
    EXPECT_EQ(model.row(0).averagePrice, 18000);
    EXPECT_EQ(model.row(0).pointValue, 20);
    model.markRow(0, 18010);
    // (18010 - 18000) * 3 * 20 = 600, which needs the new quantity together with the kept average
    // and point value.
    EXPECT_DOUBLE_EQ(model.row(0).openPnl, 600);
}

// The clock is stepped and onFlashDecay called by hand, so the limit is tested to the millisecond
// without waiting for the real timer.
TEST_F(PositionsModelTest, FlashStampsMarkMovesAndDecaysAfter320ms)
{
    model.resetRows({PositionRow{QStringLiteral("ES"), 1, 100, 100, 50}});
    model.markRow(0, 100);
    EXPECT_EQ(flash(0, PositionsModel::LastColumn), 0) << "an unchanged price does not flash";
    EXPECT_FALSE(model.isFlashTimerActive());

    model.markRow(0, 101);
    EXPECT_EQ(flash(0, PositionsModel::LastColumn), 1'000'000);
    EXPECT_TRUE(model.isFlashTimerActive());

    // The second move comes while the first flash still runs: it replaces the stamp, and the 320
    // ms count from here.
    nowMs += 150;
    model.markRow(0, 100.75);
    EXPECT_EQ(flash(0, PositionsModel::PnlColumn), -1'000'150) << "a down move reads negative";
    EXPECT_EQ(flash(0, PositionsModel::AvgPriceColumn), 0) << "the average never flashes";

    QSignalSpy changes(&model, &PositionsModel::dataChanged);
    // 319 ms after the last move is one short of the limit, so both stamp and timer have to
    // survive this pass.
    nowMs += 319;
    model.onFlashDecay();
    EXPECT_EQ(flash(0, PositionsModel::LastColumn), -1'000'150);
    EXPECT_TRUE(model.isFlashTimerActive());

    // At exactly 320 ms the flash is over, and with no flash left the timer stops too.
    nowMs += 1;
    model.onFlashDecay();
    EXPECT_EQ(flash(0, PositionsModel::LastColumn), 0);
    EXPECT_FALSE(model.isFlashTimerActive());

    // The spy was attached after the marks, so both signals come from the two decay passes.
    ASSERT_EQ(changes.count(), 2);
    const QList<QVariant> last = changes.last();
    // The decay signal spans last price to P&L percent and names just the flash role, so views
    // need not treat the figures as changed.
    EXPECT_EQ(last.at(0).toModelIndex().column(), PositionsModel::LastColumn);
    EXPECT_EQ(last.at(1).toModelIndex().column(), PositionsModel::PnlPercentColumn);
    EXPECT_EQ(last.at(2).value<QList<int>>(), QList<int>{PositionsModel::FlashRole});
}

TEST_F(PositionsModelTest, MarkTouchesOneRowAndIgnoresBadTargets)
{
    model.resetRows({PositionRow{QStringLiteral("ES"), 2, 100, 0, 50}, PositionRow{QStringLiteral("NQ"), 1, 200, 0, 20}});
    QSignalSpy changes(&model, &PositionsModel::dataChanged);
    // With two rows, 2 is the first index past the end; -1 is what a failed lookup gives in
    // applyFill.
    for (int row : {-1, 2, 99})
        model.markRow(row, 150);
    model.markRow(0, kNaN);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model.row(0).mark, 0);
    EXPECT_FALSE(model.isFlashTimerActive());

    // One print yields one signal reaching to theta, because a new mark can move the Greeks as
    // well as the P&L.
    model.markRow(1, 210);
    ASSERT_EQ(changes.count(), 1);
    const QList<QVariant> change = changes.first();
    EXPECT_EQ(change.at(0).toModelIndex(), model.index(1, PositionsModel::LastColumn));
    EXPECT_EQ(change.at(1).toModelIndex(), model.index(1, PositionsModel::ThetaColumn));
    EXPECT_EQ(change.at(2).value<QList<int>>().size(), 4);
    // For a row not set up as an option, its own mark also serves as the underlying price.
    EXPECT_EQ(model.row(1).underlyingPrice, 210);
    EXPECT_EQ(model.row(0).mark, 0);
}

TEST_F(PositionsModelTest, GreeksArePerContractTimesQuantity)
{
    struct Case {
        const char* name;
        uint8_t optionKind;
        double rate;
        bool withEngine;
        double delta;  // position figures
        double gamma;
        double theta;
    };
    // One year at the money, 20 % volatility: a call's delta 0.63683, gamma 0.018762, theta -0.017573/day.
    const Case cases[] = {
        {"two calls", 1, 0.05, true, 2 * 0.636830651, 2 * 0.0187620173, 2 * -0.0175726782},
        {"two puts", 2, 0.05, true, 2 * -0.363169349, 2 * 0.0187620173, 2 * -0.0045421381},
        {"no engine handle", 1, 0.05, false, 0, 0, 0},
        {"a rate the engine refuses", 1, kNaN, true, 0, 0, 0},
        {"not an option: delta is the quantity", 0, 0.05, true, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null engine is allowed: the row is still taken, and an option's Greeks stay at zero.
        PositionsModel fresh(c.withEngine ? &engine : nullptr);
        PositionRow row{QStringLiteral("SPX"), 2, 10, 10.45, 100};
        row.optionKind = c.optionKind;
        row.strike = 100;
        row.daysToExpiry = 365;
        row.volatility = 0.2;
        row.underlyingPrice = 100;
        row.rate = c.rate;
        fresh.resetRows({row});
        // Gamma and theta are far smaller than delta, so they get a tighter tolerance.
        EXPECT_NEAR(fresh.row(0).delta, c.delta, 1e-6);
        EXPECT_NEAR(fresh.row(0).gamma, c.gamma, 1e-8);
        EXPECT_NEAR(fresh.row(0).thetaPerDay, c.theta, 1e-8);
    }
}

// Fractional quantities come in rounded to the nearest whole, 2.4 as 2 and -1.6 as -2; cutting off
// the fraction would have given -1.
TEST_F(PositionsModelTest, SnapshotRowsComeInAsBrokerRowsPricedByTheirMarks)
{
    const PositionsV2Workspace workspace = PositionsV2Workspace::computeFromJson(R"({"positions":[
        {"symbol":"SPY","qty":2.4,"avg":4.5,"mark":5.25,"pnl_u":999,"mult":100,"kind":"C","strike":500,
         "dte":30,"iv":0.18,"spot":498.5,"rate":0},
        {"symbol":"ES","qty":-1.6,"avg":5800,"mark":5790,"mult":50,"kind":"P","strike":0,"spot":0}]})");
    model.setFromWorkspace(workspace);

    ASSERT_EQ(model.rowCount(), 2);
    const PositionRow& option = model.row(0);
    EXPECT_EQ(text(0, PositionsModel::SymbolColumn), QStringLiteral("SPY 500C"));
    EXPECT_EQ(option.quantity, 2);
    EXPECT_EQ(option.underlyingPrice, 498.5);
    EXPECT_EQ(option.rate, 0.05) << "a rate of 0 takes the default";
    // 2 * 0.75 * 100 = 150, against the 999 in the JSON.
    EXPECT_DOUBLE_EQ(option.openPnl, 2 * (5.25 - 4.5) * 100) << "the snapshot's own P&L is not used";
    EXPECT_GT(option.delta, 0.0);
    EXPECT_TRUE(option.brokerFed);
    EXPECT_TRUE(option.fromSnapshot);

    const PositionRow& put = model.row(1);
    EXPECT_EQ(put.quantity, -2);
    EXPECT_EQ(put.optionKind, 2);
    EXPECT_EQ(put.underlyingPrice, 5790) << "no spot: the mark stands in";
    EXPECT_EQ(put.delta, 0.0) << "a put without a strike cannot be priced";
    EXPECT_EQ(put.pointValue, 50);
}

// Rows remember whether a snapshot brought them. Each step replaces that group and leaves rows
// from fills and pushes, which keep their places at the front.
TEST_F(PositionsModelTest, ASnapshotReplacesOnlyTheRowsOfThePreviousSnapshot)
{
    const auto symbols = [this] {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.row(row).symbol;
        return shown;
    };
    const auto rowOf = [](const char* symbol, double qty) {
        PositionRow row;
        row.symbol = QString::fromLatin1(symbol);
        row.quantity = int32_t(qty);
        row.averagePrice = 100;
        row.mark = 101;
        return row;
    };
    ASSERT_EQ(model.applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 50), 0);
    ASSERT_EQ(model.applyBrokerPosition(QStringLiteral("NQ"), 2, 20000, 20, false, 0), 1);

    struct Step {
        const char* name;
        QList<PositionRow> snapshot;
        QStringList expected;
    };
    // The steps share one model, so AAPL from the first has to be gone in the second, and the
    // empty one removes MSFT.
    const std::vector<Step> steps = {
        {"the snapshot's rows join the paper and pushed rows; a held symbol is not taken",
         {rowOf("AAPL", 10), rowOf("ES", -3), rowOf("NQ", 5)},
         {"ES", "NQ", "AAPL"}},
        {"the next snapshot replaces the last one's rows only", {rowOf("MSFT", 4)}, {"ES", "NQ", "MSFT"}},
        {"an empty snapshot leaves the paper and pushed rows", {}, {"ES", "NQ"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        model.replaceSnapshotRows(step.snapshot);
        EXPECT_EQ(symbols(), step.expected);
        // Stops the test before row(0) and row(1) are read if a snapshot wrongly removed a held
        // row.
        ASSERT_GE(model.rowCount(), 2);
        EXPECT_EQ(model.row(0).quantity, 1) << "the paper row is untouched";
        EXPECT_FALSE(model.row(0).brokerFed);
        EXPECT_EQ(model.row(1).quantity, 2) << "the pushed row is untouched";
    }
}

TEST_F(PositionsModelTest, ASnapshotOfTheSameSymbolsUpdatesInPlaceAndKeepsThePrintedMark)
{
    PositionRow apple;
    apple.symbol = QStringLiteral("AAPL");
    apple.quantity = 10;
    apple.averagePrice = 100;
    // Copied before apple gets its mark, so euro goes in without one; moving the line below that
    // assignment would defeat the test.
    PositionRow euro = apple;
    euro.symbol = QStringLiteral("EUR_USD");
    apple.mark = 101;
    model.replaceSnapshotRows({apple, euro});
    // Gives euro a mark from a print, which the next snapshot, again without one, must not wipe.
    model.markRow(1, 102);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    apple.mark = 105;
    euro.quantity = 20;
    model.replaceSnapshotRows({apple, euro});
    EXPECT_EQ(resets.count(), 0) << "a poll that moves figures keeps the selection";
    // Two rows are updated in place and two change signals result, with no reset that would drop a
    // view's selection.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_DOUBLE_EQ(model.row(0).openPnl, 10 * (105 - 100));
    EXPECT_EQ(model.row(1).quantity, 20);
    EXPECT_EQ(model.row(1).mark, 102) << "a broker that sends no mark keeps the printed one";
    EXPECT_DOUBLE_EQ(model.row(1).openPnl, 20 * (102 - 100));

    model.replaceSnapshotRows({euro});
    EXPECT_EQ(resets.count(), 1) << "another set of symbols rebuilds the table";
    ASSERT_EQ(model.rowCount(), 1);
    // EUR_USD moved from row 1 to row 0, so the printed mark is carried over by symbol and not by
    // position.
    EXPECT_EQ(model.row(0).mark, 102);
}

} // namespace
} // namespace veltrane
