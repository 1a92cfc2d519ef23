// The business pulse card: expected sales growth from the monthly survey with its change,
// expected employment, the uncertainty of both, and the recent history of the sales expectation.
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

class BusinessPulseWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit BusinessPulseWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const CardFigure& salesExp() const { return salesExp_; }
    const CardFigure& salesExpMom() const { return salesExpMom_; }
    const CardFigure& empExp() const { return empExp_; }
    const CardFigure& salesUnc() const { return salesUnc_; }
    const CardFigure& empUnc() const { return empUnc_; }
    const std::vector<double>& salesExpSpark() const { return salesExpSpark_; }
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
    CardFigure salesExp_;
    CardFigure salesExpMom_;
    CardFigure empExp_;
    CardFigure salesUnc_;
    CardFigure empUnc_;
    std::vector<double> salesExpSpark_;
    QString asOf_;
    QRect chartRect_;
    int hoverIndex_ = -1;
    PanelFrameStatus frame_{PanelGeneration::Second};
};

} // namespace veltrane
