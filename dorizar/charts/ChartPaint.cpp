/*
 * Draws the chart's thin rules, off-screen level markers and snapshot footer, and supplies dash
 * patterns, colours and level texts for painting code. Colours travel as 32-bit ARGB and become
 * QColor at the Qt call; level texts are cut at whole graphemes before they are measured or drawn.
 * Hairlines along an axis take pixel-exact paths built from short calls, and lines those paths
 * cannot reproduce go to QPainter's own drawing. drawAxisLine leaves its pen set on the painter,
 * while the level marker restores the painter on the way out.
 */
#include "ChartPaint.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"
#include "ui/UiPalette.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QTextBoundaryFinder>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace veltrane {
namespace {

const char* const kProductWord = "VELTRANE";
const char* const kMarkerFormat = "%s %.*f";
constexpr int kMaxMarkerText = 95;

// Lengths run on, then off, counted in pen widths as QPen does: {1, 3} is 1 pixel on and 3 off for
// a 1-pixel pen, but 2 on and 6 off for a 2-pixel one.
struct DashEffects {
    QVector<qreal> d1x3{1, 3}, d2x3{2, 3}, d2x4{2, 4}, d3x3{3, 3}, d3x4{3, 4}, d3x5{3, 5}, d4x4{4, 4},
        d6x4{6, 4}, d8x4{8, 4}, d8x3{8, 3};
    QVector<qreal> marker{5, 4};
};

const DashEffects& dashEffects()
{
    static const DashEffects effects; // magic statics: one-time, thread-safe
    return effects;
}

// Indexed by the level's type, in the same order as kGexLevelNames. A type added to one table
// needs its entry at the same index in the other, since each lookup checks the bounds of its own
// table.
constexpr std::array<uint32_t, 9> kGexLevelColors{
    0xFF4090E0u, // call wall
    0xFFE04060u, // put wall
    0xFFE08820u, // gamma flip
    0xFFA0A0A0u, // max pain
    0xFFE0C040u, // vol trigger
    0xFF6FBFB8u, // expected move up
    0xFF6FBFB8u, // expected move down
    0xFFB08AE0u, // vanna
    0xFFD9B36Bu, // charm
};
constexpr uint32_t kOtherGexLevelColor = 0xFF9AA0AAu;
// The English names are the phrase keys.
constexpr std::array<const char*, 9> kGexLevelNames{
    "Call Wall", "Put Wall", "Gamma Flip", "Max Pain", "Vol Trigger", "Exp Move +", "Exp Move -", "Vanna", "Charm",
};

// The clamp comes before the shift, because 256 shifted by 24 would fall out of the 32 bits and
// turn an opaque colour fully transparent.
uint32_t alphaByte(int alpha) { return uint32_t(std::clamp(alpha, 0, 255)) << 24; }

// Skia sizes fonts in pixels; the chart carries that number as the QFont's point size,
// or as its pixel size when the font was set in pixels.
float markerFontSize(const QFont& font)
{
    // A QFont set in pixels reports a point size of -1, which is how the two cases are told apart.
    if (font.pointSizeF() > 0)
        return float(font.pointSizeF());
    return float(std::max(0, font.pixelSize()));
}

// QString::asprintf formats numbers in the C locale whatever the user's locale is.
QString markerText(const QString& label, double price, int precision)
{
    // The format's star takes the precision, so it goes before the price. The UTF-8 buffer is a
    // temporary that lives until asprintf returns.
    const QString text = QString::asprintf(kMarkerFormat, label.toUtf8().constData(), precision, price);
    return leftGraphemes(text, kMaxMarkerText);
}

QFont captionFont(bool bold, qreal pointSize)
{
    // Without the typeface the font keeps the application's default family, and the monospace hint
    // guides any substitution.
    QFont font;
    if (const TypefaceRef face = b612Typeface(bold))
        font.setFamily(face->family);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(pointSize);
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

} // namespace

// These accessors return references into one static set, so a caller may hold them without
// copying.
const QVector<qreal>& dashEffect1x3() { return dashEffects().d1x3; }
const QVector<qreal>& dashEffect2x3() { return dashEffects().d2x3; }
const QVector<qreal>& dashEffect2x4() { return dashEffects().d2x4; }
const QVector<qreal>& dashEffect3x3() { return dashEffects().d3x3; }
const QVector<qreal>& dashEffect3x4() { return dashEffects().d3x4; }
const QVector<qreal>& dashEffect3x5() { return dashEffects().d3x5; }
const QVector<qreal>& dashEffect4x4() { return dashEffects().d4x4; }
const QVector<qreal>& dashEffect6x4() { return dashEffects().d6x4; }
const QVector<qreal>& dashEffect8x4() { return dashEffects().d8x4; }
const QVector<qreal>& dashEffect8x3() { return dashEffects().d8x3; }

// Takes on and off in the pen's own units of length, unlike the shared patterns: 6 on and 4 off at
// width 2 become {3, 2}, which QPen multiplies back. Flat caps keep the dashes at that length,
// where square caps would grow each by a pen width. An on of 0 or less leaves the pen solid.
QPen flatDashPen(uint32_t argb, qreal width, qreal on, qreal off)
{
    QPen pen(QColor::fromRgba(argb), width);
    pen.setCapStyle(Qt::FlatCap);
    if (on > 0)
        pen.setDashPattern({on / width, off / width});
    return pen;
}

uint32_t toSkColor(const QColor& colour, int alpha)
{
    // The given alpha replaces the colour's own: 64, 144, 224 with alpha 128 gives 0x804090E0.
    return alphaByte(alpha) | (colour.rgb() & 0x00FFFFFFu);
}

uint32_t skPositiveColor(int alpha) { return toSkColor(uiPalette().positive, alpha); }

uint32_t skNegativeColor(int alpha) { return toSkColor(uiPalette().negative, alpha); }

uint32_t gexLevelColor(int type)
{
    if (type < 0 || type >= int(kGexLevelColors.size()))
        return kOtherGexLevelColor;
    return kGexLevelColors[std::size_t(type)];
}

QString leftGraphemes(const QString& text, int count)
{
    // A grapheme takes at least one UTF-16 unit, so a text of no more units than the limit cannot
    // exceed it and needs no boundary search.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        // The cut stays on a grapheme boundary. For an e with a combining accent followed by x and
        // a count of 1, it is 2 units, which keeps the accent with its letter.
        cut = next;
    }
    return text.left(cut);
}

QString gexLevelName(int type)
{
    const bool known = type >= 0 && type < int(kGexLevelNames.size());
    return translate(QString::fromLatin1(known ? kGexLevelNames[std::size_t(type)] : "GEX"));
}

QString gexLevelLabel(const DorizarGexLevel& level)
{
    // An unknown type has no phrase of its own, so the level's label is translated if possible. A
    // known type shows that label as it stands in English and the translated name in capitals in
    // other languages.
    const bool known = level.type >= 0 && level.type < int(kGexLevelNames.size());
    if (!known)
        return translateOrKeep(level.label);
    if (currentLanguage() == QLatin1String("en"))
        return level.label;
    return gexLevelName(level.type).toUpper();
}

QString gexLevelText(const DorizarGexLevel& level, int precision)
{
    // The limit covers the label, the space and the price together.
    return leftGraphemes(gexLevelLabel(level) + QLatin1Char(' ') + QString::number(level.price, 'f', precision),
                         kGexLevelTextChars);
}

namespace {

// Past about a hundred spans in one call the raster engine farms the blending out to
// worker threads, which costs far more than a thin line itself.
constexpr qreal kSpansPerCall = 64;

// A flat-capped 1-pixel cosmetic pen on a painter without antialiasing whose transform
// keeps whole pixels whole: the pixel rules below are exact for those.
bool pixelExactHairline(const QPainter& painter, const QPen& pen)
{
    if (pen.capStyle() != Qt::FlatCap || pen.brush().style() != Qt::SolidPattern)
        return false;
    if (!pen.isCosmetic() || pen.widthF() > 1.0)
        return false;
    if (painter.testRenderHint(QPainter::Antialiasing))
        return false;
    // One whole scale factor on both axes and whole offsets keep logical pixels on device pixels.
    // A scale of 1.5, a rotation or a half-pixel offset fails here, and the line is left to
    // QPainter.
    const QTransform t = painter.deviceTransform();
    return t.type() <= QTransform::TxScale && t.m11() == t.m22() && t.m11() >= 1 && t.m11() == std::floor(t.m11())
        && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

} // namespace

void drawAxisLine(QPainter& painter, const QPointF& from, const QPointF& to, const QPen& pen)
{
    const bool horizontal = from.y() == to.y();
    const bool vertical = from.x() == to.x();
    painter.setPen(pen);
    // The two flags are equal for a slanted line (both false) and for a single point (both true),
    // so neither takes the exact paths.
    const bool exact = horizontal != vertical && pixelExactHairline(painter, pen);
    if (exact && horizontal && from.x() < to.x() && pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen
        && pen.dashOffset() == 0) {
        // Dashes restart at each line's start, so pieces of whole dash periods draw the
        // same pixels while keeping every call short.
        qreal period = 0;
        for (const qreal dash : pen.dashPattern())
            period += dash;
        // A cosmetic pen's dashes are measured in device pixels, while the pieces are placed in
        // logical units, hence the division by the scale.
        const qreal scale = painter.deviceTransform().m11();
        if (period >= 1) {
            // For {6, 4} the period is 10 and 6 whole periods fit in 64, so a piece is 60 device
            // pixels, or 30 logical units at scale 2. A period above 64 makes a piece by itself.
            const qreal piece = period * std::max<qreal>(1, std::floor(kSpansPerCall / period)) / scale;
            for (int i = 0; from.x() + i * piece < to.x(); ++i) {
                // Computed from the start for each piece rather than summed up, so rounding does
                // not build up along a long line.
                const qreal x = from.x() + i * piece;
                painter.drawLine(QPointF(x, from.y()), QPointF(std::min(x + piece, to.x()), from.y()));
            }
            return;
        }
    }
    const QTransform t = painter.deviceTransform();
    const QPointF a = t.map(from);
    const QPointF b = t.map(to);
    // Measured for lines drawn left to right or downwards on a pixel centre or edge.
    const qreal across = horizontal ? a.y() : a.x();
    const bool forward = horizontal ? a.x() < b.x() : a.y() < b.y();
    if (!exact || pen.style() != Qt::SolidLine || !forward || across * 2 != std::floor(across * 2)) {
        painter.drawLine(from, to);
        return;
    }
    // Along the line the stroker covers [floor(a + 0.5), floor(b + 0.5)); across it, the
    // pixel holding the line's device coordinate.
    const auto span = [](qreal p, qreal q) {
        // From 10.2 to 20.5 this gives 10 and 21, so pixels 10 to 20 are filled.
        return std::pair<qreal, qreal>(std::floor(p + 0.5), std::floor(q + 0.5));
    };
    QRectF device;
    if (horizontal) {
        const auto [x0, x1] = span(a.x(), b.x());
        device = QRectF(x0, std::floor(a.y()), x1 - x0, 1);
    } else {
        const auto [y0, y1] = span(a.y(), b.y());
        device = QRectF(std::floor(a.x()), y0, 1, y1 - y0);
    }
    // A line from 10.1 to 10.4 rounds to 10 at both ends and covers no pixel.
    if (device.isEmpty())
        return;
    const QTransform back = t.inverted();
    // A tall translucent fill is blended one span per row.
    for (qreal top = device.top(); top < device.bottom(); top += kSpansPerCall) {
        const QRectF band(device.left(), top, device.width(),
                          std::min<qreal>(kSpansPerCall, device.bottom() - top));
        // fillRect applies the painter's transform again, so the device rectangle is first mapped
        // back to logical units.
        painter.fillRect(back.mapRect(band), pen.color());
    }
}

std::optional<QLinearGradient> makeVerticalGradient(float x, float y0, float y1, uint32_t argb)
{
    // Written as a negation so that a NaN coordinate is refused along with an empty or reversed
    // span.
    if (!(y0 < y1))
        return std::nullopt;
    QLinearGradient gradient(x, y0, x, y1);
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0, QColor::fromRgba(argb));
    gradient.setColorAt(1, QColor::fromRgba(withAlpha(argb, 0)));
    return gradient;
}

QString offscreenMarkerText(const QString& label, double price, int precision)
{
    return markerText(label, price, precision);
}

void drawOffscreenLevelMarker(QPainter* canvas, const QFont& font, const QString& label, double price,
                              uint32_t argb, bool above, int stackIndex, float plotLeft, float plotRight,
                              float plotTop, float plotBottom, int precision, float rowStep, bool withText,
                              bool withPrice)
{
    if (!canvas)
        return;
    const float size = markerFontSize(font);
    // Stacked markers step away from their edge towards the middle of the plot. With size 9 and no
    // row step, index 2 is offset by 28: y is 130 for a plot top of 100, and 470 for a plot bottom
    // of 500.
    const float offset = (rowStep > 0 ? rowStep : size + 5) * float(stackIndex);
    const float y = above ? plotTop + 2 + offset : plotBottom - 2 - offset;
    const QColor colour = QColor::fromRgba(argb);

    canvas->save();
    QPen pen(colour, 1);
    pen.setCosmetic(true);
    pen.setDashPattern(dashEffects().marker);
    canvas->setPen(pen);
    canvas->drawLine(QPointF(plotLeft, y), QPointF(plotRight, y));
    // Line-only markers end here without arrow or label, and need their own restore to balance the
    // save.
    if (!withText) {
        canvas->restore();
        return;
    }

    const QString text = withPrice ? markerText(label, price, precision) : leftGraphemes(label, kMaxMarkerText);
    // Measured against the canvas's device so that the width fits its resolution; the text is
    // right-aligned by this width.
    const float textWidth = float(QFontMetricsF(font, canvas->device()).horizontalAdvance(text));
    const float textX = plotRight - 3 - textWidth;
    // The text sits on the plot's inner side of the line: below it at the top edge, above it at
    // the bottom edge.
    const float baseline = above ? y + size + 1 : y - 3;

    const float w = textX - 4;
    const float u = baseline - 0.35f * size;
    // A triangle 6 wide and 6 high that ends 4 left of the text and points towards the level, up
    // or down. Its middle is raised from the baseline by about a third of the font size to sit
    // level with the letters.
    const QPolygonF arrow = above ? QPolygonF{QPointF(w - 3, u - 3), QPointF(w - 6, u + 3), QPointF(w, u + 3)}
                                  : QPolygonF{QPointF(w - 3, u + 3), QPointF(w - 6, u - 3), QPointF(w, u - 3)};
    canvas->setPen(Qt::NoPen);
    canvas->setBrush(colour);
    canvas->drawPolygon(arrow);

    canvas->setPen(colour);
    canvas->setFont(font);
    drawText(*canvas, QPointF(textX, baseline), text);
    canvas->restore();
}

void drawQStringSk(QPainter* canvas, const QString& text, float x, float y, const SkFont& font,
                   const QColor& paint)
{
    const QByteArray utf8 = text.toUtf8();
    drawSkText(canvas, utf8.constData(), x, y, font, paint);
}

float measureTextSk(const SkFont& font, const char* utf8)
{
    // A null text goes on with length 0, since strlen must not be given a null pointer.
    return measureSkText(font, utf8, utf8 ? std::strlen(utf8) : 0);
}

QImage stampSnapshotCaption(const QImage& image, const QString& caption)
{
    if (image.isNull())
        return image;
    // Everything down to the last step is laid out in device pixels, so sizes are multiplied by r.
    // At a ratio of 2 the footer is 44 pixels, and an 800 by 600 image grows to 800 by 644.
    const qreal r = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const int footer = int(std::lround(22 * r));
    const int width = image.width();
    const int height = image.height();
    const UiPalette& palette = uiPalette();

    QImage out(width, height + footer, QImage::Format_ARGB32_Premultiplied);
    out.fill(palette.appBackground);
    QPainter painter(&out);
    // Source rectangle in device pixels, so the source's own ratio does not shrink it.
    painter.drawImage(QRectF(0, 0, width, height), image, QRectF(image.rect()));

    painter.fillRect(QRect(0, height, width, footer), palette.appBackground);
    // The rule is one logical pixel thick, rounded down but at least 1 device pixel: 1 at a ratio
    // of 1.5, 2 at 2.
    painter.fillRect(QRect(0, height, width, std::max(1, int(r))), palette.border);

    const int inset = int(std::lround(9 * r));
    const QRect textRect(inset, height, width - 2 * inset, footer);

    QFont wordFont = captionFont(true, 8.5 * r);
    wordFont.setLetterSpacing(QFont::PercentageSpacing, 140);
    painter.setFont(wordFont);
    painter.setPen(palette.accent);
    drawText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kProductWord));

    if (!caption.isEmpty()) {
        painter.setFont(captionFont(false, 8 * r));
        painter.setPen(palette.textMuted);
        drawText(painter, textRect, Qt::AlignRight | Qt::AlignVCenter, caption);
    }
    painter.end();
    // Set after painting has ended. Set before the painter opened, it would scale the coordinates
    // and fonts a second time.
    out.setDevicePixelRatio(r);
    return out;
}

} // namespace veltrane
