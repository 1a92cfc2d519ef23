// Recent regulatory documents, polled every 30 minutes whether shown or not; the agency is
// tinted by the document's kind and a press on a row opens the document in the browser.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/news/FeedTable.h"

#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct RegulatoryItem {
    QString date;
    QString agency;
    QString kind;
    QString title;
    QString link;
};

class RegulatoryWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 1800000;
    static constexpr int kMinimumWidth = 440;
    static constexpr int kMinimumHeight = 260;

    explicit RegulatoryWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~RegulatoryWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<RegulatoryItem>& rows() const { return rows_; }
    const std::vector<RowHit>& rowHits() const { return rowHits_; }
    const QString& statusText() const { return statusText_; }
    QTimer* refetchTimer() const { return refetchTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refetchTimer_ = nullptr;
    std::vector<RegulatoryItem> rows_;
    std::vector<RowHit> rowHits_;
    QString statusText_;
};

} // namespace veltrane
