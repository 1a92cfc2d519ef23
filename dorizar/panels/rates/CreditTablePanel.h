// The frame of the credit-table panels: one backend route polled on a timer, an answer of a
// headline, category rows, a history and its date, the frame status and the chart hover, and
// the card painted from them. The members differ only in data: route, interval, row keys,
// texts, formats and whether a rise is good news.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/rates/CreditTableCard.h"
#include "panels/rates/RatesCards.h"

#include <QJsonObject>
#include <QString>

#include <vector>

namespace veltrane {

class EngineHandle;

// The members of the family; the frame holds each one's route, row keys, texts and formats.
enum class CreditCard { BankCredit, LoanDelinquency };

// A category row, or the headline: a level, its change and its yearly change, each with
// whether the answer carried it.
struct CreditTableRow {
    QString label;
    double level = 0;
    double change = 0;
    double yoy = 0;
    bool hasLevel = false;
    bool hasChange = false;
    bool hasYoy = false;
};

struct CreditTableLook;

class CreditTablePanel : public PolledPanel {
    Q_OBJECT
public:
    void paintContent(QPainter& painter, const QRect& rect) override;

    const CreditTableRow& headline() const { return headline_; }
    const std::vector<CreditTableRow>& rows() const { return rows_; }
    const std::vector<double>& spark() const { return spark_; }
    bool live() const { return live_; }
    QRect chartRect() const { return hover_.chartRect; }
    int hoverIndex() const { return hover_.hoverIndex; }

protected:
    CreditTablePanel(CreditCard card, EngineHandle* engine, QWidget* parent);

    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    const CreditTableLook& look_;
    CreditTableRow headline_;
    std::vector<CreditTableRow> rows_;
    std::vector<double> spark_;
    QString asOf_;
    bool live_ = false;
    ChartHover hover_;
};

} // namespace veltrane
