// The card that the bank-credit and loan-delinquency panels share: a headline with its
// yearly change, a table of categories with level, change and a yearly heat cell, and the
// headline's history. Each panel fills the view with its own texts, formats and colours.
#pragma once

#include "panels/rates/RatesCards.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <array>
#include <limits>
#include <vector>

namespace veltrane {

struct CreditTableRowView {
    QString label;
    QString level;
    QString change;
    QColor changeColor;
    QString yoy;
    double heat = std::numeric_limits<double>::quiet_NaN();  // heat-scale position, NaN = no fill
};

struct CreditTableCardView {
    QString title;
    bool live = false;
    dense::ColoredText status;
    QString notice;  // shown alone while not live
    CardHeadline headline;
    QString band;
    std::array<QString, 4> headings;  // already translated
    std::vector<CreditTableRowView> rows;
    CardTrend trend;
    std::vector<dense::LegendItem> legend;  // already translated
    QString footer;                          // already translated
};

// The heat scale of the yearly column: the largest magnitude among the given values, at least 1.
double creditHeatScale(const std::vector<double>& magnitudes);

// Reads "headline", "rows", "spark" and "as_of" with the panel's row reader; returns whether
// "data_state" says "live".
template <typename Row, typename ReadRow>
bool readCreditAnswer(const QJsonObject& answer, ReadRow readRow, Row& headline, std::vector<Row>& rows,
                      std::vector<double>& spark, QString& asOf)
{
    headline = readRow(answer.value(QStringLiteral("headline")).toObject());
    rows.clear();
    for (const QJsonValue& element : answer.value(QStringLiteral("rows")).toArray())
        rows.push_back(readRow(element.toObject()));
    spark = readNumberArray(answer.value(QStringLiteral("spark")));
    asOf = answer.value(QStringLiteral("as_of")).toString();
    return answer.value(QStringLiteral("data_state")).toString() == QLatin1String("live");
}

// Paints the card; returns where its chart went (null without one).
QRect paintCreditTableCard(QPainter& painter, const QRect& rect, const CreditTableCardView& view);

} // namespace veltrane
