// The frame a full render drew before its live pass (no crosshair, no orders): the live
// pass copies it back over the surface where it paints, instead of rendering the scene.
#pragma once

#include <QImage>
#include <QtGlobal>

class QRegion;

namespace veltrane {

// Guarantees: once kept, the frame is a copy of the surface it was taken from that no
// other image shares, so the surface painted on afterwards never changes it; it is kept in
// its own memory (or a spare's of the surface's layout) rather than a fresh image each time.
class ChartBaseFrame {
public:
    const QImage& image() const { return image_; }
    bool isNull() const { return image_.isNull(); }
    void clear() { image_ = QImage(); }

    // Copies `surface` as the base; `spare` (an image the pool touched for this surface)
    // is taken when the base's own memory has another layout.
    void keep(const QImage& surface, QImage& spare);
    // Copies the base back into `surface` over `region` (logical pixels at `dpr`), row by
    // row where both have one layout, else through a painter.
    void restoreInto(QImage& surface, const QRegion& region, qreal dpr) const;

private:
    QImage image_;
};

} // namespace veltrane
