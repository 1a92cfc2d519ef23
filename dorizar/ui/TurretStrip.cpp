/*
 * Draws the status bar's channel lamps and turns clicks and keys on them into channelPressed. A
 * channel must be wired before setChannel takes effect; a positive level then stores a peak and a
 * time stamp. No fading value is kept: glow() works out the strength from those two whenever
 * painting or the animation asks. The timer therefore only triggers repaints, and it stops once
 * the lamps are dark. Layout, hit testing and painting all go through cellRect, so they agree on
 * where a cell lies.
 */
#include "ui/TurretStrip.h"

#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/PhosphorGlow.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Must equal the size of channels_ and the number of Channel values, since loop indices are cast
// straight to Channel.
constexpr int kTurretChannelCount = 4;
constexpr int kTurretHeight = 20;
constexpr int kTurretMinCellWidth = 56;
constexpr int kTurretCellPadding = 26; // the lamp, the name's inset and a small gap
constexpr int kTurretFrameMs = 50;
constexpr int kTurretMinimalFrameMs = 125;
constexpr double kTurretDarkBelow = 0.02;
// From a peak of 1.0 the name's phosphor layer lasts until 1400 ms, two half-lives, when the
// strength is exactly 0.25.
constexpr double kTurretPhosphorAbove = 0.25;

// These templates are also the translation keys, so changing one here without its table row loses
// the translation.
constexpr auto kTurretLitTip = "%1 — %2\n%3\nPress to open the channel.";
constexpr auto kTurretLitBy = "%1 · lit by %2";
constexpr auto kTurretNoDetail = "(no detail carried)";
constexpr auto kTurretQuietTip = "%1 — wired and reading. Nothing has come through this session.\n"
                                 "Press to open the channel.";
constexpr auto kTurretQuietByTip = "%1 — lit by %2. Nothing has come through this session.\n"
                                   "Press to open the channel.";
constexpr auto kTurretAwaitingTip = "%1 — nothing reads this channel until its panel is open, so I leave the lamp "
                                    "dark.\nPress to open it; it reports from then on.";
constexpr auto kTurretDarkTip = "%1 — nothing real feeds this channel yet, so I leave the lamp dark.\n"
                                "I won't blink a light that isn't reading anything.";

// The templates hold non-ASCII characters such as the em dash, hence the UTF-8 decoding.
QString turretText(const char* text)
{
    return QString::fromUtf8(text);
}

QColor turretWithAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

} // namespace

TurretStrip::TurretStrip(QWidget* parent) : QWidget(parent), animation_(new QTimer(this))
{
    setObjectName(QStringLiteral("turret-strip"));
    // Without tracking, move events arrive only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setContentsMargins(0, 0, 0, 0);
    // The default clock; it must be running before nowMs() first reads it.
    sinceBuilt_.start();
    animation_->setInterval(kTurretFrameMs);
    connect(animation_, &QTimer::timeout, this, &TurretStrip::onAnimationTick);
}

QString TurretStrip::channelName(int channel)
{
    switch (channel) {
    case Ship:
        return translate(QStringLiteral("SHIP"));
    case Alerts:
        return translate(QStringLiteral("ALERTS"));
    case Brief:
        return translate(QStringLiteral("BRIEF"));
    case Econ:
        return translate(QStringLiteral("ECON"));
    default:
        return {};
    }
}

// Each unit is cut off, not rounded: 59,999 ms gives 59s, 90 minutes give 1h, and 47 hours give 1d
// (2820 / 1440).
QString TurretStrip::formatAgo(int64_t ms)
{
    if (ms < 0)
        return {};
    if (ms < 1000)
        return translate(QStringLiteral("just now"));
    const int64_t seconds = ms / 1000;
    if (seconds <= 59)
        return translate(QStringLiteral("%1s ago")).arg(seconds);
    const int64_t minutes = seconds / 60;
    if (minutes <= 59)
        return translate(QStringLiteral("%1m ago")).arg(minutes);
    if (minutes / 60 <= 23)
        return translate(QStringLiteral("%1h ago")).arg(minutes / 60);
    return translate(QStringLiteral("%1d ago")).arg(minutes / 1440);
}

QString TurretStrip::litBySource(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1String("::")) || trimmed.contains(QLatin1String("()")))
        return {};
    return trimmed;
}

// An empty clock brings back the built-in timer. Stamps already taken stay on the old clock's
// scale, so a clock belongs in place before the first setChannel.
void TurretStrip::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

int64_t TurretStrip::nowMs() const
{
    return clock_ ? clock_() : sinceBuilt_.elapsed();
}

void TurretStrip::setChannel(int channel, const QString& detail, double level)
{
    if (channel < 0 || channel > Econ)
        return;
    ChannelState& state = channels_[channel];
    if (!state.wired)
        return;
    // The detail is replaced even at level 0, which changes the tooltip but neither relights the
    // lamp nor cuts short its fade.
    state.detail = detail;
    // NaN is caught first because std::clamp would pass it through.
    const double clamped = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
    if (clamped > 0.0) {
        // A weaker signal never dims a lamp that is still brighter: lit at 1.0 and hit with 0.3
        // after 700 ms, it restarts from 0.5. glow() has to be read before litAtMs changes, or it
        // would return the full old peak.
        state.peak = std::max(glow(Channel(channel)), clamped);
        state.litAtMs = nowMs();
    }
    updateAnimation();
    update();
}

// Ends the waiting state, so a channel is never both wired and awaiting its panel. Calling it
// again just replaces the source.
void TurretStrip::wireChannel(Channel channel, const QString& litBy)
{
    ChannelState& state = channels_[channel];
    state.wired = true;
    state.awaitsPanel = false;
    state.source = litBy;
    update();
}

void TurretStrip::markChannelAwaitingPanel(Channel channel, const QString& litBy)
{
    ChannelState& state = channels_[channel];
    // A late call must not overwrite the source of a channel that already reports.
    if (state.wired)
        return;
    state.awaitsPanel = true;
    state.source = litBy;
    update();
}

// Peak times 0.5^(age / half-life): a peak of 0.8 gives 0.2 after 1400 ms. A channel never lit, or
// a stamp ahead of the clock, gives 0.
double TurretStrip::glow(Channel channel) const
{
    const ChannelState& state = channels_[channel];
    if (state.litAtMs < 0)
        return 0.0;
    const int64_t dt = nowMs() - state.litAtMs;
    if (dt < 0 || kHalfLifeMs <= 0)
        return 0.0;
    double fade = dt == 0 ? 1.0 : std::pow(0.5, double(dt) / kHalfLifeMs);
    if (fade < kTurretDarkBelow)
        return 0.0;
    fade = std::min(fade, 1.0);
    const double strength = fade * state.peak;
    // Weak peaks go dark sooner: 0.05 is cut once its fade drops below 0.4, after about 925 ms.
    return strength < kTurretDarkBelow ? 0.0 : strength;
}

bool TurretStrip::isAnimating() const
{
    return animation_->isActive();
}

int TurretStrip::animationIntervalMs() const
{
    return animation_->interval();
}

// Starts or stops the timer to match the lamps. The interval is picked only on a start, so a
// switch of minimal mode during a fade shows at the next start.
void TurretStrip::updateAnimation()
{
    bool anyGlow = false;
    for (int i = 0; i < kTurretChannelCount; ++i)
        anyGlow = anyGlow || glow(Channel(i)) > 0.0;
    if (!anyGlow) {
        animation_->stop();
        return;
    }
    if (!animation_->isActive()) {
        animation_->setInterval(minimalModeEnabled() ? kTurretMinimalFrameMs : kTurretFrameMs);
        animation_->start();
    }
}

void TurretStrip::onAnimationTick()
{
    // The repaint is requested before the timer may stop, so the tick that finds the last lamp
    // dark still gets it painted dark. A hidden strip skips the repaint but still lets the timer
    // run out.
    if (isVisible())
        update();
    updateAnimation();
}

QFont TurretStrip::stripFont() const
{
    QFont font = panelFont(8, 700);
    // Spaced letters would break Arabic's joined script apart.
    if (!isArabic(currentLanguage()))
        font.setLetterSpacing(QFont::PercentageSpacing, 108);
    return font;
}

// Measures the translated name in the strip's own font, so the width follows the language in
// force.
int TurretStrip::naturalCellWidth(int channel) const
{
    const QFontMetrics metrics(stripFont());
    return std::max(kTurretMinCellWidth, metrics.horizontalAdvance(channelName(channel)) + kTurretCellPadding);
}

int TurretStrip::naturalWidth() const
{
    int total = 0;
    for (int i = 0; i < kTurretChannelCount; ++i)
        total += naturalCellWidth(i);
    return total;
}

// Extra room is left empty to the right of the last cell; only a strip that is too narrow is
// scaled.
QRect TurretStrip::cellRect(int channel) const
{
    if (channel < 0 || channel >= kTurretChannelCount)
        return {};
    const int natural = naturalWidth();
    const bool narrowed = width() > 0 && width() < natural;
    // Edges at the scaled running sums, so the cells tile the strip without gaps.
    const auto edge = [&](int upTo) {
        int sum = 0;
        for (int i = 0; i < upTo; ++i)
            sum += naturalCellWidth(i);
        // Scaling the sums instead of the widths keeps rounding from adding up: cells of 60, 70,
        // 60 and 60 in 200 px get edges 0, 48, 104, 152 and 200. The 64-bit product cannot
        // overflow.
        return narrowed ? int(int64_t(sum) * width() / natural) : sum;
    };
    const int left = edge(channel);
    return {left, 0, std::max(1, edge(channel + 1) - left), height()};
}

QSize TurretStrip::sizeHint() const
{
    return {naturalWidth(), kTurretHeight};
}

QSize TurretStrip::minimumSizeHint() const
{
    return sizeHint();
}

// Gives -1 outside the cells, including the empty room to their right. Height is checked once up
// front, so the loop compares x only.
int TurretStrip::cellAt(const QPoint& pos) const
{
    if (pos.y() < 0 || pos.y() >= height())
        return -1;
    for (int i = 0; i < kTurretChannelCount; ++i)
        if (cellRect(i).contains(pos.x(), cellRect(i).top()))
            return i;
    return -1;
}

QString TurretStrip::toolTipFor(Channel channel) const
{
    const ChannelState& state = channels_[channel];
    const QString name = channelName(channel);
    const QString by = litBySource(state.source);
    if (!state.wired) {
        return translate(turretText(state.awaitsPanel ? kTurretAwaitingTip : kTurretDarkTip)).arg(name);
    }
    // litAtMs is not reset when the glow fades, so a channel lit once keeps its last detail and
    // age.
    if (state.litAtMs < 0) {
        if (by.isEmpty())
            return translate(turretText(kTurretQuietTip)).arg(name);
        return translate(turretText(kTurretQuietByTip)).arg(name, by);
    }
    const QString ago = formatAgo(nowMs() - state.litAtMs);
    const QString line = by.isEmpty() ? ago : translate(turretText(kTurretLitBy)).arg(ago, by);
    const QString detail = state.detail.isEmpty() ? translate(turretText(kTurretNoDetail)) : state.detail;
    // One arg() call with all three values fills the places in a single pass, so a "%1" inside the
    // detail stays as text; chained calls would replace it.
    return translate(turretText(kTurretLitTip)).arg(name, line, detail);
}

// Builds the tooltip at the moment it is asked for, so the age in it is current.
bool TurretStrip::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int cell = cellAt(help->pos());
    if (cell < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), toolTipFor(Channel(cell)), this);
    return true;
}

void TurretStrip::paintEvent(QPaintEvent*)
{
    const UiPalette& palette = uiPalette();
    QPainter painter(this);
    const QFont font = stripFont();
    painter.setFont(font);
    const int h = height();
    for (int i = 0; i < kTurretChannelCount; ++i) {
        const ChannelState& state = channels_[i];
        const QRect box = cellRect(i);
        const double g = glow(Channel(i));
        if (i == hovered_ || i == pressed_)
            painter.fillRect(box, palette.raisedBackground);
        if (i == focused_ && hasFocus()) {
            painter.setPen(palette.accent);
            painter.setBrush(Qt::NoBrush);
            // A one-pixel outline reaches one pixel past the rectangle's width and height, so it
            // is shrunk to stay inside the cell.
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
        const QRect lamp(box.left() + 7, box.center().y() - 2, 5, 5);
        if (state.wired && g > 0.0) {
            drawPhosphorHalo(&painter, lamp, palette.accent, g);
            // The base of 0.35 keeps a nearly faded lamp visible: strength 0.5 gives an alpha of
            // 0.675.
            painter.fillRect(lamp, turretWithAlpha(palette.accent, 0.35 + 0.65 * g));
        } else if (state.wired) {
            painter.fillRect(lamp, turretWithAlpha(palette.textDim, 0.55));
        } else {
            // A hollow outline marks an unwired channel, as opposed to the filled dim lamp of one
            // that is wired but quiet.
            painter.setPen(palette.textDisabled);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(lamp.adjusted(0, 0, -1, -1));
        }
        // Insets take 24 px of the cell, while kTurretCellPadding allows 26, so a cell at its
        // natural width has 2 px to spare and names are shortened when the strip is narrowed.
        const QRect nameBox(box.left() + 18, box.top(), box.width() - 24, h);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter;
        const QString name = painter.fontMetrics().elidedText(channelName(i), Qt::ElideRight, nameBox.width());
        QColor colour = palette.textMuted;
        if (!state.wired)
            colour = palette.textDisabled;
        else if (g > 0.0)
            colour = palette.accent;
        else if (i == hovered_)
            colour = palette.textPrimary;
        // The glow goes under the plain name. Its opacity is confined by save and restore, or the
        // name and the later cells would fade too.
        if (g > kTurretPhosphorAbove) {
            painter.save();
            painter.setOpacity(g);
            drawPhosphorText(&painter, nameBox, flags, name, font, palette.accent, 1.0);
            painter.restore();
        }
        painter.setPen(colour);
        drawText(painter, nameBox, flags, name);
        if (i > 0) {
            painter.setPen(palette.hairline);
            painter.drawLine(box.left(), 3, box.left(), h - 4);
        }
        if (i == pressed_) {
            painter.setPen(palette.accent);
            painter.drawLine(box.left(), h - 1, box.right(), h - 1);
        }
    }
}

// Only arms the cell; the signal waits for the release, so dragging off the cell cancels the
// press.
void TurretStrip::mousePressEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || cell < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = cell;
    focused_ = cell;
    setFocus(Qt::MouseFocusReason);
    update();
}

void TurretStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int released = cellAt(event->position().toPoint());
    const int pressed = pressed_;
    // Cleared before the signal goes out, so a slot finds the strip already at rest.
    pressed_ = -1;
    update();
    if (pressed >= 0 && released == pressed)
        emit channelPressed(Channel(pressed));
}

void TurretStrip::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    if (cell != hovered_) {
        hovered_ = cell;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TurretStrip::leaveEvent(QEvent* event)
{
    // No move events arrive once the pointer has left, so the highlight would otherwise stay.
    hovered_ = -1;
    update();
    QWidget::leaveEvent(event);
}

void TurretStrip::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit channelPressed(Channel(focused_));
        return;
    case Qt::Key_Left:
        // Adding the count first avoids a negative remainder: from 0, (0 + 3) % 4 wraps to 3.
        focused_ = (focused_ + kTurretChannelCount - 1) % kTurretChannelCount;
        update();
        return;
    case Qt::Key_Right:
        focused_ = (focused_ + 1) % kTurretChannelCount;
        update();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace veltrane
