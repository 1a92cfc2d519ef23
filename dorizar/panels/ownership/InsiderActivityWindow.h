// Insider activity of the linked equity: its SEC Form 4 transactions, newest first, under
// the 30-day open-market buy and sell figures, each good answer also handed to the chart
// as dated marks. Follows the symbol its link group gives it; no timer.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class InsiderActivityWindow : public PerfPanel {
    Q_OBJECT
public:
    // Time in ms since the epoch (the day at 00:00 UTC) and 1 for a sale, 0 otherwise.
    using InsiderMarks = QList<std::pair<qint64, int>>;

    struct Transaction {
        QString insiderName;
        QString relationship;
        QString txType;
        QString txDate;
        double shares = 0.0;
        double valueUsd = 0.0;
        bool hasValue = false;
        double pctChangeHolding = 0.0;
        bool hasPct = false;
    };

    struct Summary {
        int buyCount30d = 0;
        int sellCount30d = 0;
        int uniqueBuyers30d = 0;
        int uniqueSellers30d = 0;
        double buyValue30d = 0.0;
        double sellValue30d = 0.0;
    };

    explicit InsiderActivityWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    static QString insiderTypeLabel(const QString& txType);
    static QString insiderRoleLabel(const QString& relationship);
    static QString formatStakePct(double percent);
    // Whether a transaction is charted as a sale.
    static bool isSale(const QString& txType);

    EngineHandle* engine() const { return engine_; }
    const QString& symbol() const { return symbol_; }
    const QString& status() const { return status_; }
    const std::vector<Transaction>& transactions() const { return transactions_; }
    const Summary& summary() const { return summary_; }
    bool hasData() const { return hasData_; }
    // The centred line shown in place of the table while no data is held.
    QString emptyNotice() const;

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void setSymbol(const QString& symbol);
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

signals:
    void insiderMarksReady(const QString& symbol, const veltrane::InsiderActivityWindow::InsiderMarks& marks);

private:
    void paintTable(QPainter& painter, int top, const QRect& rect) const;

    EngineHandle* engine_;
    QString symbol_;
    QString status_;
    std::vector<Transaction> transactions_;
    Summary summary_;
    bool hasData_ = false;
    PanelDataFetcher* fetcher_ = nullptr;
};

} // namespace veltrane
