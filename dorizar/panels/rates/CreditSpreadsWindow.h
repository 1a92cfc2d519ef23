// Credit and financial-conditions subindices as z-scores: level, three changes with signed
// bars on one scale, and the level's five-year percentile on a loose-to-tight heat scale.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/rates/PanelFrame.h"

#include <array>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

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

class CreditSpreadsWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 60000;

    explicit CreditSpreadsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const std::vector<CreditSubindexRow>& rows() const { return rows_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    // Fetches only while the panel is shown.
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    std::vector<CreditSubindexRow> rows_;
    PanelFrameStatus frame_{PanelGeneration::First};
};

} // namespace veltrane
