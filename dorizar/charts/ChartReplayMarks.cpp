/*
 * Keeps a film's fills and moves beside one clock and paints only the marks that clock has
 * reached. The setters recount the revealed marks, and setClock() reports whether the count
 * changed, so an owner can skip a repaint. Both paint methods test each mark's time against the
 * clock again and place it through the frame's time mapping, so what they draw follows from the
 * held lists, the clock and the frame.
 */
#include "charts/ChartReplayMarks.h"

#include "ui/ArgbColor.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltrane {

namespace {

constexpr float kFilmQtyFontSize = 8.5f;

// Too small a plot to place a mark on.
bool plotTooSmall(const ChartPlotGeometry& plot)
{
    return plot.height <= 0 || plot.width <= 1;
}

} // namespace

SkFont filmMarkFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    return font;
}

QPolygonF filmTriangle(float x, float y, bool buy, float halfBase, float height)
{
    // For a buy at y 100 with height 10.2 the tip is at 103 and the base at 110.2; for a sell they
    // are at 97 and 89.8, so the tip stays 3 pixels off the price.
    const float apex = buy ? y + 3 : y - 3;
    const float base = buy ? y + height : y - height;
    return QPolygonF{QPointF(x, apex), QPointF(x - halfBase, base), QPointF(x + halfBase, base)};
}

void ChartReplayMarks::setFills(const QList<FilmFill>& fills)
{
    QList<FilmFill> kept;
    for (const FilmFill& fill : fills) {
        if (std::isfinite(fill.price))
            kept.append(fill);
    }
    // Compared after the filter, so a list that differs only by fills without a finite price keeps
    // its track id.
    if (kept != fills_)
        ++ghostTrackId_;
    fills_ = std::move(kept);
    revealed_ = countRevealed();
}

void ChartReplayMarks::setMoves(const QList<FilmMark>& moves)
{
    moves_ = moves;
    revealed_ = countRevealed();
}

bool ChartReplayMarks::setClock(qint64 ms)
{
    clockMs_ = ms;
    const int revealed = countRevealed();
    // Comparing counts is enough: with the lists unchanged, a later clock reveals the same marks
    // plus possibly more, so an equal count means the same marks.
    if (revealed == revealed_)
        return false;
    revealed_ = revealed;
    return true;
}

int ChartReplayMarks::countRevealed() const
{
    const qint64 clock = clockMs_;
    const auto fills = std::count_if(fills_.cbegin(), fills_.cend(),
                                     [clock](const FilmFill& fill) { return fill.tMs <= clock; });
    const auto moves = std::count_if(moves_.cbegin(), moves_.cend(),
                                     [clock](const FilmMark& mark) { return mark.tMs <= clock; });
    return int(fills + moves);
}

void ChartReplayMarks::paintFills(QPainter& painter, const Frame& frame) const
{
    if (fills_.isEmpty() || plotTooSmall(frame.plot))
        return;
    const float top = frame.plot.top + 4;
    const float bottom = frame.plot.top + frame.plot.height - 4;
    const SkFont font = filmMarkFont(kFilmQtyFontSize);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const FilmFill& fill : fills_) {
        if (fill.tMs > clockMs_)
            continue;
        const float x = frame.timeToX(fill.tMs);
        if (std::isnan(x))
            continue;
        // A price outside the visible range pins its triangle 4 pixels inside the plot's edge
        // instead of hiding the fill.
        const float y = std::clamp(frame.viewport.priceToY(fill.price), top, bottom);
        const QColor colour = QColor::fromRgba(withAlpha(fill.isBuy ? frame.theme.up : frame.theme.down, 0x66));
        painter.setPen(QPen(colour, 1.2));
        painter.drawPolygon(filmTriangle(x, y, fill.isBuy, 4.5f, 10.2f));
        if (fill.qty <= 1)
            continue;
        char text[16];
        const int length = std::snprintf(text, sizeof text, "%d", fill.qty);
        const float width = measureSkText(font, text, size_t(std::max(length, 0)));
        // The baseline lies past the triangle's base, which is 10.2 pixels from y: 9 pixels below
        // it for a buy, 3 above it for a sell.
        drawSkText(&painter, text, x - width / 2, fill.isBuy ? y + 19.2f : y - 13.2f, font, colour);
    }
    painter.restore();
}

void ChartReplayMarks::paintMoves(QPainter& painter, const Frame& frame) const
{
    if (moves_.isEmpty() || plotTooSmall(frame.plot))
        return;
    const float top = frame.plot.top;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const FilmMark& mark : moves_) {
        if (mark.tMs > clockMs_)
            continue;
        const float x = frame.timeToX(mark.tMs);
        if (std::isnan(x))
            continue;
        const uint32_t colour = mark.kind == 1   ? frame.theme.up
                                : mark.kind == 2 ? frame.theme.down
                                : mark.kind == 3 ? frame.theme.fgMuted
                                                 : frame.theme.accent;
        // The stem starts at 12, just under the dot, which is centred at 9 with radius 2.6.
        painter.setPen(QPen(QColor::fromRgba(withAlpha(colour, 0x55)), 1.2));
        painter.drawLine(QPointF(x, top + 12), QPointF(x, top + 21));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(withAlpha(colour, 0xCC)));
        painter.drawEllipse(QPointF(x, top + 9), 2.6, 2.6);
    }
    painter.restore();
}

} // namespace veltrane
