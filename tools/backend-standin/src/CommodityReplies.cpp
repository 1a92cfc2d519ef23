#include "CommodityReplies.h"

#include "MarketState.h"
#include "SeriesDocument.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane::standin {

namespace {

constexpr char kEiaDaily[] = "EIA · daily";
constexpr char kEiaWeekly[] = "EIA · weekly";
constexpr char kEiaMonthly[] = "EIA · monthly";
constexpr char kBlsPpi[] = "BLS · PPI · monthly";
constexpr char kFasWeekly[] = "USDA FAS · weekly";
constexpr char kNassQuarterly[] = "USDA NASS · quarterly";
constexpr char kNassMonthly[] = "USDA NASS · monthly";
constexpr char kAmsWeekly[] = "USDA AMS · weekly";
constexpr char kGieDaily[] = "GIE AGSI+ · daily";

// Spot prices in dollars, generation in terawatt-hours a month, export sales in thousand
// tonnes a week (net, so a week of cancellations can go below zero), quarterly stocks in
// billion bushels, producer price indexes on 1982 = 100.
constexpr SeriesShape kWti{"/api/panels/wti-spot", kUsualMarket.crude.wtiSpot, 8.0, 2, Cadence::Daily, "/bbl", "$", kEiaDaily, false, 15.0};
// Brent rides on WTI's walk a few dollars over it, so the spread stays in its usual band.
constexpr SeriesShape kBrent{"/api/panels/brent-spot", kUsualMarket.crude.brentSpot, 8.3, 2, Cadence::Daily, "/bbl", "$", kEiaDaily, false, 15.0,
                             std::numeric_limits<double>::infinity(), "/api/panels/wti-spot"};
constexpr SeriesShape kGasolineCrack{"/api/panels/gasoline-crack", 24.0, 6.5, 2, Cadence::Daily, "/bbl", "$", kEiaDaily,
                                     true, -8.0};
constexpr SeriesShape kGasPrice{"/api/panels/gas-price", 3.32, 0.22, 3, Cadence::Weekly, "/gal", "$", kEiaWeekly, false, 1.5};
constexpr SeriesShape kEthanol{"/api/panels/ethanol-production", 1.04, 0.05, 3, Cadence::Weekly, "mb/d", "", kEiaWeekly,
                               true, 0.0};
constexpr SeriesShape kTotalGen{"/api/panels/electricity-generation", 352.0, 28.0, 1, Cadence::Monthly, "TWh", "",
                                kEiaMonthly, true, 0.0};
constexpr SeriesShape kGasGen{"/api/panels/gas-generation", 148.0, 22.0, 1, Cadence::Monthly, "TWh", "", kEiaMonthly,
                              true, 0.0};
constexpr SeriesShape kCoalGen{"/api/panels/coal-generation", 56.0, 11.0, 1, Cadence::Monthly, "TWh", "", kEiaMonthly,
                               false, 0.0};
constexpr SeriesShape kNuclearGen{"/api/panels/nuclear-generation", 65.5, 3.5, 1, Cadence::Monthly, "TWh", "",
                                  kEiaMonthly, true, 0.0};
constexpr SeriesShape kWindGen{"/api/panels/wind-generation", 38.0, 8.0, 1, Cadence::Monthly, "TWh", "", kEiaMonthly,
                               true, 0.0};
constexpr SeriesShape kSolarGen{"/api/panels/solar-generation", 24.0, 7.0, 1, Cadence::Monthly, "TWh", "", kEiaMonthly,
                                true, 0.0};
constexpr SeriesShape kCopperPpi{"/api/panels/copper-ppi", 482.0, 32.0, 1, Cadence::Monthly, "", "", kBlsPpi, true, 0.0};
constexpr SeriesShape kLumberPpi{"/api/panels/lumber-ppi", 252.0, 22.0, 1, Cadence::Monthly, "", "", kBlsPpi, true, 0.0};
constexpr SeriesShape kCornExports{"/api/panels/corn-export-sales", 1150.0, 420.0, 0, Cadence::Weekly, "kt", "",
                                   kFasWeekly, true, -150.0};
constexpr SeriesShape kSoybeanExports{"/api/panels/soybean-export-sales", 820.0, 380.0, 0, Cadence::Weekly, "kt", "",
                                      kFasWeekly, true, -150.0};
constexpr SeriesShape kWheatExports{"/api/panels/wheat-export-sales", 410.0, 160.0, 0, Cadence::Weekly, "kt", "",
                                    kFasWeekly, true, -80.0};
constexpr SeriesShape kCornStocks{"/api/panels/corn-stocks", 7.4, 2.6, 2, Cadence::Quarterly, "bn bu", "",
                                  kNassQuarterly, false, 0.8};
constexpr SeriesShape kSoybeanStocks{"/api/panels/soybean-stocks", 1.75, 0.8, 2, Cadence::Quarterly, "bn bu", "",
                                     kNassQuarterly, false, 0.2};
constexpr SeriesShape kWheatStocks{"/api/panels/wheat-stocks", 1.55, 0.35, 2, Cadence::Quarterly, "bn bu", "",
                                   kNassQuarterly, false, 0.4};
constexpr SeriesShape kGrainBarges{"/api/panels/grain-transport", 640.0, 190.0, 0, Cadence::Weekly, "kt", "", kAmsWeekly,
                                   true, 0.0};

constexpr const SeriesShape* kCommoditySeries[] = {
    &kWti,         &kBrent,          &kGasolineCrack, &kGasPrice,      &kEthanol,     &kTotalGen,  &kGasGen,
    &kCoalGen,     &kNuclearGen,     &kWindGen,       &kSolarGen,      &kCopperPpi,   &kLumberPpi, &kCornExports,
    &kSoybeanExports, &kWheatExports, &kCornStocks,   &kSoybeanStocks, &kWheatStocks, &kGrainBarges,
};

const std::vector<SheetRowShape> kPowerRows = {
    {"GENERATION", "Total", kTotalGen},
    {"GENERATION", "Natural gas", kGasGen},
    {"GENERATION", "Coal", kCoalGen},
    {"GENERATION", "Nuclear", kNuclearGen},
    {"GENERATION", "Wind", kWindGen},
    {"GENERATION", "Solar", kSolarGen},
    {"GENERATION", "Hydro", {"power/hydro", 21.0, 4.0, 1, Cadence::Monthly, "TWh", "", kEiaMonthly, true, 0.0}},
    {"PRICES", "Retail electricity", {"power/retail", 16.4, 0.7, 2, Cadence::Monthly, "c/kWh", "", kEiaMonthly, false, 5.0}},
    {"PRICES", "Wholesale power", {"power/wholesale", 48.0, 12.0, 2, Cadence::Daily, "/MWh", "$", kEiaDaily, false, 5.0}},
    {"PRICES", "Central App coal", {"power/capp-coal", 78.0, 9.0, 2, Cadence::Weekly, "/st", "$", kEiaWeekly, false, 20.0}},
    {"FUELS", "Plant coal stocks", {"power/coal-stocks", 128.0, 14.0, 1, Cadence::Monthly, "mst", "", kEiaMonthly, true, 0.0}},
    {"FUELS", "Gas burn for power", {"power/gas-burn", 36.5, 6.0, 1, Cadence::Weekly, "bcf/d", "", kEiaWeekly, true, 0.0}},
};

// Working gas by storage region (bcf), then the total's distance from its five-year band.
const std::vector<SheetRowShape> kGasStorageRows = {
    {"WORKING GAS", "Lower 48", {"gas-storage/lower-48", 3050.0, 520.0, 0, Cadence::Weekly, "bcf", "", kEiaWeekly, true, 900.0}},
    {"WORKING GAS", "East", {"gas-storage/east", 690.0, 150.0, 0, Cadence::Weekly, "bcf", "", kEiaWeekly, true, 150.0}},
    {"WORKING GAS", "Midwest", {"gas-storage/midwest", 830.0, 180.0, 0, Cadence::Weekly, "bcf", "", kEiaWeekly, true, 200.0}},
    {"WORKING GAS", "Mountain", {"gas-storage/mountain", 205.0, 35.0, 0, Cadence::Weekly, "bcf", "", kEiaWeekly, true, 60.0}},
    {"WORKING GAS", "Pacific", {"gas-storage/pacific", 255.0, 40.0, 0, Cadence::Weekly, "bcf", "", kEiaWeekly, true, 80.0}},
    {"WORKING GAS", "South Central", {"gas-storage/south-central", 1070.0, 190.0, 0, Cadence::Weekly, "bcf", "", kEiaWeekly, true, 300.0}},
    {"WORKING GAS", "Salt caverns", {"gas-storage/salt", 290.0, 70.0, 0, Cadence::Weekly, "bcf", "", kEiaWeekly, true, 50.0}},
    {"WORKING GAS", "Nonsalt", {"gas-storage/nonsalt", 780.0, 130.0, 0, Cadence::Weekly, "bcf", "", kEiaWeekly, true, 200.0}},
    {"VS 5Y BAND", "vs 5Y average", {"gas-storage/vs-5y-avg", 3.5, 6.0, 1, Cadence::Weekly, "%", "", kEiaWeekly}},
    {"VS 5Y BAND", "vs last year", {"gas-storage/vs-last-year", 1.0, 7.0, 1, Cadence::Weekly, "%", "", kEiaWeekly}},
    {"VS 5Y BAND", "Net injection", {"gas-storage/net-change", 25.0, 60.0, 0, Cadence::Weekly, "bcf", "", kEiaWeekly}},
};

// A lean winter: the EU total stays under the world map's 45 % low-storage mark.
constexpr SeriesShape kEuFill{"gie/eu", 37.0, 4.0, 1, Cadence::Daily, "%", "", kGieDaily, true, 20.0, 44.0};

const std::vector<SheetRowShape> kEuStorageRows = {
    {"FILL LEVEL", "EU total", kEuFill},
    {"FILL LEVEL", "Germany", {"gie/de", 70.0, 18.0, 1, Cadence::Daily, "%", "", kGieDaily, true, 15.0, 100.0}},
    {"FILL LEVEL", "Italy", {"gie/it", 75.0, 15.0, 1, Cadence::Daily, "%", "", kGieDaily, true, 25.0, 100.0}},
    {"FILL LEVEL", "France", {"gie/fr", 68.0, 20.0, 1, Cadence::Daily, "%", "", kGieDaily, true, 10.0, 100.0}},
    {"FILL LEVEL", "Netherlands", {"gie/nl", 63.0, 20.0, 1, Cadence::Daily, "%", "", kGieDaily, true, 10.0, 100.0}},
    {"FILL LEVEL", "Austria", {"gie/at", 74.0, 17.0, 1, Cadence::Daily, "%", "", kGieDaily, true, 15.0, 100.0}},
    {"FILL LEVEL", "Spain", {"gie/es", 78.0, 10.0, 1, Cadence::Daily, "%", "", kGieDaily, true, 30.0, 100.0}},
    {"FILL LEVEL", "Poland", {"gie/pl", 85.0, 10.0, 1, Cadence::Daily, "%", "", kGieDaily, true, 30.0, 100.0}},
    {"FLOWS", "Gas in storage", {"gie/eu-twh", 420.0, 45.0, 0, Cadence::Daily, "TWh", "", kGieDaily, true, 220.0, 500.0}},
    {"FLOWS", "Net injection", {"gie/eu-net", 1.2, 3.5, 2, Cadence::Daily, "TWh/d", "", kGieDaily}},
};

const std::vector<SheetRowShape> kAgRows = {
    {"CORN", "Export sales", kCornExports},
    {"CORN", "Quarterly stocks", kCornStocks},
    {"CORN", "Price received", {"ag/corn-price", 4.45, 0.45, 2, Cadence::Monthly, "/bu", "$", kNassMonthly, true, 2.0}},
    {"SOYBEANS", "Export sales", kSoybeanExports},
    {"SOYBEANS", "Quarterly stocks", kSoybeanStocks},
    {"SOYBEANS", "Price received", {"ag/soy-price", 10.6, 0.9, 2, Cadence::Monthly, "/bu", "$", kNassMonthly, true, 5.0}},
    {"WHEAT", "Export sales", kWheatExports},
    {"WHEAT", "Quarterly stocks", kWheatStocks},
    {"WHEAT", "Price received", {"ag/wheat-price", 5.9, 0.6, 2, Cadence::Monthly, "/bu", "$", kNassMonthly, true, 3.0}},
    {"TRANSPORT", "Grain barge tonnage", kGrainBarges},
};

struct SheetTable {
    const char* path;
    const std::vector<SheetRowShape>* rows;
};

const SheetTable kCommodityTables[] = {
    {"/api/panels/eia-power-table", &kPowerRows},
    {"/api/panels/eia-gas-storage-table", &kGasStorageRows},
    {"/api/panels/gie-storage-table", &kEuStorageRows},
    {"/api/panels/usda-ag-table", &kAgRows},
};

// A chokepoint's usual daily transits and its traffic mix (tanker, container, dry bulk).
struct Chokepoint {
    const char* name;
    double transits;
    double tanker;
    double container;
    double dryBulk;
};

constexpr Chokepoint kChokepoints[] = {
    {"Strait of Malacca", 232.0, 0.34, 0.38, 0.28}, {"Strait of Gibraltar", 278.0, 0.30, 0.36, 0.34},
    {"Dover Strait", 395.0, 0.28, 0.40, 0.32},      {"Taiwan Strait", 241.0, 0.22, 0.46, 0.32},
    {"Danish Straits", 148.0, 0.41, 0.27, 0.32},    {"Bosporus", 118.0, 0.38, 0.18, 0.44},
    {"Strait of Hormuz", 104.0, 0.71, 0.16, 0.13},  {"Cape of Good Hope", 82.0, 0.42, 0.31, 0.27},
    {"Suez Canal", 36.0, 0.37, 0.33, 0.30},         {"Panama Canal", 33.0, 0.24, 0.31, 0.45},
    {"Bab-el-Mandeb", 29.0, 0.46, 0.22, 0.32},      {"Lombok Strait", 24.0, 0.33, 0.09, 0.58},
};

constexpr double kMeanDwtPerTransit = 58000.0;
constexpr int64_t kDayMs = 86400000;

QJsonObject chokepointsDocument(uint32_t seed, int64_t nowMs)
{
    const QDate yesterday = QDateTime::fromMSecsSinceEpoch(nowMs - kDayMs, Qt::UTC).date();
    // One draw per day: the counts change from one day's answer to the next, not per request.
    TapeRandom random(tapeSeed(seed, QStringLiteral("/api/panels/chokepoints"), uint64_t(yesterday.toJulianDay())));
    QJsonArray rows;
    for (const Chokepoint& point : kChokepoints) {
        const double pct = std::clamp(9.0 * random.normal(), -45.0, 45.0);
        const double transits = std::max(1.0, std::round(point.transits * (1.0 + pct / 100.0)));
        const double dwt = std::round(transits * kMeanDwtPerTransit * (0.85 + 0.3 * random.uniform()));
        const auto share = [&random](double usual) { return std::round(usual * (90.0 + 20.0 * random.uniform())) / 100.0; };
        rows.append(QJsonObject{
            {QStringLiteral("name"), QString::fromLatin1(point.name)},
            {QStringLiteral("transits"), transits},
            {QStringLiteral("pct_vs_avg"), std::round(pct * 10.0) / 10.0},
            {QStringLiteral("capacity_dwt"), dwt},
            {QStringLiteral("tanker"), share(point.tanker)},
            {QStringLiteral("container"), share(point.container)},
            {QStringLiteral("dry_bulk"), share(point.dryBulk)},
        });
    }
    return {{QStringLiteral("as_of_date"), yesterday.toString(Qt::ISODate)}, {QStringLiteral("chokepoints"), rows}};
}

// Weekly product supplied, thousand barrels a day.
const SeriesShape kProductShapes[] = {
    {"product-supplied/gasoline", 8900.0, 280.0, 0, Cadence::Weekly, "", "", "", true, 7000.0},
    {"product-supplied/distillate", 3800.0, 260.0, 0, Cadence::Weekly, "", "", "", true, 2800.0},
    {"product-supplied/jet", 1740.0, 110.0, 0, Cadence::Weekly, "", "", "", true, 1200.0},
    {"product-supplied/propane", 1050.0, 240.0, 0, Cadence::Weekly, "", "", "", true, 500.0},
    {"product-supplied/residual", 310.0, 70.0, 0, Cadence::Weekly, "", "", "", true, 120.0},
    {"product-supplied/other", 4350.0, 320.0, 0, Cadence::Weekly, "", "", "", true, 3200.0},
};
constexpr const char* kProductLabels[] = {"Gasoline", "Distillate", "Jet fuel", "Propane", "Residual fuel", "Other oils"};
constexpr int kProductWeeks = 52;

QJsonObject productSuppliedDocument(uint32_t seed, int64_t nowMs)
{
    std::vector<double> total(kProductWeeks, 0.0);
    QJsonArray products;
    for (std::size_t i = 0; i < std::size(kProductShapes); ++i) {
        const std::vector<double> weeks = seriesValues(kProductShapes[i], seed, nowMs, kProductWeeks);
        for (int w = 0; w < kProductWeeks; ++w)
            total[std::size_t(w)] += weeks[std::size_t(w)];
        products.append(QJsonObject{{QStringLiteral("label"), QString::fromLatin1(kProductLabels[i])},
                                    {QStringLiteral("value"), weeks.back()},
                                    {QStringLiteral("wow"), weeks.back() - weeks[weeks.size() - 2]}});
    }
    QJsonArray spark;
    for (double week : total)
        spark.append(week);
    const double last = total.back();
    // The four-week average moves by a quarter of what the newest week replaced.
    const double avg4Change = (last - total[kProductWeeks - 5]) / 4.0;
    const QDate asOf = lastObservation(Cadence::Weekly, QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date());
    return {
        {QStringLiteral("total"), QJsonObject{{QStringLiteral("value"), last},
                                              {QStringLiteral("wow"), last - total[kProductWeeks - 2]},
                                              {QStringLiteral("avg4_chg"), std::round(avg4Change)}}},
        {QStringLiteral("products"), products},
        {QStringLiteral("total_spark"), spark},
        {QStringLiteral("as_of"), asOf.toString(Qt::ISODate)},
        {QStringLiteral("data_state"), QStringLiteral("live")},
    };
}

}  // namespace

double euGasFillPct(uint32_t seed, int64_t nowMs)
{
    return seriesValues(kEuFill, seed, nowMs, pointsOf(kEuFill.cadence)).back();
}

QStringList commoditySeriesPaths()
{
    QStringList paths;
    for (const SeriesShape* shape : kCommoditySeries)
        paths.append(QString::fromLatin1(shape->path));
    for (const SheetTable& table : kCommodityTables)
        paths.append(QString::fromLatin1(table.path));
    return paths;
}

std::optional<HttpReply> commodityReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    for (const SeriesShape* shape : kCommoditySeries) {
        if (path == QLatin1String(shape->path))
            return HttpReply::json(200, seriesDocument(*shape, market.seed(), market.nowMs()));
    }
    for (const SheetTable& table : kCommodityTables) {
        if (path == QLatin1String(table.path))
            return HttpReply::json(200, sheetDocument(*table.rows, market.seed(), market.nowMs()));
    }
    if (path == QLatin1String("/api/panels/chokepoints"))
        return HttpReply::json(200, chokepointsDocument(market.seed(), market.nowMs()));
    if (path == QLatin1String("/api/panels/product-supplied"))
        return HttpReply::json(200, productSuppliedDocument(market.seed(), market.nowMs()));
    return std::nullopt;
}

QStringList commodityPaths()
{
    return commoditySeriesPaths() << QStringLiteral("/api/panels/chokepoints") << QStringLiteral("/api/panels/product-supplied");
}

}  // namespace veltrane::standin
