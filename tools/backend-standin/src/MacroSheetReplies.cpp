#include "MacroSheetReplies.h"

#include "SeriesDocument.h"

namespace veltrane::standin {

namespace {

constexpr SeriesShape kMacroSeriesShapes[] = {
    {"/api/panels/crude-production", 13.2, 0.25, 2, Cadence::Weekly, "mb/d", "", "EIA · weekly"},
    {"/api/panels/crude-imports", 6.4, 0.6, 2, Cadence::Weekly, "mb/d", "", "EIA · weekly"},
    {"/api/panels/crude-exports", 4.1, 0.7, 2, Cadence::Weekly, "mb/d", "", "EIA · weekly"},
    {"/api/panels/refinery-inputs", 16.3, 0.8, 2, Cadence::Weekly, "mb/d", "", "EIA · weekly"},
    {"/api/panels/cushing-stocks", 25.0, 6.0, 1, Cadence::Weekly, "mb", "", "EIA · weekly", true, 0.0},
    {"/api/panels/propane-stocks", 88.0, 14.0, 1, Cadence::Weekly, "mb", "", "EIA · weekly", true, 0.0},
    {"/api/panels/gasoline-production", 9.4, 0.5, 2, Cadence::Weekly, "mb/d", "", "EIA · weekly"},
    {"/api/panels/distillate-production", 4.9, 0.3, 2, Cadence::Weekly, "mb/d", "", "EIA · weekly"},
    {"/api/panels/natgas-price", 2.9, 0.8, 2, Cadence::Weekly, "/MMBtu", "$", "EIA · weekly", false, 0.5},
    {"/api/panels/diesel-price", 3.8, 0.3, 3, Cadence::Weekly, "/gal", "$", "EIA · weekly", false, 1.0},
    {"/api/panels/electricity-retail-price", 16.4, 0.7, 2, Cadence::Monthly, "c/kWh", "", "EIA · monthly", false},
};

const std::vector<SheetRowShape> kRefiningRows = {
    {"INPUTS", "Crude runs", {"refining/crude-runs", 16.3, 0.8, 1, Cadence::Weekly, "mb/d", "", "EIA · weekly"}},
    {"INPUTS", "Utilisation", {"refining/utilisation", 90.5, 4.0, 1, Cadence::Weekly, "%", "", "EIA · weekly", true, 0, 100}},
    {"OUTPUT", "Gasoline", {"refining/gasoline", 9.4, 0.5, 1, Cadence::Weekly, "mb/d", "", "EIA · weekly"}},
    {"OUTPUT", "Distillate", {"refining/distillate", 4.9, 0.3, 1, Cadence::Weekly, "mb/d", "", "EIA · weekly"}},
    {"OUTPUT", "Jet fuel", {"refining/jet", 1.8, 0.15, 1, Cadence::Weekly, "mb/d", "", "EIA · weekly"}},
    {"STOCKS", "Gasoline stocks", {"refining/gasoline-stocks", 228.0, 12.0, 1, Cadence::Weekly, "mb", "", "EIA · weekly"}},
    {"STOCKS", "Distillate stocks", {"refining/distillate-stocks", 121.0, 9.0, 1, Cadence::Weekly, "mb", "", "EIA · weekly"}},
};

}  // namespace

std::optional<QJsonObject> macroSeriesAnswer(const QString& path, uint32_t seed, int64_t nowMs)
{
    for (const SeriesShape& shape : kMacroSeriesShapes) {
        if (path == QLatin1String(shape.path))
            return seriesDocument(shape, seed, nowMs);
    }
    return std::nullopt;
}

QStringList macroSheetPaths()
{
    QStringList paths{QStringLiteral("/api/panels/eia-refining-table")};
    for (const SeriesShape& shape : kMacroSeriesShapes)
        paths.append(QString::fromLatin1(shape.path));
    return paths;
}

QJsonObject refiningTableAnswer(uint32_t seed, int64_t nowMs)
{
    return sheetDocument(kRefiningRows, seed, nowMs);
}

std::optional<HttpReply> macroSheetReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    if (path == QLatin1String("/api/panels/eia-refining-table"))
        return HttpReply::json(200, refiningTableAnswer(market.seed(), market.nowMs()));
    if (const std::optional<QJsonObject> series = macroSeriesAnswer(path, market.seed(), market.nowMs()))
        return HttpReply::json(200, *series);
    return std::nullopt;
}

}  // namespace veltrane::standin
