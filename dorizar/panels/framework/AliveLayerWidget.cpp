/*
 * Draws a small status strip from the values its setters store and from a bar level that a timer
 * eases along. setFeedRate turns events per second into a target between 0 and 1, animationStep
 * moves the shown level towards it and asks for a repaint while there is something to show, and
 * paintSurface renders the stored fields into the surface image. Steps, heartbeats and the flash
 * all read the same clock, so their times can be subtracted from one another.
 */
#include "panels/framework/AliveLayerWidget.h"

#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The rate that fills half the bar: 300/s is 0.5, 900/s 0.75, 2700/s 0.9.
constexpr double kAliveHalfLevelRate = 300.0;
constexpr double kAliveRestLevel = 0.0001;
constexpr double kAliveJumpShare = 0.9;
constexpr double kAliveEaseMs = 360.0;
constexpr int64_t kAliveMaxStepMs = 1000;
constexpr int64_t kAliveDefaultStepMs = 60;
constexpr double kAliveMoveThreshold = 0.0005;
constexpr double kAliveIdleLevel = 0.02;

constexpr QRgb kAliveGreen = 0xff22c55e;
constexpr QRgb kAliveTrack = 0xff1a1a1e;
constexpr QRgb kAliveSeparator = 0x80707780;
constexpr QRgb kAliveDim = 0xff707780;
constexpr QRgb kAliveAccent = 0xffff6b35;
constexpr QRgb kAliveRed = 0xffef4444;
constexpr int kAliveFillAlpha = 0xd1;

QColor aliveGreenWithAlpha(int alpha)
{
    QColor colour = QColor::fromRgba(kAliveGreen);
    colour.setAlpha(alpha);
    return colour;
}

// The limits are exclusive and see the unrounded time: 29.6 is drawn as "30ms" but still in green,
// while exactly 30 takes the accent colour and exactly 80 the red.
QColor aliveRttColour(double rttMs)
{
    if (rttMs < 30.0)
        return QColor::fromRgba(kAliveGreen);
    if (rttMs < 80.0)
        return QColor::fromRgba(kAliveAccent);
    return QColor::fromRgba(kAliveRed);
}

void drawAliveText(QPainter& painter, const QString& text, float x, float baseline, const QColor& colour)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 9.0f;
    const QByteArray utf8 = text.toUtf8();
    drawSkText(&painter, utf8.constData(), x, baseline, font, colour);
}

} // namespace

AliveLayerWidget::AliveLayerWidget(QWidget* parent)
    : RasterSurfaceWidget(parent), clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    surface = QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    surfaceWidth = kWidth;
    surfaceHeight = kHeight;
    // Gives the first animation step a start time; measured from 0 its length would exceed the
    // limit and be replaced by the default step.
    lastTickMs = clock();
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* animation = new QTimer(this);
    connect(animation, &QTimer::timeout, this, &AliveLayerWidget::animationStep);
    animation->start(kAnimationMs);
}

AliveLayerWidget::~AliveLayerWidget() = default;

QSize AliveLayerWidget::sizeHint() const
{
    return {kWidth, kHeight};
}

QSize AliveLayerWidget::minimumSizeHint() const
{
    return {kWidth, kHeight};
}

void AliveLayerWidget::setClock(std::function<int64_t()> nowMs)
{
    // The new function must be callable, because it is called on the next line. The tick is then
    // re-read from it so that no step subtracts times of two different clocks.
    clock = std::move(nowMs);
    lastTickMs = clock();
}

void AliveLayerWidget::setFeedRate(double evPerSec)
{
    const double rate = std::max(evPerSec, 0.0);
    // The result stays below 1 for finite rates and is 0 for a rate of 0. A start from rest at
    // 900/s gives a target of 0.75 and a first level of 0.675.
    targetLevel = rate / (rate + kAliveHalfLevelRate);
    // From rest the bar jumps most of the way, so a starting feed shows at once.
    if (level <= kAliveRestLevel && targetLevel > 0.0)
        level = kAliveJumpShare * targetLevel;
}

void AliveLayerWidget::noteHeartbeat()
{
    heartbeatMs = clock();
}

void AliveLayerWidget::setRtt(double ms)
{
    // A negative time is ignored and the last measured one stays on show.
    if (ms >= 0.0)
        rttMs = ms;
}

void AliveLayerWidget::setSessionPhase(const QString& newPhase)
{
    if (newPhase == phase)
        return;
    phase = newPhase;
    update();
}

void AliveLayerWidget::setQuiet(bool on)
{
    if (on == quiet)
        return;
    quiet = on;
    update();
}

bool AliveLayerWidget::animationStep()
{
    const int64_t now = clock();
    int64_t dt = now - lastTickMs;
    lastTickMs = now;
    // A suspended machine or a clock set back counts as one ordinary step.
    if (dt < 0 || dt > kAliveMaxStepMs)
        dt = kAliveDefaultStepMs;
    if (quiet) {
        level = targetLevel;
        return false;
    }
    const double before = level;
    // Easing by the measured time makes the motion independent of timer jitter: a 60 ms step
    // closes about 15 % of the gap, and two of them close as much as one step of 120 ms.
    level += (targetLevel - level) * (1.0 - std::exp(-double(dt) / kAliveEaseMs));
    const bool beating = heartbeatMs > 0 && now - heartbeatMs < kFlashMs;
    // A level above the idle limit keeps repaints coming even when it has stopped moving; below
    // it, a movement or a running flash is needed.
    const bool repaint = std::abs(level - before) > kAliveMoveThreshold || beating || level > kAliveIdleLevel;
    if (repaint)
        update();
    return repaint;
}

void AliveLayerWidget::paintSurface()
{
    const float h = float(surfaceHeight);
    const float c = h / 2.0f;
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const int64_t now = clock();
    // The flash fades linearly from 1 to 0: 350 ms after a heartbeat it is 0.5.
    const double flash = !quiet && heartbeatMs > 0 && now - heartbeatMs < kFlashMs
                             ? 1.0 - double(now - heartbeatMs) / double(kFlashMs)
                             : 0.0;
    const double shown = std::clamp(level, 0.0, 1.0);
    // At rest the dot keeps an alpha of 71, and a fresh heartbeat lifts that to 212. The inner
    // clamp is needed because a full level with a full flash adds up to 1.25.
    const int dotAlpha =
        std::clamp(int(std::clamp(shown * 0.42 + 0.28 + flash * 0.55, 0.0, 1.0) * 255.0 + 0.5), 0, 255);
    painter.setPen(Qt::NoPen);
    painter.setBrush(aliveGreenWithAlpha(dotAlpha));
    painter.drawEllipse(QPointF(9.0, c), 3.3, 3.3);

    painter.fillRect(QRectF(QPointF(18.0, c - 2.0), QPointF(62.0, c + 2.0)), QColor::fromRgba(kAliveTrack));
    // The track is 44 pixels wide, so a level of 0.75 fills 33 of them.
    painter.fillRect(QRectF(QPointF(18.0, c - 2.0), QPointF(18.0 + shown * 44.0, c + 2.0)),
                     aliveGreenWithAlpha(kAliveFillAlpha));

    // Half-pixel offsets keep the one-pixel separators on whole columns.
    painter.setPen(QPen(QColor::fromRgba(kAliveSeparator), 1.0));
    painter.drawLine(QPointF(70.5, 4.0), QPointF(70.5, h - 4.0));
    painter.drawLine(QPointF(124.5, 4.0), QPointF(124.5, h - 4.0));

    const float baseline = c + 3.2f;
    if (rttMs < 0.0)
        drawAliveText(painter, QStringLiteral("RTT --"), 76.0f, baseline, QColor::fromRgba(kAliveDim));
    else
        drawAliveText(painter, QStringLiteral("%1ms").arg(std::lround(rttMs)), 76.0f, baseline,
                      aliveRttColour(rttMs));
    if (phase.isEmpty())
        drawAliveText(painter, QStringLiteral("--"), 130.0f, baseline, QColor::fromRgba(kAliveDim));
    else
        drawAliveText(painter, phase, 130.0f, baseline, QColor::fromRgba(kAliveAccent));
}

} // namespace veltrane
