// How the correlated-markets board paints its model: headline, context chips, the table of
// the complex and the sector funds, and the correlation matrix.
#include "panels/boards/CorrelatedMarketsWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"
#include "voice/CrossMarketPartners.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

using MarketRow = CorrelatedMarketsWindow::MarketRow;

constexpr int kFooterReserve = 17;
constexpr int kTableRowHeight = 18;
constexpr int kMatrixRowHeight = 14;
constexpr int kContextLineStep = 14;

QString signedText(const char* format, double value)
{
    // Every hyphen becomes a true minus sign, so -1.5 with "%+.2f%%" shows as −1.50%. The format
    // should therefore hold no other hyphen.
    return QString::asprintf(format, value).replace(u'-', QChar(0x2212));
}

QString priceText(double value)
{
    // Zero is how the model stores a missing price, hence the dash.
    if (value <= 0)
        return QString::fromUtf8("—");
    // Small prices get more decimals: 12.5 shows as 12.50 and 1.25 as 1.2500. The table lines up
    // the two lengths at the decimal point.
    return QString::number(value, 'f', value >= 10 ? 2 : 4);
}


QColor signColour(double value)
{
    // Zero counts as positive, matching the >= 0 tests of the sector count and the CONFIRM chip.
    return value >= 0 ? uiPalette().positive : uiPalette().negative;
}

QColor correlationColour(double value)
{
    const UiPalette& palette = uiPalette();
    // Shaded by strength alone: -0.75 is as bright as +0.75, and the printed sign tells them
    // apart.
    const double size = std::abs(value);
    return size >= 0.7 ? palette.textPrimary : size >= 0.4 ? palette.textMuted : palette.textDim;
}

// Draws text at the baseline and returns its advance.
int drawRun(QPainter& painter, int x, int baseline, const QString& text, const QFont& font, const QColor& colour)
{
    // Font and pen stay changed after the call, so callers save the painter's font and restore it
    // at the end.
    painter.setFont(font);
    painter.setPen(colour);
    drawText(painter, QPoint(x, baseline), text);
    return QFontMetrics(font).horizontalAdvance(text);
}

// The label doubles as the key that columnOf searches for, so renaming a heading means changing
// its lookups too.
struct Column {
    const char* label;
    int width;
    int x = 0;
};

// One set for both tables, so bar lengths and price alignment compare between the complex and the
// sectors. A maximum left at 0 means there is nothing to scale by, and the bar is skipped.
struct TableMaxima {
    double change = 0;
    double relative = 0;
    double volume = 0;
    int intWidth = 0;
    int fracWidth = 0;
};

} // namespace

int CorrelatedMarketsWindow::paintHeadline(QPainter& painter, int y0, int cw)
{
    const UiPalette& palette = uiPalette();
    const QFont base = painter.font();
    const int baseline = y0 + 14;
    int x = 10;
    x += drawRun(painter, x, baseline, activeSymbol_, dense::painterFont(painter, 9, QFont::Bold), palette.textPrimary) + 8;
    if (anchor_.last > 0)
        x += drawRun(painter, x, baseline, priceText(anchor_.last), dense::painterFont(painter, 12, QFont::Bold), palette.accent) + 8;
    if (anchor_.hasChange)
        x += drawRun(painter, x, baseline, signedText("%+.2f%%", anchor_.change), dense::painterFont(painter, 9, QFont::Bold),
                     signColour(anchor_.change)) +
             10;

    struct Chip {
        const char* label;
        QString value;
        QColor colour;
    };
    std::vector<Chip> chips;
    if (anchor_.open > 0 && anchor_.prevClose > 0) {
        // An open of 505 after a close of 500 is a gap of +1.00%. Both are required above 0, which
        // also rules out dividing by zero.
        const double gap = (anchor_.open - anchor_.prevClose) / anchor_.prevClose * 100;
        chips.push_back({"gap", signedText("%+.2f%%", gap), signColour(gap)});
    }
    if (vwapValid_ && vwap_ > 0 && anchor_.last > 0) {
        const double off = (anchor_.last - vwap_) / vwap_ * 100;
        chips.push_back({"vs vwap·4h", signedText("%+.2f%%", off), signColour(off)});
    }
    if (flowValid_)
        chips.push_back({"Δflow·4h", signedText("%+.0f%%", flow_), signColour(flow_)});
    // The strict comparison keeps the range's width above 0 for the division below: low 100, high
    // 110 and last 107.5 give 75%.
    if (anchor_.low > 0 && anchor_.low < anchor_.high) {
        QString range = QStringLiteral("%1–%2").arg(QString::number(anchor_.low, 'f', 2), QString::number(anchor_.high, 'f', 2));
        if (anchor_.last > 0)
            range += QStringLiteral(" · %1%").arg(
                std::llround((anchor_.last - anchor_.low) / (anchor_.high - anchor_.low) * 100));
        chips.push_back({"range", range, palette.textPrimary});
    }
    if (anchor_.volume > 0) {
        QString volume = dense::formatCount(anchor_.volume);
        bool heavy = false;
        if (anchor_.avgVolume > 0) {
            // Today's volume over the average: 6 million against 2 million is 3.0, the point at
            // which the chip turns to the accent colour.
            const double rvol = anchor_.volume / anchor_.avgVolume;
            volume = translate(QStringLiteral("%1 · %2 rvol")).arg(volume, QString::number(rvol, 'f', 1));
            heavy = rvol >= 3;
        }
        chips.push_back({"vol", volume, heavy ? palette.accent : palette.textPrimary});
    }
    for (const Chip& chip : chips) {
        // The test looks at where a chip would start, not where it would end. With cw = 410
        // nothing starts at 390 or beyond, and since a skipped chip leaves x alone, the chips
        // after it are skipped too.
        if (chip.value.isEmpty() || x >= 10 + cw - 30)
            continue;
        x += drawRun(painter, x, baseline, translateUtf8(chip.label), dense::painterFont(painter, 8, QFont::Normal), palette.textMuted) + 4;
        x += drawRun(painter, x, baseline, chip.value, dense::painterFont(painter, 8, QFont::Bold), chip.colour) + 10;
    }
    painter.setFont(base);
    return x;
}

int CorrelatedMarketsWindow::paintContext(QPainter& painter, int y0, int cw)
{
    const UiPalette& palette = uiPalette();
    const QFont base = painter.font();
    int up = 0;
    int down = 0;
    const MarketRow* lead = nullptr;
    const MarketRow* lag = nullptr;
    // Both tables are searched because buildComplex leaves a sector fund out of sectors_ when the
    // complex already lists it.
    for (const std::vector<MarketRow>* rows : {&complex_, &sectors_}) {
        for (const MarketRow& row : *rows) {
            if (!row.hasChange || !correlatedSectorSymbols().contains(row.symbol))
                continue;
            (row.change >= 0 ? up : down) += 1;
            // Strict comparisons keep the first row on a tie. With a single sector quoted, or all
            // of them equal, lead and lag are the same row and the LAG chip is left out.
            if (!lead || row.change > lead->change)
                lead = &row;
            if (!lag || row.change < lag->change)
                lag = &row;
        }
    }
    struct Chip {
        const char* label;
        QString value;
        QColor colour;
    };
    std::vector<Chip> chips;
    if (dollar_.last > 0 && dollar_.hasChange)
        chips.push_back({"USD",
                         QStringLiteral("%1 %2").arg(QString::number(dollar_.last, 'f', 2),
                                                     signedText("%+.2f%%", dollar_.change)),
                         signColour(dollar_.change)});
    if (up + down >= 1)
        chips.push_back({"SECTORS", QStringLiteral("%1↑ %2↓").arg(QString::number(up), QString::number(down)),
                         up < down ? palette.negative : palette.positive});
    const auto mover = [](const MarketRow* row) {
        return QStringLiteral("%1 %2").arg(row->symbol, signedText("%+.2f%%", row->change));
    };
    if (lead)
        chips.push_back({"LEAD", mover(lead), palette.positive});
    if (lag && lag != lead)
        chips.push_back({"LAG", mover(lag), palette.negative});
    if (anchor_.hasChange) {
        int total = 0;
        int agreeing = 0;
        for (const MarketRow& row : complex_) {
            if (!row.hasChange)
                continue;
            ++total;
            // A row agrees when it moved to the same side as the anchor, with 0 counting as up.
            // Two of five agreeing gives 4 < 5 and the accent colour; two of four does not.
            agreeing += (row.change >= 0) == (anchor_.change >= 0) ? 1 : 0;
        }
        if (total > 0)
            chips.push_back({"CONFIRM", QStringLiteral("%1/%2").arg(QString::number(agreeing), QString::number(total)),
                             2 * agreeing < total ? palette.accent : palette.textPrimary});
    }
    // A chip that would pass the panel's edge starts the next line, so every chip reads whole.
    const QFont labelFont = dense::painterFont(painter, 8, QFont::Normal);
    const QFont valueFont = dense::painterFont(painter, 8, QFont::Bold);
    // The first context line sits 31 below y0, under the headline whose baseline is at y0 + 14.
    int baseline = y0 + 20 + 11;
    int lines = 1;
    int x = 10;
    for (const Chip& chip : chips) {
        if (chip.value.isEmpty())
            continue;
        const QString label = translateUtf8(chip.label);
        const int width = QFontMetrics(labelFont).horizontalAdvance(label) + 4 + QFontMetrics(valueFont).horizontalAdvance(chip.value);
        // The extra 8 is the room for the dot drawn between chips. With cw = 410 the edge is at
        // 420, so a chip 115 wide after x = 300 would end at 423 and wraps. A chip at the start of
        // a line is drawn however wide it is, which avoids leaving an empty line.
        if (x > 10 && x + 8 + width > 10 + cw) {
            baseline += kContextLineStep;
            ++lines;
            x = 10;
        }
        if (x > 10) {
            drawRun(painter, x, baseline, QStringLiteral("·"), labelFont, palette.textDim);
            x += 8;
        }
        x += drawRun(painter, x, baseline, label, labelFont, palette.textMuted) + 4;
        x += drawRun(painter, x, baseline, chip.value, valueFont, chip.colour) + 6;
    }
    painter.setFont(base);
    // Three lines return 28, which paintContent adds to the top of the table so that the rows move
    // down and are not drawn over.
    return (lines - 1) * kContextLineStep;
}

void CorrelatedMarketsWindow::paintMatrix(QPainter& painter, int& y, int cw, int height)
{
    const UiPalette& palette = uiPalette();
    const QFont small = dense::painterFont(painter, 8, QFont::Normal);
    const int n = int(matrixSymbols_.size());
    // The cells on and above the diagonal hold 0 pairs and cannot meet the threshold, so scanning
    // the whole square gives the same answer as scanning the filled half.
    const bool anyJoined = std::any_of(matrixCells_.begin(), matrixCells_.end(),
                                       [](const MatrixCell& cell) { return cell.pairs >= 30; });
    painter.setFont(small);
    if (!anyJoined) {
        painter.setPen(palette.textDim);
        drawText(painter, QRect(10, y, cw, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("builds after ~30 min of shared 1m history")));
        y += 18;
        return;
    }
    // The 52 is the room for row names, which puts the first cell at x = 62. With cw = 410 and n =
    // 7 the share is 358 / 6 = 59, capped at 56. The inner maximum prevents a division by zero for
    // a single symbol.
    const int w = std::min((cw - 52) / std::max(n - 1, 1), 56);
    painter.setPen(palette.textMuted);
    // Just the half below the diagonal is shown, so the last symbol needs no column and the first,
    // in the loop below, no row.
    for (int j = 0; j < n - 1; ++j)
        drawText(painter, QRect(62 + j * w, y, w - 2, kMatrixRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         crossMarketSeedSymbol(matrixSymbols_[j]));
    y += kMatrixRowHeight;
    // y is the caller's variable, moved down row by row; a row that would reach into the footer's
    // space ends the loop.
    for (int i = 1; i < n && height - kFooterReserve >= y + kMatrixRowHeight; ++i, y += kMatrixRowHeight) {
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(10, y, 48, kMatrixRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         crossMarketSeedSymbol(matrixSymbols_[i]));
        for (int j = 0; j < i; ++j) {
            // The same i * n + j layout that recompute fills; matrixSymbols_ and matrixCells_ must
            // be replaced together for the index to hold.
            const MatrixCell& cell = matrixCells_[size_t(i * n + j)];
            const QRect box(62 + j * w, y, w - 2, kMatrixRowHeight);
            const QRect text = box.adjusted(0, 0, -3, 0);
            if (cell.pairs < 30) {
                painter.setPen(palette.textDim);
                drawText(painter, text, Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8("—"));
                continue;
            }
            // Maps -1..1 onto 0..1: a correlation of 0 lands at 0.5 and +0.4 at 0.7. The clamp
            // holds back values that rounding pushes just past 1.
            dense::fillHeatCell(painter, box, std::clamp(cell.correlation, -1.0, 1.0) * 0.5 + 0.5);
            // Set again after the fill, so the number does not depend on the font and pen the fill
            // leaves behind.
            painter.setFont(small);
            painter.setPen(palette.textPrimary);
            drawText(painter, text, Qt::AlignRight | Qt::AlignVCenter, signedText("%+.2f", cell.correlation));
        }
    }
}

void CorrelatedMarketsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    // Read once, so the status pill and every row's flash are judged at the same moment.
    const std::int64_t nowMs = now();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    const dense::ColoredText status = panelStatusPill(lastQuotesMs_, errorText_.isEmpty(), errorText_, nowMs);
    const int headerHeight =
        dense::drawPanelHeader(painter, rect.width(), translate(QStringLiteral("CORRELATED MARKETS — %1")).arg(activeSymbol_),
                               status.text, status.color, QString(), true);
    const int y0 = headerHeight + 2;
    const int cw = rect.width() - 20;
    const int height = rect.height();
    if (complex_.empty() && sectors_.empty()) {
        dense::drawTranslatedEmptyState(painter, QRect(16, headerHeight, rect.width() - 32, height - headerHeight),
                                        translate(QStringLiteral("No complex mapped for %1")).arg(activeSymbol_));
        return;
    }
    paintHeadline(painter, y0, cw);
    const int moreContext = paintContext(painter, y0, cw);

    // With one context line the rule lies at y0 + 35, with three at y0 + 63. From here on y is the
    // running top of whatever is drawn next.
    int y = y0 + 35 + moreContext;
    QColor rule = palette.textDim;
    rule.setAlpha(70);
    painter.fillRect(QRect(10, y, cw, 1), rule);
    y += 3;

    const bool showRange = cw >= 460;
    const bool showVolume = cw >= 500;
    // The price column takes what the fixed ones leave: 60 + 74 + 66 + 44 + 40 + 40 = 324, plus 38
    // and 58 for the optional two. At cw = 410 that is 86, at 500 it is 80. A column added or
    // resized must be worked into this sum, or the table no longer ends at the right margin.
    std::vector<Column> columns{{"SYM", 60}, {"Last", cw - 324 - (showRange ? 38 : 0) - (showVolume ? 58 : 0)},
                                {"Δ%", 74},  {"REL", 66}};
    if (showRange)
        columns.push_back({"R%", 38});
    columns.push_back({"RVOL", 44});
    if (showVolume)
        columns.push_back({"VOL", 58});
    columns.push_back({"r", 40});
    columns.push_back({"r30", 40});
    int x = 10;
    for (Column& column : columns) {
        column.x = x;
        x += column.width;
    }
    // Gives null for R% and VOL when the panel is too narrow for them, so those two are tested
    // before use. The other labels are in the list at any width and are dereferenced directly.
    const auto columnOf = [&](const char* label) -> const Column* {
        for (const Column& column : columns) {
            if (qstrcmp(column.label, label) == 0)
                return &column;
        }
        return nullptr;
    };
    const QFont base = painter.font();
    const QFont small = dense::painterFont(painter, 8, QFont::Normal);
    const QFont smallBold = dense::painterFont(painter, 8, QFont::Bold);
    const QFont body = dense::painterFont(painter, 9, QFont::Normal);
    painter.setFont(smallBold);
    painter.setPen(palette.accentPressed);
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        const QString label = translateUtf8(column.label);
        // Shifting the heading left by 3 makes its right edge match the cells below, which are 3
        // narrower than their column.
        if (i == 0)
            drawText(painter, QRect(column.x, y, column.width, 15), Qt::AlignLeft | Qt::AlignVCenter, label);
        else
            drawText(painter, QRect(column.x - 3, y, column.width, 15), Qt::AlignRight | Qt::AlignVCenter, label);
    }
    y += 15;

    TableMaxima maxima;
    const QFontMetrics bodyMetrics(body);
    // Measured over every row before any is painted, including rows that will not fit, so the
    // scale does not change with the panel's height.
    for (const std::vector<MarketRow>* rows : {&complex_, &sectors_}) {
        for (const MarketRow& row : *rows) {
            if (row.hasChange) {
                maxima.change = std::max(maxima.change, std::abs(row.change));
                if (anchor_.hasChange)
                    maxima.relative = std::max(maxima.relative, std::abs(row.change - anchor_.change));
            }
            maxima.volume = std::max(maxima.volume, row.volume);
            const QString price = priceText(row.last);
            // Prices are measured in two parts around the point: for 5123.50 and 1.2500 the widest
            // parts are "5123" and ".2500". A dash has no point and counts as whole-number width.
            const qsizetype dot = price.indexOf(u'.');
            maxima.intWidth = std::max(maxima.intWidth, bodyMetrics.horizontalAdvance(dot < 0 ? price : price.left(dot)));
            maxima.fracWidth = std::max(maxima.fracWidth, dot < 0 ? 0 : bodyMetrics.horizontalAdvance(price.mid(dot)));
        }
    }

    bool flashing = false;
    int k = 0;
    const QString dash = QString::fromUtf8("—");
    const auto paintRow = [&](const MarketRow& row) {
        // A skipped row does not move y, so once one row fails to fit, the rows after it in that
        // table are skipped as well.
        if (height - kFooterReserve < y + kTableRowHeight)
            return;
        // The call stands left of ||, so it runs for every row even when an earlier one is already
        // flashing; swapped round, later rows would lose their painting. The counter goes up once
        // per row drawn and continues from the complex into the sectors.
        flashing = dense::paintFlashRow(painter, QRect(10, y, cw, kTableRowHeight), k++, row.flashUntilMs,
                                        row.tickDirection, nowMs) ||
                   flashing;
        // These helpers read y by reference and so follow the row being painted.
        const auto cell = [&](const Column& column) { return QRect(column.x, y, column.width - 3, kTableRowHeight); };
        const auto bar = [&](const Column& column) { return QRect(column.x, y + 2, column.width - 3, 14); };
        const auto text = [&](const Column& column, const QString& value, const QColor& colour, const QFont& font) {
            painter.setFont(font);
            painter.setPen(colour);
            drawText(painter, cell(column), Qt::AlignRight | Qt::AlignVCenter, value);
        };
        // A row that knows its price from quotes alone is muted until its first print.
        const QColor nameColour = row.live ? palette.textPrimary : palette.textMuted;
        painter.setFont(body);
        painter.setPen(nameColour);
        drawText(painter, QRect(columns[0].x, y, columns[0].width - 4, kTableRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         row.symbol);
        const Column& last = columns[1];
        if (row.last > 0) {
            painter.setFont(body);
            dense::drawSignedNumber(painter, cell(last), priceText(row.last), maxima.intWidth, maxima.fracWidth,
                                    nameColour);
        } else {
            text(last, dash, palette.textDim, body);
        }
        const Column& change = *columnOf("Δ%");
        if (row.hasChange) {
            // Bars are relative to the largest move in either table: with a maximum of 2%, a row
            // at -1% passes -0.5. When every change is 0 the bar is left out, which avoids 0 / 0.
            if (maxima.change > 0)
                dense::fillSignedBar(painter, bar(change), row.change / maxima.change);
            text(change, signedText("%+.2f%%", row.change), signColour(row.change), body);
        } else {
            text(change, dash, palette.textDim, body);
        }
        const Column& relative = *columnOf("REL");
        if (row.hasChange && anchor_.hasChange) {
            // Percentage points ahead of the active symbol: a row at +1.5% against an anchor at
            // +0.5% shows +1.00. Hence no percent sign.
            const double rel = row.change - anchor_.change;
            if (maxima.relative > 0)
                dense::fillSignedBar(painter, bar(relative), rel / maxima.relative);
            text(relative, signedText("%+.2f", rel), signColour(rel), body);
        } else {
            text(relative, dash, palette.textDim, body);
        }
        if (const Column* range = columnOf("R%")) {
            if (row.last > 0 && row.low > 0 && row.low < row.high) {
                long long p = std::llround((row.last - row.low) / (row.high - row.low) * 100);
                // Kept within 0..100 because prints move the last price while high and low come
                // from quotes, so a fresh price can lie outside the quoted range. The ends of the
                // range, below 16 and above 84, are drawn brighter.
                p = p < 1 ? 0 : std::min(p, 100LL);
                text(*range, QString::number(p), p < 16 || p > 84 ? palette.textPrimary : palette.textMuted, body);
            } else {
                text(*range, dash, palette.textDim, body);
            }
        }
        const Column& rvol = *columnOf("RVOL");
        if (row.volume > 0 && row.avgVolume > 0) {
            const double q = row.volume / row.avgVolume;
            const QString shown = QString::number(q, 'f', 1);
            // The colour follows the number as displayed: a ratio of 2.96 shows as 3.0 and gets
            // the accent colour, so two cells reading 3.0 look alike.
            const double rounded = shown.toDouble();
            text(rvol, shown, rounded >= 3 ? palette.accent : rounded >= 1.5 ? palette.textPrimary : palette.textMuted,
                 body);
        } else {
            text(rvol, dash, palette.textDim, body);
        }
        if (const Column* volume = columnOf("VOL")) {
            if (row.volume > 0) {
                if (maxima.volume > 0)
                    dense::fillBarFraction(painter, bar(*volume), row.volume / maxima.volume, palette.textMuted);
                text(*volume, dense::formatCount(row.volume), palette.textMuted, body);
            } else {
                text(*volume, dash, palette.textDim, body);
            }
        }
        const Column& corr = *columnOf("r");
        if (row.pairs2h >= 30)
            text(corr, signedText("%+.2f", row.corr2h), correlationColour(row.corr2h), body);
        else
            text(corr, dash, palette.textDim, body);
        const Column& corr30 = *columnOf("r30");
        if (row.pairs30m >= 24) {
            // Flags a short-term break from the longer relation: +0.80 over 2 h against +0.40 over
            // 30 min differ by 0.40 and turn the cell to the accent colour. The 2 h value must
            // itself have enough pairs to be compared with.
            const bool diverging = row.pairs2h >= 30 && std::abs(row.corr30m - row.corr2h) >= 0.35;
            text(corr30, signedText("%+.2f", row.corr30m), diverging ? palette.accent : correlationColour(row.corr30m),
                 body);
        } else {
            text(corr30, dash, palette.textDim, body);
        }
        y += kTableRowHeight;
    };

    if (!complex_.empty()) {
        y = dense::drawSectionHeader(painter, 10, y, cw, QStringLiteral("CORRELATED COMPLEX"), 15) + 1;
        for (const MarketRow& row : complex_)
            paintRow(row);
    }
    if (!sectors_.empty() && height - kFooterReserve >= y + 34) {
        y = dense::drawSectionHeader(painter, 10, y + 2, cw, QStringLiteral("S&P SECTORS · by day move"), 15) + 1;
        // A copy is sorted because rowsBySymbol_ holds positions in sectors_; sorting the member
        // itself would send prints to the wrong rows.
        std::vector<MarketRow> sorted = sectors_;
        std::sort(sorted.begin(), sorted.end(), [](const MarketRow& a, const MarketRow& b) {
            // Rows without a change go last, since their stored 0 is no real move. Equal changes
            // fall back to the symbol, so rows do not swap places between repaints.
            if (a.hasChange != b.hasChange)
                return a.hasChange;
            if (a.hasChange && a.change != b.change)
                return a.change > b.change;
            return a.symbol < b.symbol;
        });
        for (const MarketRow& row : sorted)
            paintRow(row);
    }
    const int n = int(matrixSymbols_.size());
    // Needs room for the whole matrix: the section header takes 18, then n lines of 14 cover one
    // heading line and n - 1 rows. With n = 7 that is 98 + 21 = 119 above the footer's space; with
    // less, the section is left out.
    if (n >= 2 && !matrixCells_.empty() && height - kFooterReserve >= n * kMatrixRowHeight + y + 21) {
        y = dense::drawSectionHeader(painter, 10, y + 2, cw, QStringLiteral("CORRELATION MATRIX · 1m returns · 2h"), 15) + 1;
        paintMatrix(painter, y, cw, height);
    }
    // Stopped from the paint itself, since only here is it known that no drawn row still flashes.
    // The next matching print on a visible panel starts it again.
    if (!flashing && flashTimer_->isActive())
        flashTimer_->stop();

    // The best count of any row, so the footer's progress note follows the row closest to being
    // ready.
    int best2h = 0;
    int best30m = 0;
    for (const std::vector<MarketRow>* rows : {&complex_, &sectors_}) {
        for (const MarketRow& row : *rows) {
            best2h = std::max(best2h, int(row.pairs2h));
            best30m = std::max(best30m, int(row.pairs30m));
        }
    }
    // The note stays until both counts are reached. With 12 pairs so far it reads "r 12/30 joined
    // min, r30 12/24", which explains the dashes in the last two columns.
    const QString note = best2h < 30 || best30m < 24
                             ? translate(QStringLiteral(" — r %1/%2 joined min, r30 %3/%4"))
                                   .arg(QString::number(best2h), QStringLiteral("30"), QString::number(best30m),
                                        QStringLiteral("24"))
                             : QString();
    const QString caption =
        translate(QStringLiteral("Δ% prev close · REL vs %1 · R% in day range · RVOL vs 3m avg · r 2h / r30 30m, 1m "
                                 "returns%2"))
            .arg(activeSymbol_, note);
    dense::drawLegendFooter(painter, rect, caption,
                            {{translate(QStringLiteral("outperforming")), palette.positive},
                             {translate(QStringLiteral("lagging")), palette.negative}},
                            true);
    // The row painters leave their own fonts set, so the one saved before the table is put back.
    painter.setFont(base);
}

} // namespace veltrane
