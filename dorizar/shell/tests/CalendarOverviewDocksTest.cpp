// The economic calendar and the overview docks as the shell opens them against the backend
// stand-in: the calendar's releases become markers on every chart, a change of display
// zone moves its day window, and opening the overview has the bar feed fill its tiles.
#include "shell/MainShellWindow.h"
#include "shell/PanelKindSlots.h"

#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "marketdata/BarFeed.h"
#include "marketdata/SymbolBus.h"
#include "panels/framework/EconCalendarWindow.h"
#include "panels/framework/OverviewWindow.h"
#include "panels/quant/WalkForwardWindow.h"
#include "settings/DisplayZone.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "ui/Fnv1a64.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"
#include "StandinOnLoopback.h"

#include <DockWidget.h>

#include <QImage>
#include <QJsonArray>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Tuesday 2024-07-02 13:00 UTC, 09:00 in New York.
const qint64 kCalendarDockNowMs = QDateTime(QDate(2024, 7, 2), QTime(13, 0), Qt::UTC).toMSecsSinceEpoch();
constexpr int kCalendarDockWaitMs = 60000;

class CalendarOverviewDocksTest : public testing_support::ShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        standin::StandinOptions options;
        options.clockMs = [this] { return clockMs; };
        // A failed start returns from SetUp here, with the shell still null. TearDown runs all the
        // same, and resetting a null pointer does nothing.
        ASSERT_TRUE(startStandin(options));
        // The overview test waits for VIX bars to appear in the engine, so the symbol is given an
        // empty bar list before a shell exists to ask for it.
        engine.ingestBars(fnv1a64(QStringLiteral("VIX")), {});
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    }

    void TearDown() override
    {
        shell.reset();
        engine.ingestBars(fnv1a64(QStringLiteral("VIX")), {});
        stopStandin();
        // The zone test stores Tokyo under these two keys. They are removed before the preferences
        // are applied again, because applying first would read Tokyo back into the process-wide
        // zone.
        testing_support::TestSettings().remove(QLatin1String(kDisplayTzModeKey));
        testing_support::TestSettings().remove(QLatin1String(kDisplayTzIanaKey));
        applyDisplayZonePreferences();
        ShellFixture::TearDown();
    }

    qint64 clockMs = kCalendarDockNowMs;
    // Declared before the shell, which holds its address: members are destroyed in reverse order,
    // so the engine outlives it.
    EngineHandle engine;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(CalendarOverviewDocksTest, TheCalendarsReleasesBecomeMarkersOnEveryChart)
{
    // The chart is opened before the calendar, so its markers have to be pushed to it once the
    // events arrive.
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);
    shell->onAddEconCalendarPanel();
    EconCalendarWindow* calendar = shell->marketDockState->econCalendarWindow;
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calendar->events().empty(); }, kCalendarDockWaitMs));

    const std::vector<EconEvent>& events = calendar->events();
    // Asserted, not just expected: the loop indexes both lists with the same `i`, and a shorter
    // marker list would be read past its end.
    ASSERT_EQ(chart->parts().overlays.market.econEvents().size(), qsizetype(events.size()));
    int high = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const ChartEconEvent& marker = chart->parts().overlays.market.econEvents()[qsizetype(i)];
        EXPECT_EQ(marker.timeMs, events[i].time.toMSecsSinceEpoch());
        EXPECT_EQ(marker.title, events[i].name);
        EXPECT_EQ(marker.importance, events[i].importance);
        // Counts the markers of importance 3, so the field comparison above cannot pass with a
        // list that holds no high release.
        high += marker.importance == 3 ? 1 : 0;
    }
    EXPECT_GT(high, 0) << "payrolls and the other high releases are marked high";

    // A chart opened later starts with them too.
    auto* later = qobject_cast<ChartCanvasV3*>(shell->openExtraChartDock(QStringLiteral("NQ"), QString())->widget());
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->parts().overlays.market.econEvents(), chart->parts().overlays.market.econEvents());
}

TEST_F(CalendarOverviewDocksTest, AChangeOfDisplayZoneMovesTheCalendarsDayWindow)
{
    // Queued before the panel opens, so the calendar's request is answered with this one event.
    backend->queueReply(QStringLiteral("/api/panels/econ-calendar"),
                        standin::HttpReply::json(200, {{"events", QJsonArray{QJsonObject{
                                                                 {"date", "2024-07-03"},
                                                                 {"name", "FOMC Minutes"},
                                                                 {"importance", "high"}}}}}));
    shell->onAddEconCalendarPanel();
    EconCalendarWindow* calendar = shell->marketDockState->econCalendarWindow;
    ASSERT_NE(calendar, nullptr);
    // Pins the model's idea of now to Tuesday 13:00 UTC; with the machine's clock the July event
    // would lie far outside the day window.
    calendar->model()->setClock([] { return kCalendarDockNowMs; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calendar->events().empty(); }, kCalendarDockWaitMs));
    calendar->button(EconCalendarWindow::TodayButton)->click();
    EXPECT_EQ(calendar->table()->model()->rowCount(), 1) << "tomorrow in New York";

    // Wednesday 14:00 in New York is Thursday 03:00 in Tokyo, two days ahead there.
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeCustom));
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzIanaKey), QStringLiteral("Asia/Tokyo"));
    shell->applyChartTimeZone();
    // In Tokyo it is 22:00 on Tuesday, so today and tomorrow end with Wednesday and the Thursday
    // row drops out of the table. The calendar's own model still holds it, which is why the next
    // line can read its time.
    EXPECT_EQ(calendar->table()->model()->rowCount(), 0);
    EXPECT_EQ(calendar->model()->index(0, 0).data().toString(), QStringLiteral("Thu Jul 4 03:00 UTC+9"));
}

TEST_F(CalendarOverviewDocksTest, TheWalkForwardRunsWhenItsLinkedSymbolsHistoryLands)
{
    const QString symbol = QStringLiteral("QQQ");
    // Starts the symbol with no bars, so a result has to wait for the history the feed brings.
    engine.ingestBars(fnv1a64(symbol), {});
    shell->panelKindSlots->onAddWalkForwardPanel();
    auto* window = qobject_cast<WalkForwardWindow*>(shell->panelState->panelKindWindows.value(QStringLiteral("WalkForward")));
    ASSERT_NE(window, nullptr);
    shell->symbolBus->setSymbol(symbol);
    // Checked without a wait: the bus hands the symbol over inside setSymbol, while the result
    // needs the fetched bars.
    EXPECT_EQ(window->stats().symbol, symbol);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->stats().hasResult; }, kCalendarDockWaitMs))
        << "the bar feed's history of the new symbol reached the panel";
    EXPECT_EQ(window->stats().rows.size(), 6u);
}

TEST_F(CalendarOverviewDocksTest, OpeningTheOverviewHasTheBarFeedFillItsTiles)
{
    backend->market().tape(QStringLiteral("VIX"));
    // One hour in milliseconds: the clock goes from 13:00 to 14:00 UTC before advance() is called
    // and before the overview opens.
    clockMs += 3'600'000;
    backend->market().advance();
    shell->panelKindSlots->onAddOverviewPanel();
    auto* overview = qobject_cast<OverviewWindow*>(shell->panelState->panelKindWindows.value(QStringLiteral("Overview")));
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->engine(), &engine);
    ASSERT_NE(overview->symbolBus(), nullptr);
    EXPECT_EQ(overview->symbolBus()->symbol(), shell->symbolBus->symbol())
        << "its dock's group bus, in group 1 on the active symbol";
    ASSERT_NE(shell->barFeed, nullptr);
    for (const QString& symbol : overview->symbols())
        EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(symbol)) << symbol.toStdString();

    // The VIX is the one the shell's feed did not watch yet: opening asks for its history.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.getRecentBars(1, fnv1a64(QStringLiteral("VIX"))).empty(); },
                                kCalendarDockWaitMs));
    overview->resize(1000, 600);
    // grab() paints the widget into an image, and painting needs a size, hence the resize before
    // it. The tile rectangles read below are in the same widget coordinates.
    const QImage image = overview->grab().toImage();
    const UiPalette& p = uiPalette();
    for (const OverviewWindow::TileHit& hit : overview->tileHits()) {
        if (hit.symbol != QLatin1String("VIX"))
            continue;
        // A point 9 pixels in from the tile's right edge and 11 below its top lies inside the
        // direction triangle. Either colour passes, since the tape may have risen or fallen.
        const QColor triangle = image.pixelColor(hit.rect.right() - 9, hit.rect.top() + 11);
        EXPECT_TRUE(triangle.rgb() == p.positive.rgb() || triangle.rgb() == p.negative.rgb())
            << triangle.name().toStdString();
    }

    // A click on a tile moves the shell's bus.
    const QRect nq = overview->tileHits()[1].rect;
    // A mouse event carries the position in the widget and on the screen, so the tile's centre is
    // given in both. sendEvent delivers it before returning, and the bus can be read straight
    // after.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(nq.center()), QPointF(overview->mapToGlobal(nq.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overview, &press);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
}

} // namespace
} // namespace veltrane
