/*
 * Answers a US macro request by matching its path against the single series, then the four tables,
 * and handing whatever is left to the cards. The same two arrays drive both the listing of paths
 * and the lookup, so an entry added to either is listed and answered together. No state is kept
 * here between calls: the seed and the time come in with each call, and the HTTP entry point takes
 * both from the Market before wrapping the result.
 */
#include "UsMacroReplies.h"

#include "SeriesDocument.h"
#include "UsMacroCardReplies.h"
#include "UsMacroShapes.h"

#include <vector>

namespace veltrane::standin {

namespace usmacro {
namespace {

// Only shapes served on a path of their own belong here, which is why each has an "/api/panels/"
// path. A shape with a "us/" path, such as kCpi, is used here only as a table row.
constexpr SeriesShape kUsSeries[] = {
    kBusinessSales,     kCapacityUtilization, kConstructionSpending, kConsumerSentiment, kConsumerSpending,
    kCoreCapex,         kCorporateProfits,    kDailySentiment,       kDisposableIncome,  kDurableGoods,
    kEnergyCpi,         kFoodCpi,             kFreightActivity,      kHourlyEarnings,    kInventorySales,
    kPayrolls,          kParticipation,       kPpiFinalDemand,       kSavingRate,        kShelterCpi,
    kStateTaxReceipts,  kSupercoreCpi,        kTempEmployment,       kTradeBalance,      kTransportServices,
    kUnderemployment,   kUnemployment,        kVehicleSales,         kWeeklyActivity,    kWeeklyHours,
};

// Each row gives a section, a label and a shape, with the rows of a section kept together. Food,
// energy, shelter and supercore reuse the shapes of their own panels.
const std::vector<SheetRowShape> kUsInflationRows = {
    {"HEADLINE", "All items", kCpi},
    {"HEADLINE", "Core (ex food & energy)", kCoreCpi},
    {"HEADLINE", "Supercore services", kSupercoreCpi},
    {"FOOD & ENERGY", "Food", kFoodCpi},
    {"FOOD & ENERGY", "Food at home", kFoodAtHomeCpi},
    {"FOOD & ENERGY", "Energy", kEnergyCpi},
    {"FOOD & ENERGY", "Gasoline", kGasolineCpi},
    {"CORE GOODS", "New vehicles", kNewVehiclesCpi},
    {"CORE GOODS", "Used cars & trucks", kUsedCarsCpi},
    {"CORE GOODS", "Apparel", kApparelCpi},
    {"CORE SERVICES", "Shelter", kShelterCpi},
    {"CORE SERVICES", "Rent of primary residence", kRentCpi},
    {"CORE SERVICES", "Owners' equivalent rent", kOerCpi},
    {"CORE SERVICES", "Medical care services", kMedicalCpi},
    {"CORE SERVICES", "Transportation services", kTransportCpi},
};

// Mixes cadences: the two claims rows are weekly, the rest monthly.
const std::vector<SheetRowShape> kUsLaborRows = {
    {"PAYROLLS", "Nonfarm payrolls", kPayrolls},
    {"PAYROLLS", "Private payrolls", kPrivatePayrolls},
    {"PAYROLLS", "Temporary help", kTempEmployment},
    {"HOUSEHOLD", "Unemployment rate", kUnemployment},
    {"HOUSEHOLD", "U-6 underemployment", kUnderemployment},
    {"HOUSEHOLD", "Participation rate", kParticipation},
    {"HOUSEHOLD", "Employment-population", kEmploymentRatio},
    {"WAGES & HOURS", "Avg hourly earnings", kHourlyEarnings},
    {"WAGES & HOURS", "Avg weekly hours", kWeeklyHours},
    {"JOLTS", "Job openings", kJobOpenings},
    {"JOLTS", "Hires", kHires},
    {"JOLTS", "Quits", kQuits},
    {"JOLTS", "Layoffs & discharges", kLayoffs},
    {"CLAIMS", "Initial claims", kInitialClaims},
    {"CLAIMS", "Continuing claims", kContinuingClaims},
};

// Holds monthly rows beside a quarterly one (card delinquency) and a daily one (news sentiment),
// so the latest prints do not share a date.
const std::vector<SheetRowShape> kUsConsumerRows = {
    {"SPENDING", "Retail & food services", kRetailSales},
    {"SPENDING", "Personal consumption", kConsumerSpending},
    {"SPENDING", "Real PCE growth", kRealPce},
    {"SPENDING", "Light vehicle sales", kVehicleSales},
    {"INCOME", "Real disposable income", kDisposableIncome},
    {"INCOME", "Personal saving rate", kSavingRate},
    {"INCOME", "Avg hourly earnings", kHourlyEarnings},
    {"CREDIT", "Revolving credit", kRevolvingCredit},
    {"CREDIT", "Card delinquency", kCardDelinquency},
    {"MOOD", "UMich sentiment", kConsumerSentiment},
    {"MOOD", "Consumer confidence", kConsumerConfidence},
    {"MOOD", "Daily news sentiment", kDailySentiment},
};

// "Transportation services" here is the activity index kTransportServices; the inflation table
// uses the same label for the price rate kTransportCpi.
const std::vector<SheetRowShape> kUsFreightTradeRows = {
    {"FREIGHT", "Freight TSI", kFreightActivity},
    {"FREIGHT", "Transportation services", kTransportServices},
    {"FREIGHT", "Truck tonnage", kTruckTonnage},
    {"FREIGHT", "Rail carloads", kRailCarloads},
    {"TRADE", "Goods & services balance", kTradeBalance},
    {"TRADE", "Exports", kExports},
    {"TRADE", "Imports", kImports},
    {"TRADE", "Import prices", kImportPrices},
    {"SALES", "Business sales", kBusinessSales},
    {"SALES", "Inventory / sales", kInventorySales},
};

struct UsSheet {
    const char* path;
    const std::vector<SheetRowShape>* rows;
};

// Holds pointers to the row vectors, which are filled during static initialisation, so a table
// must not be requested from another file's static initialiser.
const UsSheet kUsSheets[] = {
    {"/api/panels/bls-inflation-table", &kUsInflationRows},
    {"/api/panels/bls-labor-table", &kUsLaborRows},
    {"/api/panels/fred-consumer-table", &kUsConsumerRows},
    {"/api/panels/freight-trade-table", &kUsFreightTradeRows},
};

}  // namespace
}  // namespace usmacro

QStringList usMacroPaths()
{
    QStringList paths;
    for (const SeriesShape& shape : usmacro::kUsSeries)
        paths.append(QString::fromLatin1(shape.path));
    for (const usmacro::UsSheet& sheet : usmacro::kUsSheets)
        paths.append(QString::fromLatin1(sheet.path));
    paths.append(usMacroCardPaths());
    return paths;
}

// The first match wins. "/api/panels/unemployment-rate" returns from the first loop,
// "/api/panels/bls-labor-table" from the second, and "us/jolts-quits" matches neither and falls
// through to the cards, whose empty result means the path is unknown.
std::optional<QJsonObject> usMacroAnswer(const QString& path, uint32_t seed, int64_t nowMs)
{
    for (const SeriesShape& shape : usmacro::kUsSeries) {
        if (path == QLatin1String(shape.path))
            return seriesDocument(shape, seed, nowMs);
    }
    for (const usmacro::UsSheet& sheet : usmacro::kUsSheets) {
        if (path == QLatin1String(sheet.path))
            return sheetDocument(*sheet.rows, seed, nowMs);
    }
    return usMacroCardAnswer(path, seed, nowMs);
}

std::optional<HttpReply> usMacroReply(const HttpRequest& request, Market& market)
{
    // The condition tests whether an answer exists, not what it holds, so an empty object would
    // still be sent with status 200. An unknown path gives nullopt rather than an error reply,
    // leaving the caller to decide.
    if (const std::optional<QJsonObject> answer = usMacroAnswer(request.path(), market.seed(), market.nowMs()))
        return HttpReply::json(200, *answer);
    return std::nullopt;
}

}  // namespace veltrane::standin
