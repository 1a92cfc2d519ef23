/*
 * Feeds single trades into a tape window and checks which are kept, in what order and how they
 * read. A print passes two stages: ingestTrade() drops those that are unreadable or of another
 * instrument, and the model holds the rest, newest first, up to 500. The view shows that model
 * through a filter on size and side, which hides rows without deleting them. Hence tape.model()
 * counts what is held, while tape.view()->model() and cell() give what is shown. The symbol comes
 * from the bus or from setSymbol(), and changing it empties the tape.
 */
#include "panels/duzatools/ReconTapeWindow.h"

#include "DuzaToolsTestKit.h"
#include "TranslationMissRun.h"

#include "marketdata/SymbolBus.h"
#include "panels/duzatools/TapeFilterProxy.h"
#include "panels/duzatools/TapeModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace veltrane {
namespace {

class ReconTapeWindowTest : public test::DuzaToolsTest {
protected:
    // Reads through the view's model, so row numbers count the rows left after filtering and the
    // text is the one displayed.
    static QString cell(const ReconTapeWindow& tape, int row, int column)
    {
        const QAbstractItemModel* shown = tape.view()->model();
        return shown->data(shown->index(row, column)).toString();
    }
};

TEST_F(ReconTapeWindowTest, StartsOnTheBusSymbolOrOnES)
{
    SymbolBus bus;
    ReconTapeWindow empty(nullptr, &bus);
    // The bus exists but has no symbol yet, which must give the same start as having no bus at
    // all.
    EXPECT_EQ(empty.symbol(), QStringLiteral("ES"));
    bus.setSymbol(QStringLiteral("NQ"));
    ReconTapeWindow following(nullptr, &bus);
    EXPECT_EQ(following.symbol(), QStringLiteral("NQ"));
    ReconTapeWindow none;
    EXPECT_EQ(none.symbol(), QStringLiteral("ES"));

    const QStringList headers = {QStringLiteral("Time (ET)"), QStringLiteral("Price"), QStringLiteral("Size"),
                                 QStringLiteral("Side")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(none.model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    // Rows carry no headings, so the vertical direction answers with an invalid value.
    EXPECT_FALSE(none.model()->headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(none.model()->columnCount(), 4);
}

TEST_F(ReconTapeWindowTest, KeepsOnlyReadablePrintsOfItsInstrument)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        const char* symbol;
        double price, size;
        bool kept;
    };
    // Symbols match by instrument: ESZ5 belongs to ES, and case does not matter. NaN has cases of
    // its own because comparisons such as NaN <= 0 are false, so a plain range check would let it
    // through.
    const Case cases[] = {
        {"own symbol", "ES", 5000.25, 3, true},
        {"dated contract", "ESZ5", 5000.25, 3, true},
        {"lower case", "es", 5000.25, 3, true},
        {"another symbol", "NQ", 18000, 3, false},
        {"size 0", "ES", 5000, 0, false},
        {"negative price", "ES", -1, 3, false},
        {"NaN price", "ES", nan, 3, false},
        {"NaN size", "ES", 5000, nan, false},
        {"infinite size", "ES", 5000, inf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tape for each case, so the row count speaks for one print alone.
        ReconTapeWindow tape;
        tape.ingestTrade(QString::fromLatin1(c.symbol), c.price, c.size, true);
        EXPECT_EQ(tape.model()->rowCount(), c.kept ? 1 : 0);
    }
    ReconTapeWindow all;
    all.setSymbol(QString());
    all.ingestTrade(QStringLiteral("CL"), 70.5, 1, false);
    EXPECT_EQ(all.model()->rowCount(), 1) << "a tape without a symbol takes every print";
}

TEST_F(ReconTapeWindowTest, HoldsTheNewest500)
{
    ReconTapeWindow tape;
    // 501 prints, one more than the tape holds. The last has i = 500: price 5000 + 125 = 5125.00,
    // size 1 + 500 % 3 = 3, and an even i makes it a buy.
    for (int i = 0; i < 501; ++i)
        tape.ingestTrade(QStringLiteral("ES"), 5000.0 + 0.25 * i, 1 + i % 3, i % 2 == 0);
    EXPECT_EQ(tape.model()->rowCount(), 500);
    EXPECT_EQ(tape.view()->model()->rowCount(), 500);
    EXPECT_EQ(cell(tape, 0, 1), QStringLiteral("5125.00")) << "row 0 is the last print";
    EXPECT_EQ(cell(tape, 0, 3), QStringLiteral("BUY"));
    // The oldest row left is i = 1, at 5000.25, because the print with i = 0 was pushed out.
    EXPECT_EQ(cell(tape, 499, 1), QStringLiteral("5000.25")) << "the first print is gone";
    // Row 500 is one past the end, and asking for it must give an invalid value and not fail.
    EXPECT_FALSE(tape.model()->data(tape.model()->index(500, 0)).isValid());
    EXPECT_FALSE(tape.model()->data(tape.model()->index(0, 1), Qt::UserRole).isValid());
    // The size column offers its number under UserRole, so it can be compared as a number and not
    // as text. The price column offers nothing there.
    EXPECT_DOUBLE_EQ(tape.model()->data(tape.model()->index(0, 2), Qt::UserRole).toDouble(), 3.0);
}

TEST_F(ReconTapeWindowTest, FiltersBySizeAndSide)
{
    ReconTapeWindow tape;
    // 9.5 lies just below the minimum of 10 used later, so rounding the size before comparing
    // would wrongly let it through.
    tape.ingestTrade(QStringLiteral("ES"), 5000, 9.5, true);
    tape.ingestTrade(QStringLiteral("ES"), 5000.25, 10, false);
    tape.ingestTrade(QStringLiteral("ES"), 5000.5, 25, true);
    const QAbstractItemModel* shown = tape.view()->model();

    tape.minSizeBox()->setValue(10);
    ASSERT_EQ(shown->rowCount(), 2);
    // Newest first: row 0 is the print of 25, row 1 the print of exactly 10.
    EXPECT_EQ(cell(tape, 1, 2), QStringLiteral("10")) << "a print at the minimum shows";
    tape.minSizeBox()->setValue(0);
    EXPECT_EQ(shown->rowCount(), 3) << "lowering the minimum brings rows back";

    // Index 0 shows both sides, 1 buys and 2 sells.
    tape.sideBox()->setCurrentIndex(1);
    ASSERT_EQ(shown->rowCount(), 2);
    for (int r = 0; r < shown->rowCount(); ++r)
        EXPECT_EQ(cell(tape, r, 3), QStringLiteral("BUY"));
    tape.sideBox()->setCurrentIndex(2);
    ASSERT_EQ(shown->rowCount(), 1);
    EXPECT_EQ(cell(tape, 0, 3), QStringLiteral("SELL"));
    tape.sideBox()->setCurrentIndex(0);
    EXPECT_EQ(shown->rowCount(), 3);

    tape.minSizeBox()->setValue(10);
    // The minimum is still 10, so the model takes this print of 5 but the view goes on showing two
    // rows.
    tape.ingestTrade(QStringLiteral("ES"), 5001, 5, true);
    EXPECT_EQ(shown->rowCount(), 2) << "new rows are filtered as they arrive";
}

// The side reads in the language shown, and the side filter still keeps the right rows.
TEST_F(ReconTapeWindowTest, TheSideReadsInTheLanguageShownAndStillFilters)
{
    const struct {
        const char* code;
        const char* buy;
        const char* sell;
    } cases[] = {{"de", "KAUF", "VERKAUF"}, {"ja", "買い", "売り"}, {"ar", "شراء", "بيع"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Declared before the tape, so that the tape is built and destroyed while this language
        // run is active.
        const testing_support::TranslationMissRun run(c.code);
        ReconTapeWindow tape;
        tape.ingestTrade(QStringLiteral("ES"), 5000, 10, true);
        tape.ingestTrade(QStringLiteral("ES"), 5000.25, 10, false);
        const QAbstractItemModel* shown = tape.view()->model();
        // The side is picked by index. A filter that compared the displayed word with an English
        // one would leave no row here.
        tape.sideBox()->setCurrentIndex(2);
        ASSERT_EQ(shown->rowCount(), 1);
        EXPECT_EQ(cell(tape, 0, 3), QString::fromUtf8(c.sell));
        tape.sideBox()->setCurrentIndex(1);
        ASSERT_EQ(shown->rowCount(), 1);
        EXPECT_EQ(cell(tape, 0, 3), QString::fromUtf8(c.buy));
    }
}

TEST_F(ReconTapeWindowTest, AnotherSymbolEmptiesTheTape)
{
    SymbolBus bus;
    ReconTapeWindow tape(nullptr, &bus);
    // The bus has no symbol yet, so the tape stands on ES and takes this print.
    tape.ingestTrade(QStringLiteral("ES"), 5000, 1, true);
    tape.setSymbol(QStringLiteral("ES"));
    EXPECT_EQ(tape.model()->rowCount(), 1) << "the same symbol keeps its rows";
    // The change comes through the bus and not through setSymbol(), so the tape has to follow it
    // by itself.
    bus.setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(tape.symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(tape.model()->rowCount(), 0);
    // The instrument check moves along with the symbol: a late print of the old one must not land
    // among those of the new.
    tape.ingestTrade(QStringLiteral("ES"), 5000, 1, true);
    EXPECT_EQ(tape.model()->rowCount(), 0);
}

} // namespace
} // namespace veltrane
