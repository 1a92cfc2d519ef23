/*
 * Draws a table cell once into an image and copies that image for later paints that look the same.
 * Each paint first checks that a copied image would match direct drawing, then drops old images if
 * the style changed, then builds a byte key from what affects the look and searches the cache. On
 * a miss the caller's draw function runs against a new image; where caching is not possible it
 * runs straight on the view's painter.
 */
#include "journal/BlotterCellCache.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <cstring>
#include <iterator>

namespace veltrane {

bool BlotterCellCache::cacheable(const QPainter* painter, const QStyleOptionViewItem& option) const
{
    const QTransform& transform = painter->deviceTransform();
    // Only whole-pixel shifts pass: scaling, rotation or an offset such as 10.5 would resample the
    // image and blur the text.
    if (transform.type() > QTransform::TxTranslate || transform.dx() != qRound(transform.dx())
        || transform.dy() != qRound(transform.dy()))
        return false;
    // Icons and check marks are not part of the key, and a gradient, pattern or texture cannot be
    // told apart by the style and colour stored there. An empty rectangle would give an image with
    // no pixels.
    if (!option.icon.isNull() || (option.features & QStyleOptionViewItem::HasCheckIndicator)
        || option.backgroundBrush.style() > Qt::SolidPattern || option.rect.isEmpty())
        return false;
    return painter->opacity() == 1.0;
}

void BlotterCellCache::dropOnStyleChange(const QStyleOptionViewItem& option)
{
    // A new style or style sheet draws cells differently under the same options.
    const QString appSheet = qApp ? qApp->styleSheet() : QString();
    const QString widgetSheet = option.widget ? option.widget->styleSheet() : QString();
    const void* style = option.widget ? static_cast<const void*>(option.widget->style()) : nullptr;
    // Compared by address and by sheet text; a match on all three keeps the images.
    if (style == style_ && appSheet == styleSheets_[0] && widgetSheet == styleSheets_[1])
        return;
    images_.clear();
    style_ = style;
    styleSheets_[0] = appSheet;
    styleSheets_[1] = widgetSheet;
}

void BlotterCellCache::paint(QPainter* painter, const QStyleOptionViewItem& option, const QByteArray& extraKey,
                             const std::function<void(QPainter*)>& draw)
{
    if (!cacheable(painter, option)) {
        draw(painter);
        return;
    }
    dropOnStyleChange(option);
    // Building a font's key string costs more than comparing fonts, and neighbouring cells often
    // share one, so the last string is reused.
    if (!(option.font == lastFont_) || lastFontKey_.isEmpty()) {
        lastFont_ = option.font;
        lastFontKey_ = option.font.key().toUtf8();
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // The fixed part of the key in one block, then the font, the text and the caller's part.
    constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    constexpr QPalette::ColorRole kRoles[] = {QPalette::Text,          QPalette::HighlightedText, QPalette::Highlight,
                                              QPalette::Base,          QPalette::AlternateBase,   QPalette::Window,
                                              QPalette::WindowText,    QPalette::Mid,             QPalette::Shadow};
    struct {
        int width, height;
        qreal ratio;
        int state, features, alignment, elide, direction, position, decorationSelected, brushStyle;
        QRgb brush;
        QRgb colours[std::size(kGroups) * std::size(kRoles)];
        int fontKeySize, textSize;
    } fixed;
    // The struct goes into the key as raw bytes, padding included. Without the zeroing, stray
    // padding would make equal cells miss.
    std::memset(&fixed, 0, sizeof(fixed));
    fixed.width = option.rect.width();
    fixed.height = option.rect.height();
    fixed.ratio = ratio;
    fixed.state = int(option.state);
    fixed.features = int(option.features);
    fixed.alignment = int(option.displayAlignment);
    fixed.elide = int(option.textElideMode);
    fixed.direction = int(option.direction);
    fixed.position = int(option.viewItemPosition);
    fixed.decorationSelected = int(option.showDecorationSelected);
    fixed.brushStyle = int(option.backgroundBrush.style());
    // Without a brush its colour paints nothing, so it is stored as 0 and cannot split equal looks
    // into separate images.
    fixed.brush = option.backgroundBrush.style() == Qt::NoBrush ? QRgb(0) : option.backgroundBrush.color().rgba();
    int slot = 0;
    for (const QPalette::ColorGroup group : kGroups)
        for (const QPalette::ColorRole role : kRoles)
            fixed.colours[slot++] = option.palette.color(group, role).rgba();
    // The two lengths mark where font and text end, so different splits of the same bytes cannot
    // give one key.
    fixed.fontKeySize = int(lastFontKey_.size());
    fixed.textSize = int(option.text.size());
    QByteArray key;
    key.reserve(qsizetype(sizeof(fixed)) + lastFontKey_.size() + option.text.size() * 2 + extraKey.size());
    key.append(reinterpret_cast<const char*>(&fixed), sizeof(fixed));
    key.append(lastFontKey_);
    key.append(reinterpret_cast<const char*>(option.text.constData()), option.text.size() * int(sizeof(QChar)));
    key.append(extraKey);

    const QImage* image = images_.object(key);
    if (!image) {
        // Sized in device pixels: a 120 × 24 cell at ratio 1.5 becomes 180 × 36, which at 4 bytes
        // a pixel is 25,920 bytes of the 8 MiB budget.
        auto* drawn = new QImage((QSizeF(option.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        drawn->setDevicePixelRatio(ratio);
        drawn->fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is stored and used. It takes over
            // the outer painter's settings, so draw starts from the same state in both cases.
            QPainter cell(drawn);
            cell.setRenderHints(painter->renderHints());
            cell.setFont(painter->font());
            cell.setPen(painter->pen());
            cell.setBrush(painter->brush());
            // Draw works in view coordinates; the shift moves a cell at (300, 48) to the image's
            // origin.
            cell.translate(-option.rect.topLeft());
            draw(&cell);
        }
        const qsizetype cost = drawn->sizeInBytes();
        images_.insert(key, drawn, cost);
        // QCache owns the image from the insert on and deletes it at once if its cost exceeds the
        // whole budget, so it is looked up again, and a null result means drawing directly.
        image = images_.object(key);
        if (!image) {
            draw(painter);
            return;
        }
    }
    painter->drawImage(option.rect.topLeft(), *image);
}

void BlotterCellCache::clear()
{
    images_.clear();
}

} // namespace veltrane
