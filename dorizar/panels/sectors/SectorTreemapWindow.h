// The Sectors panel as the shell docks it. What it reads of the sector-rotation answer is
// here: the eleven sector funds with their fixed S&P 500 weights, their order, the
// cap-weighted index and the column scales. The table itself comes with the sector panels.
#pragma once

#include "ui/PendingPanel.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace veltrane {

class SectorTreemapWindow : public PendingSymbolPanel {
    Q_OBJECT
public:
    struct Sector {
        QString name;
        QString ticker;
        double weight = 0.0;
        bool cyclical = false;
        double price = std::numeric_limits<double>::quiet_NaN();
        double change1d = std::numeric_limits<double>::quiet_NaN();
        double change5d = std::numeric_limits<double>::quiet_NaN();
        double change1mo = std::numeric_limits<double>::quiet_NaN();
        double change3mo = std::numeric_limits<double>::quiet_NaN();
        double change6mo = std::numeric_limits<double>::quiet_NaN();
        double rs1mo = std::numeric_limits<double>::quiet_NaN();
        double rs3mo = std::numeric_limits<double>::quiet_NaN();
        bool live = false;
        QRectF hitRect;
    };

    // The top-level figures of one answer; NaN where the answer had no number.
    struct Summary {
        QString dataState;
        QString regime;
        double spyChange1mo = std::numeric_limits<double>::quiet_NaN();
        double spyChange3mo = std::numeric_limits<double>::quiet_NaN();
        std::int64_t asOfMs = 0;
    };

    static constexpr int kValueColumns = 7;

    // The eleven sector funds in list order, numbers NaN, not live.
    static std::vector<Sector> fixedSectors();
    // Folds one answer into `rows`; false (and nothing changed) when the body is not a JSON
    // object. A fund missing from the answer keeps its numbers and is no longer live.
    static bool readDocument(const QByteArray& body, std::vector<Sector>& rows, Summary& summary);
    static bool isValidRow(const Sector& sector);
    // Row indices: valid rows by 1-day change, largest first, then by weight.
    static std::vector<int> displayOrder(const std::vector<Sector>& rows);
    // Cap-weighted 1-day change of the live rows, in percent; 0 without any.
    static double sectorIndex(const std::vector<Sector>& rows);
    // 1-day to 6-month change, then 1- and 3-month RS: the largest absolute finite value
    // over the live rows, at least 0.001.
    static std::array<double, kValueColumns> columnScales(const std::vector<Sector>& rows);
    static std::array<double, kValueColumns> columnValues(const Sector& sector);
    static double heatPosition(double value, double scale);
    static double barFraction(double value, double scale);

    explicit SectorTreemapWindow(SymbolBus* symbolBus, QWidget* parent = nullptr);

    const std::vector<Sector>& sectors() const { return rows_; }

private:
    std::vector<Sector> rows_;
};

} // namespace veltrane
