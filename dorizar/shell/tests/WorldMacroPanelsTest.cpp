// Every catalog panel of the international macro family, built as the catalog builds it,
// fetches its own path from the backend stand-in and reads the answer with its own reader:
// each ends live with its figures.
#include "shell/MainShellWindow.h"

#include "engine/EngineHandle.h"
#include "panels/economy/FredIndicatorWindow.h"
#include "panels/economy/MacroSheetWindow.h"

#include "StandinShellFixture.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// The twelve economies' debt, fiscal and current-account series, the euro-area members' and
// the emerging markets' series, and the family's tables.
bool worldMacroCatalogId(const QString& id)
{
    // The capital after the prefix keeps ordinary words out: "deGdp" matches through "de" and "G",
    // while "default" does not, its third letter being lowercase.
    static const QRegularExpression series(QStringLiteral("^(sovDebt|fiscalBal|caBal|em|de|fr|it|es|ea)[A-Z]"));
    // These ids slip past the prefix rule ("euroTable" starts with "eu", not "ea"), so they are
    // matched whole.
    static const QStringList others{QStringLiteral("euroIpCompare"),      QStringLiteral("sovereignBoard"),
                                    QStringLiteral("fiscalBalanceBoard"), QStringLiteral("currentAccountBoard"),
                                    QStringLiteral("marketBoard"),        QStringLiteral("euroTable")};
    return series.match(id).hasMatch() || others.contains(id);
}

bool worldIndicatorLive(const FredIndicatorWindow& panel)
{
    return panel.frame().status == QLatin1String("LIVE") && panel.model().live;
}

// The emptiness check matters because all_of is true for an empty range: a sheet still without
// rows would otherwise count as full.
bool worldSheetFull(const MacroSheetWindow& sheet)
{
    return !sheet.series().isEmpty() && std::all_of(sheet.series().begin(), sheet.series().end(),
                                                    [](const MacroSeriesRow& row) { return row.hasValue; });
}

class WorldMacroPanelsTest : public testing_support::StandinShellFixture {
protected:
    // Built after the fixture's base constructor but before SetUp runs.
    ScopedEnv netOn{"VELTRANE_SHOT_NO_NET", std::nullopt};
};

TEST_F(WorldMacroPanelsTest, EveryCatalogPanelOfTheFamilyEndsLiveOnTheStandInsAnswer)
{
    // The test owns the panels, so they are destroyed before the fixture's shell and engine.
    std::vector<std::pair<QString, std::unique_ptr<QWidget>>> panels;
    for (const QString& id : shell->catalogIds()) {
        if (worldMacroCatalogId(id))
            panels.emplace_back(id, std::unique_ptr<QWidget>(shell->instantiateCatalogPanel(id, &engine)));
    }
    // The exact count catches a panel dropped from the catalog as well as one added; it has to
    // agree with the 69 indicators and 6 sheets counted at the end.
    ASSERT_EQ(panels.size(), 75u);
    // A sheet asks for its rows when it is shown.
    for (auto& [id, panel] : panels) {
        ASSERT_NE(panel, nullptr) << id.toStdString();
        if (auto* sheet = qobject_cast<MacroSheetWindow*>(panel.get()))
            sheet->show();
    }
    // Settled means finished either way: an OFFLINE indicator or a sheet with failures also ends
    // the wait, so a failed fetch need not use up the 30 seconds. The loop below judges the
    // outcome.
    const auto settled = [&panels] {
        return std::all_of(panels.begin(), panels.end(), [](const auto& entry) {
            if (auto* indicator = qobject_cast<FredIndicatorWindow*>(entry.second.get()))
                return worldIndicatorLive(*indicator) || indicator->frame().status == QLatin1String("OFFLINE");
            auto* sheet = qobject_cast<MacroSheetWindow*>(entry.second.get());
            // A panel of neither type never settles, so the wait runs to its limit.
            return sheet && (worldSheetFull(*sheet) || sheet->failures() > 0);
        });
    };
    // Not an ASSERT, so after a timeout the loop still names each panel that fell short.
    EXPECT_TRUE(QTest::qWaitFor(settled, 30000));

    int indicators = 0;
    int sheets = 0;
    for (const auto& [id, panel] : panels) {
        SCOPED_TRACE(id.toStdString());
        if (auto* indicator = qobject_cast<FredIndicatorWindow*>(panel.get())) {
            ++indicators;
            EXPECT_TRUE(worldIndicatorLive(*indicator)) << indicator->frame().status.toStdString();
            const IndicatorModel& model = indicator->model();
            EXPECT_GE(model.spark.size(), 20u);
            EXPECT_EQ(model.sparkDays.size(), model.spark.size());
            EXPECT_FALSE(model.asOf.isEmpty());
            EXPECT_TRUE(model.hasRange);
            if (id == QLatin1String("euroIpCompare")) {
                EXPECT_EQ(model.extras.size(), 3u);
            }
            // One request exactly: a second fetch fails here even when the figures are right, and
            // so would two panels of the family asking for the same path.
            EXPECT_EQ(backend->recorder().requests(indicator->endpoint()).size(), 1);
        } else if (auto* sheet = qobject_cast<MacroSheetWindow*>(panel.get())) {
            ++sheets;
            EXPECT_TRUE(worldSheetFull(*sheet));
            EXPECT_GE(sheet->series().size(), 12);
            EXPECT_EQ(sheet->failures(), 0);
            EXPECT_FALSE(sheet->series().front().group.isEmpty());
            EXPECT_EQ(backend->recorder().requests(sheet->sheetPath()).size(), 1);
        } else {
            ADD_FAILURE() << "not an indicator panel or a sheet";
        }
    }
    EXPECT_EQ(indicators, 69);
    EXPECT_EQ(sheets, 6);
}

} // namespace
} // namespace veltrane
