// Stocks ranked by reported short interest as a share of their float, with days to cover,
// shares short, price and the day's change: the squeeze table.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class ShortInterestWindow : public PerfPanel {
    Q_OBJECT
public:
    struct Row {
        QString symbol;
        double shortPctFloat = 0.0;
        double daysToCover = 0.0;
        double sharesShort = 0.0;
        double lastPrice = 0.0;
        double change = 0.0;  // a fraction
    };

    explicit ShortInterestWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const std::vector<Row>& rows() const { return rows_; }
    const QString& topFloatShortText() const { return topFloatShort_; }
    const QString& topDaysToCoverText() const { return topDaysToCover_; }
    const QString& statusText() const { return status_; }
    QTimer* refreshTimer() const { return refreshTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void repaintContent();

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    std::vector<Row> rows_;
    QString topFloatShort_;
    QString topDaysToCover_;
    QString status_;
};

} // namespace veltrane
