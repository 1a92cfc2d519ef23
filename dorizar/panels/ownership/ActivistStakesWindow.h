// Recent activist 13D stakes: a big count of new stakes and the filings in the shared
// filings tape layout. Refreshes every ten minutes whether shown or not.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/ownership/FilingsTape.h"

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class ActivistStakesWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit ActivistStakesWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    QTimer* refreshTimer() const { return timer_; }
    const QList<FilingRow>& rows() const { return tape_.rows; }
    int newCount() const { return tape_.newCount; }
    int totalCount() const { return tape_.totalCount; }
    const QString& status() const { return tape_.status; }
    const QString& lastError() const { return tape_.lastError; }
    qint64 lastOkMs() const { return tape_.lastOkMs; }
    bool hasData() const { return tape_.hasData; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* timer_ = nullptr;
    FilingsTapeState tape_;
};

} // namespace veltrane
