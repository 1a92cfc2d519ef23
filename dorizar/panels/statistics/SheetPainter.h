// The ranked sheet of the correlation panels: an optional hero band, captions, and one row
// per symbol with a decimal-aligned value, a signed bar, a history sparkline and extra
// cells. Rows fade in one after another while a reveal runs; the painter hands back each
// drawn row's rectangle for hit-testing.
#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;
class QRect;

namespace veltrane {

struct SheetColumn {
    QString caption;
    int width = 0;
};

struct SheetSpec {
    // Filled in the language shown: drawn as it is.
    QString title;
    QString symbolCaption = QStringLiteral("SYM");
    QString groupCaption = QStringLiteral("GROUP");
    QString valueCaption = QStringLiteral("VALUE");
    QString barCaption = QStringLiteral("LOW / HIGH");
    QString historyCaption = QStringLiteral("HISTORY");
    QList<SheetColumn> extraColumns;
    double historyMinSpan = 0.4;
    bool historyZeroLine = true;
    int symbolWidth = 44;
    int groupWidth = 52;
    int valueWidth = 46;
    double barShare = 0.38;
};

struct SheetHero {
    QString title;
    QString valueText;
    QString noteText;
    QString verdictText;
    QColor verdictColor;
    std::vector<double> series;
};

struct SheetRow {
    QString symbol;
    QString group;
    QString valueText;
    double value = 0.0;
    double barValue = 0.0;
    std::vector<double> history;
    QStringList cells;
    bool muted = false;
    int key = -1;
};

// The columns' widths for a sheet `width` px wide.
struct SheetColumns {
    int bar = 0;
    int history = 0;
};
SheetColumns sheetColumns(const SheetSpec& spec, int width);

// Returns the y below the last row drawn; `rowRects`, when given, is emptied first.
int drawSheet(QPainter& painter, const QRect& rect, int top, const SheetSpec& spec, const SheetHero& hero,
              const std::vector<SheetRow>& rows, double revealProgress, double revealDurationMs, int hoverRow,
              std::vector<QRectF>* rowRects = nullptr);

void drawRevealSparkline(QPainter& painter, const QRectF& rect, const std::vector<double>& series, double low,
                         double high, double fraction, const QColor& lineColor, const QColor& upColor,
                         const QColor& downColor, bool zeroLine);

} // namespace veltrane
