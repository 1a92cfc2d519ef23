/*
 * Checks the watchlist screener from its arithmetic up to its window. The first test feeds made-up
 * bar series to computeScreenMetrics and compares the results with hand-worked values. The fixture
 * then loads a few symbols with rising, falling, flat and too short series into an engine, and its
 * tests stack predicates through the window's controls, scan, and read the results table. Results
 * change on a scan, not when a predicate is added, so onScan has to come before the table is read.
 */
#include "panels/planning/WatchlistFilterWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/UiPalette.h"

#include "panels/framework/tests/FrameworkTestSupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

// n daily bars whose close is close(i); high/low one point around it, volume 1000 + i % 3.
std::vector<EngineBar> series(int n, const std::function<double(int)>& close)
{
    std::vector<EngineBar> bars;
    for (int i = 0; i < n; ++i) {
        const double c = close(i);
        // With high and low one point either side of the close, a bar's range is 2. The volume
        // cycles through 1000, 1001 and 1002, so its deviation is not zero unless a test
        // overwrites it.
        bars.push_back({1'700'000'000 + int64_t(i) * 86'400, c, c + 1, c - 1, c, 1000.0 + i % 3, 0, 0});
    }
    return bars;
}

TEST(ScreenMetricsTest, TheSixMetricsAndTheirFallbacks)
{
    // 54 bars are one too few: the same series with 55 is valid just below.
    EXPECT_FALSE(computeScreenMetrics(series(54, [](int i) { return 100.0 + i; })).valid);

    const ScreenMetrics rising = computeScreenMetrics(series(55, [](int i) { return 100.0 + i; }));
    ASSERT_TRUE(rising.valid);
    // With no losses the ratio of gains to losses is taken as 100, which gives 100 - 100 / 101
    // instead of a division by zero.
    EXPECT_NEAR(rising.values[0], 100.0 - 100.0 / 101.0, 1e-9) << "no losses: about 99.01";
    // The last close is 100 + 54 = 154 and the one five bars earlier is 149, a change of about
    // 3.36 %.
    EXPECT_NEAR(rising.values[1], (154.0 / 149.0 - 1) * 100, 1e-9);
    // The last 20 closes run from 135 to 154, with mean 144.5; the last 50 run from 105 to 154,
    // with mean 129.5. Both metrics are the distance of the last close from that mean, in percent.
    EXPECT_NEAR(rising.values[3], (154.0 - 144.5) / 144.5 * 100, 1e-9);
    EXPECT_NEAR(rising.values[4], (154.0 - 129.5) / 129.5 * 100, 1e-9);
    EXPECT_NEAR(rising.values[5], 2.0 / 154.0 * 100, 1e-9) << "true range: high - previous close = 2";

    std::vector<EngineBar> flat = series(60, [](int) { return 50.0; });
    for (EngineBar& bar : flat)
        bar.volume = 700;
    const ScreenMetrics still = computeScreenMetrics(flat);
    // A series that never moves also has no losses, so it reads about 99.01 and not a neutral 50.
    // KO relies on this in the predicate tests.
    EXPECT_DOUBLE_EQ(still.values[0], 100.0 - 100.0 / 101.0) << "no losses";
    EXPECT_DOUBLE_EQ(still.values[1], 0);
    EXPECT_DOUBLE_EQ(still.values[2], 0) << "a flat volume series has no z-score";

    // Here the earlier close, the mean and the last close are all 0, and each is a divisor in one
    // of the metrics checked.
    const ScreenMetrics zero = computeScreenMetrics(series(60, [](int) { return 0.0; }));
    EXPECT_DOUBLE_EQ(zero.values[1], 0);
    EXPECT_DOUBLE_EQ(zero.values[3], 0);
    EXPECT_DOUBLE_EQ(zero.values[5], 0) << "no division by a zero close";
}

class WatchlistFilterWindowTest : public ::testing::Test {
protected:
    WatchlistFilterWindowTest()
    {
        // The engine keeps one bar store for the whole process: another test's SPY bars
        // would join the scan.
        for (const QString& symbol : watchlistFilterUniverse())
            engine.ingestBars(fnv1a64(symbol), {});
        // AAPL only rises, NVDA only falls and KO stays flat, so simple predicates can tell them
        // apart. MSFT is one bar short of the minimum.
        engine.ingestBars(fnv1a64(QStringLiteral("AAPL")), series(60, [](int i) { return 100.0 + i; }));
        engine.ingestBars(fnv1a64(QStringLiteral("MSFT")), series(54, [](int i) { return 300.0 + i; }));
        engine.ingestBars(fnv1a64(QStringLiteral("NVDA")), series(60, [](int i) { return 200.0 - i; }));
        engine.ingestBars(fnv1a64(QStringLiteral("KO")), series(60, [](int) { return 60.0; }));
    }

    // Goes through the widgets as a user would, so the value is subject to the spin box's range
    // and decimals. Operator 1 means above and 0 means below.
    void add(int metric, int op, double value)
    {
        window.metricChooser()->setCurrentIndex(metric);
        window.operatorChooser()->setCurrentIndex(op);
        window.thresholdBox()->setValue(value);
        window.onAddPredicate();
    }
    QStringList listed() const
    {
        QStringList out;
        for (int row = 0; row < window.resultsTable()->rowCount(); ++row)
            out << window.resultsTable()->item(row, 0)->text();
        return out;
    }

    // Members are built in this order and destroyed in reverse: the application must exist before
    // the window, and the engine and bus must outlive the window that is given their addresses.
    // The window is also built before the constructor body loads the bars, so a scan has to read
    // them afresh.
    QApplication* app = testing_support::frameworkTestApp();
    EngineHandle engine;
    SymbolBus bus;
    WatchlistFilterWindow window{&engine, &bus};
};

TEST_F(WatchlistFilterWindowTest, AnEmptyStackListsEverySymbolWithEnoughBarsInUniverseOrder)
{
    EXPECT_EQ(window.minimumSize(), QSize(720, 480));
    EXPECT_TRUE(window.resultsCaption()->text().contains(QStringLiteral("Results — click Scan to populate")));
    window.onScan();
    EXPECT_EQ(listed(), (QStringList{"AAPL", "NVDA", "KO"})) << "MSFT's 54 bars are scanned, never listed";
    // The total of 20 includes symbols without usable bars, since only four were given any.
    EXPECT_TRUE(window.resultsCaption()->text().contains(QLatin1String("3 / 20 match")));
    QTableWidget* table = window.resultsTable();
    EXPECT_EQ(table->item(0, 0)->foreground().color(), QColor(255, 107, 53));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("99.0"));
    EXPECT_EQ(table->item(0, 1)->foreground().color(), uiPalette().negative) << "RSI above 70";
    // NVDA has no gains, so its value is 0.
    EXPECT_EQ(table->item(1, 1)->foreground().color(), uiPalette().positive) << "RSI below 30";
    EXPECT_EQ(table->item(2, 2)->text(), QStringLiteral("0.00%"));
    EXPECT_EQ(table->item(2, 2)->foreground().color(), uiPalette().positive) << "a 0 change is a gain";
    EXPECT_EQ(table->item(0, 6)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST_F(WatchlistFilterWindowTest, PredicatesStackWithStrictComparisons)
{
    struct Case {
        const char* name;
        std::vector<FilterPredicate> stack;
        QStringList expected;
    };
    // Predicates in a stack must all hold. KO passes the first case with 99.01 but drops out of
    // the second because its change is exactly 0. In the mean case NVDA closes at 141 against a
    // mean of 150.5, so it alone is below.
    const std::vector<Case> cases{
        {"rsi above 50", {{0, 1, 50}}, {"AAPL", "KO"}},
        {"rsi above 50 and a rise", {{0, 1, 50}, {1, 1, 0}}, {"AAPL"}},
        {"a change of exactly 0 is not above 0", {{1, 1, 0}}, {"AAPL"}},
        {"nor below 0", {{1, 0, 0}}, {"NVDA"}},
        {"below the 20-bar mean", {{3, 0, 0}}, {"NVDA"}},
        {"nothing", {{5, 1, 100}}, {}},
    };
    for (const Case& c : cases) {
        // The cases share one window, so the previous stack is emptied first. Removal acts on the
        // current row, which is why row 0 is selected on each pass.
        while (!window.predicates().empty()) {
            window.predicateList()->setCurrentRow(0);
            window.onRemovePredicate();
        }
        for (const FilterPredicate& p : c.stack)
            add(p.metric, p.op, p.value);
        window.onScan();
        EXPECT_EQ(listed(), c.expected) << c.name;
    }
}

TEST_F(WatchlistFilterWindowTest, RemovingTheMiddlePredicateKeepsTheOthersInOrder)
{
    add(0, 1, 30);
    add(2, 0, 1.5);
    add(5, 1, -2);
    EXPECT_EQ(window.predicateList()->item(0)->text(), QStringLiteral("RSI(14) > 30.00"));
    window.predicateList()->setCurrentRow(1);
    window.onRemovePredicate();
    ASSERT_EQ(window.predicates().size(), 2u);
    // Checks the stored predicates as well as the list text, since the two must stay in step by
    // index.
    EXPECT_EQ(window.predicates()[1].metric, 5);
    EXPECT_EQ(window.predicateList()->item(1)->text(), QStringLiteral("ATR% > -2.00"));
    // Selecting a row that is already current emits no change signal, so the test moves to row 0
    // first to make sure that choosing row 1 refills the controls.
    window.predicateList()->setCurrentRow(0);
    window.predicateList()->setCurrentRow(1);
    EXPECT_EQ(window.metricChooser()->currentIndex(), 5) << "selecting a predicate fills the controls";
    EXPECT_DOUBLE_EQ(window.thresholdBox()->value(), -2);
    window.predicateList()->setCurrentRow(-1);
    window.onRemovePredicate();
    EXPECT_EQ(window.predicates().size(), 2u) << "no current row changes nothing";
}

TEST_F(WatchlistFilterWindowTest, ADoubleClickRoutesTheRowsSymbolAndNoEngineOnlyClears)
{
    window.onScan();
    // Row 1 is NVDA in the unfiltered scan. The click lands on column 4, so the symbol has to come
    // from the row and not from the clicked cell.
    emit window.resultsTable()->cellDoubleClicked(1, 4);
    EXPECT_EQ(bus.symbol(), QStringLiteral("NVDA"));

    // Without an engine a scan leaves an empty table and the prompt caption, not a match count.
    WatchlistFilterWindow blind(nullptr, nullptr);
    blind.onScan();
    EXPECT_EQ(blind.resultsTable()->rowCount(), 0);
    EXPECT_TRUE(blind.resultsCaption()->text().contains(QLatin1String("click Scan")));
}

} // namespace
} // namespace veltrane
