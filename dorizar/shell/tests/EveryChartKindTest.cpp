// What every kind of chart the shell opens (the main chart, another chart dock, a grid cell
// and the film chart) takes from the shell as a user drives it: the studies menu's overlay
// switches and the gamma ladder's place, and the undo and redo keys of its drawings.
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "journal/LevelObject.h"
#include "journal/LevelsStore.h"
#include "replay/GameFilmWindow.h"
#include "shell/ShellChartState.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

struct ChartKind {
    const char* name;
    std::function<ChartCanvasV3*(MainShellWindow&)> open;
};

const std::vector<ChartKind>& chartKinds()
{
    static const std::vector<ChartKind> kinds = {
        {"main chart",
         [](MainShellWindow& shell) {
             shell.onAddChartCanvasV3Panel();
             return shell.chartCanvas.data();
         }},
        {"another chart",
         [](MainShellWindow& shell) {
             ads::CDockWidget* dock = shell.openExtraChartDock(QStringLiteral("NQ"), QString());
             shell.dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
             return qobject_cast<ChartCanvasV3*>(dock->widget());
         }},
        {"grid cell",
         [](MainShellWindow& shell) -> ChartCanvasV3* {
             shell.onAddChartGridPanel();
             ChartGridPanel* grid = shell.chartState->chartGridPanel;
             return grid ? grid->cells().value(grid->cellCount() - 1) : nullptr;
         }},
        {"film chart",
         [](MainShellWindow& shell) -> ChartCanvasV3* {
             shell.openGameFilmSession(QStringLiteral("CL"), 1000, 2000, false, QString(), false, 0);
             auto* film = qobject_cast<GameFilmWindow*>(shell.extraPanels.last().window.data());
             return film ? film->chart() : nullptr;
         }},
    };
    return kinds;
}

struct OverlaySwitch {
    const char* entry;
    bool (ChartCanvasV3::*isOn)() const;
};

// The menu's overlay entries, in menu order.
constexpr OverlaySwitch kOverlaySwitches[] = {
    {"&Volume Profile", &ChartCanvasV3::isVolumeProfileEnabled},
    {"Session Volume Profile", &ChartCanvasV3::isSessionVolumeProfileEnabled},
    {"Naked POC Rays", &ChartCanvasV3::isNakedPocEnabled},
    {"Developing POC/VAH/VAL", &ChartCanvasV3::isDevelopingVaEnabled},
    {"Cluster &Bubbles", &ChartCanvasV3::isClusterBubblesEnabled},
    {"&Liquidity Heatmap", &ChartCanvasV3::isHeatmapEnabled},
    {"Gamma &Ladder", &ChartCanvasV3::isGammaLadderEnabled},
    {"Session S&tats", &ChartCanvasV3::isSessionStatsEnabled},
    {"&GEX Levels", &ChartCanvasV3::isGexEnabled},
    {"Price &Limits", &ChartCanvasV3::isPriceLimitsEnabled},
};

struct LadderPlace {
    const char* entry;
    int position;
};

constexpr LadderPlace kLadderPlaces[] = {{"Right gutter", 0}, {"Center (full)", 1}, {"Left edge", 2}};

// The first entry of that text: the overlay's, ahead of the ladder section's namesake.
QAction* menuEntry(const QMenu* menu, const char* text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == QString::fromUtf8(text))
            return action;
    }
    return nullptr;
}

class EveryChartKindTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        LevelsStore::instance().clearAll();
    }

    void TearDown() override
    {
        SkippedStartupShellFixture::TearDown();
        LevelsStore::instance().clearAll();
    }

    QAction* overlayEntry(const char* text) const { return menuEntry(shell->customStudiesMenu, text); }

    QAction* placeEntry(const char* text) const
    {
        const QAction* submenu = menuEntry(shell->customStudiesMenu, "Gamma Ladder Position");
        return submenu && submenu->menu() ? menuEntry(submenu->menu(), text) : nullptr;
    }

    // One chart of each kind, in table order.
    std::vector<ChartCanvasV3*> openEveryKind()
    {
        std::vector<ChartCanvasV3*> charts;
        for (const ChartKind& kind : chartKinds()) {
            ChartCanvasV3* chart = kind.open(*shell);
            EXPECT_NE(chart, nullptr) << kind.name;
            charts.push_back(chart);
        }
        return charts;
    }
};

TEST_F(EveryChartKindTest, EverySwitchAndLadderPlaceReachesEveryKindOfChart)
{
    const std::vector<ChartCanvasV3*> charts = openEveryKind();
    ASSERT_EQ(charts.size(), chartKinds().size());
    for (const OverlaySwitch& overlay : kOverlaySwitches) {
        SCOPED_TRACE(overlay.entry);
        QAction* entry = overlayEntry(overlay.entry);
        ASSERT_NE(entry, nullptr);
        for (const bool wanted : {!entry->isChecked(), entry->isChecked()}) {
            entry->trigger();
            ASSERT_EQ(entry->isChecked(), wanted);
            for (size_t i = 0; i < charts.size(); ++i) {
                ASSERT_NE(charts[i], nullptr);
                EXPECT_EQ((charts[i]->*overlay.isOn)(), wanted) << chartKinds()[i].name;
            }
        }
    }
    for (const LadderPlace& place : kLadderPlaces) {
        SCOPED_TRACE(place.entry);
        QAction* entry = placeEntry(place.entry);
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        for (size_t i = 0; i < charts.size(); ++i)
            EXPECT_EQ(charts[i]->gammaLadderPos(), place.position) << chartKinds()[i].name;
    }
}

// Off-default switches flipped before the charts exist: each kind opens with them.
TEST_F(EveryChartKindTest, AChartOpenedAfterTheSwitchesMovedStartsAsTheMenuStands)
{
    for (const char* text : {"Session Volume Profile", "Naked POC Rays", "Developing POC/VAH/VAL", "Price &Limits",
                             "&Liquidity Heatmap", "Session S&tats"}) {
        QAction* entry = overlayEntry(text);
        ASSERT_NE(entry, nullptr) << text;
        entry->trigger();
    }
    QAction* rightGutter = placeEntry("Right gutter");
    ASSERT_NE(rightGutter, nullptr);
    rightGutter->trigger();

    for (const ChartKind& kind : chartKinds()) {
        SCOPED_TRACE(kind.name);
        ChartCanvasV3* chart = kind.open(*shell);
        ASSERT_NE(chart, nullptr);
        EXPECT_TRUE(chart->isSessionVolumeProfileEnabled());
        EXPECT_TRUE(chart->isNakedPocEnabled());
        EXPECT_TRUE(chart->isDevelopingVaEnabled());
        EXPECT_TRUE(chart->isPriceLimitsEnabled());
        EXPECT_FALSE(chart->isHeatmapEnabled());
        EXPECT_FALSE(chart->isSessionStatsEnabled());
        EXPECT_EQ(chart->gammaLadderPos(), 0);
        EXPECT_TRUE(chart->isVolumeProfileEnabled()) << "a switch left alone stays at its default";
    }
}

// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y pressed on the chart the line was drawn on.
TEST_F(EveryChartKindTest, TheUndoAndRedoKeysOfEveryChartTakeItsDrawingBackAndBringItAgain)
{
    struct Key {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        bool drawnAfter;
    };
    constexpr Key kKeys[] = {
        {"Ctrl+Z", Qt::ControlModifier, Qt::Key_Z, false},
        {"Ctrl+Shift+Z", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, true},
        {"Ctrl+Z again", Qt::ControlModifier, Qt::Key_Z, false},
        {"Ctrl+Y", Qt::ControlModifier, Qt::Key_Y, true},
    };
    LevelsStore& store = LevelsStore::instance();
    for (const ChartKind& kind : chartKinds()) {
        SCOPED_TRACE(kind.name);
        ChartCanvasV3* chart = kind.open(*shell);
        ASSERT_NE(chart, nullptr);
        const QString symbol = chart->symbol();
        chart->setDrawTool(ChartCanvasV3::Horizontal);
        ASSERT_TRUE(chart->placeDrawingClick(4321.25, 0));
        const QList<LevelObject> drawn = store.forSymbol(symbol);
        ASSERT_EQ(drawn.size(), 1);
        for (const Key& key : kKeys) {
            SCOPED_TRACE(key.name);
            QTest::keyClick(chart, key.key, key.modifiers);
            const QList<LevelObject> stored = store.forSymbol(symbol);
            ASSERT_EQ(stored.size(), key.drawnAfter ? 1 : 0);
            EXPECT_EQ(chart->levels().size(), stored.size()) << "the chart shows what the store holds";
            if (key.drawnAfter) {
                EXPECT_DOUBLE_EQ(stored.first().price1, drawn.first().price1);
            }
        }
        // Leaves nothing for the next chart's first undo to take.
        QTest::keyClick(chart, Qt::Key_Z, Qt::ControlModifier);
    }
}

} // namespace
} // namespace veltrane
