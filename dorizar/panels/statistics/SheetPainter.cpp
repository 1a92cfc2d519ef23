/*
 * Lays the sheet out from top to bottom with one running y: drawSheet passes it through the
 * optional hero band and title, then the captions, then the rows, and returns where it ended.
 * Captions and cells take their x from the same offsets, built from the spec's fixed widths and
 * the two flexible widths of sheetColumns, so a head stays over its column. One reveal state, set
 * up at the start of drawSheet, times both the hero and the rows; a row's eased fraction drives
 * its symbol colour, bar length and sparkline length together.
 */
#include "panels/statistics/SheetPainter.h"
#include "ui/Translate.h"

#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "panels/statistics/AnalysisColours.h"
#include "ui/dense/DenseKit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr int kCaptionHeight = 13;
constexpr int kHeroHeight = 34;
constexpr int kSectionHeight = 15;

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// From the accent towards the base as the row's reveal completes, channel by channel.
QColor revealBlend(const QColor& base, const QColor& accent, double a)
{
    // At a = 1 the result is exactly `from`, at a = 0 it is `to`. With from 200, to 100 and a =
    // 0.25 it is 200 - 100 * 0.75 = 125.
    const auto channel = [a](int from, int to) { return static_cast<int>(from + (to - from) * (1.0 - a)); };
    return QColor(channel(base.red(), accent.red()), channel(base.green(), accent.green()),
                  channel(base.blue(), accent.blue()));
}

void drawCell(QPainter& painter, const QRect& cell, int flags, const QString& text, const QColor& color)
{
    painter.setPen(color);
    drawText(painter, cell, flags | Qt::AlignVCenter, text);
}

// The widest integer part and the widest fraction part of the value texts, signs left out.
std::pair<int, int> decimalWidths(const QFontMetrics& metrics, const std::vector<SheetRow>& rows)
{
    int integerWidth = 0;
    int fractionWidth = 0;
    for (const SheetRow& row : rows) {
        QString text = row.valueText;
        // Signs go first, the typographic minus U+2212 as well as the ASCII one, so that "-12.5"
        // and "12.5" measure alike.
        text.remove(QLatin1Char('+')).remove(QChar(0x2212)).remove(QLatin1Char('-'));
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        integerWidth = std::max(integerWidth, metrics.horizontalAdvance(dot < 0 ? text : text.left(dot)));
        // The fraction part keeps its dot: "12.5" splits into "12" and ".5". A text without a dot
        // counts as integer part only and leaves the fraction width alone.
        if (dot >= 0)
            fractionWidth = std::max(fractionWidth, metrics.horizontalAdvance(text.mid(dot)));
    }
    return {integerWidth, fractionWidth};
}

int drawHero(QPainter& painter, int width, int y, const SheetHero& hero, const dense::RevealState& reveal)
{
    dense::drawSectionHeader(painter, 10, y, width - 20, hero.title, kSectionHeight);
    const QRect band(10, y + kSectionHeight, width - 20, kHeroHeight);
    dense::paintRowBackground(painter, band, 0, 0.0, 0);
    painter.setFont(panelFont(12, 700));
    drawCell(painter, QRect(band.x() + 6, band.y(), 54, band.height()), Qt::AlignLeft, hero.valueText,
             analysisColour(AnalysisRole::Text));
    painter.setFont(panelFont(8, 400));
    drawCell(painter, QRect(band.x() + 62, band.y(), 120, band.height()), Qt::AlignLeft, hero.noteText,
             analysisColour(AnalysisRole::Muted));
    painter.setFont(panelFont(9, 700));
    drawCell(painter, QRect(band.x() + 186, band.y(), 130, band.height()), Qt::AlignLeft, hero.verdictText,
             hero.verdictColor);
    // The sparkline starts 322 px into the band, after the three texts. Above 340 px at least 9 px
    // remain for it, which clears the 6 px minimum of drawRevealSparkline.
    if (hero.series.size() >= 2 && band.width() > 340) {
        const auto [low, high] = std::minmax_element(hero.series.begin(), hero.series.end());
        // The floor of 0.02 gives a flat series a real range: values all at 0.5 are drawn on 0.48
        // to 0.52, as a line through the middle, where a zero range would draw nothing.
        const double pad = std::max(0.15 * (*high - *low), 0.02);
        drawRevealSparkline(painter, QRectF(band.x() + 322, band.y() + 5, band.width() - 332, band.height() - 10),
                            hero.series, *low - pad, *high + pad, dense::revealEase(reveal, 0, 460), analysisColour(AnalysisRole::Accent),
                            analysisColour(AnalysisRole::Accent), analysisColour(AnalysisRole::Accent), false);
    }
    return y + kSectionHeight + kHeroHeight + 4;
}

} // namespace

SheetColumns sheetColumns(const SheetSpec& spec, int width)
{
    int extras = 0;
    for (const SheetColumn& column : spec.extraColumns)
        extras += column.width;
    // What the fixed columns leave over. The 24 covers the 8 px gap between bar and history and 16
    // px at the right. With default widths, no extra columns and a width of 600 it is 600 - 10 -
    // 142 - 24 = 424, split into 161 for the bar and 263 for the history.
    const int flex = std::max(80, width - 10 - spec.symbolWidth - spec.groupWidth - spec.valueWidth - extras - 24);
    SheetColumns columns;
    // The minimums win over the fit: at the smallest flex of 80 the bar still gets 52 and the
    // history 70, so together they exceed it.
    columns.bar = std::max(52, static_cast<int>(std::floor(flex * spec.barShare)));
    columns.history = std::max(70, flex - columns.bar);
    return columns;
}

int drawSheet(QPainter& painter, const QRect& rect, int top, const SheetSpec& spec, const SheetHero& hero,
              const std::vector<SheetRow>& rows, double revealProgress, double revealDurationMs, int hoverRow,
              std::vector<QRectF>* rowRects)
{
    if (rowRects)
        rowRects->clear();
    dense::RevealState reveal;
    dense::startReveal(reveal, revealProgress, revealDurationMs);
    // Only the size of `rect` is used. All x positions count from 0 and `top` is taken as it is,
    // so the painter's origin has to be the sheet's top left corner.
    const int width = rect.width();
    const int height = rect.height();
    painter.save();

    int y = top;
    if (!hero.title.isEmpty())
        y = drawHero(painter, width, y, hero, reveal);
    if (!spec.title.isEmpty())
        y = dense::drawTranslatedSectionHeader(painter, 10, y, width - 20, spec.title, kSectionHeight);

    const SheetColumns widths = sheetColumns(spec, width);
    const int groupX = 10 + spec.symbolWidth;
    const int valueX = groupX + spec.groupWidth;
    const int barX = valueX + spec.valueWidth;
    const int historyX = barX + widths.bar + 8;
    const int extrasX = historyX + widths.history;

    painter.setFont(panelFont(8, 700));
    const auto captionCell = [&](int x, int w) { return QRect(x, y, w, kCaptionHeight); };
    // Heads the trade writes alike everywhere (RHO, BETA) have no row and stay as they are.
    const auto drawCaption = [&](const QRect& cell, int flags, const QString& caption) {
        drawCell(painter, cell, flags, translateOrKeep(caption), analysisColour(AnalysisRole::Muted));
    };
    drawCaption(captionCell(10, spec.symbolWidth), Qt::AlignLeft, spec.symbolCaption);
    drawCaption(captionCell(groupX, spec.groupWidth), Qt::AlignLeft, spec.groupCaption);
    drawCaption(captionCell(valueX, spec.valueWidth), Qt::AlignRight, spec.valueCaption);
    drawCaption(captionCell(barX, widths.bar + 8), Qt::AlignHCenter, spec.barCaption);
    drawCaption(captionCell(historyX, widths.history), Qt::AlignHCenter, spec.historyCaption);
    for (int x = extrasX; const SheetColumn& column : spec.extraColumns) {
        drawCaption(captionCell(x, column.width), Qt::AlignRight, column.caption);
        x += column.width;
    }
    y += kCaptionHeight + 1;

    const QFont valueFont = panelFont(9, 700);
    // Measured over all rows, also those that won't fit, and with the font the values are drawn in
    // below. Changing one font without the other would put the decimal points out of line.
    const auto [integerWidth, fractionWidth] = decimalWidths(QFontMetrics(valueFont), rows);
    const int count = static_cast<int>(rows.size());
    // Rows share the free height within 15 to 34 px. With height 400 and y at 60 there are 319 px:
    // 5 rows get 34, 10 rows get 31, and 40 rows get the minimum of 15, of which 21 fit.
    const int rowHeight = std::clamp((height - 21 - y) / std::max(count, 1), 15, 34);

    for (int i = 0; i < count; ++i) {
        const QRect row(10, y, width - 20, rowHeight);
        // Needed because of the 15 px minimum: rows that would reach into the bottom 19 px are
        // dropped whole, never cut.
        if (row.y() + rowHeight > height - 19)
            break;
        // Recorded before the reveal test, so a row can be hit before it is visible, and index i
        // in `rowRects` is index i in `rows`.
        if (rowRects)
            rowRects->push_back(QRectF(row));
        // Each row starts 46 ms after the one above it: row 0 at 253, row 5 at 483.
        const double a = reveal.finished ? 1.0 : dense::revealEase(reveal, 253 + 46.0 * i, 300);
        if (a <= 0) {
            // A row still waiting keeps its place, so the rows below don't move when it appears.
            y += rowHeight;
            continue;
        }
        const SheetRow& entry = rows[static_cast<size_t>(i)];
        const bool hovered = i == hoverRow;
        dense::paintRowBackground(painter, row, i, 0.0, 0);
        if (hovered)
            painter.fillRect(row, withAlpha(analysisColour(AnalysisRole::Accent), 26));
        const auto cell = [&](int x, int w) { return QRect(x, row.y(), w, rowHeight); };

        painter.setFont(panelFont(9, 700));
        // The symbol fades from accent to its own colour. On the hovered row both ends are the
        // accent, so it doesn't change during the reveal.
        drawCell(painter, cell(10, spec.symbolWidth), Qt::AlignLeft, entry.symbol,
                 revealBlend(hovered ? analysisColour(AnalysisRole::Accent) : analysisColour(AnalysisRole::Text), analysisColour(AnalysisRole::Accent), a));
        painter.setFont(panelFont(8, 400));
        drawCell(painter, cell(groupX, spec.groupWidth), Qt::AlignLeft, translateOrKeep(entry.group), analysisColour(AnalysisRole::Muted));
        painter.setFont(valueFont);
        // Muted overrides the sign, and a value of exactly 0 counts as positive.
        const QColor valueColor = entry.muted ? analysisColour(AnalysisRole::Muted) : entry.value >= 0 ? analysisColour(AnalysisRole::Blue) : analysisColour(AnalysisRole::Red);
        dense::drawSignedNumber(painter, cell(valueX, spec.valueWidth), entry.valueText, integerWidth, fractionWidth,
                                valueColor);

        // The 4 px inset on the left and the 8 px gap in `historyX` leave 4 px free on either side
        // of the bar.
        const QRect bar(barX + 4, row.y() + 3, widths.bar, rowHeight - 6);
        if (entry.muted) {
            painter.setPen(QPen(withAlpha(analysisColour(AnalysisRole::Muted), 70), 1));
            // A muted row gets a faint centre line in place of a bar, so its `barValue` is not
            // read.
            const double centre = bar.x() + bar.width() / 2.0;
            painter.drawLine(QPointF(centre, bar.top()), QPointF(centre, bar.top() + bar.height()));
        } else {
            // Clamped before scaling, so the bar grows evenly to its end: a value of 1.6 counts as
            // 1 and is drawn as 0.5 when a is 0.5.
            dense::fillSignedBar(painter, bar, a * std::clamp(entry.barValue, -1.0, 1.0));
        }

        if (entry.history.size() >= 2) {
            const auto [low, high] = std::minmax_element(entry.history.begin(), entry.history.end());
            const double mid = (*low + *high) / 2;
            // The range is widened by 35 % but never below `historyMinSpan`, so small moves don't
            // fill the cell. A history from 0.1 to 0.2 spans 0.135, less than the default 0.4, and
            // is drawn on -0.05 to 0.35.
            const double half = std::max(1.35 * (*high - *low), spec.historyMinSpan) / 2;
            drawRevealSparkline(painter, QRectF(historyX + 3, row.y() + 2.5, widths.history - 6, rowHeight - 5),
                                entry.history, mid - half, mid + half, a,
                                withAlpha(analysisColour(AnalysisRole::Muted), hovered ? 230 : 155), analysisColour(AnalysisRole::Blue), analysisColour(AnalysisRole::Red),
                                spec.historyZeroLine);
        }

        painter.setFont(panelFont(8, 400));
        for (int k = 0, x = extrasX; k < spec.extraColumns.size(); ++k) {
            // A row may bring fewer cells than there are extra columns; the missing ones are drawn
            // empty.
            const QString text = k < entry.cells.size() ? entry.cells.at(k) : QString();
            const bool blank = text.isEmpty() || text == QLatin1String("--");
            drawCell(painter, cell(x, spec.extraColumns.at(k).width), Qt::AlignRight, text,
                     blank ? analysisColour(AnalysisRole::Muted) : analysisColour(AnalysisRole::Text));
            x += spec.extraColumns.at(k).width;
        }
        y += rowHeight;
    }
    painter.restore();
    // Includes rows whose reveal hasn't begun, so the returned height is steady during the
    // animation.
    return y;
}

void drawRevealSparkline(QPainter& painter, const QRectF& rect, const std::vector<double>& series, double low,
                         double high, double fraction, const QColor& lineColor, const QColor& upColor,
                         const QColor& downColor, bool zeroLine)
{
    const size_t n = series.size();
    // Both divisions below depend on this: n - 1 in the x step and high - low in `yOf`. It also
    // guarantees low < high, which std::clamp needs.
    if (n < 2 || rect.width() < 6 || high - low < 1e-9)
        return;
    // Flipped, because y grows downwards: `low` lands on the bottom edge and `high` on the top.
    // Values outside the range stick to the edge.
    const auto yOf = [&](double value) {
        return rect.y() + rect.height() - (std::clamp(value, low, high) - low) / (high - low) * rect.height();
    };
    painter.save();
    if (zeroLine && low < 0 && high > 0) {
        painter.setPen(QPen(withAlpha(analysisColour(AnalysisRole::Muted), 60), 1, Qt::DotLine));
        painter.drawLine(QPointF(rect.left(), yOf(0)), QPointF(rect.left() + rect.width(), yOf(0)));
    }
    const double span = static_cast<double>(n - 1);
    // Index of the last point shown. With 11 points and a fraction of 0.5 it is 5. The lower limit
    // of 1 gives the line one segment even at fraction 0, and the clamp keeps the index within the
    // series.
    const size_t last = std::max<size_t>(1, static_cast<size_t>(std::ceil(std::clamp(fraction, 0.0, 1.0) * span)));
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(last + 1));
    // x is scaled by the full span, not by `last`, so the line extends to the right as it is
    // revealed and drawn points stay where they are.
    for (size_t u = 0; u <= last; ++u)
        line.append(QPointF(rect.x() + rect.width() * static_cast<double>(u) / span, yOf(series[u])));
    painter.setPen(QPen(lineColor, 1.1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    painter.setPen(Qt::NoPen);
    // The end dot is coloured by the sign of the last value drawn so far, so it can change colour
    // during the reveal.
    painter.setBrush(series[last] >= 0 ? upColor : downColor);
    painter.drawEllipse(line.back(), 1.9, 1.9);
    painter.restore();
}

} // namespace veltrane
