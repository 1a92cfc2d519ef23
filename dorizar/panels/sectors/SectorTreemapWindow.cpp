#include "panels/sectors/SectorTreemapWindow.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kTreemapMinScale = 0.001;

struct TreemapFixedSector {
    const char* name;
    const char* ticker;
    double weight;
};

constexpr TreemapFixedSector kTreemapFixedSectors[] = {
    {"Information Technology", "XLK", 0.30}, {"Financials", "XLF", 0.135},
    {"Health Care", "XLV", 0.115},           {"Consumer Discretionary", "XLY", 0.105},
    {"Communication Services", "XLC", 0.09}, {"Industrials", "XLI", 0.08},
    {"Consumer Staples", "XLP", 0.06},       {"Energy", "XLE", 0.04},
    {"Utilities", "XLU", 0.025},             {"Materials", "XLB", 0.022},
    {"Real Estate", "XLRE", 0.028},
};

double treemapNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

std::vector<SectorTreemapWindow::Sector> SectorTreemapWindow::fixedSectors()
{
    std::vector<Sector> rows;
    rows.reserve(std::size(kTreemapFixedSectors));
    for (const TreemapFixedSector& fixed : kTreemapFixedSectors) {
        Sector sector;
        sector.name = QString::fromLatin1(fixed.name);
        sector.ticker = QString::fromLatin1(fixed.ticker);
        sector.weight = fixed.weight;
        rows.push_back(sector);
    }
    return rows;
}

bool SectorTreemapWindow::readDocument(const QByteArray& body, std::vector<Sector>& rows, Summary& summary)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(body);
    if (!parsed.isObject())
        return false;
    const QJsonObject root = parsed.object();
    summary.dataState = root.value(QLatin1String("data_state")).toString();
    summary.regime = root.value(QLatin1String("regime")).toString();
    summary.spyChange1mo = treemapNumber(root, "spy_change_1mo_pct");
    summary.spyChange3mo = treemapNumber(root, "spy_change_3mo_pct");

    // Later elements of one ticker win.
    QHash<QString, QJsonObject> byTicker;
    for (const QJsonValue& element : root.value(QLatin1String("sectors")).toArray()) {
        const QJsonObject object = element.toObject();
        byTicker.insert(object.value(QLatin1String("ticker")).toString(), object);
    }
    for (Sector& sector : rows) {
        const auto found = byTicker.constFind(sector.ticker);
        if (found == byTicker.constEnd()) {
            sector.live = false;
            continue;
        }
        const QJsonObject& object = found.value();
        sector.price = treemapNumber(object, "price");
        sector.change1d = treemapNumber(object, "change_1d_pct");
        sector.change5d = treemapNumber(object, "change_5d_pct");
        sector.change1mo = treemapNumber(object, "change_1mo_pct");
        sector.change3mo = treemapNumber(object, "change_3mo_pct");
        sector.change6mo = treemapNumber(object, "change_6mo_pct");
        sector.rs1mo = treemapNumber(object, "rs_1mo_vs_spy");
        sector.rs3mo = treemapNumber(object, "rs_3mo_vs_spy");
        const QJsonValue cyclical = object.value(QLatin1String("cyclical"));
        if (cyclical.isBool())
            sector.cyclical = cyclical.toBool();
        sector.live = true;
    }
    const double asOf = root.value(QLatin1String("as_of_ms")).toDouble(0.0);
    // Saturates rather than overflowing on an absurd time.
    summary.asOfMs = std::isfinite(asOf) && std::abs(asOf) < 9.2e18 ? static_cast<std::int64_t>(asOf) : 0;
    return true;
}

bool SectorTreemapWindow::isValidRow(const Sector& sector)
{
    return sector.live && std::isfinite(sector.change1d);
}

std::vector<int> SectorTreemapWindow::displayOrder(const std::vector<Sector>& rows)
{
    std::vector<int> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&rows](int ia, int ib) {
        const Sector& a = rows[static_cast<std::size_t>(ia)];
        const Sector& b = rows[static_cast<std::size_t>(ib)];
        const bool validA = isValidRow(a);
        const bool validB = isValidRow(b);
        if (validA != validB)
            return validA;
        if (validA && a.change1d != b.change1d)
            return a.change1d > b.change1d;
        return a.weight > b.weight;
    });
    return order;
}

double SectorTreemapWindow::sectorIndex(const std::vector<Sector>& rows)
{
    double index = 0.0;
    for (const Sector& sector : rows) {
        if (isValidRow(sector))
            index += sector.change1d * sector.weight;
    }
    return index;
}

std::array<double, SectorTreemapWindow::kValueColumns> SectorTreemapWindow::columnValues(const Sector& sector)
{
    return {sector.change1d, sector.change5d, sector.change1mo, sector.change3mo,
            sector.change6mo, sector.rs1mo,   sector.rs3mo};
}

std::array<double, SectorTreemapWindow::kValueColumns> SectorTreemapWindow::columnScales(
    const std::vector<Sector>& rows)
{
    std::array<double, kValueColumns> scales;
    scales.fill(kTreemapMinScale);
    for (const Sector& sector : rows) {
        if (!sector.live)
            continue;
        const auto values = columnValues(sector);
        for (int i = 0; i < kValueColumns; ++i) {
            if (std::isfinite(values[i]))
                scales[i] = std::max(scales[i], std::abs(values[i]));
        }
    }
    return scales;
}

double SectorTreemapWindow::heatPosition(double value, double scale)
{
    return std::clamp(value / scale, -1.0, 1.0) * 0.5 + 0.5;
}

double SectorTreemapWindow::barFraction(double value, double scale)
{
    return std::clamp(value / scale, -1.0, 1.0);
}

SectorTreemapWindow::SectorTreemapWindow(SymbolBus* symbolBus, QWidget* parent)
    : PendingSymbolPanel(QStringLiteral("Sectors"), symbolBus, parent), rows_(fixedSectors())
{
}

} // namespace veltrane
