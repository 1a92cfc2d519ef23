// The FX and positioning panels of the catalog, built as the catalog builds them, read the
// backend stand-in's answers with their own readers and end live with data.
#include "shell/MainShellWindow.h"

#include "engine/EngineHandle.h"
#include "panels/economy/FredIndicatorWindow.h"
#include "panels/economy/MacroSheetWindow.h"

#include "ShellTestSupport.h"
#include "StandinShellFixture.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

class FxFlowsCatalogTest : public testing_support::StandinShellFixture {
protected:
    // A member, not a local, so it is in place before SetUp runs and lasts until after TearDown.
    testing_support::ScopedEnv netOn{"VELTRANE_SHOT_NO_NET", std::nullopt};
};

TEST_F(FxFlowsCatalogTest, EveryFxSeriesEntryShowsItsSeriesLive)
{
    QStringList ids;
    // The entries are picked by id prefix from the live catalog, so a new series with one of these
    // prefixes is tested without a change here.
    for (const QString& id : shell->catalogIds()) {
        if (id.startsWith(QLatin1String("fxEur")) || id.startsWith(QLatin1String("reer")))
            ids.append(id);
    }
    // Guards the loop below: with no matching ids it would run zero times and the test would pass
    // having checked nothing.
    ASSERT_GE(ids.size(), 14);
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        std::unique_ptr<QWidget> widget(shell->instantiateCatalogPanel(id, &engine));
        auto* panel = qobject_cast<FredIndicatorWindow*>(widget.get());
        ASSERT_NE(panel, nullptr);
        panel->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->frame().status == QLatin1String("LIVE"); }, 10000))
            << panel->endpoint().toStdString() << ": " << panel->frame().status.toStdString();
        EXPECT_TRUE(panel->model().hasValue);
        EXPECT_GE(panel->model().spark.size(), 60u);
        // Showing the panel must cost exactly one request. The recorder is not cleared between ids
        // here, so two entries sharing an endpoint would fail this too.
        EXPECT_EQ(backend->recorder().requests(panel->endpoint()).size(), 1);
    }
}

TEST_F(FxFlowsCatalogTest, TheCrossRatePinRiskAndPositioningSheetsFillEveryRow)
{
    struct Case {
        const char* id;
        qsizetype minRows;
    };
    for (const Case& c : {Case{"fxCrossBoard", 12}, Case{"pinRisk", 8}, Case{"positioningTable", 12}}) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<QWidget> widget(shell->instantiateCatalogPanel(QString::fromLatin1(c.id), &engine));
        auto* sheet = qobject_cast<MacroSheetWindow*>(widget.get());
        ASSERT_NE(sheet, nullptr);
        sheet->resize(900, 600);
        sheet->show();
        // The row count is tested first because `all_of` is true for an empty range, and a sheet
        // still without rows would count as filled.
        const auto filled = [&] {
            return sheet->series().size() >= c.minRows &&
                   std::all_of(sheet->series().begin(), sheet->series().end(),
                               [](const MacroSeriesRow& row) { return row.hasValue && row.error.isEmpty(); });
        };
        ASSERT_TRUE(QTest::qWaitFor(filled, 15000)) << "rows " << sheet->series().size();
        EXPECT_EQ(sheet->failures(), 0);
        for (const MacroSeriesRow& row : sheet->series()) {
            EXPECT_FALSE(row.group.isEmpty());
            EXPECT_FALSE(row.label.isEmpty());
        }
    }
}

} // namespace
} // namespace veltrane
