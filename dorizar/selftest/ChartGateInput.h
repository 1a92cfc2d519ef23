#pragma once

// Synthetic input for the chart gates: pointer, wheel and key events sent synchronously to
// the chart with the primary pointing device, bounded pumps that repaint it, and the lit
// pixel count the click storm judges by.

#include <QEvent>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <cstdint>

class QWidget;

namespace veltrane {

class ChartCanvasV3;

// Left-button press (button and buttons Left) and release (button Left, nothing held).
void harnessPress(QWidget* target, const QPointF& at);
void harnessRelease(QWidget* target, const QPointF& at);
// A press, release or double-click; the buttons held are Left except for a release.
void harnessMouse(QWidget* target, QEvent::Type type, const QPointF& at);
// A move with the left button held.
void harnessDragMove(QWidget* target, const QPointF& to);
// A plain move with no button, as the pointer hovering.
void harnessHover(QWidget* target, const QPointF& at);
// One vertical wheel step of angle delta (0, delta) at the widget's centre, or at `at`.
void harnessWheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void harnessWheelAt(QWidget* target, int delta, const QPointF& at);
void harnessEscape(QWidget* target);

// Until `ms` have passed: process events, repaint the widget synchronously, sleep 8 ms.
void harnessPump(QWidget* target, int ms);

// Over the central area (x from width/5 to 4·width/5, y likewise, upper bounds excluded),
// every second pixel both ways: how many have red + green + blue above 90.
int64_t litPixelCount(const QImage& image);
// The count on a fresh grab of the widget.
int64_t harnessLitPixels(QWidget* target);

// `count` wheel steps of `delta` at the pointer `at`, each followed by a 40 ms pump; then
// 30 ms pumps while the chart's zoom glide runs, at most 4000 ms.
void harnessWheelCycle(ChartCanvasV3* chart, int delta, int count, const QPointF& at);

// Candle-coloured pixels below the candle clip: the 40-pixel strip from its bottom + 2,
// within the image and the clip's columns, every second pixel both ways.
int64_t candleBleedPixels(const QImage& image, const QRect& clip);

} // namespace veltrane
