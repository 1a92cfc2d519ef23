// Every US macro panel of the catalog, built as the catalog builds it, reads the backend
// stand-in's answer for its path with its own parser and ends live with the data.
#include "shell/MainShellWindow.h"

#include "engine/EngineHandle.h"
#include "panels/economy/FredIndicatorWindow.h"
#include "panels/economy/MacroSheetWindow.h"

#include "ShellTestSupport.h"
#include "StandinShellFixture.h"
#include "UsMacroCardReplies.h"
#include "UsMacroReplies.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>

namespace veltrane {
namespace {

// The catalog ids of the US macro family whose panels read their data today.
constexpr const char* kUsMacroCatalogIds[] = {
    "businessSales",  "capacityUtil",     "constructionSpending", "consumerSentiment", "consumerSheet",
    "consumerSpending", "coreCapex",      "corpProfits",          "dailySentiment",    "disposableIncome",
    "durableGoods",   "energyCpi",        "foodCpi",              "freightTradeTable", "freightTsi",
    "hourlyEarnings", "inflationBoard",   "inflationTable",       "inventorySales",    "laborSheet",
    "laborTable",     "participation",    "payrolls",             "ppiFinalDemand",    "savingRate",
    "shelterCpi",     "stateTax",         "supercoreCpi",         "tempEmployment",    "tradeBalance",
    "transportServicesIndex", "underemployment", "unemployment",  "vehicleSales",      "weeklyActivity",
    "weeklyHours",
};

constexpr int kLiveWaitMs = 60000;
// The shortest history the family sends: forty quarters.
constexpr std::size_t kFewestPrints = 40;
constexpr qsizetype kFewestSheetRows = 10;

using UsMacroPanelsTest = testing_support::StandinShellFixture;

bool everyRowLive(const MacroSheetWindow& sheet)
{
    return !sheet.series().isEmpty() && std::all_of(sheet.series().begin(), sheet.series().end(),
                                                     [](const MacroSeriesRow& row) { return row.hasValue; });
}

TEST_F(UsMacroPanelsTest, EveryPanelOfTheFamilyGoesLiveOnTheStandinsAnswer)
{
    QSet<QString> read;
    for (const char* id : kUsMacroCatalogIds) {
        SCOPED_TRACE(id);
        std::unique_ptr<QWidget> panel(shell->instantiateCatalogPanel(QLatin1String(id), &engine));
        ASSERT_NE(panel, nullptr);
        // A sheet fetches only while it is shown.
        panel->resize(900, 500);
        panel->show();
        if (auto* indicator = qobject_cast<FredIndicatorWindow*>(panel.get())) {
            read.insert(indicator->endpoint());
            ASSERT_TRUE(QTest::qWaitFor([&] { return indicator->frame().status == QLatin1String("LIVE"); },
                                        kLiveWaitMs))
                << indicator->frame().status.toStdString();
            EXPECT_GE(indicator->model().spark.size(), kFewestPrints);
            EXPECT_EQ(indicator->model().monthLabels.size(), indicator->model().spark.size());
            EXPECT_FALSE(indicator->model().asOf.isEmpty());
        } else if (auto* sheet = qobject_cast<MacroSheetWindow*>(panel.get())) {
            read.insert(sheet->sheetPath());
            ASSERT_TRUE(QTest::qWaitFor([&] { return everyRowLive(*sheet); }, kLiveWaitMs));
            EXPECT_EQ(sheet->failures(), 0);
            EXPECT_GE(sheet->series().size(), kFewestSheetRows);
            EXPECT_FALSE(sheet->series().front().group.isEmpty());
        } else {
            ADD_FAILURE() << "not a series panel or a sheet";
        }
    }
    // Every series and table the stand-in serves for the family has a panel above that reads it;
    // the cards and metrics lists have no reader yet.
    const QStringList cards = standin::usMacroCardPaths();
    for (const QString& path : standin::usMacroPaths()) {
        if (!cards.contains(path)) {
            EXPECT_TRUE(read.contains(path)) << path.toStdString();
        }
    }
}

} // namespace
} // namespace veltrane
