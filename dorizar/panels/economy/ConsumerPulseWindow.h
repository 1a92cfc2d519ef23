// The consumer card: retail-sales growth against consumer mood, the saving rate and real
// spending, and the recent history of retail growth under the pointer.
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

class ConsumerPulseWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit ConsumerPulseWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const CardFigure& retailYoy() const { return retailYoy_; }
    const CardFigure& retailMom() const { return retailMom_; }
    const CardFigure& sentiment() const { return sentiment_; }
    const CardFigure& savingRate() const { return savingRate_; }
    const CardFigure& realPceYoy() const { return realPceYoy_; }
    const std::vector<double>& retailYoySpark() const { return retailYoySpark_; }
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
    CardFigure retailYoy_;
    CardFigure retailMom_;
    CardFigure sentiment_;
    CardFigure savingRate_;
    CardFigure realPceYoy_;
    std::vector<double> retailYoySpark_;
    QString asOf_;
    QRect chartRect_;
    int hoverIndex_ = -1;
    PanelFrameStatus frame_{PanelGeneration::Second};
};

} // namespace veltrane
