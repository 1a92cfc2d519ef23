// What the backend panel tests share: one QApplication, and a paint device that keeps every
// text drawn on it with its pen colour and place, drawing nothing else.
#pragma once

#include <QApplication>
#include <QFontMetricsF>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <vector>

namespace veltrane::testing_support {

inline QApplication* panelTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panel_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

struct DrawnText {
    QString text;
    QColor color;
    double left = 0;   // where the text starts
    double right = 0;  // where its advance ends
    double baseline = 0;
    QFont font;
};

// A stroked path or line: its pen, and for lines the ends.
struct DrawnStroke {
    QColor color;
    double width = 0;
    bool dashed = false;
    QLineF line;  // null for paths
};

class TextRecordingEngine : public QPaintEngine {
public:
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            pen = state.pen();
        if (state.state() & QPaintEngine::DirtyTransform)
            transform = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        const QPointF p = transform.map(at);
        texts.push_back({item.text(), pen.color(), p.x(), p.x() + item.width(), p.y(), item.font()});
    }
    void drawPath(const QPainterPath&) override
    {
        if (pen.style() != Qt::NoPen)
            strokes.push_back({pen.color(), pen.widthF(), pen.style() != Qt::SolidLine, QLineF()});
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF* lines, int count) override
    {
        if (pen.style() == Qt::NoPen)
            return;
        for (int i = 0; i < count; ++i)
            strokes.push_back({pen.color(), pen.widthF(), pen.style() != Qt::SolidLine, transform.map(lines[i])});
    }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<DrawnText> texts;
    std::vector<DrawnStroke> strokes;
    QPen pen;
    QTransform transform;
};

class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : size_(size) {}

    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<DrawnText>& texts() const { return engine_.texts; }
    const std::vector<DrawnStroke>& strokes() const { return engine_.strokes; }

    // The first text drawn that equals `text`; null when none.
    const DrawnText* find(const QString& text) const
    {
        for (const DrawnText& drawn : engine_.texts)
            if (drawn.text == text)
                return &drawn;
        return nullptr;
    }
    bool has(const QString& text) const { return find(text) != nullptr; }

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
    mutable TextRecordingEngine engine_;
};

// Runs `paint` on a recording painter set up as PerfPanel sets up its cache painter.
template <typename Paint>
void recordPaint(TextRecordingDevice& device, Paint&& paint)
{
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter);
}

} // namespace veltrane::testing_support
