/*
 * Works in two stages: content turns a bar's numbers into finished texts and colours, and render
 * draws those into a transparent image without knowing what they mean. The caller can keep that
 * image and draw it again until the content, theme, font or pixel ratio changes. The price and
 * time texts for the axis boxes are separate and need neither stage. Times pass through the
 * display zone conversion, and a timeframe of one day is the border between showing a clock and
 * showing a date.
 */
#include "charts/ChartDataBox.h"

#include "charts/ChartPaint.h"
#include "settings/DisplayZone.h"
#include "ui/ArgbColor.h"
#include "ui/ChartTheme.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"

#include <QDate>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace veltrane {

namespace {

constexpr int64_t kDataBoxDayMs = 86'400'000;
constexpr float kDataBoxPadding = 48.0f;
constexpr float kDataBoxHeight = 114.0f;
constexpr float kDataBoxTextX = 8.0f;
constexpr float kDataBoxDateBaseline = 15.0f;
constexpr float kDataBoxFirstRow = 29.0f;
constexpr float kDataBoxRowStep = 13.0f;
constexpr int kDataBoxFillAlpha = 0xF0;
// Volumes are floating point, so a difference this close to a whole number counts as whole and
// prints without decimals.
constexpr double kDataBoxWholeDeltaEpsilon = 1e-9;

constexpr const char* kDataBoxMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDataBoxWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

const char* dataBoxMonth(const std::tm& when)
{
    // The clamp keeps an odd month value from reading outside the table.
    return kDataBoxMonths[std::clamp(when.tm_mon, 0, 11)];
}

QDate dataBoxDate(const std::tm& when)
{
    return QDate(when.tm_year + 1900, when.tm_mon + 1, when.tm_mday);
}

QString dataBoxZoneLabel(int64_t unixSec)
{
    char buffer[kDisplayZoneLabelSize];
    return QString::fromLatin1(displayZoneLabelC(unixSec, buffer));
}

float dataBoxTextWidth(const SkFont& font, const QString& text)
{
    // The length passed on is in UTF-8 bytes, not characters, which matters for localized dates.
    const QByteArray utf8 = text.toUtf8();
    return measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
}

QString dataBoxDateLine(int64_t sec, int64_t timeframeMs)
{
    const std::tm when = toDisplayBrokenDownTime(sec);
    const bool english = currentLanguage() == QLatin1String("en");
    // Bars shorter than a day need the clock and the zone; longer ones drop both and gain the
    // weekday and year.
    if (timeframeMs < kDataBoxDayMs) {
        const QString clock = QString::asprintf("%02d:%02d:%02d", when.tm_hour, when.tm_min, when.tm_sec);
        const QString day = english ? QString::asprintf("%s %02d", dataBoxMonth(when), when.tm_mday)
                                    : localizedDate(dataBoxDate(when), QStringLiteral("MMM dd"));
        return day + QStringLiteral("  ") + clock + QLatin1Char(' ') + dataBoxZoneLabel(sec);
    }
    if (english) {
        // Qt counts Monday as 1 to Sunday as 7, while the table starts at Sunday; the remainder
        // turns 7 into 0 and leaves the others in place.
        const int weekday = dataBoxDate(when).dayOfWeek() % 7;
        return QString::asprintf("%s %s %02d %d", kDataBoxWeekdays[weekday], dataBoxMonth(when), when.tm_mday,
                                 when.tm_year + 1900);
    }
    return localizedDate(dataBoxDate(when), QStringLiteral("ddd MMM dd yyyy"));
}

} // namespace

ChartDataBoxContent ChartDataBox::content(const ChartDataBoxBar& input, int decimals, int64_t timeframeMs,
                                          const ChartTheme& theme)
{
    const ChartDisplayedBar& bar = input.shown;
    const double previous = input.previousClose;
    const double change = bar.close - previous;
    // A previous close of zero gives 0 percent instead of a division by zero. From 200 to 205 the
    // change is 5 and the percent 2.5.
    const double percent = previous != 0 ? change / previous * 100.0 : 0.0;

    const double delta = input.buyVolume - input.sellVolume;
    const bool split = input.buyVolume > 0 || input.sellVolume > 0;
    const bool fractional = std::abs(delta - std::round(delta)) > kDataBoxWholeDeltaEpsilon;
    // The limit follows the decimals printed, so a difference that would round to a signed zero
    // shows as a plain 0: a delta of 0.004 does, one of 0.25 prints as +0.25.
    const bool zero = std::abs(delta) < (fractional ? 0.005 : 0.5);

    // An unchanged close takes the up colour.
    const uint32_t closeColour = bar.close >= previous ? theme.up : theme.down;
    const auto price = [decimals](double v) { return QString::asprintf("%.*f", decimals, v); };
    ChartDataBoxRow deltaRow{QStringLiteral("DLT"), QString(), theme.fgMuted};
    // This must come before the zero test: with volume but no buy or sell part the delta is
    // unknown, not zero. A bar without any volume falls through to 0.
    if (!split && bar.volume > 0) {
        deltaRow.value = QStringLiteral("--");
    } else if (zero) {
        deltaRow.value = QStringLiteral("0");
    } else {
        // Buys of 120 against sells of 80 print +40, while 1.25 against 0.5 prints +0.75.
        deltaRow.value = QString::asprintf("%+.*f", fractional ? 2 : 0, delta);
        deltaRow.argb = delta > 0 ? theme.up : theme.down;
    }
    ChartDataBoxContent box;
    box.rows = {{
        {QStringLiteral("O"), price(bar.open), theme.fg},
        {QStringLiteral("H"), price(bar.high), theme.fg},
        {QStringLiteral("L"), price(bar.low), theme.fg},
        {QStringLiteral("C"), price(bar.close), closeColour},
        {QStringLiteral("CHG"), QString::asprintf("%+.*f (%+.2f%%)", decimals, change, percent), closeColour},
        {QStringLiteral("VOL"), QString::asprintf("%.0f", bar.volume), theme.fgMuted},
        deltaRow,
    }};
    box.dateLine = dataBoxDateLine(input.timeSec, timeframeMs);
    return box;
}

QImage ChartDataBox::render(const ChartDataBoxContent& content, const ChartTheme& theme, const SkFont& font,
                            qreal ratio)
{
    // Per-bar texts stay out of the label cache: the image is the cache here.
    float widest = dataBoxTextWidth(font, content.dateLine);
    // Only the values and the date line are measured; the fixed padding leaves room for the row
    // labels and the side insets.
    for (const ChartDataBoxRow& row : content.rows)
        widest = std::max(widest, dataBoxTextWidth(font, row.value));
    const float w = widest + kDataBoxPadding;
    // The extra unit holds the outline, which straddles the right and bottom edges, and rounding
    // up avoids cutting a partial pixel. At a ratio of 2 a width of 150 gives 302 pixels, and the
    // height gives 230.
    QImage image(int(std::ceil((w + 1) * ratio)), int(std::ceil((kDataBoxHeight + 1) * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter opens, so everything below is in logical units whatever the screen's
    // ratio.
    image.setDevicePixelRatio(ratio);
    QPainter box(&image);
    box.fillRect(QRectF(0, 0, w, kDataBoxHeight), QColor::fromRgba(withAlpha(theme.bgPanel, kDataBoxFillAlpha)));
    QPen outline(QColor::fromRgba(theme.borderStrong), 1.0);
    outline.setCosmetic(true);
    box.setPen(outline);
    box.setBrush(Qt::NoBrush);
    box.drawRect(QRectF(0, 0, w, kDataBoxHeight));
    drawQStringSk(&box, content.dateLine, kDataBoxTextX, kDataBoxDateBaseline, font, QColor::fromRgba(theme.accent));
    for (std::size_t i = 0; i < content.rows.size(); ++i) {
        const ChartDataBoxRow& row = content.rows[i];
        // The seventh row lands at 29 + 6 * 13 = 107, inside the height of 114, so another row
        // would need a taller box.
        const float baseline = kDataBoxFirstRow + kDataBoxRowStep * float(i);
        drawQStringSk(&box, row.label, kDataBoxTextX, baseline, font, QColor::fromRgba(theme.fgMuted));
        // Subtracting the measured width lines the values up at the right edge.
        drawQStringSk(&box, row.value, w - kDataBoxTextX - dataBoxTextWidth(font, row.value), baseline, font,
                      QColor::fromRgba(row.argb));
    }
    // The painter has to let go of the image before it is returned.
    box.end();
    return image;
}

QString ChartDataBox::priceText(double price, int scaleMode, double percentBase, int decimals)
{
    // Without a positive base both relative scales fall through to the plain price, which also
    // rules out dividing by zero. On a base of 100, a price of 105 reads +5.00% in mode 2 and
    // 105.0 in mode 3.
    if (scaleMode == 2 && percentBase > 0)
        return QString::asprintf("%+.2f%%", (price / percentBase - 1.0) * 100.0);
    if (scaleMode == 3 && percentBase > 0)
        return QString::asprintf("%.1f", price / percentBase * 100.0);
    return QString::asprintf("%.*f", decimals, price);
}

QString ChartDataBox::timeText(int64_t timeMs, int64_t timeframeMs)
{
    const int64_t sec = timeMs / 1000;
    const std::tm when = toDisplayBrokenDownTime(sec);
    // The temporary Latin-1 bytes live until the end of this statement, long enough for the
    // formatting to read them.
    if (timeframeMs < kDataBoxDayMs)
        return QString::asprintf("%02d:%02d %s", when.tm_hour, when.tm_min, dataBoxZoneLabel(sec).toLatin1().constData());
    return QString::asprintf("%s %02d", dataBoxMonth(when), when.tm_mday);
}

} // namespace veltrane
