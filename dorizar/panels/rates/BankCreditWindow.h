// Commercial-bank credit: the weekly total with its yearly growth, the loan categories with
// level, three-month change and a yearly heat cell, and the total over recent weeks.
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

inline constexpr char kBankCreditPath[] = "/api/panels/bank-credit";

struct BankCreditRow {
    QString label;
    double valueB = 0;
    double chg3mPct = 0;
    double yoyPct = 0;
    bool hasValue = false;
    bool hasChg3m = false;
    bool hasYoy = false;
};

BankCreditRow readBankCreditRow(const QJsonObject& object);

class BankCreditWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 1800000;

    explicit BankCreditWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const BankCreditRow& headline() const { return headline_; }
    const std::vector<BankCreditRow>& rows() const { return rows_; }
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
    BankCreditRow headline_;
    std::vector<BankCreditRow> rows_;
    std::vector<double> spark_;
    QString asOf_;
    bool live_ = false;
    ChartHover hover_;
    PanelFrameStatus frame_{PanelGeneration::Second};
};

} // namespace veltrane
