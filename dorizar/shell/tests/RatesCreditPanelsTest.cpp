// Every rates, credit and liquidity entry of the panel catalog, built as the catalog builds
// it, fills from the backend stand-in through the panel's own reader: a series panel ends
// live with its history, a table ends with every row holding a value.
#include "shell/MainShellWindow.h"

#include "panels/economy/FredIndicatorWindow.h"
#include "panels/economy/MacroSheetWindow.h"
#include "shell/ShellPanelState.h"

#include "StandinShellFixture.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// The family's groups of the catalog, whole, less the one entry another family answers.
const QSet<QString> kRatesCreditGroups{QStringLiteral("Rates"), QStringLiteral("Credit"),
                                       QStringLiteral("Liquidity")};
const QSet<QString> kAnsweredElsewhere{QStringLiteral("emCreditSpread")};
// Entries of other groups whose series or table is the family's.
const QSet<QString> kRatesCreditStrays{QStringLiteral("ratesBoard"), QStringLiteral("fundLeverageTable"),
                                       QStringLiteral("dollarIndex"), QStringLiteral("dollarIndexAff"),
                                       QStringLiteral("foreignUstHoldings")};

constexpr int kFillWaitMs = 60000;

class RatesCreditPanelsTest : public testing_support::StandinShellFixture {
protected:
    QStringList familyIds() const
    {
        QStringList ids;
        for (const PanelCatalogEntry& entry : shell->panelState->panelCatalog) {
            const bool inGroup = kRatesCreditGroups.contains(entry.group) && !kAnsweredElsewhere.contains(entry.id);
            if (inGroup || kRatesCreditStrays.contains(entry.id))
                ids.append(entry.id);
        }
        return ids;
    }

    ScopedEnv netOn{"VELTRANE_SHOT_NO_NET", std::nullopt};
};

bool sheetFilled(const MacroSheetWindow& sheet)
{
    const QList<MacroSeriesRow>& rows = sheet.series();
    return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [](const MacroSeriesRow& row) {
        return row.hasValue && !row.spark.empty() && !row.group.isEmpty() && !row.label.isEmpty();
    });
}

TEST_F(RatesCreditPanelsTest, EveryEntryOfTheFamilyFillsLiveFromTheStandin)
{
    const QStringList ids = familyIds();
    // 23 rates, 9 liquidity, 18 credit entries and the five of other groups.
    ASSERT_EQ(ids.size(), 55);
    int series = 0;
    int sheets = 0;
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        std::unique_ptr<QWidget> panel(shell->instantiateCatalogPanel(id, &engine));
        ASSERT_NE(panel, nullptr);
        panel->resize(900, 500);
        panel->show();
        if (auto* indicator = qobject_cast<FredIndicatorWindow*>(panel.get())) {
            ++series;
            EXPECT_TRUE(QTest::qWaitFor([&] { return indicator->frame().lastOkMs != 0 || !indicator->frame().errorText.isEmpty(); }, kFillWaitMs));
            EXPECT_EQ(indicator->frame().status.toStdString(), "LIVE") << indicator->endpoint().toStdString();
            EXPECT_TRUE(indicator->model().live);
            EXPECT_GE(indicator->model().spark.size(), 20u);
            EXPECT_EQ(indicator->model().sparkDays.size(), indicator->model().spark.size());
            EXPECT_FALSE(indicator->model().asOf.isEmpty());
        } else if (auto* sheet = qobject_cast<MacroSheetWindow*>(panel.get())) {
            ++sheets;
            EXPECT_TRUE(QTest::qWaitFor([&] { return sheetFilled(*sheet) || sheet->failures() > 0; }, kFillWaitMs))
                << sheet->sheetPath().toStdString();
            EXPECT_TRUE(sheetFilled(*sheet)) << sheet->sheetPath().toStdString();
            EXPECT_EQ(sheet->failures(), 0);
            EXPECT_GE(sheet->series().size(), 8);
        } else {
            ADD_FAILURE() << "neither a series panel nor a table";
        }
    }
    EXPECT_EQ(series, 47);
    EXPECT_EQ(sheets, 8);
}

} // namespace
} // namespace veltrane
