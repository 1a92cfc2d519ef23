#include "charts/ChartGammaLabels.h"

#include "charts/ChartPaint.h"
#include "charts/GexConfluence.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"
#include "ui/Fnv1a64.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

namespace veltrane {

namespace {

constexpr float kGexLabelSize = 8.5f;
constexpr float kGexStatusSize = 9.0f;
constexpr uint64_t kGexKeySeed = 0xcbf29ce484222325ull;
// Types from max pain on stand alone: only the walls and the flip are checked.
constexpr int kGexFirstUncheckedType = 3;
constexpr double kGexToleranceShare = 0.0001;
constexpr double kGexToleranceTicks = 4;
constexpr double kGexFallbackTick = 0.25;
constexpr float kGexLabelRowGap = 11;
constexpr float kGexLabelMinWidth = 30;
constexpr uint32_t kGexStatusFill = 0xCC1E1410u;
constexpr uint32_t kGexStatusText = 0xFFF0A84Au;

// How many things agree with a level, as its label and its alert entry end.
QString agreeText(int agree)
{
    return translate(QStringLiteral("%1 agree")).arg(agree);
}

float gexTextWidth(const SkFont& font, const QByteArray& text)
{
    return measureSkText(font, text.constData(), size_t(text.size()));
}

void drawGexText(QPainter& canvas, const QByteArray& text, float x, float y, const SkFont& font, uint32_t argb)
{
    drawSkText(&canvas, text.constData(), x, y, font, QColor::fromRgba(argb));
}

// The price: the part of the text after its last space.
QByteArray lastGexWord(const QByteArray& text)
{
    const qsizetype space = text.lastIndexOf(' ');
    return space < 0 ? text : text.mid(space + 1);
}

// The level's name: the text before its price.
QByteArray gexNameOf(const QByteArray& text)
{
    const qsizetype space = text.lastIndexOf(' ');
    return space < 0 ? QByteArray() : text.left(space);
}

// What fits in `room`: the whole text, else the name, which says which level it is, else the
// price; empty when neither fits.
QByteArray gexWrittenIn(const SkFont& font, const QByteArray& text, const QByteArray& base, float room)
{
    for (const QByteArray& part : {text, base, gexNameOf(base), lastGexWord(base)}) {
        if (!part.isEmpty() && gexTextWidth(font, part) <= room)
            return part;
    }
    return {};
}

constexpr uint64_t gexFold(uint64_t hash, uint64_t value)
{
    return (hash ^ value) * 0x100000001b3ull;
}

SkFont gexFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    return font;
}

} // namespace

int ChartGammaLabels::confluence(const DorizarGexLevel& level, const VolumeProfileBins& profile,
                                 const QList<RestingLevel>& shelves, double low, double high, double tickSize)
{
    if (level.type >= kGexFirstUncheckedType || !(level.price > low && level.price < high))
        return 1;
    const double tick = tickSize > 0 ? tickSize : kGexFallbackTick;
    const double tolerance = std::max(level.price * kGexToleranceShare, kGexToleranceTicks * tick);
    const bool nodes = profile.hasProfile();
    return gexConfluence(level.price, tolerance, nodes ? profile.pocPrice() : 0, nodes ? profile.vahPrice() : 0,
                         nodes ? profile.valPrice() : 0, shelves)
        .count;
}

QStringList ChartGammaLabels::alertMenuItems(const QList<DorizarGexLevel>& levels,
                                            const std::function<int(const DorizarGexLevel&)>& agreeing,
                                            const QString& symbol, double tickSize)
{
    const bool thirtySeconds = priceFormatForSymbol(symbol) == 1;
    const int decimals = decimalsForTick(tickSize);
    QList<std::pair<double, QString>> items;
    for (const DorizarGexLevel& level : levels) {
        if (!std::isfinite(level.price) || !(level.price > 0))
            continue;
        const QString price = thirtySeconds ? formatPrice32nds(level.price, tickSize)
                                            : QString::number(level.price, 'f', decimals);
        QString text = QStringLiteral("%1 %2").arg(gexLevelLabel(level), price);
        const int agree = agreeing ? agreeing(level) : 1;
        if (agree >= 2)
            text += QStringLiteral("  \u00b7  ") + agreeText(agree);
        items.append({level.price, text});
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList texts;
    for (const auto& item : items)
        texts.append(item.second);
    return texts;
}

void ChartGammaLabels::paintStatusPill(QPainter& canvas, const Frame& frame) const
{
    const ChartPlotGeometry& plot = frame.plot;
    const SkFont font = gexFont(kGexStatusSize);
    const QByteArray text = frame.status.toUtf8();
    const float w = gexTextWidth(font, text);
    const float x = plot.left + plot.width - 6 - w;
    const float y = plot.top + 13;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor::fromRgba(kGexStatusFill));
    canvas.drawRoundedRect(QRectF(QPointF(x - 5, y - 10), QPointF(x + w + 5, y + 5)), 3, 3);
    canvas.restore();
    drawGexText(canvas, text, x, y, font, kGexStatusText);
}

void ChartGammaLabels::paint(QPainter& canvas, const Frame& frame)
{
    drawn_.clear();
    const ChartPlotGeometry& plot = frame.plot;
    if (!(plot.height > 0))
        return;
    if (frame.levels.isEmpty()) {
        if (!frame.status.isEmpty())
            paintStatusPill(canvas, frame);
        return;
    }
    const double low = frame.low;
    const double high = frame.high;
    if (!(low < high))
        return;
    const float startX = frame.startX;
    const float limit = frame.limit;
    const float plotBottom = plot.top + plot.height;
    const ChartViewport& viewport = frame.viewport;
    const int decimals = frame.decimals;
    const SkFont font = gexFont(kGexLabelSize);
    QFont markerFont(monoTypeface() ? monoTypeface()->family : QString());
    markerFont.setPointSizeF(kGexLabelSize);

    // The trend panel is drawn over the scene: a label on its rows is set right of it, over
    // the side profile when it must, so that no part of it is hidden.
    const QRectF& panel = frame.panel;
    const float plotEdge = plot.left + plot.width - 2;
    const auto besidePanel = [&](float top, float bottom) {
        return !panel.isEmpty() && bottom >= panel.top() && top <= panel.bottom();
    };
    // The box of the last frame: it is drawn after the levels, where the trend panel sets it.
    const QRectF& stats = frame.stats;
    // The study legend's rows, laid out by the last frame, are drawn over the levels too.
    const QRectF& legend = frame.legend;
    const auto byLegend = [&](float top, float bottom) {
        return !legend.isEmpty() && bottom >= legend.top() && top <= legend.bottom();
    };
    const float markerSize = float(markerFont.pointSizeF());
    const QFontMetricsF markerMetrics(markerFont, canvas.device());

    int above = 0;
    int below = 0;
    QList<const DorizarGexLevel*> offscreen;
    for (const DorizarGexLevel& level : frame.levels) {
        if (!std::isfinite(level.price))
            continue;
        const uint32_t colour = gexLevelColor(level.type);
        if (level.price > low && level.price < high) {
            ChartGexLabel entry;
            entry.levelY = viewport.priceToY(level.price);
            entry.argb = colour;
            QString text = gexLevelText(level, decimals);
            const int agree = frame.agreeing ? frame.agreeing(level) : 1;
            entry.baseLength = text.toUtf8().size();
            if (agree >= 2) {
                entry.agree = agree;
                text = leftGraphemes(text + QStringLiteral("  ") + agreeText(agree), kGexLevelTextChars);
            }
            entry.text = text.toUtf8();
            drawn_.append(entry);
            continue;
        }
        offscreen.append(&level);
    }
    std::stable_sort(drawn_.begin(), drawn_.end(),
                     [](const ChartGexLabel& a, const ChartGexLabel& b) { return a.levelY < b.levelY; });

    const QRectF& box = stats;
    float prevY = -1e9f;
    for (ChartGexLabel& entry : drawn_) {
        entry.width = gexTextWidth(font, entry.text);
        entry.x = limit - entry.width - 6;
        bool fits = true;
        if (entry.x < plot.left + 2) {
            const QByteArray word = lastGexWord(entry.text.left(entry.baseLength));
            entry.x = std::max(limit - gexTextWidth(font, word) - 6, plot.left + 2);
            fits = limit - entry.x >= kGexLabelMinWidth;
        }
        entry.labelY = std::max(prevY + kGexLabelRowGap, entry.levelY);
        const auto statsRow = [&] {
            return !box.isEmpty() && entry.labelY + 6 >= box.top() && entry.labelY - 6 <= box.bottom();
        };
        if (byLegend(entry.labelY - 6, entry.labelY + 6) && entry.x < legend.right() + 4) {
            // Right of the legend when its price fits there, else on the row below it.
            const float end = statsRow() ? std::min(float(box.left()) - 4, plotEdge) : plotEdge;
            const float word = gexTextWidth(font, lastGexWord(entry.text.left(entry.baseLength)));
            if (end - float(legend.right()) - 4 < std::max(word + 6, kGexLabelMinWidth))
                entry.labelY = std::max(entry.labelY, float(legend.bottom()) + 7);
        }
        // Left of this the panel or the legend covers the label's row.
        const float clearX = std::max(besidePanel(entry.labelY - 6, entry.labelY + 6) ? float(panel.right()) : -1e9f,
                                      byLegend(entry.labelY - 6, entry.labelY + 6) ? float(legend.right()) : -1e9f);
        entry.shown = fits && entry.labelY <= plot.top + plot.height - 7;
        entry.rightEnd = limit;
        if (clearX > -1e9f && entry.x < clearX + 4) {
            entry.x = clearX + 4;
            const bool byStats = !box.isEmpty() && entry.labelY + 6 >= box.top() && entry.labelY - 6 <= box.bottom();
            entry.rightEnd = std::min(std::max(entry.rightEnd, entry.x + entry.width + 6),
                                      byStats ? std::min(float(box.left()) - 4, plotEdge) : plotEdge);
            // Short of room the agree count goes first, then the price: the name says which
            // level it is, the line stands at its price.
            if (entry.rightEnd - entry.x < entry.width + 6 && entry.baseLength < entry.text.size()) {
                entry.text.truncate(entry.baseLength);
                entry.width = gexTextWidth(font, entry.text);
            }
            if (entry.rightEnd - entry.x < kGexLabelMinWidth
                || gexWrittenIn(font, entry.text, entry.text, entry.rightEnd - entry.x - 6).isEmpty())
                entry.shown = false;
        }
        if (!box.isEmpty() && entry.labelY + 6 >= box.top() && entry.labelY - 6 <= box.bottom() && limit > box.left()) {
            entry.rightEnd = float(box.left()) - 4;
            entry.x = std::max(entry.rightEnd - entry.width - 6, clearX + 4);
            if (entry.x < plot.left + 2 || entry.rightEnd - entry.x < kGexLabelMinWidth)
                entry.shown = false;
        }
        const QByteArray base = entry.text.left(entry.baseLength);
        entry.written = entry.width <= entry.rightEnd - entry.x - 6
            ? entry.text
            : gexWrittenIn(font, entry.text, base, entry.rightEnd - entry.x - 6);
        // Away from the panel a label short of room keeps its price.
        if (!fits || entry.written.isEmpty() || (clearX <= -1e9f && entry.written != entry.text))
            entry.written = lastGexWord(base);
        if (entry.shown)
            prevY = entry.labelY;
    }

    // Edge markers keep off the rows of the labels in view, whose backings would hide them.
    const auto onLabelRow = [&](float top, float bottom) {
        return std::any_of(drawn_.begin(), drawn_.end(), [&](const ChartGexLabel& entry) {
            return entry.shown && bottom >= entry.labelY - 7 && top <= entry.labelY + 6;
        });
    };
    for (const DorizarGexLevel* offscreenLevel : offscreen) {
        const DorizarGexLevel& level = *offscreenLevel;
        const uint32_t colour = gexLevelColor(level.type);
        const bool isAbove = level.price >= high;
        const auto rowY = [&](int row) {
            return isAbove ? plot.top + 2 + (markerSize + 5) * float(row) : plotBottom - 2 - (markerSize + 5) * float(row);
        };
        // The text and its arrow, ten pixels before it, start right of the panel and the
        // legend and end left of the Session Stats box: the room a row leaves between them.
        struct Room {
            bool squeezed = false;
            float minLeft = 0;
            float maxRight = 0;
        };
        const auto roomOn = [&](int row) {
            const float at = rowY(row);
            const float top = isAbove ? at : at - markerSize - 6;
            const float bottom = isAbove ? at + markerSize + 5 : at;
            const bool byPanel = besidePanel(top, bottom);
            const bool byStats = !stats.isEmpty() && bottom >= stats.top() && top <= stats.bottom();
            const bool underLegend = byLegend(top, bottom);
            Room room;
            room.squeezed = byPanel || byStats || underLegend;
            room.minLeft = std::max(byPanel ? float(panel.right()) + 14 : plot.left + 14,
                                    underLegend ? float(legend.right()) + 14 : plot.left);
            room.maxRight = std::min(byPanel || underLegend ? plotEdge : limit,
                                     byStats ? float(stats.left()) - 4 : plotEdge);
            return room;
        };
        QString label = gexLevelLabel(level);
        const float priceWidth = float(markerMetrics.horizontalAdvance(offscreenMarkerText(QString(), level.price, decimals)));
        const float nameWidth = float(markerMetrics.horizontalAdvance(label));
        // Rows that leave room for neither the name nor the price, under the legend or between
        // the panel and the box, and the rows of labels are passed over while the plot has rows:
        // the markers stack on below them.
        int stack = isAbove ? above++ : below++;
        for (int row = stack; rowY(row) > plot.top && rowY(row) < plotBottom; ++row) {
            const Room room = roomOn(row);
            const float at = rowY(row);
            if (isAbove ? onLabelRow(at, at + markerSize + 5) : onLabelRow(at - markerSize - 6, at))
                continue;
            if (!room.squeezed || room.minLeft + std::min(nameWidth, priceWidth) + 3 <= room.maxRight) {
                stack = row;
                (isAbove ? above : below) = row + 1;
                break;
            }
        }
        float right = limit;
        bool withText = true;
        bool withPrice = true;
        const Room room = roomOn(stack);
        if (room.squeezed) {
            // Short of room the price goes, then the name: the name says which level it is.
            const auto rightFor = [&](float w) { return std::max(std::min(limit, room.maxRight), room.minLeft + w + 3); };
            right = rightFor(float(markerMetrics.horizontalAdvance(offscreenMarkerText(label, level.price, decimals))));
            if (right > room.maxRight && !label.isEmpty()) {
                withPrice = false;
                right = rightFor(nameWidth);
            }
            if (right > room.maxRight) {
                label.clear();
                withPrice = true;
                right = rightFor(priceWidth);
            }
            if (right > room.maxRight) {
                right = std::min(limit, room.maxRight);
                withText = false;
            }
        }
        drawOffscreenLevelMarker(&canvas, markerFont, label, level.price, colour, isAbove, stack, plot.left, right,
                                 plot.top, plotBottom, decimals, 0, withText, withPrice);
    }

    canvas.save();
    for (const ChartGexLabel& entry : drawn_) {
        QPen pen(QColor::fromRgba(entry.argb), entry.agree >= 3 ? 2 : 1);
        pen.setCapStyle(Qt::FlatCap);
        const float y = std::round(entry.levelY) + 0.5f;
        float endX = entry.shown ? entry.x - 3 : limit;
        if (!box.isEmpty() && y >= box.top() && y <= box.bottom() && endX > box.left())
            endX = float(box.left()) - 2;
        if (endX > startX + 2) {
            canvas.setPen(pen);
            canvas.drawLine(QPointF(startX, y), QPointF(endX, y));
        }
    }
    canvas.restore();

    size_t drawn = 0;
    for (const ChartGexLabel& entry : drawn_) {
        if (!entry.shown)
            continue;
        if (patches_.size() <= drawn)
            patches_.resize(drawn + 1);
        paintLabel(canvas, frame, entry, font, patches_[drawn++]);
    }
    patches_.resize(drawn);
}

void ChartGammaLabels::paintLabel(QPainter& canvas, const Frame& frame, const ChartGexLabel& entry, const SkFont& font,
                                  PaintedPatch& patch) const
{
    const float yy = std::round(entry.labelY);
    // A row above the capitals: the hamza and marks over Arabic letters reach it.
    const QRectF backing(QPointF(entry.x, yy - 7), QPointF(entry.rightEnd, yy + 6));
    const QByteArray base = entry.text.left(entry.baseLength);
    const bool partOnly = entry.written != entry.text;
    const QByteArray& part = entry.written;
    // A price alone may run past the backing when the label is squeezed.
    const float textRight = entry.x + 3 + (partOnly ? gexTextWidth(font, part) : entry.width);
    const QRect area = backing.united(QRectF(QPointF(entry.x, yy - 7), QPointF(textRight, yy + 6)))
                           .toAlignedRect()
                           .adjusted(-3, -3, 3, 3);
    uint64_t key = gexFold(kGexKeySeed, fnv1a64(std::string_view(entry.text.constData(), size_t(entry.text.size()))));
    key = gexFold(key, fnv1a64(std::string_view(part.constData(), size_t(part.size()))));
    for (const float value : {entry.x, entry.rightEnd, yy, entry.width, font.size})
        key = gexFold(key, std::bit_cast<uint32_t>(value));
    for (const uint64_t value : {uint64_t(entry.baseLength), uint64_t(entry.agree), uint64_t(entry.argb),
                                 uint64_t(frame.theme.accent), uint64_t(frame.theme.bgPanel),
                                 uint64_t(font.typeface ? font.typeface->uniqueId : 0)})
        key = gexFold(key, value);
    patch.draw(canvas, area, key, [&](QPainter& p) {
        p.fillRect(backing, QColor::fromRgba(frame.theme.bgPanel));
        if (partOnly) {
            drawGexText(p, part, entry.x + 3, yy + 3, font, entry.argb);
        } else if (entry.agree >= 2) {
            drawGexText(p, base, entry.x + 3, yy + 3, font, entry.argb);
            drawGexText(p, entry.text.mid(entry.baseLength), entry.x + 3 + gexTextWidth(font, base), yy + 3, font,
                        frame.theme.accent);
        } else {
            drawGexText(p, entry.text, entry.x + 3, yy + 3, font, entry.argb);
        }
    });
}

} // namespace veltrane
