// Business and consumer confidence by country as a two-column heat map around the long-run
// trend of 100, under the plain average of business confidence.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/rates/PanelFrame.h"

#include <QString>

#include <optional>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct ConfidenceRow {
    QString country;
    double bci = 0;
    double cci = 0;
    double bciChg = 0;
    double cciChg = 0;
    bool hasBci = false;
    bool hasCci = false;
    bool hasBciChg = false;
    bool hasCciChg = false;
};

class ConfidenceHeatmapWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit ConfidenceHeatmapWindow(EngineHandle* engine, QWidget* parent = nullptr);

    // The mean business confidence of the countries that report one; none when no row does.
    static std::optional<double> businessAverage(const std::vector<ConfidenceRow>& rows);
    // One index of one row in its cell: the heat fill and the value with its direction.
    static void drawConfidenceCell(QPainter& painter, const QRect& cell, double value, bool hasValue, double change,
                                   bool hasChange);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    bool live() const { return frame_.hasData; }
    const std::vector<ConfidenceRow>& rows() const { return rows_; }
    const QString& asOf() const { return asOf_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    PanelFrameStatus frame_{PanelGeneration::Second};
    std::vector<ConfidenceRow> rows_;
    QString asOf_;
};

} // namespace veltrane
