#pragma once

// The global macro matrix: per major economy the latest annual GDP growth, inflation,
// unemployment and current account, each cell coloured by its z-score against the other
// countries, the better side always blue.

#include "panels/economy/MacroTableFrame.h"

#include <vector>

namespace veltrane {

struct IntlMacroRow {
    QString country;
    double gdp = 0;
    double cpi = 0;
    double unemp = 0;
    double cab = 0;
    bool hasGdp = false;
    bool hasCpi = false;
    bool hasUnemp = false;
    bool hasCab = false;
    QString year;
};

// Mean and population standard deviation over the rows that have the measure.
struct MacroMeasureStats {
    int n = 0;
    double mean = 0;
    double sd = 0;
};

class IntlMacroWindow : public MacroTableFrame {
    Q_OBJECT
public:
    explicit IntlMacroWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<IntlMacroRow>& rows() const { return rows_; }
    qint64 asOfMs() const { return asOfMs_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

    // "-" without a year above 1900, one year, or "first-last".
    static QString vintageOf(const std::vector<IntlMacroRow>& rows);

protected:
    bool readAnswer(const QJsonObject& answer) override;
    bool holdsRows() const override { return !rows_.empty(); }

private:
    std::vector<IntlMacroRow> rows_;
    qint64 asOfMs_ = 0;
};

} // namespace veltrane
