// The map's input through real events: clicks against drags, the wheel's steps (fine
// wheels add up), zoom about the pointer, the globe's drag, keys, the hover card, and the
// loads a click makes onto the symbol bus, refused while an armed ladder would follow.
#include "WorldMapTestSupport.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTimeZone>
#include <QWheelEvent>

#include <cmath>

namespace veltrane {
namespace {

// Sends synthetic mouse, wheel and key events straight to a WorldMapWindow and reads the window's
// public fields, or the symbol bus, right after, since sendEvent returns only when the event has
// been handled. The static helpers build the events, and countryPoint turns a country code into a
// screen point. Most tests set the view, call renderFrame so that hit areas and projection match
// it, and then send input. The order matters: a point projected before the view changes belongs to
// the old view. Tests that need fixed times pin the global depth clock, which TearDown sets back.
class WorldMapInputTest : public worldmap_test::WorldMapTest {
protected:
    void TearDown() override
    {
        // The depth clock is global, and this runs even after a failed ASSERT has left a test
        // early, so a pinned time does not carry over into the next test.
        setDepthClockMs(0);
        WorldMapTest::TearDown();
    }

    // The caller owns the bus and hands over its address. Tests declare the bus before the map, so
    // the map is destroyed first.
    std::unique_ptr<WorldMapWindow> mapOnBus(SymbolBus& bus)
    {
        auto map = std::make_unique<WorldMapWindow>(&bus, nullptr);
        resizeMap(*map, 1000, 700);
        return map;
    }

    static void press(WorldMapWindow& map, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Qt counts the button being pressed among the held buttons of a press, so it is passed
        // twice; release passes NoButton there because the button is already up.
        QMouseEvent event(QEvent::MouseButtonPress, at, at, button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &event);
    }
    static void move(WorldMapWindow& map, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // A move is caused by no button, so only the held set says whether this is a drag or, with
        // Qt::NoButton, a plain hover.
        QMouseEvent event(QEvent::MouseMove, at, at, Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &event);
    }
    static void release(WorldMapWindow& map, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, at, at, button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &event);
    }
    // The move is sent even when both points are equal, so the distance between them is what tells
    // a click from a drag.
    static void click(WorldMapWindow& map, QPointF at, QPointF to)
    {
        press(map, at);
        move(map, to);
        release(map, to);
    }
    static void wheel(WorldMapWindow& map, QPointF at, int delta)
    {
        // The delta goes in as the angle delta with an empty pixel delta. Qt counts 120 to a notch
        // of an ordinary wheel, positive away from the user, so 40 is a third of a notch.
        QWheelEvent event(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&map, &event);
    }
    static void key(WorldMapWindow& map, int code, const QString& text = QString())
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&map, &event);
    }

    // A screen point over a country (its anchor), and the country's index.
    static std::pair<QPointF, int> countryPoint(WorldMapWindow& map, const char* iso2)
    {
        // The index returned is the position in countriesFine, which is what countryAt and
        // selectedCountry are compared with.
        for (std::size_t i = 0; i < map.countriesFine.size(); ++i) {
            if (map.countriesFine[i].iso2 != QLatin1String(iso2))
                continue;
            const GeoPoint anchor = countryAnchor(map.countriesFine[i]);
            float x = 0.0f;
            float y = 0.0f;
            // The anchor must project in the current view, so set the centre first. For Germany,
            // clearView's centre of 45 N, 10 E does this.
            EXPECT_TRUE(map.project(anchor.lon, anchor.lat, x, y));
            return {QPointF(x, y), int(i)};
        }
        // This does not stop the caller: it goes on with the point (0, 0) and index 0.
        ADD_FAILURE() << iso2;
        return {};
    }

    // A globe on Europe with the panels that could take a click off.
    static void clearView(WorldMapWindow& map)
    {
        // Other tests count on these numbers: the drag test starts from longitude 10 and the wheel
        // test expects latitude 45 to be unchanged. The zoom is left alone.
        map.globeCenterLat = 45.0;
        map.globeCenterLon = 10.0;
        map.showSignals = false;
        map.showMacroBrief = false;
        map.showSessions = false;
        map.showAlerts = false;
        map.groupCollapsed.fill(true);
    }
};

TEST_F(WorldMapInputTest, AClickUnderFivePixelsSelectsACountryAndLoadsItsEtf)
{
    SymbolBus bus;
    auto map = mapOnBus(bus);
    clearView(*map);
    map->countryEtfs.insert(QStringLiteral("DE"), QStringLiteral("EWG"));
    renderFrame(*map);
    const auto [germany, index] = countryPoint(*map, "DE");
    // Makes sure the anchor really hits the country, so that a later miss can be blamed on the
    // click rules and not on the point.
    ASSERT_EQ(map->countryAt(float(germany.x()), float(germany.y())), index);

    // The limit is exclusive: 5.0 px from press to release is a drag and selects nothing, while
    // 4.9 px below is still a click.
    click(*map, germany, germany + QPointF(5.0, 0.0));
    EXPECT_EQ(map->selectedCountry, -1) << "5 px apart is the end of a drag";
    EXPECT_TRUE(bus.symbol().isEmpty());

    renderFrame(*map);
    // The point is not projected again after the first gesture, so it has to lie over the same
    // country still.
    click(*map, germany, germany + QPointF(4.9, 0.0));
    EXPECT_EQ(map->selectedCountry, index);
    EXPECT_EQ(bus.symbol(), QLatin1String("EWG"));

    // The sea deselects; a right click does nothing.
    renderFrame(*map);
    press(*map, germany, Qt::RightButton);
    release(*map, germany, Qt::RightButton);
    EXPECT_EQ(map->selectedCountry, index);
    // Escape is what clears the selection here, back to the -1 that stands for no country.
    key(*map, Qt::Key_Escape);
    EXPECT_EQ(map->selectedCountry, -1);
}

TEST_F(WorldMapInputTest, AnArmedLadderRefusesTheLoadWithAStatusLine)
{
    SymbolBus bus;
    // Set before the spy exists, so the spy counts just what happens from the map's side.
    bus.setSymbol(QStringLiteral("ES"));
    auto map = mapOnBus(bus);
    clearView(*map);
    map->countryEtfs.insert(QStringLiteral("DE"), QStringLiteral("EWG"));
    bool armed = true;
    // Returning true refuses the load. The flag is captured by reference, so clearing it further
    // down lifts the refusal without installing a new callback.
    map->symbolLoadRefused = [&armed] { return armed; };
    QSignalSpy changes(&bus, &SymbolBus::symbolChanged);
    renderFrame(*map);
    const auto [germany, index] = countryPoint(*map, "DE");
    click(*map, germany, germany);
    EXPECT_EQ(map->selectedCountry, index) << "the card still opens";
    EXPECT_EQ(bus.symbol(), QLatin1String("ES"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(map->statusLine.contains(QLatin1String("EWG")));
    // The line's end time is on the depth clock, so it is compared with that clock and not with
    // the system time.
    EXPECT_GT(map->statusLineUntilMs, depthClockMs());

    armed = false;
    EXPECT_TRUE(map->loadSymbol(QStringLiteral("EWG")));
    EXPECT_EQ(bus.symbol(), QLatin1String("EWG"));
}

TEST_F(WorldMapInputTest, ASymbolNoTypedOneCouldBeIsNotLoaded)
{
    SymbolBus bus;
    bus.setSymbol(QStringLiteral("ES"));
    auto map = mapOnBus(bus);
    QSignalSpy changes(&bus, &SymbolBus::symbolChanged);
    // A line break, a space, sixteen characters and no characters at all. No refusal callback is
    // installed here, so the symbol itself is the reason for each refusal.
    for (const QString& symbol : {QStringLiteral("EWG\nNQ"), QStringLiteral("EW G"), QString(16, u'X'), QString()}) {
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_FALSE(map->loadSymbol(symbol));
    }
    EXPECT_EQ(bus.symbol(), QLatin1String("ES"));
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(WorldMapInputTest, FineWheelDeltasAddUpToWholeSteps)
{
    auto map = makeMap(1000, 700);
    clearView(*map);
    const double start = map->globeZoom;
    const QPointF off(20, 100);  // off the globe: the centre stays
    for (int i = 0; i < 3; ++i)
        wheel(*map, off, 40);
    EXPECT_DOUBLE_EQ(map->globeZoom, start * 1.2) << "three thirds of a notch are one step";
    // Half a notch is kept but changes nothing yet; the next 60 completes 120 and gives the second
    // step.
    wheel(*map, off, 60);
    EXPECT_DOUBLE_EQ(map->globeZoom, start * 1.2);
    wheel(*map, off, 60);
    EXPECT_DOUBLE_EQ(map->globeZoom, start * 1.2 * 1.2);
    // Twenty full notches out are far more than needed, so the zoom ends on its lower limit of
    // 0.6.
    for (int i = 0; i < 20; ++i)
        wheel(*map, off, -120);
    EXPECT_DOUBLE_EQ(map->globeZoom, 0.6);
    EXPECT_DOUBLE_EQ(map->globeCenterLat, 45.0) << "zooming out never moves the centre";
}

TEST_F(WorldMapInputTest, FlatZoomKeepsThePointUnderThePointerAndStopsAtItsEnds)
{
    // As tall as the map at zoom 1, so no step centres the pan instead of keeping the point.
    auto map = makeMap(1000, 500);
    map->globeMode = false;
    renderFrame(*map);
    const QPointF at(520, 240);
    double lon = 0.0;
    double lat = 0.0;
    // Remembers which place lies under the pointer. After four steps, a zoom of 1.2^4 = 2.0736,
    // the same place must project back to within 0.01 px of it.
    map->unproject(float(at.x()), float(at.y()), lon, lat);
    for (int i = 0; i < 4; ++i)
        wheel(*map, at, 120);
    EXPECT_NEAR(map->flatZoom, std::pow(1.2, 4), 1e-9);
    float x = 0.0f;
    float y = 0.0f;
    map->project(lon, lat, x, y);
    EXPECT_NEAR(x, at.x(), 0.01);
    EXPECT_NEAR(y, at.y(), 0.01);
    // Without a limit the 24 steps in all would give about 79, so 8.0 is the upper stop. From
    // there about 12 steps reach 1, and the 30 below run well into the lower stop.
    for (int i = 0; i < 20; ++i)
        wheel(*map, at, 120);
    EXPECT_DOUBLE_EQ(map->flatZoom, 8.0);
    for (int i = 0; i < 30; ++i)
        wheel(*map, at, -120);
    EXPECT_DOUBLE_EQ(map->flatZoom, 1.0);
}

TEST_F(WorldMapInputTest, OverTheSessionsListTheWheelScrollsAndNeverZooms)
{
    auto map = makeMap(1000, 900);
    // clearView is not used here because it would turn off the sessions list under test.
    map->showMacroBrief = false;
    map->groupCollapsed.fill(true);
    renderFrame(*map);
    // The rectangle is read after a frame has been drawn; with no width its centre would not be a
    // point over the list.
    ASSERT_GT(map->sessionsPanelRect.width(), 0.0);
    const QPointF inside = map->sessionsPanelRect.center();
    const double zoom = map->globeZoom;
    wheel(*map, inside, 120);
    EXPECT_EQ(map->sessionScroll, 0) << "one notch up from the top stays at 0";
    // Two notches down scroll by two, one per notch.
    wheel(*map, inside, -240);
    EXPECT_EQ(map->sessionScroll, 2);
    EXPECT_DOUBLE_EQ(map->globeZoom, zoom);
}

TEST_F(WorldMapInputTest, GlobeDragTurnsTheGlobeAndStopsAtTheLatitudeLimit)
{
    auto map = makeMap(1000, 700);
    clearView(*map);
    renderFrame(*map);
    press(*map, QPointF(500, 300));
    move(*map, QPointF(500 + 100, 300));
    // 100 px to the right turn the centre 32 degrees west, 0.32 degrees per pixel at the starting
    // zoom: 10 becomes -22.
    EXPECT_NEAR(map->globeCenterLon, 10.0 - 32.0, 1e-9);
    // A drag of 1000 px down, past the window's lower edge, would go far over the pole at that
    // rate, so the latitude stops at 89.
    move(*map, QPointF(500, 1300));
    EXPECT_DOUBLE_EQ(map->globeCenterLat, 89.0);
    release(*map, QPointF(500, 1300));
    EXPECT_FALSE(map->dragging);
}

TEST_F(WorldMapInputTest, KeysToggleLayersAndTheGlobeAndTypeIntoTheSearch)
{
    auto map = makeMap(1000, 700);
    key(*map, Qt::Key_3, QStringLiteral("3"));
    EXPECT_TRUE(map->layerEnabled[LayerWildfires]);
    key(*map, Qt::Key_G, QStringLiteral("g"));
    EXPECT_FALSE(map->globeMode);
    key(*map, Qt::Key_Slash, QStringLiteral("/"));
    // Fatal on purpose: with the search closed, the keys that follow would go to the map's
    // shortcuts instead of the query.
    ASSERT_TRUE(map->searchOpen);
    key(*map, Qt::Key_J, QStringLiteral("J"));
    key(*map, Qt::Key_Slash, QStringLiteral("/"));
    key(*map, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(map->searchText, QStringLiteral("Ja")) << "a slash is not typed into the query";
    for (int i = 0; i < 30; ++i)
        key(*map, Qt::Key_Down);
    key(*map, Qt::Key_Return);
    EXPECT_FALSE(map->searchOpen);
    EXPECT_FALSE(map->flyActive) << "a selection past the results flies nowhere";
}

TEST_F(WorldMapInputTest, HoverFindsTheNearestMarkerWithinSevenAndAHalfPixels)
{
    auto map = makeMap(1000, 700);
    clearView(*map);
    renderFrame(*map);
    double lon = 0.0;
    double lat = 0.0;
    map->unproject(500.0f, 300.0f, lon, lat);
    // The marker takes latitude first, while project and unproject take longitude first.
    map->quakes = {QuakeMarker{lat, lon, 5.4, 1}};
    float x = 0.0f;
    float y = 0.0f;
    // Projected again rather than reusing 500 and 300, because the limits checked next differ by
    // just 0.01 px: 7.5 is still a hit, 7.51 is not.
    ASSERT_TRUE(map->project(lon, lat, x, y));
    map->updateHover(x + 7.5f, y);
    ASSERT_TRUE(map->hoverCard.visible);
    EXPECT_EQ(map->hoverCard.title, QStringLiteral("M5.4 earthquake"));
    map->updateHover(x + 7.51f, y);
    EXPECT_FALSE(map->hoverCard.visible);
    map->updateHover(x, 26.0f);
    EXPECT_FALSE(map->hoverCard.visible) << "nothing under the top bar";

    // A vessel on the same spot is tested later and wins.
    map->layerEnabled[LayerVessels] = true;
    VesselMarker vessel;
    vessel.lat = lat;
    vessel.lon = lon;
    vessel.shipName = QStringLiteral("CORAL STAR");
    vessel.velocityKn = 12.0;
    map->vessels = {vessel};
    // Both markers are 2 px away, so distance cannot decide between them and the order of testing
    // does.
    map->updateHover(x + 2.0f, y);
    EXPECT_EQ(map->hoverCard.title, QStringLiteral("CORAL STAR"));
    EXPECT_EQ(map->hoverCard.line1, QStringLiteral("12.0 kn"));

    // The card shows beside the pointer: a frame over it draws the accent ring.
    move(*map, QPointF(x + 2.0f, y), Qt::NoButton);
    ASSERT_TRUE(map->hoverCard.visible);
    const QImage image = renderFrame(*map);
    // Samples 6.5 px to the right of the marker's centre, where the ring runs, and not the marker
    // itself.
    const QRgb ring = image.pixel(int(std::lround(x + 6.5f)), int(std::lround(y)));
    EXPECT_GT(qRed(ring), 150) << std::hex << ring;

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(map.get(), &leave);
    EXPECT_FALSE(map->hoverCard.visible);
    EXPECT_EQ(map->hoveredCountry, -1);
}

// The hover card of a quake, an unnamed vessel and a sanctioned one reads in the language shown.
TEST_F(WorldMapInputTest, TheHoverCardReadsInTheLanguageShown)
{
    // The language is global, and the guard restores it even when an ASSERT returns from the
    // middle of the loop.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* quake;
        const char* seismic;
        const char* vessel;
        const char* detail;
        const char* sanctioned;
    };
    const Case cases[] = {
        {"de", "Erdbeben M5.4", "Seismik live", "Schiff", "12.0 Knoten  ·  Kurs 90", "! SANKTIONIERT · OFAC"},
        {"ja", "M5.4 の地震", "リアルタイム地震", "船舶", "12.0 ノット  ·  針路 90", "! 制裁対象 · OFAC"},
        {"ar", "زلزال M5.4", "نشاط زلزالي مباشر", "سفينة", "12.0 عقدة  ·  الاتجاه 90", "! خاضع للعقوبات · OFAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        auto map = makeMap(1000, 700);
        clearView(*map);
        renderFrame(*map);
        double lon = 0.0;
        double lat = 0.0;
        map->unproject(500.0f, 300.0f, lon, lat);
        map->quakes = {QuakeMarker{lat, lon, 5.4, 1}};
        float x = 0.0f;
        float y = 0.0f;
        ASSERT_TRUE(map->project(lon, lat, x, y));
        map->updateHover(x, y);
        ASSERT_TRUE(map->hoverCard.visible);
        EXPECT_EQ(map->hoverCard.title, QString::fromUtf8(c.quake));
        EXPECT_EQ(map->hoverCard.line1, QString::fromUtf8(c.seismic));

        // Switched on after the quake's card has been checked, because the vessel at the same spot
        // takes the hover from then on.
        map->layerEnabled[LayerVessels] = true;
        map->layerEnabled[LayerSanctionedShips] = true;
        VesselMarker vessel;
        vessel.lat = lat;
        vessel.lon = lon;
        // shipName stays unset, so the title falls back to the translated word for a vessel.
        vessel.velocityKn = 12.0;
        vessel.headingDeg = 90.0;
        vessel.sanctioned = true;
        vessel.sanctionPrograms = QStringLiteral("OFAC");
        map->vessels = {vessel};
        map->updateHover(x, y);
        EXPECT_EQ(map->hoverCard.title, QString::fromUtf8(c.vessel));
        EXPECT_EQ(map->hoverCard.line1, QString::fromUtf8(c.detail));
        EXPECT_EQ(map->hoverCard.line2, QString::fromUtf8(c.sanctioned));
    }
}

TEST_F(WorldMapInputTest, AnExchangesCardSaysItsStateAndWhetherItsHolidaysAreKnown)
{
    // Friday 2025-07-04, 15:00 UTC: Independence Day in New York, a trading day in Toronto.
    setDepthClockMs(QDateTime(QDate(2025, 7, 4), QTime(15, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    auto map = makeMap(1000, 700);
    clearView(*map);
    // clearView has just turned the sessions off, so this has to come after it.
    map->showSessions = true;
    map->globeCenterLat = 42.0;
    map->globeCenterLon = -77.0;
    // With the other layers off, no marker of theirs can take the hover from an exchange.
    map->layerEnabled.fill(false);
    renderFrame(*map);
    struct Case {
        double lon;
        double lat;
        const char* title;
        const char* detail;
        const char* extra;
    };
    // 15:00 UTC is 11:00 in both cities. New York next opens on Monday at 9:30, 13:30 UTC: three
    // days less an hour and a half, 70h30m. Toronto closes at 16:00, 20:00 UTC, five hours away.
    const Case cases[] = {
        {-74.0113, 40.7069, "Nasdaq Stock Market · New York", "closed · opens 70h30m", ""},
        {-79.3818, 43.6481, "Toronto Stock Exchange · Toronto", "OPEN · closes 5h00m", "holidays not shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        float x = 0.0f;
        float y = 0.0f;
        ASSERT_TRUE(map->project(c.lon, c.lat, x, y));
        map->updateHover(x, y);
        ASSERT_TRUE(map->hoverCard.visible);
        EXPECT_EQ(map->hoverCard.title, QString::fromUtf8(c.title));
        EXPECT_EQ(map->hoverCard.line1, QString::fromUtf8(c.detail));
        EXPECT_EQ(map->hoverCard.line2, QString::fromUtf8(c.extra));
    }
    // In German the state reads in German, the countdown as it is.
    const struct {
        double lon;
        double lat;
        const char* detail;
    } german[] = {{-74.0113, 40.7069, "geschlossen · öffnet in 70h30m"}, {-79.3818, 43.6481, "GEÖFFNET · schließt in 5h00m"}};
    // Here the language comes from the stored setting, and the reset makes the translations pick
    // it up. The map stays the same, so updateHover must run again to build the card's text anew.
    testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QStringLiteral("de"));
    detail::resetTranslationStateForTesting();
    for (const auto& c : german) {
        SCOPED_TRACE(c.detail);
        float x = 0.0f;
        float y = 0.0f;
        ASSERT_TRUE(map->project(c.lon, c.lat, x, y));
        map->updateHover(x, y);
        EXPECT_EQ(map->hoverCard.line1, QString::fromUtf8(c.detail));
    }
    // The setting goes before the reset, or the translations could pick up German again.
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

TEST_F(WorldMapInputTest, SignalRowsLoadTheirInstrumentAndTheTimeMachineBarTakesItsPresses)
{
    SymbolBus bus;
    auto map = mapOnBus(bus);
    map->haveRates = true;
    // A rise of 12 basis points in five days, with rates marked as present, gives the single
    // signal row, whose click loads ZN.
    map->us10y5dChangeBps = 12.0;
    renderFrame(*map);
    ASSERT_EQ(map->signalRows.size(), 1u);
    click(*map, QPointF(1000 - 100, map->signalRows[0].top + 10), QPointF(1000 - 100, map->signalRows[0].top + 10));
    EXPECT_EQ(bus.symbol(), QLatin1String("ZN"));

    // Pinned before the time machine opens, so that its times can be compared to the millisecond.
    setDepthClockMs(1750000000000);
    map->setTimeMachine(true);
    renderFrame(*map);
    press(*map, QPointF(175, 700 - 19));
    EXPECT_TRUE(map->timeMachinePlaying);
    release(*map, QPointF(175, 700 - 19));
    // A press on the track stops the playback, starts a drag and sets the time at once. At x = 196
    // that is 86400000 ms, exactly 24 hours, before the pinned present.
    press(*map, QPointF(196, 700 - 19));
    EXPECT_FALSE(map->timeMachinePlaying);
    EXPECT_TRUE(map->timeMachineDragging);
    EXPECT_EQ(map->timeMachineMs, 1750000000000 - 86400000);
    move(*map, QPointF(5000, 700 - 19));
    EXPECT_EQ(map->timeMachineMs, 1750000000000) << "past the track's end the clock is the present";
    release(*map, QPointF(5000, 700 - 19));
    EXPECT_FALSE(map->timeMachineDragging);
    press(*map, QPointF(1000 - 20, 700 - 19));
    EXPECT_FALSE(map->timeMachine) << "the live button leaves the time machine";
}

} // namespace
} // namespace veltrane
