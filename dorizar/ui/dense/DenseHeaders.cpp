// Header strip, statistics strip, tab chips, column headers and section bands.
#include "ui/dense/DenseKit.h"

#include "ui/ArabicLabelDirection.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DensePaint.h"

#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QStaticText>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace veltrane::dense {
namespace {

using detail::denseFont;
using detail::kBold;
using detail::kNormal;
using detail::metricsOn;

constexpr int kHeaderTextLeft = 9;
// The header band's height is computed from this before the strip is drawn, so drawStatsStrip must
// fill exactly this many rows, its hairline included.
constexpr int kStatsHeight = 15;
constexpr int kChipHeight = 17;
constexpr int kColumnHeaderHeight = 16;

// Built once and shared; its width is measured together with the code, so the title leaves room
// for both.
const QString& mnemonicSeparator()
{
    static const QString separator = QStringLiteral("  \u2502 ");
    return separator;
}

// Both the painting and the band key go through here, so a change of language changes the key and
// the band is drawn anew.
QString statusWord(const QString& statusText)
{
    // The live pill carries its age ("LIVE · 5s"): the word and the age each in the language shown.
    static const QRegularExpression liveAge(QStringLiteral("^(.+) \u00b7 (\\d+)s$"));
    // The word before the age is looked up by a second call, which normally ends in the plain
    // lookup below. For "LIVE · 5s" the parts are "LIVE" and 5.
    if (const QRegularExpressionMatch match = liveAge.match(statusText); match.hasMatch())
        return statusWord(match.captured(1)) + QStringLiteral(" \u00b7 ") + shortAge(match.captured(2).toLongLong(), 's');
    // A status with no translation is shown as given, which lets free text from a caller through.
    const QString translated = translateOrEmpty(statusText);
    return translated.isEmpty() ? statusText : translated;
}

// Returns the status box width, 0 when there is no status.
// A status of " · "-joined parts that does not fit drops whole parts from the end, so no word
// is cut into a fragment that reads as another word; a first part too long is cut at a word.
QString elidedStatus(const QFontMetrics& metrics, const QString& text, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    static const QString separator = QStringLiteral(" \u00b7 ");
    const QString tail = separator + QStringLiteral("\u2026");
    // Goes from the last separator back: "STALE · A · B" is tried as "STALE · A · …", then as
    // "STALE · …". Stopping at a cut of 0 also keeps cut - 1 from turning negative, which
    // lastIndexOf would count from the end of the text.
    for (qsizetype cut = text.lastIndexOf(separator); cut > 0; cut = text.lastIndexOf(separator, cut - 1)) {
        const QString kept = text.left(cut) + tail;
        if (metrics.horizontalAdvance(kept) <= width)
            return kept;
    }
    // Reached when there is no separator to cut at, or when even the first part with its tail is
    // too wide.
    return elidedAtWord(metrics, text, width);
}

int drawHeaderStatus(QPainter& painter, int width, const QString& statusText, const QColor& statusColor)
{
    if (statusText.isEmpty())
        return 0;
    const QString word = isolatedFigures(statusWord(statusText));
    const QFont font = denseFont(painter, 8.0, kNormal, 100.0);
    const QFontMetrics metrics = metricsOn(painter, font);
    // The status may take at most half the header, so a long one can't push the title out by
    // itself. In a header 300 wide a word of 60 gets a box of 64, placed from 227 to 291.
    const int statusWidth = std::min(width / 2, metrics.horizontalAdvance(word) + 4);
    painter.setFont(font);
    painter.setPen(statusColor);
    drawText(painter, QRect(width - statusWidth - 9, 0, statusWidth, kPanelHeaderHeight),
                     Qt::AlignRight | Qt::AlignVCenter, elidedStatus(metrics, word, statusWidth));
    return statusWidth;
}

void drawHeaderTitle(QPainter& painter, int width, int statusWidth, const QString& title, const QString& code)
{
    const UiPalette& palette = uiPalette();
    const QFont titleFont = denseFont(painter, 9.5, kBold, 108.0);
    const QFont codeFont = denseFont(painter, 8.0, kNormal, 104.0);
    const QFontMetrics titleMetrics = metricsOn(painter, titleFont);
    const QString codeText = code.isEmpty() ? QString() : mnemonicSeparator() + code;
    const int codeWidth = code.isEmpty() ? 0 : metricsOn(painter, codeFont).horizontalAdvance(codeText);
    // The code and status are reserved first and the title gets what remains. With a width of 300,
    // a status of 64 and a code of 50 that is 300 - 72 - 50 - 18 = 160. If nothing remains,
    // neither title nor code is drawn.
    const int titleWidth = width - (statusWidth > 0 ? statusWidth + 8 : 0) - codeWidth - 18;
    if (titleWidth <= 0)
        return;

    const QString shown = titleMetrics.elidedText(isolatedFigures(title), Qt::ElideRight, titleWidth);
    painter.setFont(titleFont);
    painter.setPen(palette.accentBand);
    drawText(painter, QRect(kHeaderTextLeft, 0, titleWidth, kPanelHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
    if (code.isEmpty())
        return;
    painter.setFont(codeFont);
    painter.setPen(palette.textDim);
    // The code follows the title as shown, after any eliding, rather than the end of the title's
    // box, so a short title leaves no hole before it.
    drawText(painter, QRect(kHeaderTextLeft + titleMetrics.horizontalAdvance(shown), 0, codeWidth, kPanelHeaderHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, codeText);
}

QString statLabel(const StatItem& item)
{
    // The flag marks labels already in the language shown, which must not be looked up a second
    // time.
    return item.labelTranslated ? item.label : translate(item.label);
}

int drawStatsStrip(QPainter& painter, int width, int y, const std::vector<StatItem>& stats)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(QRect(0, y, width, kStatsHeight), palette.raisedBackground);
    const QFont labelFont = denseFont(painter, 8.0, kNormal, 104.0);
    QFont valueFont = denseFont(painter, 8.0, kBold, 104.0);
    // Set before the metrics are taken, so that the widths measured belong to the font that is
    // drawn.
    valueFont.setStyleHint(QFont::Monospace);
    const QFontMetrics labelMetrics = metricsOn(painter, labelFont);
    const QFontMetrics valueMetrics = metricsOn(painter, valueFont);

    int x = 9;
    for (const StatItem& item : stats) {
        const QString label = statLabel(item);
        const bool noValue = item.value.isEmpty();
        const QString value = noValue ? QStringLiteral("\u2014") : item.value;
        const int labelAdvance = labelMetrics.horizontalAdvance(label);
        const int valueAdvance = valueMetrics.horizontalAdvance(value);
        // The first item that doesn't fit ends the strip, so no item is cut and no later, shorter
        // one jumps ahead of it.
        if (x + labelAdvance + valueAdvance + 4 > width - 9)
            break;
        painter.setFont(labelFont);
        painter.setPen(palette.textDim);
        drawText(painter, QRect(x, y, labelAdvance, kStatsHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.setFont(valueFont);
        // A missing value is dimmed even if the item names a colour; otherwise an invalid colour
        // means the primary text colour.
        painter.setPen(noValue ? palette.textDim : item.color.isValid() ? item.color : palette.textPrimary);
        drawText(painter, QRect(x + labelAdvance + 4, y, valueAdvance, kStatsHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         value);
        // The 18 covers the 4 between label and value plus 14 before the next item. From x = 9, a
        // label of 30 and a value of 40 put the value at 43, its end at 83 and the next label at
        // 97.
        x += labelAdvance + valueAdvance + 18;
    }
    detail::drawHairline(painter, palette.hairline, 0, y + kStatsHeight - 1, width);
    return y + kStatsHeight;
}

// A right-aligned column gives up its right inset, a centred one keeps its box, any other
// its left inset.
QRect columnTextBox(int columnX, int y, int columnWidth, Qt::Alignment alignment, int leftInset, int rightInset)
{
    const QRect box(columnX, y, columnWidth, kColumnHeaderHeight);
    if (alignment & Qt::AlignRight)
        return box.adjusted(0, 0, -rightInset, 0);
    if (alignment & Qt::AlignHCenter)
        return box;
    return box.adjusted(leftInset, 0, 0, 0);
}

Qt::Alignment horizontalAlignment(const std::vector<Qt::Alignment>& alignments, int column)
{
    // A list shorter than the columns is allowed: the remaining columns are left-aligned, as is an
    // entry that gives no horizontal flag. Vertical flags are dropped because the caller adds its
    // own.
    if (column >= static_cast<int>(alignments.size()))
        return Qt::AlignLeft;
    const Qt::Alignment horizontal = alignments[column] & Qt::AlignHorizontal_Mask;
    return horizontal ? horizontal : Qt::Alignment(Qt::AlignLeft);
}

// Panels draw the same short texts at every repaint (column headers, some in several
// blocks, chips, captions), and shaping a text costs far more than drawing it. On raster
// devices at whole-pixel offsets a text keeps its shaping, placed where the rect form of
// drawText puts it; what is under it still shows through, as it does when drawn afresh.
struct ShapedPanelText {
    QPointF offset;  // from the box's top left
    QStaticText shaped;
    bool fits = false;  // false: the rect form clips it to its box
};

bool panelTextShapingKept(const QPainter& painter)
{
    // An active clip rules the kept shaping out as well, so those texts go through the ordinary
    // drawing path.
    if (!painter.device() || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster ||
        painter.hasClipping())
        return false;
    const QTransform transform = painter.deviceTransform();
    // Transform types are ordered by complexity, so this lets through none or a plain shift and
    // refuses scaling and rotation. A fractional shift is refused by the floor comparisons.
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx()) &&
           transform.dy() == std::floor(transform.dy());
}

// Finds or builds the shaping of one text for one box size, with the offset that puts it where
// drawText would. The reference points into the thread's hash, and a later call may clear or
// regrow that, so use it before calling again. A negative elideWidth means no eliding.
const ShapedPanelText& shapedPanelText(QPainter& painter, const QSizeF& box, int flags, const QString& text,
                                       int elideWidth)
{
    constexpr qsizetype kKeptPanelTexts = 2048;
    // One store per thread, so painting on several threads needs no lock.
    thread_local QHash<QString, ShapedPanelText> texts;
    const QFont& font = painter.font();
    const QPaintDevice* device = painter.device();
    const QChar gap(0x1f);
    // Whatever affects the shaping or its place in the box has to be part of the key. The box's
    // position is absent because the offset is relative, so equal texts in equal boxes share an
    // entry. The separator keeps neighbouring fields from running together, as 1 and 23 would with
    // 12 and 3.
    const QString key = font.key() + gap + font.families().join(gap) + gap + QString::number(device->logicalDpiX()) +
                        gap + QString::number(device->logicalDpiY()) + gap + QString::number(box.width(), 'g', 17) + gap +
                        QString::number(box.height(), 'g', 17) + gap + QString::number(flags) + gap +
                        QString::number(elideWidth) + gap + text;
    const auto found = texts.constFind(key);
    if (found != texts.constEnd())
        return *found;
    // The store is emptied as a whole when full, which bounds memory without tracking use; texts
    // still on screen are shaped again at their next paint.
    if (texts.size() >= kKeptPanelTexts)
        texts.clear();
    ShapedPanelText entry;
    const QString shown =
        elideWidth < 0 ? text : QFontMetrics(font, painter.device()).elidedText(text, Qt::ElideRight, elideWidth);
    const QRectF local(0, 0, box.width(), box.height());
    const QRectF placed = painter.boundingRect(local, flags, shown);
    entry.offset = placed.topLeft();
    // With a box of 50 and an advance of 42, right alignment starts the line at 8 and centring at
    // 4. Left-aligned text keeps the x from boundingRect.
    if (flags & (Qt::AlignRight | Qt::AlignHCenter)) {
        // The rect form places a line by its advance, not by its inked width.
        QTextLayout layout(shown, font, painter.device());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const qreal advance = line.horizontalAdvance();
        entry.offset.setX((flags & Qt::AlignRight) ? box.width() - advance : (box.width() - advance) / 2);
    }
    // Remembered so that the callers need no clip, with its save and restore, for text that stays
    // inside its box.
    entry.fits = local.contains(placed);
    entry.shaped.setText(shown);
    // Without this a text that looks like markup would be detected and laid out as rich text.
    entry.shaped.setTextFormat(Qt::PlainText);
    entry.shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    return *texts.insert(key, std::move(entry));
}

// Draws the real pixels of the band, either straight onto the panel or into an image that
// drawHeaderBand keeps. It works from y = 0 and returns the y below the band, with the strip
// counted only when there are items.
int paintHeaderBand(QPainter& painter, int width, const QString& title, const QString& statusText,
                    const QColor& statusColor, const QString& code, const std::vector<StatItem>* stats)
{
    int y = kPanelHeaderHeight;
    {
        const detail::PainterSave saved(painter);
        const UiPalette& palette = uiPalette();
        painter.fillRect(QRect(0, 0, width, kPanelHeaderHeight), palette.panelBackground);
        // The status comes first because the width it takes decides how much the title may use.
        const int statusWidth = drawHeaderStatus(painter, width, statusText, statusColor);
        drawHeaderTitle(painter, width, statusWidth, title, code);
        detail::drawHairline(painter, palette.hairline, 0, kPanelHeaderHeight - 1, width);
    }
    if (stats && !stats->empty()) {
        const detail::PainterSave saved(painter);
        y = drawStatsStrip(painter, width, y, *stats);
    }
    return y;
}

// Panels repaint their whole picture for every tick or flash frame while the header
// rarely changes, and shaping its texts costs more than copying its pixels. The band
// is opaque, so on a plain raster image a copy gives the very pixels drawing would.
struct HeaderBandImage {
    // Made by headerBandKey; two bands with equal keys are treated as having equal pixels.
    QString key;
    QImage image;
};

// Bounds the images kept per thread; past it, the one unused for longest goes.
constexpr std::size_t kHeaderBandImages = 8;
constexpr int kHeaderBandMaxWidth = 8192;

// Decides whether copying a kept image gives the same result as drawing. The device type must be
// tested before the cast to QImage below, and headerBandKey and drawHeaderBand repeat that cast
// relying on this test.
bool headerBandCopyable(const QPainter& painter, int width)
{
    const QPaintDevice* device = painter.device();
    if (width <= 0 || width > kHeaderBandMaxWidth || !device || device->devType() != QInternal::Image)
        return false;
    const auto format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)
        return false;
    // Opacity below 1 or another composition mode would blend each drawing step separately, which
    // one copy of the finished band can't reproduce.
    if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster || painter.hasClipping() ||
        painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()))
        return false;
    const UiPalette& palette = uiPalette();
    // Both backgrounds must be opaque, or what lies under the band would have to show through the
    // copy.
    return palette.panelBackground.alpha() == 255 && palette.raisedBackground.alpha() == 255;
}

// Everything the band's pixels depend on, as resolved at this paint.
QString headerBandKey(const QPainter& painter, int width, const QString& title, const QString& statusText,
                      const QColor& statusColor, const QString& code, const std::vector<StatItem>* stats)
{
    // Colours enter as values rather than as a theme name, so any palette change misses the old
    // image. A new input to paintHeaderBand must be added here too, or a stale header would be
    // shown.
    const UiPalette& palette = uiPalette();
    const QPaintDevice* device = painter.device();
    const QChar gap(0x1f);
    QString key;
    key.reserve(160);
    key += QString::number(width) + gap + QString::number(static_cast<const QImage*>(device)->format()) + gap +
           QString::number(device->logicalDpiX()) + gap + QString::number(device->logicalDpiY()) + gap +
           QString::number(int(painter.renderHints())) + gap + QString::number(int(painter.layoutDirection())) + gap +
           painter.font().toString() + gap;
    for (const QColor& colour : {palette.panelBackground, palette.raisedBackground, palette.accentBand, palette.textDim,
                                 palette.textPrimary, palette.hairline, statusColor})
        key += QString::number(colour.rgba(), 16) + gap;
    key += title + gap + statusWord(statusText) + gap + code;
    // A null list and an empty one give the same key, which is right because both draw a band
    // without a strip.
    if (stats) {
        for (const StatItem& item : *stats)
            key += gap + statLabel(item) + gap + item.value + gap +
                   QString::number(item.color.isValid() ? item.color.rgba() : 0u, 16);
    }
    return key;
}

int drawHeaderBand(QPainter& painter, int width, const QString& title, const QString& statusText,
                   const QColor& statusColor, const QString& commandId, const std::vector<StatItem>* stats)
{
    const QString code = mnemonicForCommand(commandId);
    // Checked at each paint, as the same panel may be drawn to another kind of device or under a
    // clip.
    if (!headerBandCopyable(painter, width))
        return paintHeaderBand(painter, width, title, statusText, statusColor, code, stats);

    // Ordered from the least to the most recently used, per thread. The steps below leave `found`
    // on the last element.
    thread_local std::vector<HeaderBandImage> bands;
    const QString key = headerBandKey(painter, width, title, statusText, statusColor, code, stats);
    auto found = std::find_if(bands.begin(), bands.end(), [&](const HeaderBandImage& band) { return band.key == key; });
    if (found == bands.end()) {
        const auto* target = static_cast<const QImage*>(painter.device());
        // Has to agree with the height paintHeaderBand draws, since the image is also what decides
        // the value returned.
        const int height = kPanelHeaderHeight + (stats && !stats->empty() ? kStatsHeight : 0);
        QImage image(width, height, target->format());
        // Fonts sized in points follow the device's resolution, so the image takes over the
        // target's before any text is measured on it.
        image.setDotsPerMeterX(target->dotsPerMeterX());
        image.setDotsPerMeterY(target->dotsPerMeterY());
        image.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is moved into the list. The state
            // it copies from the outer painter is also part of the key.
            QPainter band(&image);
            band.setRenderHints(painter.renderHints());
            band.setLayoutDirection(painter.layoutDirection());
            band.setFont(painter.font());
            paintHeaderBand(band, width, title, statusText, statusColor, code, stats);
        }
        if (bands.size() >= kHeaderBandImages)
            bands.erase(bands.begin());
        bands.push_back({key, std::move(image)});
        found = bands.end() - 1;
    } else if (found != bands.end() - 1) {
        // Moves the hit to the end: with A, B, C and a hit on A the order becomes B, C, A. `found`
        // then points at B, hence the reassignment.
        std::rotate(found, found + 1, bands.end());
        found = bands.end() - 1;
    }
    painter.drawImage(QPoint(0, 0), found->image);

    // A hairline's square caps reach half a pixel past either end of the band; its
    // ends alone are drawn again there, as a full-width stroke walks every pixel.
    const detail::PainterSave saved(painter);
    const int height = found->image.height();
    const UiPalette& palette = uiPalette();
    const int end = std::min(width, 4);
    const auto drawEnds = [&](int y) {
        // Setting a clip here replaces the painter's own, which is fine because headerBandCopyable
        // refused painters that had one. Just the two columns left of the band are open, then the
        // two right of it, so the copied pixels stay untouched.
        painter.setClipRect(QRect(-2, 0, 2, height));
        detail::drawHairline(painter, palette.hairline, 0, y, end);
        painter.setClipRect(QRect(width, 0, 2, height));
        detail::drawHairline(painter, palette.hairline, width - end, y, width);
    };
    drawEnds(kPanelHeaderHeight - 1);
    // The taller image has a second hairline, under the statistics strip, whose ends need the same
    // treatment.
    if (height > kPanelHeaderHeight)
        drawEnds(height - 1);
    return height;
}

} // namespace

// Draws one text in a box, from its kept shaping where that is possible and through drawText
// otherwise. The font and device are read from the painter, so set the font before calling.
// Elision is applied on each path, so the choice of path doesn't change the words shown.
void drawShapedText(QPainter& painter, const QRect& rect, int flags, const QString& given, int elideWidth)
{
    // A kept shaping is laid out left to right: a right-to-left text is laid out afresh.
    if (mayHoldRightToLeft(given)) {
        drawText(painter, rect, flags,
                 elideWidth < 0 ? given
                                : QFontMetrics(painter.font(), painter.device())
                                      .elidedText(given, Qt::ElideRight, elideWidth));
        return;
    }
    const QString& text = given;
    if (!panelTextShapingKept(painter)) {
        drawText(painter, rect, flags,
                         elideWidth < 0 ? text
                                        : QFontMetrics(painter.font(), painter.device())
                                              .elidedText(text, Qt::ElideRight, elideWidth));
        return;
    }
    const ShapedPanelText& entry = shapedPanelText(painter, QSizeF(rect.size()), flags, text, elideWidth);
    if (entry.fits) {
        drawStaticText(painter, QPointF(rect.topLeft()) + entry.offset, entry.shaped);
        return;
    }
    // The rect form clips a text that overflows its box to the box.
    const detail::PainterSave saved(painter);
    painter.setClipRect(QRectF(rect), Qt::IntersectClip);
    drawStaticText(painter, QPointF(rect.topLeft()) + entry.offset, entry.shaped);
}

// The variant for fractional boxes never elides. Text that overflows its box is handed to drawText
// here, where the whole-pixel variant clips the kept shaping itself.
void drawShapedText(QPainter& painter, const QRectF& rect, int flags, const QString& text)
{
    if (mayHoldRightToLeft(text) || !panelTextShapingKept(painter)) {
        drawText(painter, rect, flags, text);
        return;
    }
    const ShapedPanelText& entry = shapedPanelText(painter, rect.size(), flags, text, -1);
    if (!entry.fits) {
        drawText(painter, rect, flags, text);
        return;
    }
    drawStaticText(painter, rect.topLeft() + entry.offset, entry.shaped);
}

int drawPanelHeader(QPainter& painter, int width, const QString& title, const QString& statusText,
                    const QColor& statusColor, const QString& commandId, bool rawTitle)
{
    // A raw title is shown as given. The value returned is the y at which the panel's content can
    // begin.
    return drawHeaderBand(painter, width, rawTitle ? title : translate(title), statusText, statusColor, commandId,
                          nullptr);
}

int drawPanelHeaderWithStats(QPainter& painter, int width, const QString& title, const QString& subtitle,
                             const std::vector<StatItem>& stats, const QString& statusText,
                             const QColor& statusColor, const QString& commandId, bool rawTitle)
{
    QString fullTitle = rawTitle ? title : translate(title);
    // The subtitle is joined as given, without translation, and from here on the two are one text,
    // so a narrow header elides the subtitle first.
    if (!subtitle.isEmpty())
        fullTitle += QStringLiteral(" \u00b7 ") + subtitle;
    return drawHeaderBand(painter, width, fullTitle, statusText, statusColor, commandId, &stats);
}

int drawTabStrip(QPainter& painter, int y, int rightLimit, const QStringList& labels, int selectedIndex,
                 std::vector<QRect>* chipRects)
{
    // Cleared before the early return, so an empty strip leaves no old rectangles for a caller to
    // test clicks against. The rectangles pushed later have the same indexes as their labels;
    // labels that didn't fit have none.
    if (chipRects)
        chipRects->clear();
    if (labels.isEmpty())
        return y;
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    const QFont font = denseFont(painter, 8.0, kBold, 106.0);
    const QFontMetrics metrics = metricsOn(painter, font);
    painter.setFont(font);

    int x = 10;
    for (int i = 0; i < labels.size(); ++i) {
        // Both values are filled in by one call, so a label that itself contains "%1" is left as
        // it is.
        const QString text = QStringLiteral("%1 %2").arg(QString::number(i + 1), translate(labels[i]));
        const int advance = metrics.horizontalAdvance(text);
        // An advance of 40 makes a chip of 54, with 7 on each side. The next one starts 58 further
        // on, which leaves a gap of 4.
        const int chipWidth = advance + 14;
        if (x + chipWidth > rightLimit + 10)
            break;
        const QRect chip(x, y, chipWidth, kChipHeight);
        const bool selected = i == selectedIndex;
        painter.fillRect(chip, selected ? palette.accentPressed : palette.raisedBackground);
        painter.setPen(QPen(selected ? palette.accent : palette.border, 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the rectangle's width and height, so it
        // is shrunk to stay inside the filled chip.
        painter.drawRect(chip.adjusted(0, 0, -1, -1));
        painter.setPen(selected ? palette.textPrimary : palette.textMuted);
        drawShapedText(painter, chip, Qt::AlignCenter, text);
        if (chipRects)
            chipRects->push_back(chip);
        x += advance + 18;
    }
    return y + kChipHeight;
}

void fillAccentBand(QPainter& painter, int x, int y, int totalWidth, const std::vector<int>& columnWidths,
                    int columnIndex, int height)
{
    if (columnIndex < 0 || height <= 0)
        return;
    // Adds up widths through the same helper as drawColumnHeaders, so with the same x, widths and
    // total the band lies exactly under its header. A negative index, meaning no column, has
    // already returned.
    int columnX = x;
    for (int i = 0; i < columnIndex; ++i)
        columnX += detail::columnWidthAt(columnWidths, i, x, totalWidth, columnX);
    const int width = detail::columnWidthAt(columnWidths, columnIndex, x, totalWidth, columnX);
    if (width <= 0)
        return;
    painter.fillRect(QRect(columnX, y, width, height),
                     detail::withAlpha(uiPalette().accentBand, isLightTheme() ? 20 : 14));
}

int drawColumnHeaders(QPainter& painter, int x, int y, int width, const QStringList& labels,
                      const std::vector<int>& columnWidths, int sortedColumn,
                      const std::vector<Qt::Alignment>& alignments, int leftInset, int rightInset)
{
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    painter.setFont(denseFont(painter, 8.0, kNormal, 108.0));

    int columnX = x;
    for (int i = 0; i < labels.size(); ++i) {
        const int columnWidth = detail::columnWidthAt(columnWidths, i, x, width, columnX);
        // The first column without room ends the row, and later ones are not tried.
        if (columnWidth < 1)
            break;
        const bool sorted = i == sortedColumn;
        // The arrow is part of the text that gets elided from the right, so in a narrow column it
        // goes before the label does; the accent colour still marks the sorted column.
        const QString text = sorted ? translate(labels[i]) + QStringLiteral("  \u25bc") : translate(labels[i]);
        const Qt::Alignment alignment = horizontalAlignment(alignments, i);
        const QRect box = columnTextBox(columnX, y, columnWidth, alignment, leftInset, rightInset);
        painter.setPen(sorted ? palette.accentBand : palette.textMuted);
        drawShapedText(painter, box, int(alignment | Qt::AlignVCenter), text, box.width());
        columnX += columnWidth;
    }
    // Runs across the full width even when the columns ended early.
    detail::drawHairline(painter, palette.hairline, x, y + kColumnHeaderHeight - 1, x + width);
    return y + kColumnHeaderHeight;
}

int drawSectionHeader(QPainter& painter, int x, int y, int width, const QString& text, int height)
{
    // For a text still to be translated; callers that have it in the shown language use
    // drawTranslatedSectionHeader directly, which avoids a second lookup.
    return drawTranslatedSectionHeader(painter, x, y, width, translate(text), height);
}

int drawTranslatedSectionHeader(QPainter& painter, int x, int y, int width, const QString& text, int height)
{
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    // The dark theme uses a fixed near-black here instead of a palette colour, so changing the
    // palette doesn't alter it.
    painter.fillRect(QRect(x, y, width, height), isLightTheme() ? palette.raisedBackground : QColor(18, 18, 22));
    painter.setFont(denseFont(painter, 7.0, kBold, 130.0));
    painter.setPen(palette.accentBand);
    drawShapedText(painter, QRect(x + 8, y, width - 16, height), Qt::AlignLeft | Qt::AlignVCenter, text);
    detail::drawHairline(painter, palette.hairline, x, y + height - 1, x + width);
    return y + height;
}

// Gives other code the same word the header shows, with the age of a live status included.
QString headerStatusWord(const QString& statusText)
{
    return statusWord(statusText);
}

} // namespace veltrane::dense
