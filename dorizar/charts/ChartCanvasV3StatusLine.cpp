// The status line right of the header: last price, the change over the visible bars, a
// pill while the data is loading or stale, and the countdown to the bar's close. Painted
// live every frame; it keeps no state of its own.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr float kStatusBaseline = 17.0f;
constexpr int64_t kStatusLoadingPillMs = 15'000;
constexpr int64_t kStatusMinStaleAgeSec = 7'200;
constexpr int64_t kStatusMinutesBelowSec = 5'400;
constexpr int64_t kStatusHoursBelowSec = 172'800;
constexpr int64_t kStatusDayMs = 86'400'000;
constexpr int64_t kStatusEasternShiftSec = 5 * 3600;

int64_t statusBarTimeSec(double rawTime)
{
    return barTimeMs(rawTime) / 1000;
}

// "66m", "2h", "3d" in the language shown ("2 T", "2日").
QString statusAgeText(int64_t ageSec)
{
    const int64_t age = std::max<int64_t>(ageSec, 0);
    if (age < kStatusMinutesBelowSec)
        return shortAge(age / 60, 'm');
    if (age < kStatusHoursBelowSec)
        return shortAge(age / 3600, 'h');
    return shortAge(age / 86400, 'd');
}

QString statusCountdownText(int64_t secondsLeft)
{
    const long long s = std::max<int64_t>(secondsLeft, 0);
    if (s < 3600)
        return QString::asprintf("\u00b7 %lld:%02lld", s / 60, s % 60);
    return QString::asprintf("\u00b7 %lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

} // namespace

void ChartCanvasV3::drawStatusLine(QPainter& painter)
{
    const int64_t n = loadedBars();
    if (chrome_.headerTextEnd <= 0 || n <= 0)
        return;
    const std::array<double, kChartBarSlots> last = barAt(n - 1);
    const std::array<double, kChartBarSlots> first = barAt(std::min<int64_t>(int64_t(frame_.firstVisibleBar), n - 1));
    const double lastPrice = live_.lastPrice > 0
                                 ? live_.lastPrice
                                 : secondaryOr(last.data(), chart_slot::kSecondaryClose, chart_slot::kClose);
    const double reference = secondaryOr(first.data(), chart_slot::kSecondaryClose, chart_slot::kClose);
    const double change = lastPrice - reference;
    const double percent = reference != 0 ? change / reference * 100.0 : 0.0;
    const int decimals = decimalsForTick(identity_.tickSize);

    const int64_t nowSec = nowMs() / 1000;
    const int64_t age = nowSec - statusBarTimeSec(last[chart_slot::kTime]);
    const int64_t interval = identity_.timeframeMs / 1000;
    const bool staleByAge = interval > 0 && age > std::max<int64_t>(3 * interval, kStatusMinStaleAgeSec);
    const bool showStale = !flags_.live || statusFlags_.stale || staleByAge;
    const int weekday = weekdayOfDay(utcDayOf(nowSec - kStatusEasternShiftSec));
    const bool weekend = weekday == 0 || weekday == 6;

    QString pill;
    uint32_t pillColour = look_.theme.accent;
    if (build_.loading() && nowMs() - build_.loadingSinceMs() < kStatusLoadingPillMs && showStale) {
        pill = translate(QStringLiteral("LOADING %1...")).arg(QString::fromLatin1(chrome_.headerTimeframeText));
    } else if (showStale) {
        pill = translate(QStringLiteral("STALE %1")).arg(statusAgeText(age));
        if (!weekend)
            pillColour = look_.theme.down;
    }

    const SkFont font = axisLabelFont(0);
    const float right = std::min(float(width()), chrome_.headerRightLimit) - 12;
    float x = chrome_.headerTextEnd;
    painter.save();
    const LabelBlob& price = labelBlob(font, 0, QString::asprintf("%.*f", decimals, lastPrice));
    drawLabel(painter, price, x, kStatusBaseline, look_.theme.fg);
    x += price.width + 8;

    const SkFont pillFont = axisLabelFont(1);
    const float pillWidth = pill.isEmpty() ? 0 : labelBlob(pillFont, 1, pill).width;
    const float pillRun = pill.isEmpty() ? 0 : pillWidth + 12;
    const float reserve = pill.isEmpty() ? 0 : pillRun + 12;

    const QString changeText = QString::asprintf("%+.*f (%+.2f%%)", decimals, change, percent);
    const LabelBlob& changeLabel = labelBlob(font, 0, changeText);
    const float changeWidth = changeLabel.width;
    if (right >= x + changeWidth + reserve) {
        drawLabel(painter, changeLabel, x, kStatusBaseline, change >= 0 ? look_.theme.up : look_.theme.down);
        x += changeWidth + 12;
    }

    if (!pill.isEmpty() && right >= x + pillRun) {
        const QRectF box(QPointF(x, 5), QPointF(x + pillWidth + 12, 19));
        painter.fillRect(box, QColor::fromRgba(withAlpha(pillColour, 0x22)));
        QPen outline(QColor::fromRgba(withAlpha(pillColour, 0x88)), 1.0);
        outline.setCosmetic(true);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        drawLabel(painter, labelBlob(pillFont, 1, pill), x + 6, kStatusBaseline, pillColour);
        x += pillRun + 10;
    }

    const int64_t endMs = currentBarEndMs();
    if (!flags_.replay && flags_.live && identity_.timeframeMs < kStatusDayMs && endMs > 0) {
        const int64_t leftMs = endMs - depthClockMs();
        const int64_t seconds = leftMs > 0 ? (leftMs + 999) / 1000 : 0;
        const LabelBlob& countdown = labelBlob(font, 0, statusCountdownText(seconds));
        if (right >= x + countdown.width)
            drawLabel(painter, countdown, x, kStatusBaseline, look_.theme.fgDimmed);
    }
    painter.restore();
}

} // namespace veltrane
