// A painted picture taken apart: paintContent goes into a QPicture, which is replayed on a
// device whose engine keeps each text with its pen and font and each filled rectangle with
// its brush, and draws nothing.
#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QTextItem>

#include <functional>
#include <vector>

namespace veltrane::testing_support {

struct PaintedText {
    QString text;
    QPointF at;  // baseline start
    QColor pen;
    QFont font;
};

struct PaintedRect {
    QRectF rect;
    QColor brush;
};

// Declares all paint engine features, so drawing calls arrive with coordinates still untransformed
// and the engine maps them itself.
class RecordingPaintEngine : public QPaintEngine {
public:
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only the parts marked dirty are valid in the state handed in, so each is copied when it
    // changes and kept for the drawing calls that follow.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            pen = state.pen().color();
        if (state.state() & DirtyBrush)
            brush = state.brush();
        if (state.state() & DirtyFont)
            font = state.font();
        if (state.state() & DirtyTransform)
            transform = state.transform();
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        texts.push_back({item.text(), transform.map(at), pen, item.font()});
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            // A rectangle drawn without a brush is only an outline and is not kept as a fill.
            if (brush.style() != Qt::NoBrush)
                fills.push_back({transform.mapRect(rects[i]), brush.color()});
        }
    }
    void drawRects(const QRect* rects, int count) override
    {
        // Each integer rectangle goes through the QRectF overload, so both kinds share the same
        // brush test and mapping.
        for (int i = 0; i < count; ++i)
            drawRects(std::vector<QRectF>{QRectF(rects[i])}.data(), 1);
    }
    // Shapes arriving through these calls leave no record, so a filled path or polygon does not
    // show up in fills.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawLines(const QLineF*, int) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<PaintedText> texts;
    std::vector<PaintedRect> fills;

private:
    QColor pen;
    QBrush brush;
    QFont font;
    QTransform transform;
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    // The engine is mutable because Qt asks for it through a const paintEngine(), yet recording
    // changes it.
    RecordingPaintEngine& engine() const { return engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            // At 96 dots per inch 960 pixels are 10 inches, or 254 mm; a width of 900 gives 238
            // after integer division.
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize size_;
    mutable RecordingPaintEngine engine_;
};

struct PaintRecord {
    std::vector<PaintedText> texts;
    std::vector<PaintedRect> fills;

    // Returns the first exact match in drawing order, or null. The pointer refers into texts, so
    // it holds only while this record lives and the vector is unchanged.
    const PaintedText* text(const QString& wanted) const
    {
        for (const PaintedText& item : texts)
            if (item.text == wanted)
                return &item;
        return nullptr;
    }
    bool has(const QString& wanted) const { return text(wanted) != nullptr; }
    int count(const QString& wanted) const
    {
        int n = 0;
        for (const PaintedText& item : texts)
            n += item.text == wanted ? 1 : 0;
        return n;
    }
};

// `paint` draws into a QPicture the size of `size`; the picture is replayed and recorded.
inline PaintRecord recordPaint(QSize size, const std::function<void(QPainter&, const QRect&)>& paint)
{
    // The inner scopes end each painter in turn: recording must be finished before the picture is
    // played, and the replay before the engine's lists are read.
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // A picture has no widget to take a font from, so the application font is set before
        // `paint` runs.
        painter.setFont(QApplication::font());
        paint(painter, QRect(QPoint(0, 0), size));
    }
    RecordingDevice device(size);
    {
        QPainter replay(&device);
        picture.play(&replay);
    }
    // The lists are copied out because the engine goes away with the local device.
    return {device.engine().texts, device.engine().fills};
}

} // namespace veltrane::testing_support
