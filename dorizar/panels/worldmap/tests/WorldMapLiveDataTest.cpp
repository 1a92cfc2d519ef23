// The readers of the live feeds and of the once-fetched sets: what each answer becomes,
// which items are dropped, and which flags and counts follow.
#include "WorldMapTestSupport.h"

#include <QTest>
#include <QThreadPool>

#include <cmath>

namespace veltrane {
namespace {

// Bodies are handed straight to onFeedFetched, or to ingestOverlayLayer for an overlay, and the
// window's fields are read afterwards. None of these tests calls renderFrame.
class WorldMapLiveDataTest : public worldmap_test::WorldMapTest {};

TEST_F(WorldMapLiveDataTest, EventsFillSeveritiesAndHeadlines)
{
    auto map = makeMap();
    // The flag is cleared first, so finding it set afterwards proves that the answer asked for the
    // base picture to be painted again.
    map->basePictureDirty = false;
    // The first entry's code is upper-cased on the way in, and the entry with an empty code is
    // dropped although it has a severity. UA keeps its severity, but its empty headline is not
    // stored.
    map->onFeedFetched(MapFeed::Events, R"({"countries": [
        {"iso2": "ru", "severity": 0.7, "top_headline": "Talks stall"}, {"iso2": "", "severity": 1},
        {"iso2": "UA", "severity": 0.4, "top_headline": ""}], "as_of_ms": 1700000000123.7})");
    EXPECT_EQ(map->eventSeverity.size(), 2);
    EXPECT_DOUBLE_EQ(map->eventSeverity.value(QStringLiteral("RU")), 0.7);
    EXPECT_EQ(map->eventHeadline.value(QStringLiteral("RU")), QLatin1String("Talks stall"));
    EXPECT_FALSE(map->eventHeadline.contains(QStringLiteral("UA")));
    // The fraction is cut off, not rounded: 123.7 ends as 123.
    EXPECT_EQ(map->eventsAsOfMs, 1700000000123);
    EXPECT_TRUE(map->haveEvents);
    EXPECT_TRUE(map->basePictureDirty);

    map->onFeedFetched(MapFeed::Events, "not json");
    EXPECT_EQ(map->eventSeverity.size(), 2) << "a body that is no object changes nothing";
    // An object with an empty list is a valid answer, unlike the body before it, so this one does
    // take the flag down.
    map->onFeedFetched(MapFeed::Events, R"({"countries": []})");
    EXPECT_FALSE(map->haveEvents);
}

TEST_F(WorldMapLiveDataTest, EarthquakesFallBackToOtherKeysAndDropZeroMagnitudes)
{
    auto map = makeMap();
    // The first quake uses the longer position keys together with mag and time. The second is
    // dropped for its magnitude of 0, the third because latitude 95 is outside the globe.
    map->onFeedFetched(MapFeed::Earthquakes, R"({"quakes": [
        {"latitude": 35.0, "longitude": 139.0, "mag": 5.1, "time": 1000},
        {"lat": 10, "lon": 10, "magnitude": 0},
        {"lat": 95, "lon": 10, "magnitude": 6}], "as_of_ms": 42})");
    // The count is asserted before the first element is read, so a wrong number of quakes ends the
    // test instead of reading past the list.
    ASSERT_EQ(map->quakes.size(), 1u);
    EXPECT_DOUBLE_EQ(map->quakes[0].magnitude, 5.1);
    EXPECT_EQ(map->quakes[0].timeMs, 1000);
    EXPECT_EQ(map->quakesAsOfMs, 42);
    EXPECT_TRUE(map->haveQuakes);
}

TEST_F(WorldMapLiveDataTest, StormsKeepShortForecastPointsOut)
{
    auto map = makeMap();
    // Path points are arrays with latitude first. The forecast point with a single number has no
    // longitude and is left out, while the third number in the cone's point does no harm. The
    // second storm falls away for its latitude of -95.
    map->onFeedFetched(MapFeed::Storms, R"({"storms": [
        {"lat": 20, "lon": -60, "category": 3, "wind_kt": 105, "name": "Ana",
         "forecast": [[25.1], [21, -62], [22, -64]], "cone": [[21, -61, 0]]},
        {"lat": -95, "lon": 0, "name": "Gone"}]})");
    ASSERT_EQ(map->storms.size(), 1u);
    const StormTrack& storm = map->storms[0];
    EXPECT_EQ(storm.name, QLatin1String("Ana"));
    // Two of the three forecast points remain, and the one that was second in the answer moves to
    // the front.
    ASSERT_EQ(storm.forecast.size(), 2u);
    EXPECT_DOUBLE_EQ(storm.forecast[0].lat, 21.0);
    EXPECT_DOUBLE_EQ(storm.forecast[0].lon, -62.0);
    EXPECT_EQ(storm.cone.size(), 1u);
}

TEST_F(WorldMapLiveDataTest, VesselsAreCountedAsSanctionedOnlyWhenStored)
{
    auto map = makeMap();
    // The index arrives before any vessel here, so the vessels are marked as they are stored. The
    // reverse order is tried at the end of the test.
    map->onFeedFetched(MapFeed::SanctionedVessels, R"({"imo_index": {
        "9000001": {"programs": ["IRAN", "SDGT"]}, "9000002": {"programs": []}, "9000003": {"programs": ["RU"]}}})");
    // Programs are joined with a middle dot. A listed vessel without programs still needs a text,
    // so it gets the word SANCTIONED.
    EXPECT_EQ(map->sanctionedImo.value(QStringLiteral("9000001")), QString::fromUtf8("IRAN · SDGT"));
    EXPECT_EQ(map->sanctionedImo.value(QStringLiteral("9000002")), QLatin1String("SANCTIONED"));

    // The four vessels cover a name with blanks around it, a position off the globe, an IMO
    // written as a number, and an empty IMO. The second is listed in the index and still must not
    // count, as it is dropped for its position.
    map->onFeedFetched(MapFeed::Vessels, R"({"vessels": [
        {"latitude": 26.6, "longitude": 56.3, "is_lng": true, "ship_name": " Al Hormuz ", "imo": "9000001",
         "velocity_kn": 12.5},
        {"latitude": 95, "longitude": 10, "imo": "9000002"},
        {"latitude": -10, "longitude": -140, "imo": 9000003, "heading_deg": 90},
        {"latitude": 30.1, "longitude": 32.5, "imo": ""}]})");
    ASSERT_EQ(map->vessels.size(), 3u);
    const VesselMarker& first = map->vessels[0];
    EXPECT_TRUE(first.isLng);
    EXPECT_EQ(first.shipName, QLatin1String("Al Hormuz"));
    // A missing heading reads as -1 and not 0, since 0 is a real heading, due north.
    EXPECT_DOUBLE_EQ(first.headingDeg, -1.0);
    EXPECT_DOUBLE_EQ(first.velocityKn, 12.5);
    EXPECT_TRUE(first.sanctioned);
    EXPECT_TRUE(map->vessels[1].sanctioned) << "a numeric IMO is read as its digits";
    EXPECT_EQ(map->sanctionedVesselCount, 2) << "the vessel at latitude 95 was never stored";
    // The vessel at -10, -140 lies in the open Pacific, near neither strait nor canal, so two of
    // the three stored vessels count.
    EXPECT_EQ(map->vesselsNearChokepoints, 2) << "Hormuz and Suez";

    // The new index replaces the old one as a whole and is applied to the vessels already held,
    // without a new vessel answer. 9000001 is gone from it and loses its mark; 9000003 stays, with
    // its new program, so the count falls to 1.
    map->onFeedFetched(MapFeed::SanctionedVessels, R"({"imo_index": {"9000003": {"programs": ["X"]}}})");
    EXPECT_FALSE(map->vessels[0].sanctioned);
    EXPECT_EQ(map->vessels[1].sanctionPrograms, QLatin1String("X"));
    EXPECT_EQ(map->sanctionedVesselCount, 1);
}

TEST_F(WorldMapLiveDataTest, SanctionsEventsNeedACentroidAndKeepThreePrograms)
{
    auto map = makeMap();
    // Of the three rows RU alone is kept, after its code is upper-cased. Of its five programs the
    // first three are joined.
    map->onFeedFetched(MapFeed::SanctionsEvents, R"({"countries": [
        {"country": "ru", "entity_count": 12, "programs": ["A", "B", "C", "D", "E"], "samples": ["Bank X"]},
        {"country": "XK", "entity_count": 1}, {"country": "USA"}]})");
    ASSERT_EQ(map->sanctionEvents.size(), 1u);
    const SanctionEventRow& row = map->sanctionEvents[0];
    EXPECT_EQ(row.iso2, QLatin1String("RU"));
    EXPECT_EQ(row.entityCount, 12);
    EXPECT_EQ(row.programs, QString::fromUtf8("A · B · C"));
    EXPECT_EQ(row.sample, QLatin1String("Bank X"));
    // The position is taken from the map's own centroid table under the upper-cased code, as the
    // answer carries none.
    EXPECT_DOUBLE_EQ(row.centroid.lon, map->countryCentroids.value(QStringLiteral("RU")).lon);
}

TEST_F(WorldMapLiveDataTest, RatesAndClimateReadoutsFollowEachAnswer)
{
    auto map = makeMap();
    // The flag depends on the 10-year yield. This answer lacks it, so haveRates stays down, yet
    // the 2-year yield is stored all the same.
    map->onFeedFetched(MapFeed::Rates, R"({"us": {"yld_2y_pct": 4.1, "dxy": "104"}})");
    EXPECT_FALSE(map->haveRates);
    // Missing figures are NaN and not 0, which would be a possible yield.
    EXPECT_TRUE(std::isnan(map->us10yPct));
    EXPECT_TRUE(std::isnan(map->vix));
    EXPECT_TRUE(std::isnan(map->dxy)) << "a string is not a number";
    EXPECT_DOUBLE_EQ(map->us2yPct, 4.1);
    // With the 10-year yield present the flag goes up.
    map->onFeedFetched(MapFeed::Rates, R"({"us": {"yld_10y_pct": 4.3, "yld_10y_5d_change_bps": -5}})");
    EXPECT_TRUE(map->haveRates);

    // Four separate feeds are answered in a row, and each must raise its own flag without taking
    // down another's.
    map->onFeedFetched(MapFeed::Co2, R"({"state": {"ppm": 421.3, "yoy_delta": 2.4}})");
    map->onFeedFetched(MapFeed::SpaceWeather, R"({"kp": 4.7})");
    map->onFeedFetched(MapFeed::Enso, R"({"state": {"label": "La Nina", "oni": -0.8}})");
    // The United States figure is enough for the flag; the European part may be an empty object.
    map->onFeedFetched(MapFeed::GasStorage, R"({"us": {"ng_henryhub_usd_mmbtu": 2.9}, "eu_agsi": {}})");
    EXPECT_TRUE(map->haveCo2 && map->haveKp && map->haveEnso && map->haveGasStorage);
    EXPECT_DOUBLE_EQ(map->kpIndex, 4.7);
    EXPECT_DOUBLE_EQ(map->ensoOni, -0.8);
    // The flag follows the latest answer and does not latch: after a reading of 4.7 this one, with
    // 0, takes it down again.
    map->onFeedFetched(MapFeed::SpaceWeather, R"({"current_kp": 0})");
    EXPECT_FALSE(map->haveKp);
}

TEST_F(WorldMapLiveDataTest, PositioningKeepsEarlierRatiosOfMissingSymbols)
{
    auto map = makeMap();
    // The ratio is net / open interest, 50 / 200 = 0.25 for CL, whose symbol arrives in lower
    // case. NG has an open interest of 0, which cannot be divided by, so it is left without
    // positioning.
    map->onFeedFetched(MapFeed::Cot, R"({"entries": [
        {"symbol": "cl", "net": 50, "open_interest": 200}, {"symbol": "NG", "net": 10, "open_interest": 0}]})");
    // A copy is returned, so the marker has to be fetched again after each answer to see what
    // changed.
    const auto marker = [&](const char* symbol) {
        for (const PositioningMarker& m : map->positioningMarkers) {
            if (m.symbol == QLatin1String(symbol))
                return m;
        }
        return PositioningMarker{};
    };
    EXPECT_TRUE(marker("CL").hasPositioning);
    EXPECT_DOUBLE_EQ(marker("CL").netRatio, 0.25);
    EXPECT_FALSE(marker("NG").hasPositioning);
    // CL is missing from this answer and keeps its earlier 0.25. The sign of the net position is
    // kept too: -30 / 100 gives -0.3.
    map->onFeedFetched(MapFeed::Cot, R"({"entries": [{"symbol": "GC", "net": -30, "open_interest": 100}]})");
    EXPECT_DOUBLE_EQ(marker("CL").netRatio, 0.25);
    EXPECT_DOUBLE_EQ(marker("GC").netRatio, -0.3);
}

TEST_F(WorldMapLiveDataTest, StaticSetsAreReadIntoTheirTables)
{
    auto map = makeMap();
    // A latitude outside the globe drops a site, but a site with no position at all is kept. The
    // tag comes from the operator, not from the site's own name.
    map->onFeedFetched(MapFeed::Fabs, R"({"fabs": [
        {"lat": 24.8, "lon": 120.9, "operator": "TSMC", "name": "Fab 12"}, {"lat": -91, "lon": 0}, {"name": "Nowhere"}]})");
    ASSERT_EQ(map->fabs.size(), 2u);
    EXPECT_EQ(map->fabs[0].tag, QLatin1String("TSMC"));
    EXPECT_DOUBLE_EQ(map->fabs[1].lat, 0.0) << "a site without a position is kept at 0, 0";
    // For airports the tag is the IATA code.
    map->onFeedFetched(MapFeed::Airports, R"({"airports": [{"lat": 51.47, "lon": -0.45, "iata": "LHR", "name": "Heathrow"}]})");
    ASSERT_EQ(map->airports.size(), 1u);
    EXPECT_EQ(map->airports[0].tag, QLatin1String("LHR"));

    // Waypoints have latitude first. A lane needs two of them to form a line, so the one with a
    // single point is dropped.
    map->onFeedFetched(MapFeed::ShippingLanes, R"({"lanes": [
        {"name": "Suez", "tier": 1, "waypoints": [[30, 32.5], [12.6, 43.4]]}, {"name": "One", "waypoints": [[1, 1]]}]})");
    ASSERT_EQ(map->shippingLanes.size(), 1u);
    EXPECT_DOUBLE_EQ(map->shippingLanes[0].path[1].lon, 43.4);

    // Each indicator is an object with the figure under its value key. The row without a country
    // code is dropped.
    map->onFeedFetched(MapFeed::WorldBank, R"({"rows": [
        {"iso2": "de", "indicators": {"gdp_usd": {"value": 4.2e12}, "cpi_yoy": {"value": 2.1}}}, {"iso2": ""}]})");
    ASSERT_EQ(map->worldBank.size(), 1);
    EXPECT_TRUE(map->worldBank.value(QStringLiteral("DE")).present);
    EXPECT_DOUBLE_EQ(map->worldBank.value(QStringLiteral("DE")).cpiYoy, 2.1);

    // Jurisdictions are joined with a slash, while the program lists elsewhere use a middle dot.
    map->onFeedFetched(MapFeed::Sanctions, R"({"entries": [
        {"iso2": "ir", "tier": "Comprehensive", "jurisdictions": ["US", "EU"], "summary": "Oil"}]})");
    EXPECT_EQ(map->sanctionRegimes.value(QStringLiteral("IR")).jurisdictions, QLatin1String("US/EU"));

    // The pair with XX is dropped. The third pair repeats the first in other letter case and gives
    // no amount, and it is still kept as its own row.
    map->onFeedFetched(MapFeed::TradeFlows, R"({"pairs": [
        {"from": "us", "to": "cn", "exports_usd": 1.5e11}, {"from": "US", "to": "XX"}, {"from": "US", "to": "CN"}]})");
    ASSERT_EQ(map->tradeFlows.size(), 2u) << "a pair listed twice is kept twice";
    EXPECT_DOUBLE_EQ(map->tradeFlows[0].exportsUsd, 1.5e11);
}

TEST_F(WorldMapLiveDataTest, SymbolTablesTakeOnlyPlainTickerText)
{
    auto map = makeMap();
    // JP is trimmed and accepted. DE is empty and FR is empty once trimmed, GB is in lower case,
    // IN holds blanks and a semicolon, and KR is 17 letters long. The escape in CN becomes a
    // control character when the JSON is parsed. Carets, dots, equals signs, slashes and dashes
    // are allowed.
    map->onFeedFetched(MapFeed::CountryEtfs, R"({"etfs": {
        "jp": " EWJ ", "US": "SPY", "DE": "", "FR": "   ", "GB": "ewu", "IN": "INDA; rm -rf",
        "CN": "MCHI\u0007", "KR": "ABCDEFGHIJKLMNOPQ", "BR": "^BVSP", "CA": "BRK.B", "MX": "6E=F/X-1"}})");
    EXPECT_EQ(map->countryEtfs.value(QStringLiteral("JP")), QLatin1String("EWJ"));
    EXPECT_EQ(map->countryEtfs.value(QStringLiteral("BR")), QLatin1String("^BVSP"));
    EXPECT_EQ(map->countryEtfs.value(QStringLiteral("MX")), QLatin1String("6E=F/X-1"));
    for (const char* refused : {"DE", "FR", "GB", "IN", "CN", "KR"})
        EXPECT_FALSE(map->countryEtfs.contains(QLatin1String(refused))) << refused;
    // The five are JP, US, BR, CA and MX.
    EXPECT_EQ(map->countryEtfs.size(), 5);

    // The same check covers the tickers of operators. It applies to the value, not the key: the
    // operator's name may hold a blank, but the ticker with a blank is refused.
    map->onFeedFetched(MapFeed::FacilityTickers, R"({"operators": {"Samsung Electronics": "005930.KS", "Bad": "a b"}})");
    EXPECT_EQ(map->operatorTickers.value(QStringLiteral("Samsung Electronics")), QLatin1String("005930.KS"));
    EXPECT_FALSE(map->operatorTickers.contains(QStringLiteral("Bad")));
}

// Builds an answer with count vessels on one latitude, which tells the tests which answer they are
// looking at. Vessel i has the IMO 9100000 + i, so a chosen one can be put in the sanctions index
// beforehand.
QByteArray vesselAnswer(int count, double lat)
{
    QByteArray body = "{\"vessels\": [";
    for (int i = 0; i < count; ++i) {
        // Longitudes run from -170 to 169 and start again after 340 vessels, which keeps each
        // position valid for any count.
        body += (i ? "," : "") + QByteArray("{\"latitude\": ") + QByteArray::number(lat) + ", \"longitude\": " +
                QByteArray::number(-170 + i % 340) + ", \"ship_name\": \"SHIP " + QByteArray::number(i) +
                "\", \"ship_type\": \"Tanker\", \"imo\": \"" + QByteArray::number(9100000 + i) + "\"}";
    }
    return body + "]}";
}

TEST_F(WorldMapLiveDataTest, LargeAnswersAreReadOffTheGuiThreadAndALaterAnswerWins)
{
    auto map = makeMap();
    // This is the IMO of vessel 7 in the built answer.
    map->sanctionedImo.insert(QStringLiteral("9100007"), QStringLiteral("X"));
    const QByteArray large = vesselAnswer(3000, 10.0);
    // If the limit for reading inside the handler were raised above this body's size, the checks
    // below would test the wrong path, so the test stops here.
    ASSERT_GT(large.size(), kInlineReadBytes);
    map->onFeedFetched(MapFeed::Vessels, large);
    EXPECT_TRUE(map->vessels.empty()) << "a large answer is not read inside the handler";
    // qWaitFor keeps the event loop running, which the worker's result needs to reach the window.
    // The 10 seconds are an upper limit, not a fixed wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->vessels.size() == 3000u; }, 10000));
    EXPECT_EQ(map->sanctionedVesselCount, 1) << "marked against the index when applied";

    // A large answer still being read is overtaken by a small one that came after it.
    map->onFeedFetched(MapFeed::Vessels, vesselAnswer(2500, 20.0));
    // The small answer is read inside the call, so its two vessels are there at once and the next
    // line needs no waiting.
    map->onFeedFetched(MapFeed::Vessels, vesselAnswer(2, 30.0));
    ASSERT_EQ(map->vessels.size(), 2u);
    // The overtaken reading is allowed to finish, and then whatever it posted is delivered.
    // Without both steps the late result would not yet have had its chance to overwrite the list,
    // and the check after them would prove nothing.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(map->vessels.size(), 2u);
    // Latitude 30 belongs to the small answer; 20 would mean that the slower one had won.
    EXPECT_DOUBLE_EQ(map->vessels[0].lat, 30.0);

    QByteArray flights = "{\"flights\": [";
    for (int i = 0; i < 6000; ++i)
        flights += (i ? "," : "") + QByteArray("{\"lat\": 12.5, \"lon\": ") + QByteArray::number(-170 + i % 340) +
                   ", \"callsign\": \"CALL" + QByteArray::number(i) + "\", \"heading_deg\": 90}";
    flights += "]}";
    ASSERT_GT(flights.size(), kInlineReadBytes);
    // Overlay layers have their own entry point but follow the same rule: nothing is stored before
    // the call returns.
    map->ingestOverlayLayer(0, flights);
    EXPECT_TRUE(map->overlayLayers[0].points.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->overlayLayers[0].points.size() == 6000u; }, 10000));
    // Tooltips run parallel to the points, one for each, in the order of the answer, so index 5
    // must hold CALL5.
    EXPECT_EQ(map->overlayLayers[0].pointTooltips.size(), 6000u);
    EXPECT_EQ(map->overlayLayers[0].pointTooltips[5].first, QLatin1String("CALL5"));
}

} // namespace
} // namespace veltrane
