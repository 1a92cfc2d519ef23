// Labour turnover: the Beveridge vacancies-to-unemployed ratio with its monthly change, the
// openings, hires, quits and layoffs table, and the ratio's recent history under the pointer.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/rates/PanelFrame.h"

#include <QRect>
#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct JoltsSeries {
    double value = 0;
    double mom = 0;
    bool hasValue = false;
    bool hasMom = false;
};

class JoltsWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit JoltsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const JoltsSeries& vuRatio() const { return vuRatio_; }
    const JoltsSeries& openings() const { return openings_; }
    const JoltsSeries& layoffs() const { return layoffs_; }
    const std::vector<double>& vuSpark() const { return vuSpark_; }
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
    JoltsSeries vuRatio_;
    JoltsSeries openings_;
    JoltsSeries hires_;
    JoltsSeries quits_;
    JoltsSeries layoffs_;
    std::vector<double> vuSpark_;
    QString asOf_;
    QRect chartRect_;
    int hoverIndex_ = -1;
    PanelFrameStatus frame_{PanelGeneration::Second};
};

} // namespace veltrane
