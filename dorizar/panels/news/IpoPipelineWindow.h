// Upcoming and recent IPO, spin-off and merger filings, polled every five minutes whether
// shown or not; a press on a row with a ticker hands it on.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/news/FeedTable.h"

#include <QColor>
#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct IpoPipelineRow {
    QString date;
    QString ticker;
    QString company;
    QString event;
    QString kind;
};

QColor ipoKindColor(const QString& kind);
// "Mar 7" in the interface language for a "yyyy-MM-dd" date; any other text as sent.
QString ipoDateLabel(const QString& text);

class IpoPipelineWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 300000;
    static constexpr int kMinimumWidth = 440;
    static constexpr int kMinimumHeight = 240;

    explicit IpoPipelineWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~IpoPipelineWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<IpoPipelineRow>& rows() const { return rows_; }
    const std::vector<RowHit>& rowHits() const { return rowHits_; }
    const QString& statusText() const { return statusText_; }
    QTimer* refetchTimer() const { return refetchTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refetchTimer_ = nullptr;
    std::vector<IpoPipelineRow> rows_;
    std::vector<RowHit> rowHits_;
    QString statusText_;
};

} // namespace veltrane
