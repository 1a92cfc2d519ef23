#include "selftest/ChartGateInput.h"

#include "charts/ChartCanvasV3.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kPumpSleepMs = 8;
constexpr int kLitChannelSum = 90;
constexpr int kWheelPumpMs = 40;
constexpr int kGlidePumpMs = 30;
constexpr int kGlideWaitMs = 4000;
constexpr int kBleedStripTop = 2;
constexpr int kBleedStripBottom = 42;

void sendMouse(QWidget* target, QEvent::Type type, const QPointF& at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(target, &event);
}

bool candleGreen(int r, int g, int b)
{
    return g >= 81 && r * 13 / 10 < g && b * 13 / 10 < g;
}

bool candleRed(int r, int g, int b)
{
    return r >= 81 && g * 13 / 10 < r && b * 13 / 10 < r && b + 30 >= g;
}

} // namespace

void harnessMouse(QWidget* target, QEvent::Type type, const QPointF& at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    sendMouse(target, type, at, Qt::LeftButton, held);
}

void harnessPress(QWidget* target, const QPointF& at)
{
    harnessMouse(target, QEvent::MouseButtonPress, at);
}

void harnessRelease(QWidget* target, const QPointF& at)
{
    harnessMouse(target, QEvent::MouseButtonRelease, at);
}

void harnessDragMove(QWidget* target, const QPointF& to)
{
    sendMouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
}

void harnessHover(QWidget* target, const QPointF& at)
{
    sendMouse(target, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

namespace {

void sendWheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers, const QPointF& at)
{
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

void harnessWheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers)
{
    sendWheel(target, delta, modifiers, QPointF(target->width() / 2.0, target->height() / 2.0));
}

void harnessWheelAt(QWidget* target, int delta, const QPointF& at)
{
    sendWheel(target, delta, Qt::NoModifier, at);
}

void harnessEscape(QWidget* target)
{
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void harnessPump(QWidget* target, int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents();
        target->repaint();
        QThread::msleep(kPumpSleepMs);
    } while (clock.elapsed() < ms);
}

int64_t litPixelCount(const QImage& image)
{
    if (image.isNull())
        return 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int h = rgb.height();
    int64_t lit = 0;
    for (int y = h / 5; y < 4 * h / 5; y += 2) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = w / 5; x < 4 * w / 5; x += 2) {
            const QRgb p = row[x];
            if (qRed(p) + qGreen(p) + qBlue(p) > kLitChannelSum)
                ++lit;
        }
    }
    return lit;
}

int64_t harnessLitPixels(QWidget* target)
{
    return litPixelCount(target->grab().toImage());
}

void harnessWheelCycle(ChartCanvasV3* chart, int delta, int count, const QPointF& at)
{
    for (int step = 0; step < count; ++step) {
        harnessWheelAt(chart, delta, at);
        harnessPump(chart, kWheelPumpMs);
    }
    QElapsedTimer waited;
    waited.start();
    while (chart->zoomGlideActive() && waited.elapsed() < kGlideWaitMs)
        harnessPump(chart, kGlidePumpMs);
}

int64_t candleBleedPixels(const QImage& image, const QRect& clip)
{
    if (image.isNull() || clip.isEmpty())
        return 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int bottom = clip.top() + clip.height();
    const int yEnd = std::min(rgb.height(), bottom + kBleedStripBottom);
    const int xBegin = std::max(0, clip.left());
    const int xEnd = std::min(rgb.width(), clip.left() + clip.width());
    int64_t bleed = 0;
    for (int y = bottom + kBleedStripTop; y < yEnd; y += 2) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = xBegin; x < xEnd; x += 2) {
            const int r = qRed(row[x]);
            const int g = qGreen(row[x]);
            const int b = qBlue(row[x]);
            if (candleGreen(r, g, b) || candleRed(r, g, b))
                ++bleed;
        }
    }
    return bleed;
}

} // namespace veltrane
