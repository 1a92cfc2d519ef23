// Recent bank failures: date, bank and place, total assets and the cost to the Deposit
// Insurance Fund, the cost coloured by size.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/rates/PanelFrame.h"

#include <QColor>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

inline constexpr char kBankStressPath[] = "/api/panels/bank-stress";

struct BankStressRow {
    QString name;
    QString location;
    QString date;
    double assets = 0;
    double cost = 0;
    bool costKnown = false;
};

class BankStressWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600000;

    explicit BankStressWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const std::vector<BankStressRow>& rows() const { return rows_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    std::vector<BankStressRow> rows_;
    PanelFrameStatus frame_{PanelGeneration::First};
};

} // namespace veltrane
