#include "journal/BlotterCellCache.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <cstring>

namespace veltrane {

namespace {

template <typename T>
void blotterCacheAppend(QByteArray& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

} // namespace

bool BlotterCellCache::cacheable(const QPainter* painter, const QStyleOptionViewItem& option) const
{
    const QTransform& transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != qRound(transform.dx())
        || transform.dy() != qRound(transform.dy()))
        return false;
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
    if (!(option.font == lastFont_) || lastFontKey_.isEmpty()) {
        lastFont_ = option.font;
        lastFontKey_ = option.font.key().toUtf8();
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    QByteArray key;
    key.reserve(256);
    blotterCacheAppend(key, option.rect.width());
    blotterCacheAppend(key, option.rect.height());
    blotterCacheAppend(key, ratio);
    blotterCacheAppend(key, int(option.state));
    blotterCacheAppend(key, int(option.features));
    blotterCacheAppend(key, int(option.displayAlignment));
    blotterCacheAppend(key, int(option.textElideMode));
    blotterCacheAppend(key, int(option.direction));
    blotterCacheAppend(key, int(option.viewItemPosition));
    blotterCacheAppend(key, int(option.showDecorationSelected));
    blotterCacheAppend(key, option.backgroundBrush.style() == Qt::NoBrush ? QRgb(0) : option.backgroundBrush.color().rgba());
    blotterCacheAppend(key, int(option.backgroundBrush.style()));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText, QPalette::Highlight,
                                               QPalette::Base, QPalette::AlternateBase, QPalette::Window,
                                               QPalette::WindowText, QPalette::Mid, QPalette::Shadow})
            blotterCacheAppend(key, option.palette.color(group, role).rgba());
    blotterCacheAppend(key, int(lastFontKey_.size()));
    key.append(lastFontKey_);
    blotterCacheAppend(key, int(option.text.size()));
    key.append(reinterpret_cast<const char*>(option.text.constData()), option.text.size() * int(sizeof(QChar)));
    key.append(extraKey);

    const QImage* image = images_.object(key);
    if (!image) {
        auto* drawn = new QImage((QSizeF(option.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        drawn->setDevicePixelRatio(ratio);
        drawn->fill(Qt::transparent);
        {
            QPainter cell(drawn);
            cell.setRenderHints(painter->renderHints());
            cell.setFont(painter->font());
            cell.setPen(painter->pen());
            cell.setBrush(painter->brush());
            cell.translate(-option.rect.topLeft());
            draw(&cell);
        }
        const qsizetype cost = drawn->sizeInBytes();
        images_.insert(key, drawn, cost);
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
