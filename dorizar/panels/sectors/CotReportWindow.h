// The weekly Commitments of Traders table: managed-money net positions of futures markets
// with their weekly change, five-year percentile, open interest and producer net, ranked by
// percentile. The market of the dock's link group comes first, highlighted.
#pragma once

#include "panels/sectors/RankedRowsPanel.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

struct CotEntry {
    QString symbol;
    double managed_money_net = 0.0;
    double managed_money_net_change_wow = 0.0;
    double managed_money_net_pct_rank = 0.0;
    double open_interest = 0.0;
    double producer_net = 0.0;
};

class CotReportWindow : public RankedRowsPanelOf<CotEntry> {
    Q_OBJECT
public:
    using Entry = CotEntry;

    // Micro futures roots and the full roots they report under.
    static const QHash<QString, QString>& microRoots();
    // The futures root a linked symbol reports under: month code dropped, micros mapped.
    static QString reportRoot(const QString& symbol);

    explicit CotReportWindow(EngineHandle* engine, QWidget* parent = nullptr);

    // The link group's symbol; repaints when its root changes.
    void setSymbol(const QString& symbol);

    const std::vector<Entry>& entries() const { return rows_; }
    const QString& linkedRoot() const { return linkedRoot_; }
    const QString& reportDate() const { return reportDate_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void takeAnswerFields(const QJsonObject& root) override;

    QString linkedRoot_;
    QString reportDate_;
};

} // namespace veltrane
