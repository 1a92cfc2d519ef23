// What every kind of chart the shell opens (the main chart, another chart dock, a grid cell
// and the film chart) takes from the shell as a user drives it: the studies menu's overlay
// switches and the gamma ladder's place, the undo and redo keys of its drawings, its levels'
// touch counts and backfill, and a chart preset chosen from its own menu.
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "journal/HistoricalTickFetcher.h"
#include "journal/LevelBackfiller.h"
#include "journal/LevelObject.h"
#include "journal/LevelTouchEngine.h"
#include "journal/LevelTouchRow.h"
#include "journal/LevelsStore.h"
#include "marketdata/Symbols.h"
#include "marketdata/SymbolBus.h"
#include "replay/GameFilmWindow.h"
#include "shell/ShellChartState.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "HeldReplayTicks.h"
#include "LogTestSupport.h"
#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTest>

#include <functional>
#include <string_view>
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
    bool (ChartOverlaySwitches::*isOn)() const;
};

// The menu's overlay entries, in menu order.
constexpr OverlaySwitch kOverlaySwitches[] = {
    {"&Volume Profile", &ChartOverlaySwitches::isVolumeProfileEnabled},
    {"Session Volume Profile", &ChartOverlaySwitches::isSessionVolumeProfileEnabled},
    {"Naked POC Rays", &ChartOverlaySwitches::isNakedPocEnabled},
    {"Developing POC/VAH/VAL", &ChartOverlaySwitches::isDevelopingVaEnabled},
    {"Cluster &Bubbles", &ChartOverlaySwitches::isClusterBubblesEnabled},
    {"&Liquidity Heatmap", &ChartOverlaySwitches::isHeatmapEnabled},
    {"Gamma &Ladder", &ChartOverlaySwitches::isGammaLadderEnabled},
    {"Session S&tats", &ChartOverlaySwitches::isSessionStatsEnabled},
    {"&GEX Levels", &ChartOverlaySwitches::isGexEnabled},
    {"Price &Limits", &ChartOverlaySwitches::isPriceLimitsEnabled},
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

    // A fresh shell with nothing queued or watched from an earlier one.
    void restartShell()
    {
        shell.reset();
        LevelBackfiller::instance().cancelAll();
        LevelsStore::instance().clearAll();
        LevelTouchEngine::instance().clear();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    }

    // Drawn an hour ago, so its backfill has windows to ask for, with one touch on record;
    // recorded silently, so only what a chart reads afterwards shows it.
    static LevelObject touchedAnHourAgo(const QString& symbol, double price)
    {
        LevelsStore& store = LevelsStore::instance();
        LevelObject level = testing_support::plainLevel(symbol, price);
        level.created_ms = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
        const int64_t id = store.upsert(level);
        EXPECT_GT(id, 0) << symbol.toStdString();
        LevelTouchRow row;
        row.tsMs = level.created_ms + 60'000;
        row.price = price;
        const QSignalBlocker silent(&store);
        EXPECT_TRUE(store.recordTouch(id, symbol, row));
        return store.byId(id);
    }

    // Prints that make a respected touch of a level at `price`, in the symbol's own ticks.
    static void respectedVisit(const QString& symbol, double price)
    {
        const double tick = tickSizeForSymbol(symbol);
        for (const double ticks : {8.0, 1.0, -1.0, 4.0})
            LevelTouchEngine::instance().onTick(symbol, price + ticks * tick);
    }

    // The "Chart Presets" entry of that text, as the studies menu lists it.
    QAction* presetEntry(const char* text) const
    {
        const QAction* presets = menuEntry(shell->addStudyMenu, "Chart &Presets");
        return presets && presets->menu() ? menuEntry(presets->menu(), text) : nullptr;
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
                EXPECT_EQ((charts[i]->parts().overlaySwitches.*overlay.isOn)(), wanted) << chartKinds()[i].name;
            }
        }
    }
    for (const LadderPlace& place : kLadderPlaces) {
        SCOPED_TRACE(place.entry);
        QAction* entry = placeEntry(place.entry);
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        for (size_t i = 0; i < charts.size(); ++i)
            EXPECT_EQ(charts[i]->parts().overlaySwitches.gammaLadderPos(), place.position) << chartKinds()[i].name;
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
        EXPECT_TRUE(chart->parts().overlaySwitches.isSessionVolumeProfileEnabled());
        EXPECT_TRUE(chart->parts().overlaySwitches.isNakedPocEnabled());
        EXPECT_TRUE(chart->parts().overlaySwitches.isDevelopingVaEnabled());
        EXPECT_TRUE(chart->parts().overlaySwitches.isPriceLimitsEnabled());
        EXPECT_FALSE(chart->isHeatmapEnabled());
        EXPECT_FALSE(chart->parts().overlaySwitches.isSessionStatsEnabled());
        EXPECT_EQ(chart->parts().overlaySwitches.gammaLadderPos(), 0);
        EXPECT_TRUE(chart->parts().overlaySwitches.isVolumeProfileEnabled())
            << "a switch left alone stays at its default";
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
            EXPECT_EQ(chart->parts().ownerInputs.levels.size(), stored.size())
                << "the chart shows what the store holds";
            if (key.drawnAfter) {
                EXPECT_DOUBLE_EQ(stored.first().price1, drawn.first().price1);
            }
        }
        // Leaves nothing for the next chart's first undo to take.
        QTest::keyClick(chart, Qt::Key_Z, Qt::ControlModifier);
    }
}

// Each kind alone in a fresh shell: its level shows the touch counted before it opened, its
// symbol's history is asked for, a new touch is counted at once, and a move to another
// symbol brings that symbol's counts and history instead.
TEST_F(EveryChartKindTest, EveryKindOfChartCountsAndBackfillsItsOwnSymbolsLevels)
{
    // Each window asked for is refused for good, so every job queued is asked for in turn.
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    standin::Fault refused;
    refused.kind = standin::Fault::Kind::Status;
    refused.status = LevelBackfiller::kNoRetryStatus;
    backend.standin().setFault(QLatin1String(HistoricalTickFetcher::kTicksPath), refused);
    const auto asked = [&backend] { return testing_support::replayWindowsAsked(backend.standin()); };
    const auto dropJobs = qScopeGuard([] { LevelBackfiller::instance().cancelAll(); });
    const QString movedTo = QStringLiteral("GC");
    for (const ChartKind& kind : chartKinds()) {
        SCOPED_TRACE(kind.name);
        restartShell();
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        QHash<QString, LevelObject> levels;
        // Every symbol a kind opens on (the film chart files its drawings under a key of its
        // own), and the one each is moved to.
        for (const auto& [symbol, price] : {std::pair{"ES", 5000.0}, {"NQ", 18000.0}, {"AAPL", 190.0}, {"SPY", 500.0},
                                            {"CL.GF", 70.0}, {"GC", 2000.0}})
            levels.insert(QLatin1String(symbol), touchedAnHourAgo(QLatin1String(symbol), price));
        // The film chart plays a span of its own under a key no live tape prints: the live
        // history says nothing about its levels, and none is asked for.
        const bool backfills = std::string_view(kind.name) != "film chart";
        const qsizetype askedBefore = asked().size();
        const auto askedFor = [&](const LevelObject& level) {
            return asked().mid(askedBefore).contains(QPair<QString, qint64>{level.symbol, level.created_ms});
        };

        ChartCanvasV3* chart = kind.open(*shell);
        ASSERT_NE(chart, nullptr);
        ASSERT_TRUE(levels.contains(chart->symbol())) << chart->symbol().toStdString();
        const LevelObject own = levels.value(chart->symbol());
        const auto touchesShown = [chart](const LevelObject& level) {
            return chart->parts().drawingPainter.summaries().value(level.id).touchCount;
        };
        EXPECT_EQ(touchesShown(own), 1) << "the touch on record before it opened";
        if (backfills)
            EXPECT_TRUE(testing_support::waitFor([&] { return askedFor(own); })) << "its own symbol's history";
        else
            EXPECT_FALSE(LevelBackfiller::instance().holdsJobFor(own.id)) << "the live tape of the film's key";
        respectedVisit(own.symbol, own.price1);
        EXPECT_TRUE(testing_support::waitFor([&] { return touchesShown(own) == 2; }))
            << "a live touch counts once it is on disk";

        chart->setSymbol(movedTo);
        const LevelObject moved = levels.value(movedTo);
        EXPECT_EQ(touchesShown(moved), 1);
        if (backfills) {
            EXPECT_TRUE(testing_support::waitFor([&] { return askedFor(moved); })) << "the new symbol's history";
            continue;
        }
        EXPECT_FALSE(LevelBackfiller::instance().holdsJobFor(moved.id)) << "the live history of the film's new market";
    }
}

// Chosen from the chart's own studies menu, a preset, gamma levels included, goes to that
// chart and leaves the main chart as it was.
TEST_F(EveryChartKindTest, APresetChosenFromAChartsMenuGoesWholeToThatChart)
{
    struct Preset {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Preset> presets = {
        {"built-in Gamma Lens",
         [this] {
             QAction* entry = presetEntry("Gamma Lens");
             ASSERT_NE(entry, nullptr);
             entry->trigger();
         }},
        {"user preset",
         [this] {
             shell->applyChartPreset(QJsonObject{
                 {"label", "Mine"}, {"timeframe", "15m"}, {"overlays", QJsonObject{{"gex", true}, {"heatmap", false}}}});
         }},
    };
    for (const Preset& preset : presets) {
        for (const ChartKind& kind : chartKinds()) {
            SCOPED_TRACE(std::string(preset.name) + " on the " + kind.name);
            restartShell();
            shell->onAddChartCanvasV3Panel();
            ChartCanvasV3* mainChart = shell->chartCanvas;
            ChartCanvasV3* chart = kind.open(*shell);
            ASSERT_TRUE(mainChart && chart);
            for (ChartCanvasV3* each : {mainChart, chart}) {
                each->setGexEnabled(false);
                each->setTimeframe(QStringLiteral("5m"));
            }

            emit chart->studiesMenuRequested(QPoint(40, 40));
            shell->customStudiesMenu->hide();
            preset.apply();

            EXPECT_TRUE(chart->parts().overlaySwitches.isGexEnabled());
            EXPECT_EQ(chart->parts().identity.timeframe, QStringLiteral("15m"));
            if (chart != mainChart) {
                EXPECT_FALSE(mainChart->parts().overlaySwitches.isGexEnabled())
                    << "the main chart keeps its own switch";
                EXPECT_EQ(mainChart->parts().identity.timeframe, QStringLiteral("5m"));
            }
        }
    }
}

} // namespace
} // namespace veltrane
