// The filings catalyst wire, polled while shown: time, ticker, form and filer per filing,
// dilution filings in the down colour; a press on a row with a ticker hands it on.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/news/FeedTable.h"

#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct CatalystFiling {
    QString ticker;
    QString company;
    QString form;
    QString item;
    QString kind;
    QString time;
};

// The five characters after the first "T" of a filing time, or empty.
QString catalystClockTime(const QString& time);

class CatalystFeedWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 30000;
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 240;

    explicit CatalystFeedWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~CatalystFeedWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<CatalystFiling>& rows() const { return rows_; }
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
    void showEvent(QShowEvent* event) override;

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refetchTimer_ = nullptr;
    std::vector<CatalystFiling> rows_;
    std::vector<RowHit> rowHits_;
    QString statusText_;
};

} // namespace veltrane
