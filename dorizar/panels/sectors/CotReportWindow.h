// The weekly Commitments of Traders table: managed-money net positions of futures markets
// with their weekly change, five-year percentile, open interest and producer net, ranked by
// percentile. The market of the dock's link group comes first, highlighted.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/sectors/RowsFeedStatus.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class CotReportWindow : public PerfPanel {
    Q_OBJECT
public:
    struct Entry {
        QString symbol;
        double managed_money_net = 0.0;
        double managed_money_net_change_wow = 0.0;
        double managed_money_net_pct_rank = 0.0;
        double open_interest = 0.0;
        double producer_net = 0.0;
    };

    // Micro futures roots and the full roots they report under.
    static const QHash<QString, QString>& microRoots();
    // The futures root a linked symbol reports under: month code dropped, micros mapped.
    static QString reportRoot(const QString& symbol);

    explicit CotReportWindow(EngineHandle* engine, QWidget* parent = nullptr);

    // The link group's symbol; repaints when its root changes.
    void setSymbol(const QString& symbol);

    EngineHandle* engine() const { return engine_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const QString& linkedRoot() const { return linkedRoot_; }
    const QString& reportDate() const { return reportDate_; }
    const QString& statusText() const { return status_.text; }
    QTimer* refreshTimer() const { return refreshTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    void repaintContent();

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    std::vector<Entry> entries_;
    QString linkedRoot_;
    QString reportDate_;
    RowsFeedStatus status_;
};

} // namespace veltrane
