// Credit and financial-conditions subindices as z-scores: level, three changes with signed
// bars on one scale, and the level's five-year percentile on a loose-to-tight heat scale.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <array>
#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kCreditSpreadsPath[] = "/api/panels/credit-spreads";
// Over the 1-day, 1-week and 1-month changes, in that order.
inline constexpr std::array<const char*, 3> kCreditChangeHeadings = {"Δ1D", "Δ1W", "Δ1M"};

struct CreditSubindexRow {
    QString series;
    double level = 0;
    double change1d = 0;
    double change1w = 0;
    double change1m = 0;
    double pct5y = 0;
};

// The largest change magnitude of all rows, at least 1.
double creditChangeScale(const std::vector<CreditSubindexRow>& rows);

class CreditSpreadsWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 60000;

    explicit CreditSpreadsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<CreditSubindexRow>& rows() const { return rows_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    // Fetches only while the panel is shown.

protected:

private:
    bool readAnswer(const QJsonObject& answer) override;
    std::vector<CreditSubindexRow> rows_;
};

} // namespace veltrane
