// How a company hands cash back: dividends per share and buyback dollars per fiscal
// quarter for the symbol its link group hands it, with the trailing-twelve-month totals.
// Each answer's buyback quarters go to the shell as chart marks.
#pragma once

#include "panels/fundamentals/CompanyCardPanel.h"

#include <QList>
#include <QPair>

class QTimer;

namespace veltrane {

struct CapitalReturnRow {
    QString period;
    QString start;
    QString end;
    double val = 0.0;
};

class CapitalReturnsWindow : public CompanyCardPanel {
    Q_OBJECT
public:
    // From and to, ms since the epoch.
    using BuybackSpans = QList<QPair<qint64, qint64>>;

    explicit CapitalReturnsWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    void paintContent(QPainter& painter, const QRect& rect) override;
    // The header pill: the answer's age with data (STALE once a refresh failed), else the word.
    dense::ColoredText pill(qint64 nowMs) const;

    // The spans of the buyback rows that spent money over a real date span.
    static BuybackSpans buybackSpans(const QList<CapitalReturnRow>& rows);

    QTimer* repaintTimer = nullptr;
    QList<CapitalReturnRow> dividendRows;
    QList<CapitalReturnRow> buybackRows;
    double ttmDividend = 0.0;
    double ttmBuyback = 0.0;
    bool hasTtmDividend = false;
    bool hasTtmBuyback = false;
    bool notFound = false;
    // The reason of a failure after data was shown; cleared by the next good answer.
    QString lastError;

signals:
    void buybackMarksReady(const QString& symbol, const veltrane::CapitalReturnsWindow::BuybackSpans& spans);

protected:
    bool takeAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;

private:
    void paintColumn(QPainter& painter, int x, int top, int width, int height, const char* title,
                     const QList<CapitalReturnRow>& rows, QString (*format)(double));
};

} // namespace veltrane
