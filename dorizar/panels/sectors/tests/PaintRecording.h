// What a panel paints, as records: its paint goes into a QPicture, which is replayed into a
// device whose engine keeps each text with its pen, each rectangle and ellipse with its
// brush and each line with its pen, all in panel coordinates.
#pragma once

#include <QBrush>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QPen>
#include <QPicture>
#include <QTextItem>
#include <QTransform>

#include <functional>
#include <vector>

namespace veltrane::testing_support {

// The position is the start of the text's baseline, not the corner of its box.
struct PaintedText {
    QString text;
    QColor pen;
    QPointF at;
};

// Serves rectangles, ellipses and paths alike; for the last two the rectangle is the box around
// the shape.
struct PaintedShape {
    QRectF rect;
    QColor brush;
};

// The end points are in panel coordinates, but the width is the pen's own and is not scaled by the
// painter's transform.
struct PaintedLine {
    QLineF line;
    QColor pen;
    double width = 0.0;
    Qt::PenCapStyle cap = Qt::SquareCap;
};

// Each list keeps the order of painting, so an index tells what was drawn earlier or lies
// underneath. The order between two lists is not kept.
struct PaintRecord {
    std::vector<PaintedText> texts;
    std::vector<PaintedShape> rects;
    std::vector<PaintedShape> ellipses;
    std::vector<PaintedLine> lines;

    // Needs an exact match and returns the first one, or null. The pointer goes into texts, so it
    // holds only while the record lives and that list is unchanged.
    const PaintedText* findText(const QString& text) const
    {
        for (const PaintedText& item : texts) {
            if (item.text == text)
                return &item;
        }
        return nullptr;
    }
    bool hasText(const QString& text) const { return findText(text) != nullptr; }
    bool hasTextContaining(const QString& part) const
    {
        for (const PaintedText& item : texts) {
            if (item.text.contains(part))
                return true;
        }
        return false;
    }
    int countText(const QString& text) const
    {
        int n = 0;
        for (const PaintedText& item : texts)
            n += item.text == text ? 1 : 0;
        return n;
    }
};

// Claims all features, so the painter passes shapes on with their transform instead of working it
// in first. The engine therefore keeps the current pen, brush and transform and maps each shape
// itself.
class RecordingPaintEngine : public QPaintEngine {
public:
    explicit RecordingPaintEngine(PaintRecord& record) : QPaintEngine(QPaintEngine::AllFeatures), record_(record) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged as changed are valid in the state, so the others keep the values
    // stored earlier.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            pen_ = state.pen();
        if (state.state() & DirtyBrush)
            brush_ = state.brush();
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }

    // Under a rotation mapRect gives the upright box around the turned rectangle.
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            record_.rects.push_back({transform_.mapRect(rects[i]), brushColour()});
    }
    void drawEllipse(const QRectF& rect) override { record_.ellipses.push_back({transform_.mapRect(rect), brushColour()}); }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            record_.lines.push_back({transform_.map(lines[i]), penColour(), pen_.widthF(), pen_.capStyle()});
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        record_.texts.push_back({item.text(), penColour(), transform_.map(at)});
    }
    // A path is stored as its bounding box among the rectangles, so a rounded rectangle looks like
    // a plain one and its outline is lost.
    void drawPath(const QPainterPath& path) override
    {
        record_.rects.push_back({transform_.mapRect(path.boundingRect()), brushColour()});
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // Lines reach the engine as two-point polylines.
        if (mode == PolylineMode) {
            // Three points give two lines, and a single point gives none. Filled polygons leave no
            // record.
            for (int i = 0; i + 1 < count; ++i)
                record_.lines.push_back({transform_.map(QLineF(points[i], points[i + 1])), penColour(), pen_.widthF(), pen_.capStyle()});
        }
    }
    // Pixmaps and images are dropped, so a record cannot show that one was painted.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}

private:
    // An invalid colour stands for no brush, which keeps it distinct from black; the pen works the
    // same way.
    QColor brushColour() const { return brush_.style() == Qt::NoBrush ? QColor() : brush_.color(); }
    QColor penColour() const { return pen_.style() == Qt::NoPen ? QColor() : pen_.color(); }

    // Not owned: the record must outlive the engine and the device that holds it.
    PaintRecord& record_;
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
};

class RecordingPaintDevice : public QPaintDevice {
public:
    RecordingPaintDevice(QSize size, PaintRecord& record) : size_(size), engine_(record) {}
    ~RecordingPaintDevice() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            // At 96 dots per inch a pixel is 25.4 / 96 mm, written in integers as 254 / 960: a
            // width of 960 gives 254 mm.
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
            // Qt expects this ratio multiplied by its fixed scale factor, so the plain factor
            // means a ratio of 1.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize size_;
    // Mutable because paintEngine() is const but must hand out a pointer through which the engine
    // can be changed.
    mutable RecordingPaintEngine engine_;
};

// Runs `paint` into a picture of `size` and replays it into a recording device.
inline PaintRecord recordPaint(QSize size, const std::function<void(QPainter&, const QRect&)>& paint)
{
    QPicture picture;
    {
        // The block ends this painter before the replay, since the picture is complete only when
        // its painter has finished.
        QPainter painter(&picture);
        paint(painter, QRect(QPoint(0, 0), size));
    }
    // Declared before the device, which keeps a reference to it and so must be destroyed first.
    PaintRecord record;
    RecordingPaintDevice device(size, record);
    QPainter replay(&device);
    picture.play(&replay);
    // Ends the replay before the record is handed back.
    replay.end();
    return record;
}

} // namespace veltrane::testing_support
