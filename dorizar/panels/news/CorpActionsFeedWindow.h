// The day's corporate actions, polled while shown; the action is coloured by its kind and
// a press on a row with a symbol hands it on.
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

struct CorpActionRow {
    QString time;
    QString symbol;
    QString company;
    QString action;
    QString kind;
};

QColor corpActionKindColor(const QString& kind);

class CorpActionsFeedWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 30000;
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 240;

    explicit CorpActionsFeedWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~CorpActionsFeedWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<CorpActionRow>& rows() const { return rows_; }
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
    std::vector<CorpActionRow> rows_;
    std::vector<RowHit> rowHits_;
    QString statusText_;
};

} // namespace veltrane
