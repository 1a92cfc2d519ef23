/*
 * Checks the pair scanner at two levels: the free functions that turn two close series into a row
 * of statistics and a signal word, and the window that scans its pairs, orders the rows, paints
 * them and reports clicks. The window tests ingest daily bars first and build the scanner
 * afterwards, because its first scan is done by the time the constructor returns. The bars reach
 * the scanner through a handle other than the one that stored them, so they would outlive a test
 * if they were not cleared.
 */
#include "panels/quant/StatArbScannerWindow.h"

#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::ingestDaily;

class StatArbScannerTest : public ::testing::Test {
protected:
    // Leftover bars would change which pairs the next test finds kept or hidden, so the symbols
    // are cleared on both sides of a test.
    StatArbScannerTest()
    {
        testing_support::quantTestApp();
        testing_support::clearSeries(StatArbScannerWindow::barSymbols());
    }
    ~StatArbScannerTest() override { testing_support::clearSeries(StatArbScannerWindow::barSymbols()); }
};

TEST(StatArbRowTest, StatisticsOfThePairsSpread)
{
    struct Case {
        const char* name;
        std::function<double(int)> a;
        std::function<double(int)> b;
        // In the expected values NaN means that the case does not check this one.
        double z;
        double halfLife;
        double corr;
    };
    // The legs enter the spread one for one. In the first case day 39 is odd, so the spread ends
    // on 7 and z is (7 - 6) / 1 = 1, with the deviation divided by n. The half-life is ln 2 / 2,
    // and the constant leg B gives correlation 0, not NaN. A flat spread has no deviation to
    // divide by, yet z and half-life must come out as 0.
    const std::vector<Case> cases{
        // Spread 5, 7, 5, 7 …: mean 6, sd 1, every day reverts the whole way (theta 2).
        {"alternating spread", [](int i) { return i % 2 ? 12.0 : 10.0; }, [](int) { return 5.0; }, 1.0,
         std::log(2.0) / 2.0, 0.0},
        {"flat spread", [](int i) { return 100.0 + i; }, [](int i) { return 90.0 + i; }, 0.0, 0.0, std::nan("")},
        {"legs in proportion", [](int i) { return 2.0 * (50 + 5 * std::sin(i)); }, [](int i) { return 50 + 5 * std::sin(i); },
         std::nan(""), std::nan(""), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> a;
        std::vector<double> b;
        for (int i = 0; i < 40; ++i) {
            a.push_back(c.a(i));
            b.push_back(c.b(i));
        }
        const StatArbRow row = statArbRowFor(QStringLiteral("A"), QStringLiteral("B"), a, b);
        ASSERT_EQ(row.spread.size(), 40u);
        EXPECT_DOUBLE_EQ(row.lastSpread, a.back() - b.back());
        if (!std::isnan(c.z)) {
            EXPECT_NEAR(row.z, c.z, 1e-9);
        }
        if (!std::isnan(c.halfLife)) {
            EXPECT_NEAR(row.halfLife, c.halfLife, 1e-9);
        }
        if (!std::isnan(c.corr)) {
            EXPECT_NEAR(row.corr, c.corr, 1e-9);
        }
    }
}

TEST(StatArbRowTest, SignalWords)
{
    struct Case {
        double z;
        const char* text;
    };
    // 2.0 is already a trade and 1.0 already worth watching, while 0.999 is neither. A high z
    // means A is dear against B, so A is the leg to sell.
    for (const Case& c : {Case{2.0, "SHORT A / LONG B"}, Case{-2.0, "LONG A / SHORT B"}, Case{1.0, "watch"},
                          Case{-1.0, "watch"}, Case{0.999, "-"}, Case{0.0, "-"}}) {
        EXPECT_EQ(statArbSignalText(c.z), QString::fromLatin1(c.text)) << c.z;
    }
}

TEST_F(StatArbScannerTest, ScanKeepsPairsThatShareEnoughDaysAndCountsTheRestAsHidden)
{
    // ES/NQ: 100 common days, the spread stretched on the last day.
    ingestDaily(QStringLiteral("ES"), 0, 100, [](int i) { return i == 99 ? 130.0 : 100.0 + (i % 3); });
    // On day 99 NQ closes at 51, so the spread is 130 - 51 = 79, against 49 to 52 on the other
    // days.
    ingestDaily(QStringLiteral("NQ"), 0, 100, [](int i) { return 50.0 + (i % 2); });
    // YM shares 85 of its 100 days with ES and NQ: both pairs are hidden.
    ingestDaily(QStringLiteral("YM"), 15, 100, [](int i) { return 300.0 + i; });
    // CL/RB share exactly 90%: kept.
    ingestDaily(QStringLiteral("CL"), 0, 100, [](int i) { return 70.0 + (i % 5); });
    ingestDaily(QStringLiteral("RB"), 10, 100, [](int i) { return 20.0 + (i % 4); });
    // GC/SI agree on every day but have only 15: dropped, not hidden.
    ingestDaily(QStringLiteral("GC"), 0, 15, [](int i) { return 2000.0 + i; });
    ingestDaily(QStringLiteral("SI"), 0, 15, [](int i) { return 25.0 + (i % 2); });

    EngineHandle engine;
    StatArbScannerWindow scanner(&engine);
    const std::vector<StatArbRow>& rows = scanner.scannedRows();
    // Of 14 pairs 2 are kept, 11 are hidden, and GC/SI is dropped without being counted.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].symA + "/" + rows[0].symB, QStringLiteral("ES/NQ")) << "largest |z| first";
    EXPECT_EQ(rows[1].symA + "/" + rows[1].symB, QStringLiteral("CL/RB"));
    EXPECT_EQ(rows[1].spread.size(), 90u);
    EXPECT_GE(std::abs(rows[0].z), std::abs(rows[1].z));
    // ES/YM, NQ/YM, CL/BZ, ES/RTY and the seven pairs without bars.
    EXPECT_EQ(scanner.hiddenPairCount(), 11);
    EXPECT_FALSE(scanner.isFlashing()) << "the first scan has nothing to compare with";

    // The same 100 days with the last close raised from 130 to 140 lift the final spread from 79
    // to 89.
    ingestDaily(QStringLiteral("ES"), 0, 100, [](int i) { return i == 99 ? 140.0 : 100.0 + (i % 3); });
    scanner.rescan();
    EXPECT_TRUE(scanner.isFlashing()) << "ES/NQ's |z| moved";
}

TEST_F(StatArbScannerTest, NoEngineOrNoBarsLeavesItWarmingUp)
{
    // Without an engine no pair is examined, so the hidden count is 0 and not 14.
    StatArbScannerWindow idle(nullptr);
    EXPECT_TRUE(idle.scannedRows().empty());
    EXPECT_EQ(idle.hiddenPairCount(), 0);

    EngineHandle engine;
    StatArbScannerWindow empty(&engine);
    EXPECT_TRUE(empty.scannedRows().empty());
    EXPECT_EQ(empty.hiddenPairCount(), 14) << "no leg has a bar";
    empty.resize(820, 380);
    const QImage image = empty.grab().toImage();
    EXPECT_GT(testing_support::countNear(image, QRect(16, 120, 788, 140), uiPalette().textMuted), 20)
        << "the waiting sentence";
}

TEST_F(StatArbScannerTest, ARowClickAsksForThatPairsChart)
{
    ingestDaily(QStringLiteral("ES"), 0, 60, [](int i) { return 100.0 + (i % 7); });
    ingestDaily(QStringLiteral("NQ"), 0, 60, [](int i) { return 40.0 + (i % 3); });
    // The jump on the last day gives GC/SI the largest |z| and so the first row. The clicks below
    // depend on that order.
    ingestDaily(QStringLiteral("GC"), 0, 60, [](int i) { return i == 59 ? 2100.0 : 2000.0 + (i % 2); });
    ingestDaily(QStringLiteral("SI"), 0, 60, [](int i) { return 25.0 + (i % 2); });
    EngineHandle engine;
    StatArbScannerWindow scanner(&engine);
    ASSERT_EQ(scanner.scannedRows().size(), 2u);
    QSignalSpy spy(&scanner, &StatArbScannerWindow::pairSelected);
    QTest::mouseClick(&scanner, Qt::LeftButton, {}, QPoint(100, 70));
    EXPECT_EQ(spy.size(), 0) << "no table painted yet";

    scanner.resize(820, 380);
    const QImage image = scanner.grab().toImage();
    // Header 22, section band to 41, column header to 57, rows of 17 from 58.
    EXPECT_GT(testing_support::countNear(image, QRect(10, 58, 86, 34), uiPalette().accent), 10) << "the pair names";
    struct Click {
        Qt::MouseButton button;
        int y;
        QString pair; // empty: no signal
    };
    // The first row covers y = 58 to 74 and the second 75 to 91. So 57 is still the column header,
    // 92 lies past the last row, and a right click inside a row is ignored.
    for (const Click& click : {Click{Qt::LeftButton, 57, {}}, Click{Qt::LeftButton, 58, "GC/SI"},
                               Click{Qt::LeftButton, 75, "ES/NQ"}, Click{Qt::RightButton, 60, {}},
                               Click{Qt::LeftButton, 92, {}}}) {
        spy.clear();
        QTest::mouseClick(&scanner, click.button, {}, QPoint(200, click.y));
        ASSERT_EQ(spy.size(), click.pair.isEmpty() ? 0 : 1) << click.y;
        if (!click.pair.isEmpty()) {
            EXPECT_EQ(spy[0][0].toString() + "/" + spy[0][1].toString(), click.pair);
        }
    }
}

} // namespace
} // namespace veltrane
