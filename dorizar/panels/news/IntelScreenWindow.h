// The nightly scored screen, polled every five minutes while shown: each name with its
// confluence score, close, rating and the printed score components; a press on a row hands
// its ticker on.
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

struct IntelSignal {
    QString symbol;
    QString rating;
    QString why;
    double close = 0;
    int confluence = 0;
};

QColor intelScoreColor(int confluence);

class IntelScreenWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 300000;
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 240;

    explicit IntelScreenWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~IntelScreenWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<IntelSignal>& rows() const { return rows_; }
    const std::vector<RowHit>& rowHits() const { return rowHits_; }
    const QString& day() const { return day_; }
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
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refetchTimer_ = nullptr;
    std::vector<IntelSignal> rows_;
    std::vector<RowHit> rowHits_;
    QString day_;
    QString statusText_;
};

} // namespace veltrane
