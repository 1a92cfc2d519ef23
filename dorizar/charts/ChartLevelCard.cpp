/*
 * Words and draws the small card shown for a drawn level. The constructor formats the texts once
 * from the level and its touch summary; paint() measures those finished strings, sizes the card to
 * the widest line, places it near the target and draws it. Row value colours are fixed at
 * construction, while the frame, title, labels and lower lines take theirs from the theme handed
 * to paint(), so after a theme change the card must be built again for its values to follow.
 */
#include "charts/ChartLevelCard.h"

#include "marketdata/PriceFormat.h"
#include "settings/DisplayZone.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace veltrane {

namespace {

constexpr int kCardTitleChars = 47;
constexpr int kCardRecentShown = 4;
// Distance from one baseline to the next. The height sum and the drawing loops in paint() both
// step by it, so the frame fits the text only while they share it.
constexpr float kCardRowStep = 12;
constexpr float kCardRecentGap = 4.8f;

// Malformed JSON, or JSON that is no object, also ends as an empty object, so the caller's default
// applies just as for a missing parameter.
QJsonObject cardParamsOf(const LevelObject& level)
{
    return level.params_json.isEmpty() ? QJsonObject()
                                       : QJsonDocument::fromJson(level.params_json.toUtf8()).object();
}

QString levelCardTitle(const LevelObject& level, int d)
{
    // Only the zone and the box use the sorted pair; the arrow forms keep the stored order, which
    // shows the direction. With d = 2, prices 99.5 and 101 give "ZONE  101.00-99.50".
    const double hi = std::max(level.price1, level.price2);
    const double lo = std::min(level.price1, level.price2);
    switch (level.kind) {
    case LevelObject::kPlainLevel:
        return QString::asprintf("LEVEL  %.*f", d, level.price1);
    case LevelObject::kZone:
        return QString::asprintf("ZONE  %.*f-%.*f", d, hi, d, lo);
    case LevelObject::kTrend:
        return QString::asprintf("TREND  %.*f->%.*f", d, level.price1, d, level.price2);
    case LevelObject::kFib:
        return QString::asprintf("FIB  %.*f->%.*f", d, level.price1, d, level.price2);
    case LevelObject::kBox:
        return QString::asprintf("BOX  %.*f-%.*f", d, hi, d, lo);
    case LevelObject::kAvwap:
        return QStringLiteral("aVWAP");
    case LevelObject::kFork:
        return QString::asprintf("FORK  %.*f->%.*f/%.*f", d, level.price1, d, level.price2, d, level.price3);
    case LevelObject::kChannel:
        return QString::asprintf("CHAN  %.*f->%.*f", d, level.price1, d, level.price2);
    case LevelObject::kGann:
        return QStringLiteral("GANN 1x1");
    case LevelObject::kRiskReward: {
        // Risk runs from price1 to price2, reward from price1 to price3: 100, 98 and 106 give 6 /
        // 2, shown as 3.00. A risk of practically zero shows 0.00 instead of dividing by it.
        const double risk = std::abs(level.price1 - level.price2);
        return QString::asprintf("R:R  %.2f", risk > 1e-9 ? std::abs(level.price3 - level.price1) / risk : 0.0);
    }
    case LevelObject::kVpvr:
        // As stored: the painter clamps the rows, the title does not.
        return QString::asprintf("VPVR  %dr", int(cardParamsOf(level).value(QLatin1String("rows")).toDouble(24)));
    case LevelObject::kZigZag:
        return QString::asprintf("ZIGZAG  %.1f%%",
                                 cardParamsOf(level).value(QLatin1String("reversalPct")).toDouble(3));
    case LevelObject::kVertical:
        return QStringLiteral("VERT");
    case LevelObject::kArrow:
        return QString::asprintf("ARROW  %.*f->%.*f", d, level.price1, d, level.price2);
    default:
        return QStringLiteral("LEVEL");
    }
}

const char* levelTouchKindName(int32_t kind)
{
    // The stored number is cast unchecked; a kind without a case of its own gets the neutral word.
    switch (LevelTouchKind(kind)) {
    case LevelTouchKind::Respected:
        return "held";
    case LevelTouchKind::Broken:
        return "broke";
    case LevelTouchKind::Retest:
        return "retest";
    default:
        return "touch";
    }
}

QByteArray cardText(const char* english)
{
    return translateUtf8(english).toUtf8();
}

QByteArray cardTimeText(int64_t ms, const char* format)
{
    const std::tm tm = toDisplayBrokenDownTime(ms / 1000);
    // The formats used here give at most 11 characters; a longer one must fit 32 bytes with its
    // terminator.
    char buffer[32] = {};
    std::strftime(buffer, sizeof buffer, format, &tm);
    return QByteArray(buffer);
}

float cardTextWidth(const SkFont& font, const QByteArray& text)
{
    return measureSkText(font, text.constData(), std::size_t(text.size()));
}

} // namespace

ChartLevelCard::ChartLevelCard(const LevelObject& level, const LevelTouchSummary& summary, int decimals,
                               const ChartTheme& theme)
{
    // Cut before the conversion, so the limit counts characters of the QString and not UTF-8
    // bytes.
    title_ = levelCardTitle(level, decimals).left(kCardTitleChars).toUtf8();
    std::vector<Row>& rows = rows_;
    // This test also keeps the percentage below from dividing by zero.
    if (summary.touchCount > 0) {
        rows.push_back({cardText("touches"), QByteArray::number(summary.touchCount), theme.fg});
        rows.push_back({cardText("\u221A held"), QByteArray::number(summary.respectedCount), theme.accent});
        rows.push_back({cardText("\u00D7 broke"), QByteArray::number(summary.brokenCount),
                        withAlpha(theme.fgMuted, 0xD0)});
        if (summary.retestCount > 0)
            rows.push_back({cardText("retests"), QByteArray::number(summary.retestCount), theme.fgMuted});
        // Rounded to the nearest whole percent: 2 held of 3 touches is 66.67, shown as 67%.
        const long respect = std::lround(double(summary.respectedCount) * 100.0 / double(summary.touchCount));
        rows.push_back({cardText("respect"), QByteArray::number(qlonglong(respect)) + '%', theme.fgMuted});
    } else {
        rows.push_back({QStringLiteral("\u2022").toUtf8(), cardText("new \u2014 no touches yet"), theme.fgMuted});
    }
    const QString since = QString::fromLatin1(cardTimeText(summary.backfilledFromMs, "%m-%d %H:%M")) + QLatin1Char(' ')
        + displayZoneLabel(summary.backfilledFromMs / 1000);
    // A start below 1 ms means there is no backfill time to show. In the other wording the
    // template is translated before the time is put in, so the lookup text stays constant.
    scoring_ = summary.backfilledFromMs < 1
        ? cardText("scored live since drawn")
        : translate(QStringLiteral("scored since %1")).arg(since).toUtf8();
    // Takes the first entries as they come, so the list is newest first only if the summary is.
    for (const LevelTouchRow& touch : summary.recent) {
        if (recent_.size() >= kCardRecentShown)
            break;
        // The kind is padded after translation, so prices line up in the monospaced font; a word
        // longer than six characters is kept whole and shifts its price.
        recent_.append(QStringLiteral("%1  %2 %3")
                          .arg(QString::fromLatin1(cardTimeText(touch.tsMs, "%H:%M")),
                               translateUtf8(levelTouchKindName(touch.kind)).leftJustified(6), QString::number(touch.price, 'f', decimals))
                          .toUtf8());
    }
}

QRectF ChartLevelCard::paint(QPainter& painter, const QPointF& target, const ChartPlotGeometry& plot,
                             const ChartTheme& theme) const
{
    SkFont titleFont;
    titleFont.typeface = monoTypeface();
    titleFont.size = 9.0f;
    SkFont rowFont = titleFont;
    rowFont.size = 8.5f;
    const QByteArray& title = title_;
    const std::vector<Row>& rows = rows_;
    const QByteArray& scoring = scoring_;
    const QList<QByteArray>& recent = recent_;

    // The widest line sets the width; a row counts label plus value plus at least 18 units between
    // them.
    float inner = cardTextWidth(titleFont, title);
    for (const Row& row : rows)
        inner = std::max(inner, cardTextWidth(rowFont, row.label) + cardTextWidth(rowFont, row.value) + 18);
    inner = std::max(inner, cardTextWidth(rowFont, scoring));
    for (const QByteArray& line : recent)
        inner = std::max(inner, cardTextWidth(rowFont, line));
    const float w = 16 + inner;
    // Five rows and four touches give 60 + 19 + 12 + 52.8 + 4 = 147.8. The last touch's baseline
    // is then at 140.8, which leaves 7 units below it.
    const float h = float(rows.size()) * kCardRowStep + 19 + 12
        + (recent.isEmpty() ? 0.0f : float(recent.size()) * kCardRowStep + kCardRecentGap) + 4;

    const float plotLeft = plot.left;
    const float plotRight = plot.left + plot.width;
    const float plotTop = plot.top;
    const float plotBottom = plot.top + plot.height;
    float x = float(target.x()) + 14;
    if (x + w > plotRight)
        x = float(target.x()) - w - 14;
    // The left edge is tested last and wins: a card wider than the plot starts at its left and
    // runs past its right.
    if (x < plotLeft)
        x = plotLeft + 2;
    float y = float(target.y()) + 8;
    // Too low a card is moved up to end 2 units above the bottom. The top is tested afterwards, so
    // a card taller than the plot keeps its title visible.
    if (y + h > plotBottom)
        y = plotBottom - h - 2;
    if (y < plotTop)
        y = plotTop + 2;

    painter.save();
    const QRectF card(x, y, w, h);
    painter.fillRect(card, QColor::fromRgba(withAlpha(theme.bgPanel, 0xF0)));
    QPen hairline(QColor::fromRgba(theme.borderStrong), 1);
    // Keeps the outline one device pixel wide whatever scale the painter has.
    hairline.setCosmetic(true);
    painter.setPen(hairline);
    // Without this a brush left by the caller would paint over the panel fill.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(card);

    drawSkText(&painter, title.constData(), x + 8, y + 15, titleFont, QColor::fromRgba(theme.accent));
    float baseline = y + 28;
    for (const Row& row : rows) {
        drawSkText(&painter, row.label.constData(), x + 8, baseline, rowFont, QColor::fromRgba(theme.fgMuted));
        // Right-aligned by subtracting the value's own width, measured with the font that draws
        // it.
        drawSkText(&painter, row.value.constData(), x + w - 8 - cardTextWidth(rowFont, row.value), baseline, rowFont,
                   QColor::fromRgba(row.argb));
        baseline += kCardRowStep;
    }
    drawSkText(&painter, scoring.constData(), x + 8, baseline, rowFont,
               QColor::fromRgba(withAlpha(theme.fgMuted, 0xC0)));
    baseline += kCardRowStep + kCardRecentGap;
    for (const QByteArray& line : recent) {
        drawSkText(&painter, line.constData(), x + 8, baseline, rowFont, QColor::fromRgba(withAlpha(theme.fg, 0xC8)));
        baseline += kCardRowStep;
    }
    painter.restore();
    return card;
}

} // namespace veltrane
