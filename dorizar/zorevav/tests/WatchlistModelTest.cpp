/*
 * Drives a WatchlistModel through its setters and reads back what a view would get from it: cell
 * texts, colours, sort values and flash stamps. The fixture owns one model and a hand-moved clock,
 * so flash timing is tested by changing a number and calling the decay step directly, without
 * waiting. Tests that must see silence or a single announcement attach a QSignalSpy to dataChanged
 * after the setup calls, since anything set earlier would be counted too. Table-driven price tests
 * build a fresh model per case, because the first price and the previous close affect each other.
 */
#include "zorevav/WatchlistModel.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "IsolatedHomeFixture.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

QApplication& watchlistModelTestApp()
{
    // The cast gives null both when no application exists and when the running one is a plain
    // QCoreApplication. An existing QApplication is shared, as Qt allows one application object
    // per process.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // QApplication keeps a reference to argc and the argv pointer for as long as it lives, so
    // these are static; locals would dangle once this function returned.
    static int argc = 1;
    static char name[] = "dorizar_zorevav_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class WatchlistModelTest : public testing_support::IsolatedHomeFixture {
protected:
    WatchlistModelTest() { watchlistModelTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // The lambda reads nowMs at each call, so adding to nowMs in a test moves the model's time
        // at once.
        model.setClock([this] { return nowMs; });
    }

    // Gives the new row's number, relying on appendSymbol putting the symbol at the end; a symbol
    // the model did not append would yield the previous last row instead.
    int add(const QString& symbol)
    {
        model.appendSymbol(symbol);
        return model.rowCount() - 1;
    }
    QString text(int row, int column) const { return model.data(model.index(row, column)).toString(); }
    QVariant role(int row, int column, int role) const { return model.data(model.index(row, column), role); }
    // The stamp carries two facts in one number: its size is the time of the change, its sign the
    // direction (negative for a fall), and 0 means no flash.
    qint64 flash(int row, int column) const { return role(row, column, WatchlistModel::FlashRole).toLongLong(); }

    // Starts well above zero because a stamp of 0 reads as "no flash"; a clock at 0 could not tell
    // the two apart.
    int64_t nowMs = 5'000'000;
    WatchlistModel model;
};

TEST_F(WatchlistModelTest, FirstPriceStandsInForThePreviousCloseUntilOneArrives)
{
    // With no previous close, the first price of 100 is used as one, so the change is 0. The real
    // close of 98 then replaces it: 100 - 98 = 2, and 2 / 98 = 2.04 %.
    const int row = add(QStringLiteral("AAPL"));
    model.setLastPrice(row, 100);
    EXPECT_DOUBLE_EQ(model.row(row).prevClose, 100);
    EXPECT_EQ(text(row, WatchlistModel::ChangeColumn), QStringLiteral("0.00"));
    EXPECT_EQ(text(row, WatchlistModel::ChangePctColumn), QStringLiteral("0.00%"));
    EXPECT_EQ(model.row(row).flashDirection, 1) << "the first price of a row flashes up";
    EXPECT_EQ(flash(row, WatchlistModel::LastColumn), nowMs);

    model.setPrevClose(row, 98);
    EXPECT_EQ(text(row, WatchlistModel::ChangeColumn), QStringLiteral("+2.00"));
    EXPECT_EQ(text(row, WatchlistModel::ChangePctColumn), QStringLiteral("+2.04%"));
    EXPECT_TRUE(model.row(row).hasQuote);
}

TEST_F(WatchlistModelTest, PreviousCloseNotAboveZeroOrUnchangedAnnouncesNothing)
{
    const int row = add(QStringLiteral("ES"));
    model.setPrevClose(row, 5000);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // NaN is in the list because it compares false with everything: a guard written as "reject if
    // price <= 0" would let it through, while "accept if price > 0" stops it. The 5000 is the
    // value already held.
    for (const double price : {0.0, -3.0, 5000.0, std::numeric_limits<double>::quiet_NaN()})
        model.setPrevClose(row, price);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_DOUBLE_EQ(model.row(row).prevClose, 5000);
    // A previous close without a last price leaves the price cells empty.
    for (const int column : {1, 2, 3})
        EXPECT_EQ(text(row, column), QStringLiteral("—")) << column;
}

TEST_F(WatchlistModelTest, APreviousCloseWithoutALastPriceIsNoMove)
{
    // The last price is still unset here. Taken as 0 it would give (0 - 5000) / 5000 = -100 %,
    // which would tint the row and sort it as the worst faller.
    const int row = add(QStringLiteral("ES"));
    model.setPrevClose(row, 5000);
    EXPECT_FALSE(role(row, 0, Qt::BackgroundRole).isValid()) << "not a fall of 100 %";
    EXPECT_DOUBLE_EQ(role(row, WatchlistModel::ChangePctColumn, WatchlistModel::SortValueRole).toDouble(), 0);
    EXPECT_DOUBLE_EQ(role(row, WatchlistModel::ChangeColumn, WatchlistModel::SortValueRole).toDouble(), 0);
    model.setLastPrice(row, 5050);
    EXPECT_EQ(text(row, WatchlistModel::ChangePctColumn), QStringLiteral("+1.00%"));
}

TEST_F(WatchlistModelTest, CellTextsFollowTheSymbolsPriceFormat)
{
    struct Case {
        const char* name;
        const char* symbol;
        double prevClose;
        double last;
        const char* change;
        const char* pct;
    };
    // ZN is written in 32nds, so a fall of 0.5 is 16/32 and reads -0'16, while its percentage
    // stays decimal: 0.5 / 110 = 0.45 %. The ES quarter is 0.005 %, which rounds up to +0.01%.
    const Case cases[] = {
        {"quarter up on ES", "ES", 5000, 5000.25, "+0.25", "+0.01%"},
        {"point and a half down on ES", "ES", 5000, 4998.5, "-1.50", "-0.03%"},
        {"half a point down on ZN", "ZN", 110, 109.5, "-0'16", "-0.45%"},
        {"a percent up", "AAPL", 100, 101.234, "+1.23", "+1.23%"},
        {"under half a percent down", "MSFT", 100, 99.6, "-0.40", "-0.40%"},
    };
    for (const Case& c : cases) {
        WatchlistModel local;
        local.appendSymbol(QString::fromLatin1(c.symbol));
        // The close goes in before the price, so the first price is measured against it from the
        // start. The literal columns 2 and 3 below also pin the column order.
        local.setPrevClose(0, c.prevClose);
        local.setLastPrice(0, c.last);
        EXPECT_EQ(local.data(local.index(0, 2)).toString(), QString::fromLatin1(c.change)) << c.name;
        EXPECT_EQ(local.data(local.index(0, 3)).toString(), QString::fromLatin1(c.pct)) << c.name;
    }
}

TEST_F(WatchlistModelTest, VolumeAndDeltaShowOnlyOnceBarFiguresArrived)
{
    const int row = add(QStringLiteral("NQ"));
    EXPECT_EQ(text(row, WatchlistModel::VolumeColumn), QStringLiteral("—"));
    EXPECT_EQ(text(row, WatchlistModel::DeltaColumn), QStringLiteral("—"));

    struct Case {
        const char* name;
        double volume;
        double delta;
        const char* volumeText;
        const char* deltaText;
    };
    // A negative volume counts as unknown and shows the dash, yet the delta of the same call is
    // still shown. A delta of zero keeps a plus sign.
    const Case cases[] = {
        {"positive delta", 2500000, 1500, "2.5M", "+1.5K"},
        {"negative delta", 900, -350, "900", "-350"},
        {"zero delta", 10, 0, "10", "+0"},
        {"negative volume", -1, 5, "—", "+5"},
    };
    // The cases overwrite one row in turn. The last one leaves volume -1 and delta 5 behind, which
    // the repeated call after the loop must match to count as unchanged.
    for (const Case& c : cases) {
        model.setBarStats(row, 1, 2, 0.5, c.volume, c.delta);
        EXPECT_EQ(text(row, WatchlistModel::VolumeColumn), QString::fromUtf8(c.volumeText)) << c.name;
        EXPECT_EQ(text(row, WatchlistModel::DeltaColumn), QString::fromUtf8(c.deltaText)) << c.name;
    }
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setBarStats(row, 1, 2, 0.5, -1, 5);
    EXPECT_TRUE(changed.isEmpty()) << "the same five values again";
}

TEST_F(WatchlistModelTest, RowTintGrowsWithTheMoveFromTheThreshold)
{
    struct Case {
        const char* name;
        double last;
        int alpha;  // -1: no tint
        bool up;
    };
    // Against a close of 2000 the prices are moves of +0.04, +0.05, -2.5 and +7 percent. The tint
    // begins at 0.05 % inclusive, with alpha 20, and grows with the size of the move whatever its
    // sign; the sign picks the colour.
    const Case cases[] = {
        {"0.04 %", 2000.8, -1, true},
        {"0.05 %", 2001, 20, true},
        {"2.5 % down", 1950, 54, false},
        {"7 %", 2140, 88, true},
    };
    for (const Case& c : cases) {
        WatchlistModel local;
        local.appendSymbol(QStringLiteral("AAPL"));
        local.setPrevClose(0, 2000);
        local.setLastPrice(0, c.last);
        // First, middle and last of the nine columns, to show that the tint covers the row and not
        // just the price cells.
        for (const int column : {0, 5, 8}) {
            const QVariant tint = local.data(local.index(0, column), Qt::BackgroundRole);
            if (c.alpha < 0) {
                EXPECT_FALSE(tint.isValid()) << c.name;
                continue;
            }
            const QColor colour = tint.value<QColor>();
            EXPECT_EQ(colour.alpha(), c.alpha) << c.name;
            const QColor tone = c.up ? uiPalette().positive : uiPalette().negative;
            // QColor::rgb() reports full opacity whatever the colour's alpha, so this compares the
            // tone alone; the alpha was checked above.
            EXPECT_EQ(colour.rgb(), tone.rgb()) << c.name;
        }
    }
}

TEST_F(WatchlistModelTest, SignColoursTheChangeAndDeltaColumnsOnly)
{
    const int row = add(QStringLiteral("CL"));
    model.setPrevClose(row, 70);
    model.setLastPrice(row, 69);
    // The final argument, a delta of 0, is neither gain nor loss, so its cell takes the secondary
    // text colour where the falling price gives the negative one.
    model.setBarStats(row, 1, 1, 1, 1, 0);
    EXPECT_EQ(role(row, 2, Qt::ForegroundRole).value<QColor>(), uiPalette().negative);
    EXPECT_EQ(role(row, 3, Qt::ForegroundRole).value<QColor>(), uiPalette().negative);
    EXPECT_EQ(role(row, 8, Qt::ForegroundRole).value<QColor>(), uiPalette().textSecondary);
    EXPECT_FALSE(role(row, 1, Qt::ForegroundRole).isValid());
    EXPECT_TRUE(role(row, 0, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(role(row, 1, Qt::FontRole).isValid());
    EXPECT_EQ(role(row, 0, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(role(row, 7, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_DOUBLE_EQ(role(row, 1, WatchlistModel::SortValueRole).toDouble(), 69);
    // The symbol column offers no sort value, which leaves its text to sort by.
    EXPECT_FALSE(role(row, 0, WatchlistModel::SortValueRole).isValid());
}

TEST_F(WatchlistModelTest, FlashRestartsOnASecondChangeAndTheTimerStopsWhenItFades)
{
    const int row = add(QStringLiteral("ES"));
    model.setLastPrice(row, 5000);
    EXPECT_TRUE(model.isFlashTimerActive());
    // The price falls 200 ms after the first one, while the first flash is still running. The new
    // stamp is -5,000,200 and covers the change column, while the open column of the same row
    // stays at 0.
    nowMs += 200;
    model.setLastPrice(row, 4999);
    EXPECT_EQ(flash(row, WatchlistModel::ChangeColumn), -nowMs) << "a fall is stamped negative";
    EXPECT_EQ(flash(row, WatchlistModel::OpenColumn), 0);

    // The second flash is now 319 ms old and the first would be 519. One more millisecond makes
    // 320, where the flash ends; so the check here fails if the second change did not restart the
    // timing.
    nowMs += 319;
    model.onFlashDecay();
    EXPECT_NE(flash(row, WatchlistModel::LastColumn), 0) << "the second change restarted the flash";
    EXPECT_TRUE(model.isFlashTimerActive());

    nowMs += 1;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.onFlashDecay();
    EXPECT_EQ(flash(row, WatchlistModel::LastColumn), 0);
    EXPECT_FALSE(model.isFlashTimerActive());
    ASSERT_EQ(changed.size(), 1);
    // The third argument of dataChanged is the role list. Naming FlashRole alone tells a view that
    // texts and widths are untouched when a flash fades.
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(), QList<int>{WatchlistModel::FlashRole});

    model.setLastPrice(row, 4999);
    EXPECT_FALSE(model.isFlashTimerActive()) << "an unchanged price does not flash";
}

TEST_F(WatchlistModelTest, ARepeatedLastPriceAnnouncesNothing)
{
    const int row = add(QStringLiteral("ES"));
    model.setLastPrice(row, 5000);
    model.setPrevClose(row, 4990);
    // Attached after both setters, so it counts just the repeated price and then the new one,
    // whose changed cells come in a single signal.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setLastPrice(row, 5000);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(text(row, WatchlistModel::ChangeColumn), QStringLiteral("+10.00"));

    model.setLastPrice(row, 5000.25);
    EXPECT_EQ(changed.size(), 1) << "a new price still announces its cells";
}

TEST_F(WatchlistModelTest, LookupIsExactAndMutatorsIgnoreRowsOutOfRange)
{
    add(QStringLiteral("AAPL"));
    EXPECT_EQ(model.rowForSymbol(QStringLiteral("aapl")), -1);
    EXPECT_EQ(model.rowForSymbol(QStringLiteral("AAPL")), 0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row 1 is the first one past the end of this one-row model and -1 is what rowForSymbol
    // returns for an unknown symbol, so a failed lookup can be passed straight to a setter.
    model.setLastPrice(1, 10);
    model.setLastPrice(-1, 10);
    model.setPrevClose(1, 10);
    model.setBarStats(5, 1, 1, 1, 1, 1);
    model.removeRowAt(3);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.data(model.index(0, 0).sibling(4, 0)).isValid());
}

TEST_F(WatchlistModelTest, SetRowsRecomputesTheChangeAndHeadersTranslateAllButLast)
{
    WatchlistRow priced{QStringLiteral("GC")};
    priced.prevClose = 2000;
    priced.last = 2020;
    priced.hasQuote = true;
    // The change fields of the rows passed in are left unset; setRows works them out as 2020 -
    // 2000 = 20 and 20 / 2000 = 1 %. The row without prices must come out as 0 and not as a
    // division by zero.
    model.setRows({priced, WatchlistRow{QStringLiteral("SI")}});
    EXPECT_DOUBLE_EQ(model.row(0).change, 20);
    EXPECT_DOUBLE_EQ(model.row(0).changePct, 1);
    EXPECT_DOUBLE_EQ(model.row(1).changePct, 0);
    EXPECT_EQ(model.symbols(), (QStringList{QStringLiteral("GC"), QStringLiteral("SI")}));

    EXPECT_EQ(model.columnCount(), 9);
    // A cell has no children in a flat table, so a valid parent gives no columns.
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Last"));
    EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("Volm"));
    EXPECT_FALSE(model.headerData(1, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
}

// The "Open" column is the day's opening price, never the verb a button says.
TEST_F(WatchlistModelTest, TheOpenColumnReadsAsTheOpeningPriceInEveryLanguage)
{
    const struct {
        const char* language;
        const char* header;
    } cases[] = {{"de", "Eröffnung"}, {"es", "Apertura"}, {"fr", "Ouverture"}, {"it", "Apertura"}, {"pt", "Abertura"},
                 {"ja", "始値"},      {"ko", "시가"},      {"zh", "开盘价"},     {"ar", "الافتتاح"},  {"en", "Open"}};
    // The language is shared by the whole process. The guard puts English back on every way out of
    // the test, so later tests find the texts they expect.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const auto& c : cases) {
        setLanguage(QString::fromLatin1(c.language));
        const QString header = model.headerData(WatchlistModel::OpenColumn, Qt::Horizontal).toString();
        EXPECT_EQ(header, QString::fromUtf8(c.header)) << c.language;
        // English is left out because there the heading and the verb are the same word, "Open".
        if (QLatin1String(c.language) != QLatin1String("en")) {
            EXPECT_NE(header, translate(QStringLiteral("Open"))) << c.language << ": the verb";
        }
    }
}

// The last price's column keeps its English title in every language, as the trade's tables
// write it; the columns beside it read in the language shown.
TEST_F(WatchlistModelTest, TheLastColumnKeepsItsEnglishTitleInEveryLanguage)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const char* code : {"de", "fr", "ja", "zh", "ar"}) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        EXPECT_EQ(model.headerData(WatchlistModel::LastColumn, Qt::Horizontal).toString(), QStringLiteral("Last"));
        // Shows that the language really changed; without it, the check on "Last" would also pass
        // if setLanguage did nothing.
        EXPECT_NE(model.headerData(WatchlistModel::HighColumn, Qt::Horizontal).toString(), QStringLiteral("High"));
    }
}

} // namespace
} // namespace veltrane
