#include "panels/economy/MacroSheetSeriesSets.h"

namespace veltrane {

namespace {

struct SeriesSetRow {
    const char* group;
    const char* label;
    const char* path;
    const char* catalogKey;
};

constexpr SeriesSetRow kEnergyDuzaRows[] = {
    {"CRUDE SUPPLY", "Production", "/api/panels/crude-production", "crudeProduction"},
    {"CRUDE SUPPLY", "Imports", "/api/panels/crude-imports", "crudeImports"},
    {"CRUDE SUPPLY", "Exports", "/api/panels/crude-exports", "crudeExports"},
    {"CRUDE SUPPLY", "Refinery runs", "/api/panels/refinery-inputs", "refineryInputs"},
    {"STOCKS", "Cushing crude", "/api/panels/cushing-stocks", "cushingStocks"},
    {"STOCKS", "Propane", "/api/panels/propane-stocks", "propaneStocks"},
    {"REFINED OUTPUT", "Gasoline", "/api/panels/gasoline-production", "gasolineProduction"},
    {"REFINED OUTPUT", "Distillate", "/api/panels/distillate-production", "distillateProduction"},
    {"PRICES", "Henry Hub gas", "/api/panels/natgas-price", "natgasPrice"},
    {"PRICES", "Retail diesel", "/api/panels/diesel-price", "dieselPrice"},
    {"PRICES", "Retail electricity", "/api/panels/electricity-retail-price", "electricityPrice"},
};

constexpr const char* kEurCrossCodes[] = {"USD", "GBP", "JPY", "CHF", "AUD", "CAD",
                                          "CNY", "SEK", "NOK", "MXN", "ZAR", "TRY"};
constexpr char kEurCrossGroup[] = "EUR CROSSES";

} // namespace

QList<MacroSheetSeries> energyDuzaSeries()
{
    QList<MacroSheetSeries> rows;
    rows.reserve(std::size(kEnergyDuzaRows));
    for (const SeriesSetRow& row : kEnergyDuzaRows) {
        rows.append({QString::fromLatin1(row.group), QString::fromLatin1(row.label), QString::fromLatin1(row.path),
                     QString::fromLatin1(row.catalogKey)});
    }
    return rows;
}

QList<MacroSheetSeries> eurCrossSeries()
{
    QList<MacroSheetSeries> rows;
    rows.reserve(std::size(kEurCrossCodes));
    for (const char* code : kEurCrossCodes) {
        const QString quote = QString::fromLatin1(code);
        // "USD" -> path "/api/panels/eur-usd", key "fxEurUsd".
        const QString key = QStringLiteral("fxEur") + quote.left(1) + quote.mid(1).toLower();
        rows.append({QString::fromLatin1(kEurCrossGroup), quote, QStringLiteral("/api/panels/eur-") + quote.toLower(),
                     key});
    }
    return rows;
}

} // namespace veltrane
