// The industrial-production card: output growth with its monthly change, capacity
// utilisation, manufacturing and mining, and the recent history of output growth.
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

class IndustrialProductionWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit IndustrialProductionWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const CardFigure& indproYoy() const { return indproYoy_; }
    const CardFigure& indproMom() const { return indproMom_; }
    const CardFigure& capUtil() const { return capUtil_; }
    const CardFigure& mfgYoy() const { return mfgYoy_; }
    const CardFigure& miningYoy() const { return miningYoy_; }
    const std::vector<double>& indproYoySpark() const { return indproYoySpark_; }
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
    CardFigure indproYoy_;
    CardFigure indproMom_;
    CardFigure capUtil_;
    CardFigure mfgYoy_;
    CardFigure miningYoy_;
    std::vector<double> indproYoySpark_;
    QString asOf_;
    QRect chartRect_;
    int hoverIndex_ = -1;
    PanelFrameStatus frame_{PanelGeneration::Second};
};

} // namespace veltrane
