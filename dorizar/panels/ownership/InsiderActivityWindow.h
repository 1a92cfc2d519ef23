// Insider activity of the linked equity: its SEC Form 4 transactions, newest first, under
// the 30-day open-market buy and sell figures, each good answer also handed to the chart
// as dated marks. Follows the symbol its link group gives it; no timer.
#pragma once

#include "panels/ownership/EquityPanelFeed.h"

#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace veltrane {

class InsiderActivityWindow : public EquitySymbolPanel {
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

    const std::vector<Transaction>& transactions() const { return transactions_; }
    const Summary& summary() const { return summary_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

signals:
    void insiderMarksReady(const QString& symbol, const veltrane::InsiderActivityWindow::InsiderMarks& marks);

protected:
    bool readSymbolAnswer(const QJsonObject& root) override;
    void answerTaken() override;

private:
    void paintTable(QPainter& painter, int top, const QRect& rect) const;

    std::vector<Transaction> transactions_;
    Summary summary_;
};

} // namespace veltrane
