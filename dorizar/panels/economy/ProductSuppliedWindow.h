// Weekly implied petroleum demand: the total product supplied with its weekly and four-week
// changes, a bar table by product and the weekly total's trend under the pointer, in Mb/d.
#pragma once

#include "panels/economy/EconomyCards.h"
#include "panels/framework/PerfPanel.h"
#include "panels/rates/PanelFrame.h"

#include <QRect>
#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct ProductSuppliedRow {
    QString label;
    double value = 0;
    double wow = 0;
    bool hasWow = false;
};

class ProductSuppliedWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit ProductSuppliedWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    bool live() const { return frame_.hasData; }
    const CardFigure& total() const { return total_; }
    const CardFigure& totalWow() const { return totalWow_; }
    const CardFigure& totalAvg4Change() const { return totalAvg4_; }
    const std::vector<ProductSuppliedRow>& products() const { return products_; }
    const std::vector<double>& spark() const { return spark_; }
    const QString& asOf() const { return asOf_; }
    QRect chartRect() const { return chartRect_; }
    int hoverIndex() const { return hoverIndex_; }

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
    PanelFrameStatus frame_{PanelGeneration::Second};
    CardFigure total_;
    CardFigure totalWow_;
    CardFigure totalAvg4_;
    std::vector<ProductSuppliedRow> products_;
    std::vector<double> spark_;
    QString asOf_;
    QRect chartRect_;
    int hoverIndex_ = -1;
};

} // namespace veltrane
