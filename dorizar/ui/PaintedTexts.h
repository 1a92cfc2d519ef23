// The texts a widget paints, in painting order: its render goes to a device whose engine
// keeps every text item and draws nothing else. For tests and the panel shot's census;
// text a widget paints into an image of its own first is not seen.
#pragma once

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPaintEngine>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

#include <memory>
#include <vector>

namespace veltrane {

// A painted item's text as it reads: the isolates that keep a figure of a right-to-left line
// whole are marks without ink, so they are left out (an item of marks alone reads empty).
inline QString paintedItemText(const QTextItem& item)
{
    QString text = item.text();
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

class TextKeepingEngine : public QPaintEngine {
public:
    TextKeepingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override
    {
        if (const QString text = paintedItemText(item); !text.isEmpty())
            texts.append(text);
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
};

// A device of a fixed size at 96 dpi and a device pixel ratio of 1, so that text measures
// as on a plain screen; subclasses give the engine that keeps what is drawn.
class FixedDpiPaintDevice : public QPaintDevice {
public:
    explicit FixedDpiPaintDevice(QSize size) : size_(size) {}

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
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
};

class TextKeepingDevice : public FixedDpiPaintDevice {
public:
    explicit TextKeepingDevice(QSize size) : FixedDpiPaintDevice(size) {}

    QPaintEngine* paintEngine() const override { return &engine_; }
    QStringList texts() const { return engine_.texts; }

private:
    mutable TextKeepingEngine engine_;
};

// Every text item with the rectangle its ink covers on the device: the advance across, the
// glyphs' own height up and down, so that stacked lines which only touch do not count.
struct PlacedText {
    QString text;
    QRectF rect;
};

class TextPlacingEngine : public TextKeepingEngine {
public:
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        const QString text = paintedItemText(item);
        if (text.isEmpty())
            return;
        const QFontMetricsF metrics(item.font());
        const QRectF ink = metrics.tightBoundingRect(item.text());
        const QRectF local(at.x(), at.y() + ink.top(), item.width(), ink.height());
        placed.push_back({text, painter()->transform().mapRect(local)});
    }

    std::vector<PlacedText> placed;
};

class TextPlacingDevice : public FixedDpiPaintDevice {
public:
    explicit TextPlacingDevice(QSize size) : FixedDpiPaintDevice(size) {}

    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<PlacedText>& placed() const { return engine_.placed; }

private:
    mutable TextPlacingEngine engine_;
};

// Every text the widget paints at its current size.
inline QStringList paintedTexts(QWidget& widget)
{
    TextKeepingDevice device(widget.size());
    widget.render(&device);
    return device.texts();
}

} // namespace veltrane
