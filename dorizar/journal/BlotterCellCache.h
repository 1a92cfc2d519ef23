// The blotter's cells look the same from one paint to the next: each distinct look (text,
// font, colours, state, size) is drawn once into an image and blitted after that.
#pragma once

#include <QByteArray>
#include <QCache>
#include <QFont>
#include <QImage>
#include <QString>

#include <functional>

class QPainter;
class QStyleOptionViewItem;

namespace veltrane {

class BlotterCellCache {
public:
    // option is the cell's fully initialised option; extraKey whatever else the drawing reads.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QByteArray& extraKey,
               const std::function<void(QPainter*)>& draw);
    void clear();

private:
    QCache<QByteArray, QImage> images_{8 * 1024 * 1024};
    QFont lastFont_;
    QByteArray lastFontKey_;
    QString styleSheets_[2];
    const void* style_ = nullptr;

    bool cacheable(const QPainter* painter, const QStyleOptionViewItem& option) const;
    void dropOnStyleChange(const QStyleOptionViewItem& option);
};

} // namespace veltrane
