// What the rates, credit and liquidity panels share beyond the frame: reading numbers that
// may be absent, the money texts, the header status, the headline block and trend chart of
// the cards, and the hover over that chart.
#pragma once

#include "ui/dense/DenseFormats.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>
#include <limits>
#include <vector>

class QJsonValue;
class QPainter;
class QPoint;

namespace veltrane {

// The column headings of the title-band tables, a fixed amber in both themes.
inline const QColor kTitleBandHeadingColor{0xcf, 0x92, 0x2a};

// The value when it is a finite JSON number, else 0 with `present` false.
double readNumber(const QJsonValue& value, bool* present = nullptr);
// The value when it is a finite JSON number, else NaN: a gap, never a false zero.
double readNumberOrNaN(const QJsonValue& value);
// Every element of an array as a number, a non-number counting as 0.
std::vector<double> readNumberArray(const QJsonValue& value);

// A figure in billions: "$%.0fB" below 1000 in magnitude, else "$%.2fT" of the thousandth.
QString formatBillionsMoney(double billions);
// The last five characters ("MM-dd") of a text of ten or more, else the text whole.
QString shortDayText(const QString& date);

// Where a rise is bad news: negative above +deadband, positive below -deadband, else muted.
QColor riseIsBadColor(double value, double deadband = 0);
// A demand ratio: at least `strong` positive, below `soft` negative, else the text colour.
QColor demandRatioColor(double ratio, double strong, double soft);

// A copy of the painter's font at that size and weight.
QFont cardFont(const QPainter& painter, double points, int weight);
void drawCardText(QPainter& painter, const QRect& rect, int flags, const QString& text, const QColor& color,
                  double points, int weight);

// The right-hand word of a dense header: the status pill while live, else the stored word muted.
dense::ColoredText cardHeaderStatus(bool live, qint64 lastOkMs, const QString& errorText, const QString& status);
// Fills the panel and draws its dense header; returns the header's bottom.
int drawCardHeader(QPainter& painter, const QRect& rect, const QColor& fill, const QString& title,
                   const dense::ColoredText& status);
// The notice of a card without data, in the panel under its header, 16 px in at each side.
void drawCardNotice(QPainter& painter, const QRect& rect, int headerBottom, const QString& notice);

// The caption of a card's footer: %1 of the translated template becomes " · as of <date>",
// or nothing without a date.
QString asOfCaption(const QString& captionTemplate, const QString& asOf);

// The headline block of the cards at y: the value at the left, the change at the right, the
// caption beneath. An empty change draws nothing there.
struct CardHeadline {
    QString value;
    QString change;
    QColor changeColor;
    double changePoints = 12;
    int changeTop = 2;
    QString caption;
};
void drawCardHeadline(QPainter& painter, int y, int width, const CardHeadline& headline);

// The trend of a card: a band at y and the chart under it down to 17 px above the bottom.
// Returns where the chart went.
struct CardTrend {
    QString band;  // translated by the caller, with its count filled in
    const std::vector<double>* values = nullptr;
    QColor lineColor;
    std::function<QString(double)> formatter;
    double refValue = std::numeric_limits<double>::quiet_NaN();
    int hoverIndex = -1;
};
QRect drawCardTrend(QPainter& painter, const QRect& rect, int y, const CardTrend& trend);

// The pointer over a card's chart: which point it stands on, as the chart lays its plot out.
struct ChartHover {
    QRect chartRect;
    int hoverIndex = -1;

    // The point under `pos`, -1 off the chart (2 px of slack above and below).
    int indexAt(const QPoint& pos, int points) const;
    // Both return whether the hovered point changed.
    bool move(const QPoint& pos, int points);
    bool leave();
};

} // namespace veltrane
