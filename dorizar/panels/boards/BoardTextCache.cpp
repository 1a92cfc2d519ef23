/*
 * Hands out one entry for each mix of font, device dpi and elide width; the entry lays a string
 * out on first use and later draws the stored layout at a position worked out from whole-pixel
 * metrics. The painter's own font is read when an entry is created and plays no part in the
 * lookup, so set the font on the painter before asking. References to entries and texts last only
 * until the next clearing.
 */
#include "panels/boards/BoardTextCache.h"

#include "ui/PaintedText.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>

namespace veltrane {
namespace {

// Prices move with every reply, so a font's texts are dropped once this many pile up.
constexpr qsizetype kBoardTextsPerFont = 4096;
constexpr std::size_t kBoardTextFonts = 16;

} // namespace

BoardTextFont::BoardTextFont(const QFont& font, const QFont& painterFont, int dpi, int elideWidth)
    : font_(font), dpi_(dpi), elideWidth_(elideWidth), metrics_(font), height_(metrics_.height()),
      ascentPixels_(metrics_.ascent()), ascent_(QFontMetricsF(painterFont).ascent())
{
}

const BoardShapedText& BoardTextFont::text(const QString& text)
{
    const auto found = texts_.constFind(text);
    if (found != texts_.constEnd())
        return *found;
    // Clearing comes before the insert, so the returned entry survives, but references from
    // earlier calls do not.
    if (texts_.size() >= kBoardTextsPerFont)
        texts_.clear();
    BoardShapedText entry;
    entry.shown = elideWidth_ < 0 || metrics_.horizontalAdvance(text) <= elideWidth_
                      ? text
                      : metrics_.elidedText(text, Qt::ElideRight, elideWidth_);
    // Measured on the elided text, so right and centre alignment use the width really drawn.
    entry.advance = metrics_.horizontalAdvance(entry.shown);
    setStaticText(entry.shaped, entry.shown);
    entry.shaped.setTextFormat(Qt::PlainText);
    entry.shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    return *texts_.insert(text, std::move(entry));
}

void BoardTextFont::draw(QPainter& painter, const QRect& rect, Qt::Alignment align, const QString& text)
{
    const BoardShapedText& entry = this->text(text);
    // For a rect at top 100 and 18 high, with font height 14 and ascent 11, the baseline is 100 +
    // 2 + 11 = 113.
    const int baseline = rect.top() + (rect.height() - height_) / 2 + ascentPixels_;
    int x = rect.left();
    if (align & (Qt::AlignRight | Qt::AlignHCenter))
        x = (align & Qt::AlignRight) ? rect.left() + rect.width() - entry.advance
                                     : rect.left() + (rect.width() - entry.advance) / 2;
    // A static text is placed by its top left; its first line sits one font ascent below.
    drawStaticText(painter, QPointF(x, baseline - ascent_), entry.shaped);
}

BoardTextFont& BoardTextCache::forFont(const QPainter& painter, const QFont& font, int elideWidth)
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    for (const auto& entry : fonts_) {
        if (entry->matches(font, dpi, elideWidth))
            return *entry;
    }
    // The vector holds pointers, so an entry keeps its address when the vector grows.
    return *fonts_.emplace_back(std::make_unique<BoardTextFont>(font, painter.font(), dpi, elideWidth));
}

void BoardTextCache::trim()
{
    if (fonts_.size() > kBoardTextFonts)
        fonts_.clear();
}

} // namespace veltrane
