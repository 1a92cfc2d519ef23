// Delinquency on commercial-bank loans: the all-loans rate with its yearly change, the loan
// types with rate, quarterly change and a yearly heat cell, and the rate over recent quarters.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/rates/PanelFrame.h"
#include "panels/rates/RatesCards.h"

#include <vector>

class QJsonObject;
class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

inline constexpr char kLoanDelinquencyPath[] = "/api/panels/loan-delinquency";

struct LoanDelinquencyRow {
    QString label;
    double ratePct = 0;
    double qoqBps = 0;
    double yoyBps = 0;
    bool hasRate = false;
    bool hasQoq = false;
    bool hasYoy = false;
};

LoanDelinquencyRow readLoanDelinquencyRow(const QJsonObject& object);

class LoanDelinquencyWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600000;

    explicit LoanDelinquencyWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const LoanDelinquencyRow& headline() const { return headline_; }
    const std::vector<LoanDelinquencyRow>& rows() const { return rows_; }
    const std::vector<double>& spark() const { return spark_; }
    bool live() const { return live_; }
    QRect chartRect() const { return hover_.chartRect; }
    int hoverIndex() const { return hover_.hoverIndex; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    LoanDelinquencyRow headline_;
    std::vector<LoanDelinquencyRow> rows_;
    std::vector<double> spark_;
    QString asOf_;
    bool live_ = false;
    ChartHover hover_;
    PanelFrameStatus frame_{PanelGeneration::Second};
};

} // namespace veltrane
