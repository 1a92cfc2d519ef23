// Shared pieces of the company panel tests: the application, a backend stand-in on a free
// loopback port with the terminal pointed at it, and a painting recorder that replays a
// panel's paintContent (through a QPicture) and keeps every text, pen and filled rectangle.
#pragma once

#include "marketdata/PanelDataFetcher.h"
#include "services/BackendAddress.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"

#include <QApplication>
#include <QNetworkReply>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPicture>
#include <QTest>
#include <QTextItem>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace veltrane::testing_support {

inline QApplication* companyTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_fundamentals_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

struct DrawnText {
    QString text;
    QColor color;
    QPointF at;
};

struct FilledRect {
    QRectF rect;
    QColor color;
};

class RecordingPaintEngine : public QPaintEngine {
public:
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            pen = state.pen();
        if (state.state() & QPaintEngine::DirtyBrush)
            brush = state.brush();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts.push_back({item.text(), pen.color(), p});
    }
    void drawPath(const QPainterPath& path) override { keepFill(path.boundingRect()); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        keepFill(QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            keepFill(rects[i]);
    }
    void keepFill(const QRectF& rect)
    {
        if (brush.style() != Qt::NoBrush)
            fills.push_back({rect, brush.color()});
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF rect(rects[i]);
            drawRects(&rect, 1);
        }
    }
    void drawLines(const QLineF*, int) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }

    QPen pen;
    QBrush brush;
    std::vector<DrawnText> texts;
    std::vector<FilledRect> fills;
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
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

// What one paintContent drew, in order.
struct Painting {
    std::vector<DrawnText> texts;
    std::vector<FilledRect> fills;

    const DrawnText* find(const QString& text) const
    {
        for (const DrawnText& drawn : texts)
            if (drawn.text == text)
                return &drawn;
        return nullptr;
    }
    bool has(const QString& text) const { return find(text) != nullptr; }
    int indexOf(const QString& text) const
    {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i].text == text)
                return static_cast<int>(i);
        return -1;
    }
    // The text drawn right after `label`: a row's value or a chip's value.
    std::optional<DrawnText> after(const QString& label) const
    {
        const int at = indexOf(label);
        if (at < 0 || at + 1 >= static_cast<int>(texts.size()))
            return std::nullopt;
        return texts[at + 1];
    }
    // Every text joined by spaces, for word-wrapped notices.
    QString joined() const
    {
        QStringList all;
        for (const DrawnText& drawn : texts)
            all << drawn.text;
        return all.join(QLatin1Char(' '));
    }
    bool filled(const QRectF& rect, const QColor& color) const
    {
        for (const FilledRect& fill : fills)
            if (fill.rect == rect && fill.color == color)
                return true;
        return false;
    }
};

template <class Panel>
Painting paintOf(Panel& panel, QSize size)
{
    QPicture picture;
    {
        QPainter painter(&picture);
        panel.paintContent(painter, QRect(QPoint(0, 0), size));
    }
    RecordingDevice device(size);
    {
        QPainter painter(&device);
        picture.play(&painter);
    }
    return {device.engine().texts, device.engine().fills};
}

constexpr int kCompanyWaitMs = 5000;

inline standin::HttpReply jsonBody(const QByteArray& body, int delayMs = 0, int status = 200)
{
    standin::HttpReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    reply.delayMs = delayMs;
    return reply;
}

// The terminal pointed at a stand-in, with no capture, fixture or screenshot switch and no
// session token.
class CompanyPanelFixture : public IsolatedHomeFixture {
protected:
    CompanyPanelFixture() { companyTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        backend = std::make_unique<standin::BackendStandin>();
        ASSERT_TRUE(backend->start()) << backend->errorString().toStdString();
        backendUrl.emplace("VELTRANE_BACKEND_URL", backend->httpUrl().toString().toStdString());
        setSessionTokenSource([] { return QString(); });
    }

    void TearDown() override
    {
        setSessionTokenSource({});
        backendUrl.reset();
        backend.reset();
        IsolatedHomeFixture::TearDown();
    }

    QList<standin::HttpRequest> requestsTo(const char* path) const
    {
        return backend->recorder().requests(QLatin1String(path));
    }
    bool waitForRequests(const char* path, qsizetype count) const
    {
        return QTest::qWaitFor([&] { return requestsTo(path).size() >= count; }, kCompanyWaitMs);
    }
    static bool waitFor(const std::function<bool()>& predicate)
    {
        return QTest::qWaitFor(predicate, kCompanyWaitMs);
    }
    // The request the panel's fetcher has in flight, if any.
    static QNetworkReply* replyInFlight(QObject& panel)
    {
        const QList<QNetworkReply*> replies = panel.findChildren<QNetworkReply*>();
        return replies.isEmpty() ? nullptr : replies.last();
    }

    std::unique_ptr<standin::BackendStandin> backend;
    std::optional<ScopedEnv> backendUrl;
    ScopedEnv capture{"VELTRANE_CAPTURE", std::nullopt};
    ScopedEnv fixtures{"VELTRANE_PANEL_FIXTURES", std::nullopt};
    ScopedEnv fixturesRecord{"VELTRANE_PANEL_FIXTURES_RECORD", std::nullopt};
    ScopedEnv shotNoNet{"VELTRANE_SHOT_NO_NET", std::nullopt};
    ScopedEnv dialogShot{"VELTRANE_DIALOGSHOT", std::nullopt};
};

} // namespace veltrane::testing_support
