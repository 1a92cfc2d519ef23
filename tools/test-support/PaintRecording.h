// What a painted panel draws, as records: a device whose engine keeps each text with its
// pen and font, each rectangle, path, polygon and ellipse with its brush, and each line
// with its pen, all in device coordinates, and draws nothing. A paint either goes to the
// device directly or through a QPicture that is replayed on it (recordPaint).
#pragma once

#include "ui/PaintedTexts.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPicture>
#include <QPolygonF>
#include <QStringList>
#include <QTextItem>
#include <QTransform>

#include <functional>
#include <optional>
#include <vector>

namespace veltrane::testing_support {

using veltrane::paintedTexts;
using veltrane::TextKeepingDevice;

// One QApplication for a panel test program, made on first use and never destroyed: Qt's
// teardown after windows and fonts crashes at process exit.
inline QApplication* panelTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panel_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

struct PaintedText {
    QString text;
    QColor pen;
    QPointF at;         // where the baseline starts
    double right = 0;   // where the advance ends
    QFont font;
};

// A rectangle, path, polygon or ellipse by its bounds; the brush is invalid when none.
struct PaintedShape {
    QRectF rect;
    QColor brush;
};

// A line, or a polyline's segment; a stroked path has a null line. The pen is invalid when
// none.
struct PaintedLine {
    QLineF line;
    QColor pen;
    double width = 0.0;
    Qt::PenCapStyle cap = Qt::SquareCap;
    bool dashed = false;
};

struct PaintRecord {
    std::vector<PaintedText> texts;
    std::vector<PaintedShape> rects;  // rectangles, paths and polygons
    std::vector<PaintedShape> ellipses;
    std::vector<PaintedLine> lines;

    // The first text drawn that equals `wanted`; null when none.
    const PaintedText* find(const QString& wanted) const
    {
        for (const PaintedText& item : texts) {
            if (item.text == wanted)
                return &item;
        }
        return nullptr;
    }
    bool has(const QString& wanted) const { return find(wanted) != nullptr; }
    bool hasContaining(const QString& part) const
    {
        for (const PaintedText& item : texts) {
            if (item.text.contains(part))
                return true;
        }
        return false;
    }
    int count(const QString& wanted) const
    {
        int n = 0;
        for (const PaintedText& item : texts)
            n += item.text == wanted ? 1 : 0;
        return n;
    }
    int indexOf(const QString& wanted) const
    {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].text == wanted)
                return static_cast<int>(i);
        }
        return -1;
    }
    // The text drawn right after `label`: a row's value or a chip's value.
    std::optional<PaintedText> after(const QString& label) const
    {
        const int at = indexOf(label);
        if (at < 0 || at + 1 >= static_cast<int>(texts.size()))
            return std::nullopt;
        return texts[static_cast<std::size_t>(at) + 1];
    }
    // Every text joined by spaces, for word-wrapped notices.
    QString joined() const
    {
        QStringList all;
        for (const PaintedText& item : texts)
            all << item.text;
        return all.join(QLatin1Char(' '));
    }
    bool filled(const QRectF& rect, const QColor& colour) const
    {
        for (const PaintedShape& shape : rects) {
            if (shape.rect == rect && shape.brush.isValid() && shape.brush == colour)
                return true;
        }
        return false;
    }
};

class RecordingPaintEngine : public QPaintEngine {
public:
    explicit RecordingPaintEngine(PaintRecord& record, Type type = QPaintEngine::User)
        : QPaintEngine(QPaintEngine::AllFeatures), record_(record), type_(type)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return type_; }

    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            pen_ = state.pen();
        if (state.state() & DirtyBrush)
            brush_ = state.brush();
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }

    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        const QString text = paintedItemText(item);
        if (text.isEmpty())
            return;
        const QPointF p = transform_.map(at);
        record_.texts.push_back({text, pen_.color(), p, p.x() + item.width(), item.font()});
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            keepShape(record_.rects, rects[i]);
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            keepShape(record_.rects, QRectF(rects[i]));
    }
    void drawEllipse(const QRectF& rect) override { keepShape(record_.ellipses, rect); }
    void drawPath(const QPainterPath& path) override
    {
        keepShape(record_.rects, path.boundingRect());
        if (pen_.style() != Qt::NoPen)
            keepLine(QLineF());
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // Lines reach the engine as two-point polylines.
        if (mode == PolylineMode) {
            for (int i = 0; i + 1 < count; ++i)
                keepLine(QLineF(points[i], points[i + 1]));
            return;
        }
        keepShape(record_.rects, QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            keepLine(lines[i]);
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}

private:
    void keepShape(std::vector<PaintedShape>& into, const QRectF& rect)
    {
        into.push_back({transform_.mapRect(rect), brush_.style() == Qt::NoBrush ? QColor() : brush_.color()});
    }
    void keepLine(const QLineF& line)
    {
        const bool stroked = pen_.style() != Qt::NoPen;
        record_.lines.push_back({line.isNull() ? line : transform_.map(line), stroked ? pen_.color() : QColor(),
                                 pen_.widthF(), pen_.capStyle(), stroked && pen_.style() != Qt::SolidLine});
    }

    PaintRecord& record_;
    Type type_;
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
};

class RecordingDevice : public FixedDpiPaintDevice {
public:
    // A device of `type` Raster takes the paths a panel keeps for the screen, its kept text
    // layouts among them; its texts are still recorded item by item.
    explicit RecordingDevice(QSize size, QPaintEngine::Type type = QPaintEngine::User)
        : FixedDpiPaintDevice(size), engine_(record_, type)
    {
    }

    QPaintEngine* paintEngine() const override { return &engine_; }
    const PaintRecord& record() const { return record_; }
    const std::vector<PaintedText>& texts() const { return record_.texts; }
    const std::vector<PaintedLine>& lines() const { return record_.lines; }
    const PaintedText* find(const QString& text) const { return record_.find(text); }
    bool has(const QString& text) const { return record_.has(text); }

private:
    PaintRecord record_;
    mutable RecordingPaintEngine engine_;
};

// Runs `paint` on the device with a painter set up as the panels set up their cache painter.
template <typename Paint>
void recordPaint(RecordingDevice& device, Paint&& paint)
{
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter);
}

// `paint` draws into a QPicture the size of `size`; the picture is replayed and recorded.
inline PaintRecord recordPaint(QSize size, const std::function<void(QPainter&, const QRect&)>& paint)
{
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(QApplication::font());
        paint(painter, QRect(QPoint(0, 0), size));
    }
    RecordingDevice device(size);
    {
        QPainter replay(&device);
        picture.play(&replay);
    }
    return device.record();
}

// What a panel's paintContent draws at `size`.
template <class Panel>
PaintRecord paintOf(Panel& panel, QSize size)
{
    return recordPaint(size, [&](QPainter& painter, const QRect& rect) { panel.paintContent(painter, rect); });
}

} // namespace veltrane::testing_support
