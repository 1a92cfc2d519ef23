/*
 * Checks the drawings and touch summaries that the levels shot is made from, then puts them on a
 * real chart and hovers one level to see its card appear. The chart test runs in an isolated home
 * and fills process-wide state, which the fixture clears again.
 */
#include "selftest/ChartShotSupport.h"
#include "selftest/LevelsShotMode.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"

#include "IsolatedHomeFixture.h"
#include "SelftestTestApp.h"

#include <QImage>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class LevelsShotModeTest : public testing_support::IsolatedHomeFixture {
protected:
    LevelsShotModeTest() { testing_support::selftestTestApp(); }
    void TearDown() override
    {
        // The snapshot store is a single instance and the depth clock is global, so both outlive
        // the test; left as they are, later tests would meet this one's ES history and clock.
        SnapshotStore::instance().clear();
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }
};

TEST(LevelsShotFixtureTest, ElevenDrawingsOfEveryKindAndThreeScoredLevels)
{
    const QList<LevelObject> levels = levelsShotLevels();
    ASSERT_EQ(levels.size(), 11);
    QSet<int32_t> kinds;
    for (const LevelObject& level : levels) {
        EXPECT_EQ(level.symbol, QStringLiteral("ES"));
        kinds.insert(level.kind);
    }
    // Eleven drawings fall into nine kinds, so some kinds repeat; the set shows which occur, not
    // how often.
    EXPECT_EQ(kinds, (QSet<int32_t>{0, 1, 2, 6, 7, 8, 9, 10, 12}));
    EXPECT_TRUE(levels[3].muted);
    EXPECT_FALSE(levels[10].alert_armed);
    const QHash<int64_t, LevelTouchSummary> layer = levelsShotTouchLayer();
    EXPECT_EQ(layer.keys().size(), 3);
    EXPECT_EQ(layer.value(1).recent.size(), 4);
    EXPECT_EQ(layer.value(1).respectedCount + layer.value(1).brokenCount, layer.value(1).touchCount);
    EXPECT_EQ(layer.value(3).brokenCount, 2);
}

TEST_F(LevelsShotModeTest, HoveringTheFirstLevelOpensItsCardOnTheDrawnChart)
{
    testing_support::TestSettings().setValue(QLatin1String(kRenderGpuModeKey), 0);
    setDepthClockMs(kChartShotClockMs);
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), esBarWalkJson(false));
    ChartCanvasV3 chart;
    chart.resize(1440, 860);
    chart.show();
    runEventPasses(12);
    chart.setLevels(levelsShotLevels());
    chart.setLevelTouchLayer(levelsShotTouchLayer());
    chart.repaint();
    // Taken after the levels and the touch layer are set, so that the hover is the only change
    // between the two images.
    const QImage withoutCard = chart.grab().toImage();
    chart.hoverLevel(1);
    EXPECT_EQ(chart.parts().drawingPainter.cardTarget().id, 1);
    EXPECT_NE(chart.grab().toImage(), withoutCard) << "the card is drawn";
}

} // namespace
} // namespace veltrane
