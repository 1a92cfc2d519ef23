// A widget that paints into a raster surface of its own size and copies that to the screen.
#pragma once

#include <QImage>
#include <QWidget>

namespace veltrane {

class RasterSurfaceWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Makes a surface of the widget's new size; none while it has no area.
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Paints the whole surface; called only while there is one.
    virtual void paintSurface() = 0;

    QImage surface;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
};

} // namespace veltrane
