#include "StandinTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

std::unique_ptr<BackendStandin> mapStandinAt(qint64 clockMs, uint32_t seed = StandinOptions{}.seed)
{
    StandinOptions options;
    options.seed = seed;
    options.clockMs = [clockMs] { return clockMs; };
    return startStandin(options);
}

QJsonObject answerOf(const BackendStandin& standin, const QString& path)
{
    HttpClient http;
    const testing::Response response = http.get(endpoint(standin, path));
    EXPECT_EQ(response.status, 200) << path.toStdString();
    return response.json();
}

bool inRange(double lat, double lon)
{
    return std::abs(lat) <= 90.0 && std::abs(lon) <= 180.0;
}

// Each layer's array under the key the map reads it from, with the keys each item needs
// to be drawn, every position on the globe.
TEST(WorldMapReplyTest, EveryLayerAnswersItsArrayWithPlacedItems)
{
    const std::unique_ptr<BackendStandin> standin = mapStandinAt(testing::kStartMs);
    struct Case {
        const char* path;
        const char* arrayKey;
        const char* latKey;  // null: the items carry no position of their own
        const char* lonKey;
        const char* itemKey;  // a key every item has
        int atLeast;
    };
    const Case cases[] = {
        {"/api/panels/world-map/events", "countries", nullptr, nullptr, "severity", 30},
        {"/api/panels/world-map/earthquakes", "earthquakes", "lat", "lon", "magnitude", 20},
        {"/api/panels/world-map/wildfires", "wildfires", "lat", "lon", "frp", 100},
        {"/api/panels/world-map/volcanoes", "volcanoes", "lat", "lon", "color_code", 10},
        {"/api/panels/world-map/vessels", "vessels", "latitude", "longitude", "imo", 200},
        {"/api/panels/world-map/sanctions-events", "countries", nullptr, nullptr, "entity_count", 8},
        {"/api/panels/world-map/cot", "entries", nullptr, nullptr, "open_interest", 8},
        {"/api/panels/world-map/worldbank", "rows", nullptr, nullptr, "indicators", 30},
        {"/api/panels/world-map/flights", "flights", "lat", "lon", "callsign", 300},
        {"/api/panels/world-map/buoys", "buoys", "lat", "lon", "wave_h_m", 15},
        {"/api/panels/world-map/storm-reports", "reports", "lat", "lon", "type", 20},
        {"/api/panels/world-map/metar", "metars", "lat", "lon", "temp_c", 30},
        {"/api/panels/world-map/river-gauges", "gauges", "lat", "lon", "stage", 15},
        {"/api/panels/world-map/tide-stations", "stations", "lat", "lon", "level_m", 15},
        {"/api/panels/world-map/eonet", "events", "lat", "lon", "title", 20},
        {"/api/panels/world-map/tsunamis", "events", "lat", "lon", "title", 0},
        {"/api/panels/world-map/drought", "polygons", nullptr, nullptr, "ring", 10},
        {"/api/panels/world-map/alerts", "alerts", nullptr, nullptr, "polygon", 10},
        {"/map-data/shipping-lanes.json", "lanes", nullptr, nullptr, "waypoints", 10},
        {"/map-data/fabs.json", "fabs", "lat", "lon", "operator", 20},
        {"/map-data/refineries.json", "refineries", "lat", "lon", "operator", 20},
        {"/map-data/lng-terminals.json", "terminals", "lat", "lon", "operator", 20},
        {"/map-data/airports.json", "airports", "lat", "lon", "iata", 40},
        {"/map-data/sanctions.json", "entries", nullptr, nullptr, "tier", 10},
        {"/map-data/trade-flows.json", "pairs", nullptr, nullptr, "exports_usd", 30},
        {"/map-data/power-plants.json", "plants", "lat", "lon", "fuel", 100},
        {"/map-data/pipelines.json", "pipelines", nullptr, nullptr, "line", 10},
        {"/map-data/populated-places-50m.json", "features", nullptr, nullptr, "geometry", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QJsonObject answer = answerOf(*standin, QString::fromLatin1(c.path));
        ASSERT_TRUE(answer.value(QLatin1String(c.arrayKey)).isArray());
        const QJsonArray items = answer.value(QLatin1String(c.arrayKey)).toArray();
        EXPECT_GE(items.size(), c.atLeast);
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            EXPECT_TRUE(item.contains(QLatin1String(c.itemKey)));
            if (c.latKey) {
                EXPECT_TRUE(inRange(item.value(QLatin1String(c.latKey)).toDouble(), item.value(QLatin1String(c.lonKey)).toDouble()));
            }
        }
    }
}

TEST(WorldMapReplyTest, TheReadoutsHoldTheirNumbersInTheirUsualRanges)
{
    const std::unique_ptr<BackendStandin> standin = mapStandinAt(testing::kStartMs);
    const QJsonObject rates = answerOf(*standin, QStringLiteral("/api/panels/world-map/rates")).value("us").toObject();
    EXPECT_GT(rates.value("yld_10y_pct").toDouble(), 0.5);
    EXPECT_LT(rates.value("yld_10y_pct").toDouble(), 10.0);
    EXPECT_NEAR(rates.value("spread_2s10s_bps").toDouble(),
                (rates.value("yld_10y_pct").toDouble() - rates.value("yld_2y_pct").toDouble()) * 100.0, 0.11);
    EXPECT_GE(rates.value("vix").toDouble(), 9.0);
    EXPECT_GT(rates.value("dxy").toDouble(), 80.0);
    const QJsonObject co2 = answerOf(*standin, QStringLiteral("/api/panels/world-map/co2")).value("state").toObject();
    EXPECT_GT(co2.value("ppm").toDouble(), 410.0);
    EXPECT_LT(co2.value("ppm").toDouble(), 440.0);
    const double kp = answerOf(*standin, QStringLiteral("/api/panels/world-map/space-weather")).value("current_kp").toDouble();
    EXPECT_GT(kp, 0.0);
    EXPECT_LE(kp, 9.0);
    const QJsonObject enso = answerOf(*standin, QStringLiteral("/api/panels/world-map/enso")).value("state").toObject();
    EXPECT_FALSE(enso.value("label").toString().isEmpty());
    const QJsonObject gas = answerOf(*standin, QStringLiteral("/api/panels/world-map/gas-storage"));
    EXPECT_GT(gas.value("us").toObject().value("ng_henryhub_usd_mmbtu").toDouble(), 0.5);
    const double euFull = gas.value("eu_agsi").toObject().value("eu_full_pct").toDouble();
    EXPECT_GT(euFull, 0.0);
    EXPECT_LE(euFull, 100.0);
    // The map's gas readout and the EU storage table agree.
    const QJsonArray euRows = answerOf(*standin, QStringLiteral("/api/panels/gie-storage-table")).value("rows").toArray();
    EXPECT_DOUBLE_EQ(euRows.first().toObject().value("value").toDouble(), euFull);
}

// Quakes of the last day, the events' stamp, the positioning report of the latest week.
TEST(WorldMapReplyTest, LiveLayersAreDatedByTheStandinsClock)
{
    const std::unique_ptr<BackendStandin> standin = mapStandinAt(testing::kStartMs);
    const QJsonObject events = answerOf(*standin, QStringLiteral("/api/panels/world-map/events"));
    EXPECT_LE(events.value("as_of_ms").toDouble(), double(testing::kStartMs));
    EXPECT_GT(events.value("as_of_ms").toDouble(), double(testing::kStartMs - 60'000));
    for (const QJsonValue& quake : answerOf(*standin, QStringLiteral("/api/panels/world-map/earthquakes")).value("earthquakes").toArray()) {
        const double timeMs = quake.toObject().value("time_ms").toDouble();
        EXPECT_LE(timeMs, double(testing::kStartMs));
        EXPECT_GT(timeMs, double(testing::kStartMs - 86'400'000));
        EXPECT_GT(quake.toObject().value("magnitude").toDouble(), 0.0);
    }
    for (const QJsonValue& entry : answerOf(*standin, QStringLiteral("/api/panels/world-map/cot")).value("entries").toArray()) {
        const QDate report = QDate::fromString(entry.toObject().value("report_date").toString(), Qt::ISODate);
        EXPECT_EQ(report, QDate(2024, 6, 25));
    }
}

TEST(WorldMapReplyTest, ShipsKeepTheirNamesAsTheClockMovesThemAndSanctionedOnesAreListed)
{
    constexpr qint64 kHourMs = 3'600'000;
    const std::unique_ptr<BackendStandin> now = mapStandinAt(testing::kStartMs);
    const std::unique_ptr<BackendStandin> later = mapStandinAt(testing::kStartMs + 6 * kHourMs);
    const QJsonArray ships = answerOf(*now, QStringLiteral("/api/panels/world-map/vessels")).value("vessels").toArray();
    const QJsonArray moved = answerOf(*later, QStringLiteral("/api/panels/world-map/vessels")).value("vessels").toArray();
    ASSERT_EQ(ships.size(), moved.size());
    int displaced = 0;
    for (qsizetype i = 0; i < ships.size(); ++i) {
        const QJsonObject a = ships.at(i).toObject();
        const QJsonObject b = moved.at(i).toObject();
        EXPECT_EQ(a.value("imo"), b.value("imo"));
        EXPECT_EQ(a.value("ship_name"), b.value("ship_name"));
        if (std::abs(a.value("latitude").toDouble() - b.value("latitude").toDouble()) +
                std::abs(a.value("longitude").toDouble() - b.value("longitude").toDouble()) > 0.5)
            ++displaced;
    }
    EXPECT_GT(displaced, ships.size() / 2);

    const QJsonObject index = answerOf(*now, QStringLiteral("/api/panels/world-map/sanctioned-vessels")).value("imo_index").toObject();
    int listedAtSea = 0;
    for (const QJsonValue& ship : ships)
        listedAtSea += index.contains(ship.toObject().value("imo").toString()) ? 1 : 0;
    EXPECT_GT(listedAtSea, 0);
    EXPECT_LT(listedAtSea, ships.size() / 5);
    for (const QString& imo : index.keys())
        EXPECT_TRUE(index.value(imo).toObject().value("programs").isArray()) << imo.toStdString();
}

TEST(WorldMapReplyTest, EveryOperatorOfASiteHasATicker)
{
    const std::unique_ptr<BackendStandin> standin = mapStandinAt(testing::kStartMs);
    const QJsonObject tickers = answerOf(*standin, QStringLiteral("/map-data/facility-tickers.json")).value("operators").toObject();
    struct Case {
        const char* path;
        const char* arrayKey;
    };
    for (const Case& c : {Case{"/map-data/fabs.json", "fabs"}, Case{"/map-data/refineries.json", "refineries"},
                          Case{"/map-data/lng-terminals.json", "terminals"}}) {
        for (const QJsonValue& site : answerOf(*standin, QString::fromLatin1(c.path)).value(QLatin1String(c.arrayKey)).toArray()) {
            const QString op = site.toObject().value("operator").toString();
            EXPECT_FALSE(tickers.value(op).toString().isEmpty()) << c.path << " " << op.toStdString();
        }
    }
    const QJsonObject etfs = answerOf(*standin, QStringLiteral("/map-data/country-etfs.json")).value("etfs").toObject();
    EXPECT_EQ(etfs.value("US").toString(), QStringLiteral("SPY"));
    EXPECT_EQ(etfs.value("JP").toString(), QStringLiteral("EWJ"));
}

TEST(WorldMapReplyTest, TheSeedDecidesTheLayersAndTheSameSeedGivesTheSameAnswers)
{
    const std::unique_ptr<BackendStandin> first = mapStandinAt(testing::kStartMs, 11);
    const std::unique_ptr<BackendStandin> again = mapStandinAt(testing::kStartMs, 11);
    const std::unique_ptr<BackendStandin> other = mapStandinAt(testing::kStartMs, 12);
    HttpClient http;
    for (const char* path : {"/api/panels/world-map/events", "/api/panels/world-map/earthquakes",
                             "/api/panels/world-map/vessels", "/api/panels/world-map/rates",
                             "/api/panels/world-map/flights", "/map-data/power-plants.json"}) {
        SCOPED_TRACE(path);
        const QByteArray body = http.get(endpoint(*first, QString::fromLatin1(path))).body;
        EXPECT_EQ(body, http.get(endpoint(*again, QString::fromLatin1(path))).body);
        EXPECT_NE(body, http.get(endpoint(*other, QString::fromLatin1(path))).body);
    }
}

TEST(WorldMapReplyTest, AnUnknownLayerOrFileIsNotFound)
{
    const std::unique_ptr<BackendStandin> standin = mapStandinAt(testing::kStartMs);
    HttpClient http;
    for (const char* path : {"/api/panels/world-map/nothing", "/map-data/nothing.json", "/map-data/fabs"})
        EXPECT_EQ(http.get(endpoint(*standin, QString::fromLatin1(path))).status, 404) << path;
}

}  // namespace
}  // namespace veltrane::standin
