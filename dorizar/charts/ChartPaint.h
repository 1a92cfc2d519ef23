// Small drawing routines the chart layers share (and the depth ladder, footprint, TPO
// and map windows reuse): dash patterns, ARGB colour helpers, the marker of a level
// beyond the visible price range, kit text, a vertical fade and the snapshot caption.
#pragma once

#include "marketdata/DorizarGexLevel.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>

class QColor;
class QPainter;
class QPen;
class QPointF;

namespace veltrane {

// Dash patterns for cosmetic 1-pixel pens (on, off in pixels), built once per process.
const QVector<qreal>& dashEffect1x3();
const QVector<qreal>& dashEffect2x3();
const QVector<qreal>& dashEffect2x4();
const QVector<qreal>& dashEffect3x3();
const QVector<qreal>& dashEffect3x4();
const QVector<qreal>& dashEffect3x5();
const QVector<qreal>& dashEffect4x4();
const QVector<qreal>& dashEffect6x4();
const QVector<qreal>& dashEffect8x4();
const QVector<qreal>& dashEffect8x3();
// A flat-capped pen whose dash lengths (on, off) are in pixels whatever its width; solid
// without them.
QPen flatDashPen(uint32_t argb, qreal width, qreal on = 0, qreal off = 0);

// Colours are packed ARGB (alpha in the top byte); QColor::fromRgba reads them.
uint32_t toSkColor(const QColor& colour, int alpha);
// The palette's current positive and negative colours, so they follow the theme.
uint32_t skPositiveColor(int alpha);
uint32_t skNegativeColor(int alpha);
// Line colour of a gamma level by its type (0 call wall ... 8 charm).
uint32_t gexLevelColor(int type);
// The text's first `count` graphemes: a cut never parts a letter from its marks nor
// splits a surrogate pair.
QString leftGraphemes(const QString& text, int count);
// A gamma level's name in the language shown ("Call Wall" ... "Charm", "GEX" for others).
QString gexLevelName(int type);
// What a chart writes beside a gamma level: the level's own label in English ("GEX FLIP",
// "EM+"), else its name in the language shown in capitals, as the gamma profile writes it.
// The label of a type this build does not know is kept, translated when it has a row.
QString gexLevelLabel(const DorizarGexLevel& level);
// "label price" as a level's line writes it, at most kGexLevelTextChars graphemes.
inline constexpr int kGexLevelTextChars = 95;
QString gexLevelText(const DorizarGexLevel& level, int precision);

// A horizontal or vertical line in `pen`, the same pixels as drawLine. With a flat-capped
// 1-pixel cosmetic pen, no antialiasing and whole-pixel scaling, a solid line becomes fills
// of the pixels it covers and a dashed one short pieces: the line stroker hands the
// blender one span per pixel, and long runs of spans go to worker threads.
void drawAxisLine(QPainter& painter, const QPointF& from, const QPointF& to, const QPen& pen);

// From the colour at y0 to the same colour fully transparent at y1; none unless y0 < y1.
std::optional<QLinearGradient> makeVerticalGradient(float x, float y0, float y1, uint32_t argb);

// The text an edge marker writes: "label price", cut as drawOffscreenLevelMarker cuts it.
QString offscreenMarkerText(const QString& label, double price, int precision);

// A dashed line with "label price" and an arrow just inside the plot's top (above) or
// bottom edge; stackIndex moves further markers inwards, one text row each: rowStep pixels
// when given, else the font's size plus 5. Without withText only the line is drawn.
void drawOffscreenLevelMarker(QPainter* canvas, const QFont& font, const QString& label, double price,
                              uint32_t argb, bool above, int stackIndex, float plotLeft, float plotRight,
                              float plotTop, float plotBottom, int precision, float rowStep = 0,
                              bool withText = true, bool withPrice = true);

// Kit text with its font fallback; the baseline sits at y.
void drawQStringSk(QPainter* canvas, const QString& text, float x, float y, const SkFont& font,
                   const QColor& paint);
float measureTextSk(const SkFont& font, const char* utf8);

// The image with a footer strip carrying the product word and the caption.
QImage stampSnapshotCaption(const QImage& image, const QString& caption);

} // namespace veltrane
