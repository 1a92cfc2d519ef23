/*
 * Two paths feed the painted panel. A backend reply goes through readAnswer into the session
 * fields, and a one-second timer calls onTick, which marks the panel for repainting and counts
 * towards the next request. paintContent combines the stored change time with the current clock,
 * so the countdown moves between replies without network traffic. The header word and colour come
 * from the shared frame_ state together with live_.
 */
#include "panels/boards/MarketClockWindow.h"

#include "marketdata/DepthBook.h"
#include "settings/DisplayZone.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <utility>

namespace veltrane {
namespace {

constexpr char kMarketStatusPath[] = "/api/panels/market-status";
constexpr char kMarketClockNoValue[] = "—";

// Starts from the painter's current font, so the family carries over and only size, weight and
// spacing change. Spacing is a percentage: 100 leaves it normal, 106 widens it by 6%.
QFont marketClockFont(const QPainter& painter, double points, int weight, double spacingPercent)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setLetterSpacing(QFont::PercentageSpacing, spacingPercent);
    return font;
}

} // namespace

MarketClockWindow::MarketClockWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  Poll{.path = QString::fromLatin1(kMarketStatusPath),
                       .wording = FailureWording::ErrorOnly,
                       .hidden = Hidden::AsksOnceThenWaits},
                  parent),
      clock_(depthClockMs)
{
    setWindowTitle(QStringLiteral("Market Clock"));
    setMinimumSize(300, 168);
    // The frame's timer stays stopped: the status is asked on every thirtieth tick.
    tickTimer_ = new QTimer(this);
    // One tick serves both the repaint and the poll count, so changing kTickMs also changes the
    // poll period, which is kTickMs times kTicksPerPoll (1000 × 30 = 30 s).
    tickTimer_->setInterval(kTickMs);
    connect(tickTimer_, &QTimer::timeout, this, &MarketClockWindow::onTick);
    tickTimer_->start();
}

MarketClockWindow::~MarketClockWindow() = default;

void MarketClockWindow::setClock(Clock clock)
{
    // An empty function falls back to the depth clock, because paintContent calls clock_
    // unconditionally and calling an empty std::function throws.
    clock_ = clock ? std::move(clock) : Clock(depthClockMs);
}

void MarketClockWindow::onTick()
{
    // The pre-increment makes the thirtieth tick after a reset the polling one. The count also
    // wraps while the panel is hidden, but then no request goes out.
    if (++tickCount_ >= kTicksPerPoll) {
        tickCount_ = 0;
        if (isVisible())
            refresh();
    }
    markContentDirty();
}

void MarketClockWindow::showEvent(QShowEvent* event)
{
    // Restarting the count puts the next tick-driven request a full 30 ticks after showing,
    // whatever count had built up while hidden.
    tickCount_ = 0;
    PolledPanel::showEvent(event);
}

bool MarketClockWindow::readAnswer(const QJsonObject& reply)
{
    state_ = reply.value(QLatin1String("state")).toString();
    detail_ = reply.value(QLatin1String("detail")).toString();
    nextChangeLabel_ = reply.value(QLatin1String("next_change_label")).toString();
    // JSON numbers arrive as doubles, which hold present-day epoch milliseconds exactly. A missing
    // or non-numeric value becomes 0, which paintContent treats as no known change time.
    nextChangeMs_ = static_cast<int64_t>(reply.value(QLatin1String("next_change_ms")).toDouble());
    live_ = reply.value(QLatin1String("data_state")).toString() == QLatin1String("live");
    // The state is the one required field; a reply without it is reported to the base class as not
    // usable.
    return !state_.isEmpty();
}

QString MarketClockWindow::countdownText(int64_t remainingMs)
{
    if (remainingMs <= 0)
        return QString::fromUtf8(kMarketClockNoValue);
    // Whole seconds are truncated, so 3,725,999 ms gives 3725 s and "01:02:05", while the last 999
    // ms read "00:00:00" before the dash appears. Hours are not wrapped into days: 100 hours print
    // as "100:00:00".
    const long long seconds = remainingMs / 1000;
    return QString::asprintf("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// The checks run from the smallest limit up and each limit belongs to the calmer side: 59,999 ms
// is negative, 60,000 ms is accent and 300,000 ms is primary.
QColor MarketClockWindow::countdownColor(int64_t remainingMs)
{
    const UiPalette& palette = uiPalette();
    if (remainingMs <= 0)
        return palette.textMuted;
    if (remainingMs < 60000)
        return palette.negative;
    if (remainingMs < 300000)
        return palette.accent;
    return palette.textPrimary;
}

// The order sets the precedence: no data hides an error, and an error hides the live flag.
// statusColor tests the same conditions in the same order, so change both together to keep word
// and colour matched.
QString MarketClockWindow::statusWord() const
{
    if (!frame_.hasData)
        return QStringLiteral("…");
    if (!frame_.errorText.isEmpty())
        return QStringLiteral("STALE");
    return live_ ? QStringLiteral("LIVE") : QStringLiteral("WARMING UP");
}

QColor MarketClockWindow::statusColor() const
{
    const UiPalette& palette = uiPalette();
    if (!frame_.hasData)
        return palette.textMuted;
    if (!frame_.errorText.isEmpty())
        return palette.statusWarn;
    return live_ ? palette.statusOk : palette.textMuted;
}

QColor MarketClockWindow::stateColor() const
{
    const UiPalette& palette = uiPalette();
    if (state_ == QLatin1String("open"))
        return palette.positive;
    if (state_ == QLatin1String("closed"))
        return palette.negative;
    // Any state other than the exact lower-case "open" or "closed" lands here, including values
    // the backend may add later.
    return palette.accent;
}

void MarketClockWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    painter.fillRect(rect, palette.appBackground);
    const int h = dense::drawPanelHeader(painter, w, QStringLiteral("MARKET SESSION"), statusWord(), statusColor());

    // Past this return the session fields can be drawn as a real reading; before the first usable
    // reply only the header and the waiting text appear.
    if (!frame_.hasData) {
        painter.setFont(marketClockFont(painter, 9.5, 400, 100));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(0, h, w, rect.height() - h), Qt::AlignCenter,
                         translate(QStringLiteral("awaiting session status…")));
        return;
    }

    const QColor stateTone = stateColor();
    const QRect band(10, h + 8, w - 20, 42);
    QColor bandFill = stateTone;
    bandFill.setAlphaF(0.16f);
    painter.fillRect(band, bandFill);
    painter.fillRect(QRect(band.left(), band.top(), 3, band.height()), stateTone);
    painter.setPen(Qt::NoPen);
    painter.setBrush(stateTone);
    painter.drawEllipse(QPointF(band.left() + 16, band.center().y() + 0.5), 4, 4);
    painter.setFont(marketClockFont(painter, 12, 700, 106));
    painter.setPen(palette.textPrimary);
    drawText(painter, QRect(band.left() + 30, band.top(), band.width() - 38, band.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, translateOrKeep(detail_));

    // Everything below the band hangs off this offset. The band ends at h + 50, which leaves a
    // 10-pixel gap; the caption takes 13 pixels, the countdown 36, and the rows start at d + 57.
    const int d = h + 60;
    painter.setFont(marketClockFont(painter, 8, 400, 116));
    painter.setPen(palette.accentPressed);
    const QString caption = nextChangeLabel_.isEmpty()
                                ? translate(QStringLiteral("NEXT SESSION CHANGE"))
                                : translate(QStringLiteral("UNTIL %1")).arg(translateOrKeep(nextChangeLabel_).toUpper());
    drawText(painter, QRect(10, d, w - 20, 13), Qt::AlignCenter, caption);

    // The clock is read once per paint, so the countdown and both time rows describe the same
    // instant.
    const int64_t now = clock_();
    // An unknown change time becomes 0 remaining, which gives the dash and the muted colour, just
    // like a change time already passed.
    const int64_t remaining = nextChangeMs_ > 0 ? nextChangeMs_ - now : 0;
    painter.setFont(marketClockFont(painter, 12, 700, 102));
    painter.setPen(countdownColor(remaining));
    drawText(painter, QRect(10, d + 13, w - 20, 36), Qt::AlignCenter, countdownText(remaining));

    const QDateTime utcNow = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
    const QString noValue = QString::fromUtf8(kMarketClockNoValue);
    struct ClockRow {
        QString label;
        QString value;
        QColor color;
    };
    const ClockRow rows[] = {
        {translate(QStringLiteral("NEXT CHANGE")), nextChangeLabel_.isEmpty() ? noValue : translateOrKeep(nextChangeLabel_),
         stateTone},
        {translate(QStringLiteral("NOW (%1)")).arg(displayZoneName().toUpper()),
         localizedDateTime(toDisplayTime(utcNow), QStringLiteral("ddd HH:mm:ss")), palette.textPrimary},
        {translate(QStringLiteral("UTC")), utcNow.toString(QStringLiteral("HH:mm:ss")), palette.textMuted},
    };
    for (int i = 0; i < 3; ++i) {
        const QRect row(10, d + 57 + 18 * i, w - 20, 18);
        dense::paintRowBackground(painter, row, i, 0.0, 0);
        dense::drawTranslatedLabelValueRow(painter, row, rows[i].label, rows[i].value, rows[i].color);
    }
}

} // namespace veltrane
