// Table rows and cells: zebra and tinted rows, the change flash, aligned numbers, bars,
// heat cells and dots.
#include "ui/dense/DenseKit.h"

#include "ui/PaintedText.h"
#include "ui/UiPalette.h"
#include "ui/dense/DensePaint.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace veltrane::dense {
namespace {

// Length of the fade at the end of a flash; with more time than this left, the flash shows at full
// strength.
constexpr double kFlashFadeMs = 120.0;
constexpr double kFlashAlpha = 0.37;
constexpr double kTintAlpha = 0.32;

// NaN clamps to the low end so a bad value never reaches a pixel position.
double clampOrLow(double value, double low, double high)
{
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

// The flash and the tint are both laid over this colour, so a fading row ends on exactly the
// background it will keep.
QColor rowBaseColor(int rowIndex)
{
    const UiPalette& palette = uiPalette();
    if (rowIndex % 2 != 0)
        return palette.appBackground;
    return isLightTheme() ? palette.alternateRow : QColor(7, 7, 9);
}

// A sign of 0 takes the positive colour; callers that want no tint have to avoid the call.
QColor tintColor(int sign, double alpha)
{
    QColor color = sign < 0 ? uiPalette().negative : uiPalette().positive;
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Falls slowly at first and quickly near the end as x drops to 0: 1 gives 1, 0.5 gives 0.875, 0
// gives 0.
double cubicEaseOut(double x)
{
    const double rest = 1.0 - x;
    return 1.0 - rest * rest * rest;
}

// x of a value within [low, high] across the rectangle's width, truncated.
int rangeX(const QRect& rect, double low, double high, double value)
{
    // Needs low < high, which drawRangeBar checks before calling. A value of 75 in 0 to 100 lands
    // 150 px into a 200 px rectangle; values outside stick to the ends.
    const double fraction = clampOrLow((value - low) / (high - low), 0.0, 1.0);
    return rect.left() + static_cast<int>(fraction * rect.width());
}

struct HeatScale {
    QColor low;
    QColor middle;
    QColor high;
};

HeatScale heatScale()
{
    if (isLightTheme())
        return {QColor(243, 196, 190), QColor(241, 237, 231), QColor(192, 212, 239)};
    return {QColor(90, 24, 26), QColor(18, 18, 22), QColor(22, 50, 94)};
}

// The format of a plain 32-bit raster target painted at whole-pixel offsets with nothing
// that weighs a fill's pixels (opacity, composition, clip edges); invalid for any other.
QImage::Format flatFillTargetFormat(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    if (!device || !engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() ||
        painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return QImage::Format_Invalid;
    // A fractional offset or a scale could leave partly covered edge pixels, where one blended
    // fill and two separate fills differ.
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()))
        return QImage::Format_Invalid;
    QImage::Format format = QImage::Format_Invalid;
    // The device type has to be known before the cast, since QPaintDevice itself carries no pixel
    // format.
    if (device->devType() == QInternal::Image) {
        format = static_cast<const QImage*>(device)->format();
    } else if (device->devType() == QInternal::Pixmap) {
        // A raster pixmap of 32 bits holds one of the two formats below.
        const auto* pixmap = static_cast<const QPixmap*>(device);
        if (pixmap->depth() == 32)
            format = pixmap->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    }
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32 ? format
                                                                                           : QImage::Format_Invalid;
}

// Accepts the typographic minus U+2212 as well as the ASCII hyphen.
bool isSignChar(QChar c)
{
    return c == u'+' || c == u'-' || c == QChar(0x2212);
}

} // namespace

// Turns antialiasing off for this object's lifetime when the painter sits at whole-pixel offsets,
// where rectangles on whole pixels look the same without it. The painter is held by reference and
// must outlive the object.
AlignedFills::AlignedFills(QPainter& painter) : painter_(painter)
{
    if (!painter.testRenderHint(QPainter::Antialiasing))
        return;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()))
        return;
    // Set only when the hint was really switched off, so the destructor and setAntialiased leave a
    // painter alone that this object never changed.
    restore_ = true;
    painter.setRenderHint(QPainter::Antialiasing, false);
}

AlignedFills::~AlignedFills()
{
    setAntialiased(restore_);
}

// Lets a caller bring antialiasing back for a curved shape between fills and switch it off again
// afterwards.
void AlignedFills::setAntialiased(bool on)
{
    if (restore_)
        painter_.setRenderHint(QPainter::Antialiasing, on);
}

// Returns the single opaque colour that equals `over` painted on `base`, or an invalid colour when
// that cannot be promised. Callers must test isValid and otherwise paint both fills. The base has
// to be opaque, or the pixels beneath would show through and change the result.
QColor flattenedFill(const QPainter& painter, const QColor& base, const QColor& over)
{
    const QImage::Format format = flatFillTargetFormat(painter);
    if (format == QImage::Format_Invalid || !base.isValid() || base.alpha() != 255 || !over.isValid())
        return {};
    // Tints change with every flash frame but repeat across the rows of one frame.
    struct Flattened {
        QImage::Format format;
        QRgba64 base;
        QRgba64 over;
        QRgb result;
    };
    constexpr std::size_t kKept = 32;
    // One cache per thread, so painting on several threads needs no lock. With at most 32 entries
    // a linear search is enough.
    thread_local std::vector<Flattened> kept;
    thread_local std::size_t next = 0;
    // Keys hold 16 bits per channel, so two flash alphas that would round to the same 8-bit value
    // stay apart.
    const QRgba64 baseKey = base.rgba64();
    const QRgba64 overKey = over.rgba64();
    for (const Flattened& entry : kept) {
        if (entry.format == format && entry.base == baseKey && entry.over == overKey)
            return QColor::fromRgb(entry.result);
    }
    // The device's own blend on one pixel, so the colour is exactly what the two fills give.
    QImage probe(1, 1, format);
    {
        QPainter blend(&probe);
        blend.fillRect(QRect(0, 0, 1, 1), base);
        blend.fillRect(QRect(0, 0, 1, 1), over);
    }
    const Flattened entry{format, baseKey, overKey, probe.pixel(0, 0) | 0xff000000u};
    // Once full, the entries are replaced in turn: the 33rd colour overwrites the first, the 34th
    // the second.
    if (kept.size() < kKept) {
        kept.push_back(entry);
    } else {
        kept[next] = entry;
        next = (next + 1) % kKept;
    }
    return QColor::fromRgb(entry.result);
}

namespace {

// `over` on `base`, in one opaque fill where that gives the same pixels.
void fillTintOverBase(QPainter& painter, const QRect& rect, const QColor& base, const QColor& over)
{
    const QColor flat = flattenedFill(painter, base, over);
    if (flat.isValid()) {
        painter.fillRect(rect, flat);
        return;
    }
    painter.fillRect(rect, base);
    painter.fillRect(rect, over);
}

} // namespace

void paintRowBackground(QPainter& painter, const QRect& row, int rowIndex, double tintIntensity, int tintSign)
{
    const QColor base = rowBaseColor(rowIndex);
    // Written as a negation so that NaN also takes the plain path. Intensities up to 0.02 would
    // barely show and are skipped.
    if (!(tintIntensity > 0.02)) {
        painter.fillRect(row, base);
        return;
    }
    // An intensity of 0.5 gives an alpha of 0.16; above 1 the alpha stays at kTintAlpha.
    fillTintOverBase(painter, row, base, tintColor(tintSign, std::min(kTintAlpha * tintIntensity, kTintAlpha)));
}

// Paints one frame of the flash and returns true while the deadline lies ahead, which tells the
// caller that this row will look different in a later frame. Once it returns false the row is in
// its plain state.
bool paintFlashRow(QPainter& painter, const QRect& row, int rowIndex, std::int64_t flashDeadlineMs, int sign,
                   std::int64_t nowMs)
{
    if (nowMs >= flashDeadlineMs) {
        paintRowBackground(painter, row, rowIndex, 0.0, 0);
        return false;
    }
    const double remaining = static_cast<double>(flashDeadlineMs - nowMs);
    // With 60 ms left, x is 0.5, the easing gives 0.875 and the tint's alpha is about 0.32.
    const double x = std::clamp(remaining / kFlashFadeMs, 0.0, 1.0);
    fillTintOverBase(painter, row, rowBaseColor(rowIndex), tintColor(sign, cubicEaseOut(x) * kFlashAlpha));
    return true;
}

// Lines up decimal points down a column: callers pass the same integer and fraction widths for
// each row. The painter's current font is used for measuring and drawing, so it must be set before
// the call. Without either width the text is simply right-aligned.
void drawSignedNumber(QPainter& painter, const QRect& rect, const QString& numberText, int integerWidth,
                      int fractionWidth, const QColor& color)
{
    const detail::PainterSave saved(painter);
    painter.setPen(color);
    if (integerWidth <= 0 && fractionWidth <= 0) {
        drawText(painter, rect, Qt::AlignRight | Qt::AlignVCenter, numberText);
        return;
    }
    const bool hasSign = !numberText.isEmpty() && isSignChar(numberText.front());
    const QString number = hasSign ? numberText.mid(1) : numberText;
    const qsizetype point = number.indexOf(u'.');
    const QString integerPart = point < 0 ? number : number.left(point);
    const QFontMetrics metrics = painter.fontMetrics();
    const int integerAdvance = metrics.horizontalAdvance(integerPart);
    // Measured from the rectangle's far edge, where plain right-aligned text ends too.
    const int left = rect.x() + rect.width() - integerWidth - fractionWidth;
    // The x where the decimal point starts. A rectangle at 0 with width 100, integer width 40 and
    // fraction width 20 puts it at 80, so "12.50" ends its 12 there and begins ".50" there.
    const int boundary = left + integerWidth;

    if (hasSign) {
        // The width of a plus is used for both signs, so plus and minus take the same room beside
        // equally wide digits.
        const int signWidth = metrics.horizontalAdvance(QStringLiteral("+"));
        drawText(painter, QRect(boundary - integerAdvance - signWidth, rect.top(), signWidth, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, numberText.left(1));
    }
    const QRect integerBox(left, rect.top(), integerWidth, rect.height());
    if (point < 0) {
        drawText(painter, integerBox, Qt::AlignRight | Qt::AlignVCenter, number);
        return;
    }
    drawText(painter, integerBox, Qt::AlignRight | Qt::AlignVCenter, integerPart);
    // The tail starts at the point itself, which keeps the point in the fraction column.
    drawText(painter, QRect(boundary, rect.top(), fractionWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     number.mid(point));
}

void drawRangeBar(QPainter& painter, const QRect& rect, double low, double high, double value, double marker,
                  const QColor& color)
{
    // The negated test also rejects NaN limits, and equal limits that would divide by zero in
    // rangeX.
    if (!(low < high))
        return;
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    const int y = rect.top() + rect.height() / 2;
    const int valueX = rangeX(rect, low, high, value);
    painter.setPen(QPen(palette.border, 2));
    painter.drawLine(rect.left(), y, rect.left() + rect.width(), y);
    painter.setPen(QPen(color, 2));
    painter.drawLine(rect.left(), y, valueX, y);
    // A marker of zero, a negative one or NaN means no tick.
    if (marker > 0) {
        const int markerX = rangeX(rect, low, high, marker);
        painter.setPen(QPen(palette.textDim, 1));
        painter.drawLine(markerX, y - 3, markerX, y + 3);
    }
    drawDot(painter, valueX, y, palette.textPrimary, 2.2);
}

void drawDot(QPainter& painter, double x, double y, const QColor& color, double radius)
{
    const detail::PainterSave saved(painter);
    // At a radius of a few pixels a circle without antialiasing turns into a rough block, so the
    // hint is set whatever the caller uses.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(x, y), radius, radius);
}

void fillBarFraction(QPainter& painter, const QRect& cell, double fraction, const QColor& color)
{
    const double clamped = clampOrLow(fraction, 0.0, 1.0);
    // Truncation means a bar appears only from one full pixel on: 0.04 of a 20 px cell paints
    // nothing.
    const int width = static_cast<int>(cell.width() * clamped);
    if (width <= 0)
        return;
    painter.fillRect(QRect(cell.left(), cell.top() + 1, width, cell.height() - 2), detail::withAlpha(color, 58));
}

void fillSignedBar(QPainter& painter, const QRect& cell, double value)
{
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
    // Each half keeps 2 px free at its end. In a 100 px cell, -0.5 gives 24 px to the left of the
    // centre. The lower limit of 0 covers cells under 4 px, where the half width goes negative.
    const int length = std::max(0, static_cast<int>((cell.width() / 2.0 - 2.0) * std::abs(clamped)));
    const int centreX = cell.left() + cell.width() / 2;
    if (length > 0) {
        const bool up = clamped >= 0;
        const QRect bar(up ? centreX : centreX - length, cell.top() + 2, length, cell.height() - 4);
        painter.fillRect(bar, detail::withAlpha(up ? palette.positive : palette.negative, 70));
    }
    // The centre line comes after the bar so it stays visible, and it is drawn for zero and NaN
    // too.
    painter.setPen(QPen(palette.border, 1));
    painter.drawLine(centreX, cell.top() + 1, centreX, cell.bottom() - 1);
}

// Two ramps meet at the middle colour: 0.25 lies halfway from low to middle, 0.75 halfway from
// middle to high. NaN takes the low colour, which is why fillSignedHeatCell handles it before
// calling.
void fillHeatCell(QPainter& painter, const QRect& cell, double t)
{
    const double u = clampOrLow(t, 0.0, 1.0);
    const HeatScale scale = heatScale();
    const QColor color =
        u < 0.5 ? lerpColor(scale.low, scale.middle, 2.0 * u) : lerpColor(scale.middle, scale.high, 2.0 * (u - 0.5));
    painter.fillRect(cell, color);
}

void fillSignedHeatCell(QPainter& painter, const QRect& cell, double value, double scale)
{
    // A scale of zero, below zero or NaN falls back to 1. A value of 5 on a scale of 20 becomes
    // 0.25 and then 0.625 on the heat ramp.
    const double divisor = scale > 0 ? scale : 1.0;
    // An unreadable value shows as neutral rather than as an extreme.
    const double v = std::isnan(value) ? 0.0 : std::clamp(value / divisor, -1.0, 1.0);
    fillHeatCell(painter, cell, v * 0.5 + 0.5);
}

} // namespace veltrane::dense
