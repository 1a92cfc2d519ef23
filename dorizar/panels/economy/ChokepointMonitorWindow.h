#pragma once

// The chokepoint monitor: daily vessel transits through the maritime chokepoints against
// their prior-week norm, the capacity that passed and the tanker, container and dry-bulk mix.

#include "panels/economy/LiveDashboardFrame.h"

#include <vector>

namespace veltrane {

struct ChokepointRow {
    QString name;
    double transits = 0;
    double pctVsAvg = 0;
    bool hasPct = false;
    double capacityDwt = 0;
    double tanker = 0;
    double container = 0;
    double dryBulk = 0;
};

// The widths of the cargo-mix bar's three parts, each within 0..width.
struct CargoMixWidths {
    int tanker = 0;
    int container = 0;
    int dryBulk = 0;
    bool drawn = false;
};

class ChokepointMonitorWindow : public LiveDashboardFrame {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600000;

    explicit ChokepointMonitorWindow(EngineHandle* context, QWidget* parent = nullptr);
    ~ChokepointMonitorWindow() override;

    const std::vector<ChokepointRow>& rows() const { return rows_; }
    const QString& asOfDate() const { return asOfDate_; }

    // Negative or unreadable shares count as none.
    static CargoMixWidths cargoMix(const ChokepointRow& row, int width);

protected:
    int readRows(const QJsonObject& answer, std::int64_t nowMs) override;
    bool holdsRows() const override { return !rows_.empty(); }
    QString liveWord() const override;
    void paintBody(QPainter& painter, int top, std::int64_t nowMs) override;
    LiveDashboardFooter footer() const override;

private:
    std::vector<ChokepointRow> rows_;
    QString asOfDate_;
    QHash<QString, double> lastValue_;
};

} // namespace veltrane
