// The dense painting kit: the compact house style in which the data panels paint
// themselves with QPainter. Every painting function leaves the painter's state as it found
// it; colours are read from the live palette at call time, so a theme switch shows at the
// next repaint. Labels are translated unless a raw flag says otherwise. GUI thread only.
#pragma once

#include "ui/dense/DenseFormats.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QFontMetrics;
class QPainter;
class QWidget;

namespace veltrane::dense {

// One label/value pair of the header's statistics strip; an invalid colour means the
// primary text colour. A label put together from translated parts is drawn as it is.
struct StatItem {
    QString label;
    QString value;
    QColor color;
    bool labelTranslated = false;
};

// The same record under the names other panels give it.
using StatCell = StatItem;
using HeaderStat = StatItem;

struct LegendItem {
    QString label;
    QColor color;
};

// True when VELTRANE_CAPTURE is set, read once per process, so screenshots repeat.
bool captureMode();

// The short code of a command (id trimmed, exact match, first row wins); empty for none.
QString mnemonicForCommand(const QString& commandId);

inline constexpr int kPanelHeaderHeight = 22;

// The painter's font (family kept) at a point size and a CSS weight (400 normal, 700 bold).
QFont painterFont(const QPainter& painter, double points, int weight);

// One line as drawText(rect, flags, text) draws it, elided to `elideWidth` unless that is
// negative, with its shaping kept between repaints on raster devices. Single-line flags only.
void drawShapedText(QPainter& painter, const QRect& rect, int flags, const QString& text, int elideWidth = -1);
// The text elided at its right to `width`, the cut moved back to the last space where it would
// fall inside a word, so no fragment of a word reads as another ("Confianza del cons…").
QString elidedAtWord(const QFontMetrics& metrics, const QString& text, int width);
// The same for a box at fractional coordinates, as drawText(QRectF, flags, text) draws it.
void drawShapedText(QPainter& painter, const QRectF& rect, int flags, const QString& text);

// A header status as the header shows it: the word in the language shown, a live pill's age too.
QString headerStatusWord(const QString& statusText);
// The 22-px strip at the top of a panel; returns its bottom y.
int drawPanelHeader(QPainter& painter, int width, const QString& title, const QString& statusText,
                    const QColor& statusColor, const QString& commandId = {}, bool rawTitle = false);
// The header plus a 15-px statistics strip when there are items; returns the bottom y.
int drawPanelHeaderWithStats(QPainter& painter, int width, const QString& title, const QString& subtitle,
                             const std::vector<StatItem>& stats, const QString& statusText,
                             const QColor& statusColor, const QString& commandId = {}, bool rawTitle = false);

// Numbered chips; chips that would end past rightLimit + 10 are left out.
int drawTabStrip(QPainter& painter, int y, int rightLimit, const QStringList& labels, int selectedIndex,
                 std::vector<QRect>* chipRects = nullptr);

// Column widths of 0 or less, or missing entries, take the rest of the row.
void fillAccentBand(QPainter& painter, int x, int y, int totalWidth, const std::vector<int>& columnWidths,
                    int columnIndex, int height);
int drawColumnHeaders(QPainter& painter, int x, int y, int width, const QStringList& labels,
                      const std::vector<int>& columnWidths, int sortedColumn,
                      const std::vector<Qt::Alignment>& alignments = {}, int leftInset = 0, int rightInset = 0);
int drawSectionHeader(QPainter& painter, int x, int y, int width, const QString& text, int height);
// For a band whose text was put together from translated parts: drawn as it is.
int drawTranslatedSectionHeader(QPainter& painter, int x, int y, int width, const QString& text, int height);

// Antialiasing off for its lifetime where the painter sits at whole-pixel offsets: there an
// antialiased fill of a whole-pixel rectangle covers exactly the pixels a plain one does, by
// a much longer path. For fillRect of QRects only; lines, outlines and texts keep their hints.
class AlignedFills {
public:
    explicit AlignedFills(QPainter& painter);
    ~AlignedFills();
    AlignedFills(const AlignedFills&) = delete;
    AlignedFills& operator=(const AlignedFills&) = delete;
    // For an outline drawn between fills: the painter's own hints while `draw` runs.
    template <typename Draw>
    void withHints(Draw&& draw)
    {
        setAntialiased(restore_);
        draw();
        setAntialiased(false);
    }

private:
    void setAntialiased(bool on);
    QPainter& painter_;
    bool restore_ = false;
};

// The opaque colour a fill of `over` leaves on an opaque `base` on the painter's device,
// where one opaque fill gives the very pixels of the two (a plain 32-bit raster target,
// whole-pixel offsets); invalid elsewhere.
QColor flattenedFill(const QPainter& painter, const QColor& base, const QColor& over);
void paintRowBackground(QPainter& painter, const QRect& row, int rowIndex, double tintIntensity, int tintSign);
// Full tint until 120 ms before the deadline, then a cubic fade; false once it is over.
bool paintFlashRow(QPainter& painter, const QRect& row, int rowIndex, std::int64_t flashDeadlineMs, int sign,
                   std::int64_t nowMs);

// Lines numbers up on their decimal point: the integer part ends integerWidth + fractionWidth
// left of the rectangle's right edge. Uses the painter's font.
void drawSignedNumber(QPainter& painter, const QRect& rect, const QString& numberText, int integerWidth,
                      int fractionWidth, const QColor& color);
void drawRangeBar(QPainter& painter, const QRect& rect, double low, double high, double value, double marker,
                  const QColor& color);
void drawKpiTile(QPainter& painter, const QRect& rect, const QString& caption, const QString& valueText,
                 const QColor& valueColor);
void drawLabelValueRow(QPainter& painter, const QRect& rect, const QString& label, const QString& valueText,
                       const QColor& valueColor);
// For a label put together from translated parts: drawn as it is.
void drawTranslatedLabelValueRow(QPainter& painter, const QRect& rect, const QString& label, const QString& valueText,
                                 const QColor& valueColor);
void drawDot(QPainter& painter, double x, double y, const QColor& color, double radius);
void drawTagPill(QPainter& painter, const QRect& rect, const QColor& color, const QString& text);
void fillBarFraction(QPainter& painter, const QRect& cell, double fraction, const QColor& color);
void fillSignedBar(QPainter& painter, const QRect& cell, double value);

QColor lerpColor(const QColor& a, const QColor& b, double t);
QColor blendColor(const QColor& a, double t, const QColor& b);
// Diverging scale: 0 the low end, 0.5 the neutral middle, 1 the high end.
void fillHeatCell(QPainter& painter, const QRect& cell, double t);
void fillSignedHeatCell(QPainter& painter, const QRect& cell, double value, double scale);

// Returns the footer's top y so the caller can stop its content above it.
int drawLegendFooter(QPainter& painter, const QRect& rect, const QString& caption,
                     const std::vector<LegendItem>& items, bool rawText = false);

std::vector<QRect> gridCells(const QRect& rect, int rows, int columns, int margin, int gap);
void drawEmptyState(QPainter& painter, const QRect& rect, const QString& text);
// For a notice put together from translated parts: drawn as it is.
void drawTranslatedEmptyState(QPainter& painter, const QRect& rect, const QString& text);
// Null is ignored.
void applyFormStyle(QWidget* widget);

// Straight segments when points stand 2 px or more apart on average, else a Catmull-Rom curve.
QPainterPath smoothPath(const std::vector<QPointF>& points);
// referenceValue NaN means none; an invalid dot colour uses the line colour.
void drawSparkline(QPainter& painter, const QRect& rect, const std::vector<double>& values,
                   const QColor& lineColor, double referenceValue, bool fill, const QColor& dotColor = {});

} // namespace veltrane::dense

namespace veltrane {
using StatChip = dense::StatItem;
} // namespace veltrane
