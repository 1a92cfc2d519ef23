// Currently halted listings from the backend, polled while shown; a press on a row hands
// its ticker on through symbolActivated.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/news/FeedTable.h"

#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct HaltRow {
    QString symbol;
    QString reason;
    QString kind;
    QString haltTime;
    QString resumeTime;
};

class HaltsWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 30000;
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 220;

    explicit HaltsWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~HaltsWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<HaltRow>& rows() const { return rows_; }
    const std::vector<RowHit>& rowHits() const { return rowHits_; }
    const QString& statusText() const { return statusText_; }
    QTimer* refetchTimer() const { return refetchTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

signals:
    void symbolActivated(const QString& symbol);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refetchTimer_ = nullptr;
    std::vector<HaltRow> rows_;
    std::vector<RowHit> rowHits_;
    QString statusText_;
};

} // namespace veltrane
