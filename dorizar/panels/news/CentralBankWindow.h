// Recent central-bank policy speeches, polled every 30 minutes whether shown or not; a
// press on a row opens the speech in the web browser.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/news/FeedTable.h"

#include <QString>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct CentralBankSpeech {
    QString speaker;
    QString topic;
    QString date;
    QString link;
};

class CentralBankWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 1800000;
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 260;

    explicit CentralBankWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~CentralBankWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<CentralBankSpeech>& rows() const { return rows_; }
    const std::vector<RowHit>& rowHits() const { return rowHits_; }
    const QString& statusText() const { return statusText_; }
    std::int64_t lastSuccessMs() const { return lastSuccessMs_; }
    const QString& lastError() const { return lastError_; }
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
    std::vector<CentralBankSpeech> rows_;
    std::vector<RowHit> rowHits_;
    QString statusText_;
    std::int64_t lastSuccessMs_ = 0;
    QString lastError_;
};

// The press rule of the link tables: the first row hit under the point opens its link.
void openRowHitLink(const std::vector<RowHit>& hits, const QPoint& point);

} // namespace veltrane
