/*
 * Lays out a 22-pixel header strip, paints it with QPainter and returns where its parts landed for
 * hit-testing. Title and subtitle are measured from the left, the status pill and then the chips
 * from the right, and placeChips drops the least firmly kept chips until the rest fit. The plain
 * entry point and the cache both draw through drawHeaderStripParts, so their geometry agrees. The
 * cache compares byte keys of what the strip and each chip are drawn from, then copies stored
 * pixels back, redraws the changed chips over them, or paints the whole strip. The last functions
 * pass frame durations to a shared window.
 */
#include "dom/DomHeaderStrip.h"

#include "dom/DomPaintKey.h"
#include "dom/DomPalette.h"
#include "ui/ArgbColor.h"
#include "ui/Typefaces.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <iterator>

#include <cstring>

namespace veltrane {

namespace {

constexpr float kChipTop = 4;
constexpr float kChipBottom = 18;
constexpr float kEdge = 6;
constexpr float kChipGap = 4;
constexpr float kChipFontSize = 8.5f;
constexpr uint32_t kBottomShade = 0x4D000000;
constexpr uint32_t kToggleActiveText = 0xFF0A0A0C;
constexpr uint32_t kToggleIdleText = 0xFF6E6E78;

float textWidth(const SkFont& font, const char* text)
{
    // A null text measures 0 and never reaches strlen; the length handed on is in bytes, not
    // characters.
    return text ? measureSkText(font, text, std::strlen(text)) : 0.0f;
}

void fillBox(QPainter& p, const QRectF& r, uint32_t c)
{
    p.fillRect(r, argbColor(c));
}

// A 1-pixel stroke laid inside the box's edges.
void outlineBox(QPainter& p, const QRectF& r, uint32_t c)
{
    p.save();
    p.setPen(QPen(argbColor(c), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the pen on the edge pixels: a box from 100 to 120 is stroked at
    // 100.5 and 119.5, covering 100–101 and 119–120.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

void drawClearIcon(QPainter& p, float left, uint32_t c)
{
    const float cx = left + 10;
    // A lid at y 7 with a handle above it, sides that taper down to the base at 16, and two ribs.
    // With left at 100 the centre is 110, the middle of the 20-pixel box that chipWidth gives this
    // kind.
    const QLineF strokes[] = {
        {cx - 5, 7, cx + 5, 7},        {cx - 2, 7, cx - 2, 5},          {cx + 2, 7, cx + 2, 5},
        {cx - 2, 5, cx + 2, 5},        {cx - 4, 7, cx - 3.2, 16},       {cx + 4, 7, cx + 3.2, 16},
        {cx - 3.2, 16, cx + 3.2, 16},  {cx - 1.3, 9, cx - 1.3, 14},     {cx + 1.3, 9, cx + 1.3, 14},
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(argbColor(c), 1.2));
    p.drawLines(strokes, int(std::size(strokes)));
    p.restore();
}

// These widths are the sums drawChip spends: a Dropdown has 6 before the label, 4 after it, a
// caret of 6 and 6 to the edge, 22 in all. Change both together, or text and caret leave their
// box.
float chipWidth(const PanelHeaderChip& chip, const SkFont& font)
{
    switch (PanelHeaderChipKind(chip.kind)) {
    case PanelHeaderChipKind::Text: return textWidth(font, chip.label) + 12;
    case PanelHeaderChipKind::Dropdown: return textWidth(font, chip.label) + 22;
    case PanelHeaderChipKind::ClearIcon: return 20;
    case PanelHeaderChipKind::Toggle:
        return textWidth(font, chip.leftLabel) + 14 + textWidth(font, chip.rightLabel) + 14;
    }
    // Reached for a kind byte outside the enumerators; placeChips filters such chips out with
    // layable before it measures them.
    return 0;
}

void drawChip(QPainter& p, const PanelHeaderChip& chip, float left, float w, const SkFont& font,
              const PanelChromeColors& chrome)
{
    const QRectF box(left, kChipTop, w, kChipBottom - kChipTop);
    const auto kind = PanelHeaderChipKind(chip.kind);
    if (kind == PanelHeaderChipKind::Toggle) {
        // Splits the box where the left half ends: 7 pixels of padding on both sides of each text.
        // With texts of 20 and 30 the chip is 78 wide and the right half starts 34 in.
        const float lw = textWidth(font, chip.leftLabel) + 14;
        // The idle half is not painted separately: it is this fill showing through, so the active
        // half must be painted after it.
        fillBox(p, box, chrome.chipFill);
        if (chip.rightActive)
            fillBox(p, QRectF(left + lw, kChipTop, w - lw, box.height()), chip.rightActiveColor);
        else
            fillBox(p, QRectF(left, kChipTop, lw, box.height()), chip.leftActiveColor);
        drawSkText(&p, chip.leftLabel, left + 7, 14, font, argbColor(chip.rightActive ? kToggleIdleText : kToggleActiveText));
        drawSkText(&p, chip.rightLabel, left + lw + 7, 14, font,
                   argbColor(chip.rightActive ? kToggleActiveText : kToggleIdleText));
        // The divider and outline come last because the half fills would cover them.
        fillBox(p, QRectF(left + lw - 0.5, kChipTop, 1, box.height()), chrome.border);
        outlineBox(p, box, chrome.border);
        return;
    }
    fillBox(p, box, chrome.chipFill);
    outlineBox(p, box, chrome.border);
    if (kind == PanelHeaderChipKind::ClearIcon) {
        drawClearIcon(p, left, chrome.textDim);
        return;
    }
    drawSkText(&p, chip.label, left + 6, 14, font, argbColor(chip.color));
    if (kind == PanelHeaderChipKind::Dropdown)
        drawHeaderCaret(p, left + 6 + textWidth(font, chip.label) + 4, 6, chip.color);
}

} // namespace

// The colour is read at construction, so a record kept across a change of chrome colours still
// carries the earlier one.
PanelHeaderChip::PanelHeaderChip() : color(panelChromeColors().textDim) {}

// Searches the clickable chips, so a chip that was drawn but is not clickable gives an empty
// rectangle here and is found through drawnRect.
QRectF PanelHeaderHits::chipRect(int32_t id) const
{
    for (int i = 0; i < chipCount; ++i) {
        if (chips[size_t(i)].id == id) return chips[size_t(i)].rect;
    }
    return {};
}

QRectF PanelHeaderHits::drawnRect(int32_t id) const
{
    // This list holds at most 16 chips; one drawn after it filled up is not found.
    for (int i = 0; i < drawnCount; ++i) {
        if (drawn[size_t(i)].id == id) return drawn[size_t(i)].rect;
    }
    return {};
}

// headerChipTextWidth, the cache key and the strip itself all take the chip font from here, so a
// label's measured width is the one it is laid out with.
SkFont makeHeaderChipFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    font.edging = SkFontEdging::AntiAlias;
    font.subpixel = true;
    return font;
}

void drawHeaderCaret(QPainter& canvas, float x, float width, uint32_t color)
{
    QPainterPath path;
    // A triangle pointing down: x 100 and width 6 give corners at 100 and 106 on y 6.4 and the tip
    // at 103, 11.6.
    path.moveTo(x, 6.4);
    path.lineTo(x + width, 6.4);
    path.lineTo(x + width / 2, 11.6);
    path.closeSubpath();
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.fillPath(path, argbColor(color));
    canvas.restore();
}

namespace {

// Unlike makeHeaderChipFont it leaves edging and subpixel placement at the SkFont defaults, so the
// two are not interchangeable even at one size.
SkFont headerMonoFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    return font;
}

SkFont headerPillFont()
{
    SkFont font;
    font.typeface = uiTypeface();
    font.size = 9;
    return font;
}

} // namespace

float headerChipTextWidth(const char* text)
{
    return textWidth(makeHeaderChipFont(kChipFontSize), text);
}

std::vector<SkFont> panelHeaderStripFonts()
{
    // Repeats the sizes used in drawHeaderStripParts: 10 for title and subtitle, 9 for the status
    // slot, then the pill's and the chips' own fonts. A size changed there must be changed here
    // too.
    return {headerMonoFont(10), headerMonoFont(9), headerPillFont(), makeHeaderChipFont(kChipFontSize)};
}

void drawHeaderStatusPill(QPainter& canvas, float x, float stripHeight, const char* text, uint32_t color)
{
    const SkFont font = headerPillFont();
    const float tw = textWidth(font, text);
    // Drops the colour's own alpha so that the outline and fill can set theirs: 0xFF20C060 gives
    // an outline of 0x8820C060 and a fill of 0x2220C060, while the text keeps the colour as
    // passed.
    const QRgb rgb = color & 0x00FFFFFFu;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(QPen(argbColor(0x88000000u | rgb), 1));
    canvas.setBrush(argbColor(0x22000000u | rgb));
    canvas.drawRoundedRect(QRectF(x, 4, tw + 12, stripHeight - 8), 3, 3);
    canvas.restore();
    drawSkText(&canvas, text, x + 6, stripHeight - 7, font, argbColor(color));
}

namespace {

// A chip's box and the pixels its antialiased outline and text may reach beyond it.
QRectF chipReach(float left, float w)
{
    // Two pixels on either side is half the gap between chips, so the reaches of neighbours meet
    // without overlapping.
    return QRectF(left - 2, 0, w + 4, kHeaderStripHeight);
}

// Sizes the fixed arrays of ChipPlaces; chips listed beyond it are neither measured nor drawn.
constexpr int kMaxLaidChips = 32;

// Where each chip of the strip goes.
struct ChipPlaces {
    std::array<bool, kMaxLaidChips> shown{};
    std::array<float, kMaxLaidChips> left{};
    std::array<float, kMaxLaidChips> width{};
    int count = 0;
    float leftmost = 0; // the left edge of the leftmost chip shown, the right cursor when none
};

bool layable(const PanelHeaderChip& chip)
{
    // The kind is a raw byte; a value above the last enumerator takes no room, no gap and no hit.
    return chip.kind <= uint8_t(PanelHeaderChipKind::Toggle);
}

// Shown at level and cut: every chip that holds more than the level, and those of the level
// listed before the cut.
bool shownAt(const PanelHeaderChip& chip, int level, int cut, int index)
{
    return chip.keep > level || (chip.keep == level && index < cut);
}

// All the chips when they fit between the right cursor and the limit; else they give way one
// at a time, the lowest keep first and of those the last listed (the leftmost), until the rest
// fit or only the always-shown are left.
ChipPlaces placeChips(const PanelHeaderSpec& spec, float rightCursor, float limit, const SkFont& font)
{
    ChipPlaces places;
    // A null list or a negative count becomes 0, which keeps the loops below from touching
    // spec.chips.
    places.count = spec.chips ? std::clamp(spec.chipCount, 0, kMaxLaidChips) : 0;
    for (int i = 0; i < places.count; ++i)
        places.width[size_t(i)] = layable(spec.chips[i]) ? chipWidth(spec.chips[i], font) : 0;
    // Tries one state without changing anything: the widths of the chips it would show, plus a gap
    // between each pair, against the room from limit to rightCursor.
    const auto fits = [&](int level, int cut) {
        float need = 0;
        int shown = 0;
        for (int i = 0; i < places.count; ++i) {
            if (layable(spec.chips[i]) && shownAt(spec.chips[i], level, cut, i)) {
                need += places.width[size_t(i)];
                ++shown;
            }
        }
        return need + float(std::max(0, shown - 1)) * kChipGap <= rightCursor - limit;
    };
    int level = 0;
    int cut = places.count;
    // Each round lowers the cut or raises the level, so the loop ends. Take widths 40, 50, 60 with
    // keep 0, 1, 0 and room for 120: all need 158, so the cut moves to 2 and drops the third chip,
    // and 94 fits. With room for 60 the cut moves on to 0, which leaves the second chip alone.
    while (level < kHeaderChipAlwaysShown && !fits(level, cut)) {
        int next = cut - 1;
        while (next >= 0 && !(layable(spec.chips[next]) && spec.chips[next].keep == level))
            --next;
        if (next >= 0) {
            cut = next;
            continue;
        }
        // No chip of this level is left to drop, so jump to the next higher keep in use. If there
        // is none, the level becomes kHeaderChipAlwaysShown and the loop stops, fitting or not.
        int up = kHeaderChipAlwaysShown;
        for (int i = 0; i < places.count; ++i)
            if (spec.chips[i].keep > level)
                up = std::min<int>(up, spec.chips[i].keep);
        level = up;
        // The cut counts within one level, so it starts again at the end of the list.
        cut = places.count;
    }
    places.leftmost = rightCursor;
    for (int i = 0; i < places.count; ++i) {
        places.shown[size_t(i)] = layable(spec.chips[i]) && shownAt(spec.chips[i], level, cut, i);
        if (!places.shown[size_t(i)])
            continue;
        // Places leftwards from the right cursor, so the first chip listed is the rightmost. With
        // the cursor at 250, widths 40 and 50 give left edges 210 and 156.
        places.left[size_t(i)] = places.leftmost - places.width[size_t(i)];
        places.leftmost = places.left[size_t(i)] - kChipGap;
    }
    // Takes back the gap subtracted after the last chip, so that leftmost is that chip's edge.
    places.leftmost += kChipGap;
    return places;
}

// drawPanelHeaderStrip, with each chip's reach recorded (an empty one for a chip not shown);
// with `only`, the parts that lie wholly outside it are laid out but not drawn (the painter
// is clipped to it).
PanelHeaderHits drawHeaderStripParts(QPainter& canvas, float width, const PanelHeaderSpec& spec, const QRectF* only,
                                     std::vector<QRectF>* reaches)
{
    PanelHeaderHits hits;
    const PanelChromeColors chrome = panelChromeColors();
    // Without `only` each part is drawn. The test skips work; the caller's clip is what keeps
    // pixels outside the area unchanged.
    const auto shown = [&](const QRectF& reach) { return !only || only->intersects(reach); };
    fillBox(canvas, QRectF(0, 0, width, kHeaderStripHeight), spec.background);
    if (spec.bottomRule) fillBox(canvas, QRectF(0, 21, width, 1), kBottomShade);

    const SkFont titleFont = headerMonoFont(10);
    const float tw = textWidth(titleFont, spec.title);
    // The title box runs from 6 to tw + 25: text from 10, then a caret from tw + 14 to tw + 21 and
    // 4 pixels to the edge. A title 30 wide ends at 55.
    float leftCursor = tw + 25;
    const float sw = spec.subtitle && *spec.subtitle ? textWidth(titleFont, spec.subtitle) : 0;
    if (sw > 0)
        leftCursor += sw + 8;

    float rightCursor = width - kEdge;
    if (spec.status && *spec.status) {
        // The slot moves the cursor for the chips: on a strip 300 wide a slot of 40 starts at 254,
        // and the chips begin at 250.
        const SkFont statusFont = headerMonoFont(9);
        const float slot = textWidth(statusFont, spec.status) + 12;
        rightCursor -= slot;
        // The pill is measured in its own font, the slot in the strip's: both lie in the reach.
        const float pill = std::max(slot, textWidth(headerPillFont(), spec.status) + 12);
        if (shown(QRectF(rightCursor - 2, 0, pill + 4, kHeaderStripHeight)))
            drawHeaderStatusPill(canvas, rightCursor, kHeaderStripHeight, spec.status, spec.statusColor);
        hits.statusRect = QRectF(rightCursor, kChipTop, slot, 14);
        rightCursor -= kChipGap;
    }

    const SkFont chipFont = makeHeaderChipFont(kChipFontSize);
    const ChipPlaces places = placeChips(spec, rightCursor, leftCursor + 8, chipFont);

    // Only chips that never give way reach into the title: it is cut short of them.
    const float titleRoom = places.leftmost - kChipGap;
    // From here the clip, the drawn title and titleRect must agree, so that a title cut short
    // cannot be hit under the chips. The room may be negative on a very short strip, hence the
    // floors at 0.
    const bool titleCut = titleRoom < leftCursor;
    canvas.save();
    if (titleCut)
        canvas.setClipRect(QRectF(0, 0, std::max(0.0f, titleRoom), kHeaderStripHeight), Qt::IntersectClip);
    if (shown(QRectF(0, 0, tw + 25 + 4, kHeaderStripHeight))) {
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing, true);
        canvas.setPen(QPen(argbColor(chrome.border), 1));
        canvas.setBrush(argbColor(chrome.chipFill));
        canvas.drawRoundedRect(QRectF(kEdge, kChipTop, tw + 25 - kEdge, kChipBottom - kChipTop), 2, 2);
        canvas.restore();
        drawSkText(&canvas, spec.title, 10, 15, titleFont, argbColor(spec.titleColor));
        drawHeaderCaret(canvas, tw + 14, 7, chrome.textDim);
    }
    if (sw > 0 && shown(QRectF(tw + 25 + 6, 0, sw + 6, kHeaderStripHeight)))
        drawSkText(&canvas, spec.subtitle, tw + 25 + 8, 15, titleFont, argbColor(chrome.textDim));
    canvas.restore();
    hits.titleRect = QRectF(kEdge, kChipTop, titleCut ? std::max(0.0f, titleRoom - kEdge) : tw + 19, 14);

    for (int i = 0; i < places.count; ++i) {
        const PanelHeaderChip& chip = spec.chips[i];
        const float left = places.left[size_t(i)];
        const float w = places.width[size_t(i)];
        if (!places.shown[size_t(i)]) {
            // A hidden chip still adds an entry, because the cache looks reaches up by the chip's
            // index in the spec.
            if (reaches)
                reaches->push_back(QRectF());
            continue;
        }
        if (reaches)
            reaches->push_back(chipReach(left, w));
        if (shown(chipReach(left, w)))
            drawChip(canvas, chip, left, w, chipFont, chrome);
        // Hits are recorded whether or not the chip was inside `only`, so a partial redraw returns
        // the complete set. Beyond 16 entries a chip is still drawn but not recorded.
        if (chip.clickable && hits.chipCount < int32_t(hits.chips.size()))
            hits.chips[size_t(hits.chipCount++)] = {chip.id, QRectF(left, kChipTop, w, 14)};
        if (hits.drawnCount < int32_t(hits.drawn.size()))
            hits.drawn[size_t(hits.drawnCount++)] = {chip.id, QRectF(left, kChipTop, w, 14)};
    }
    return hits;
}

} // namespace

PanelHeaderHits drawPanelHeaderStrip(QPainter& canvas, float width, const PanelHeaderSpec& spec)
{
    return drawHeaderStripParts(canvas, width, spec, nullptr, nullptr);
}

namespace {

// With its terminator, so that two texts in a row cannot read as one.
void appendHeaderText(QByteArray& out, const char* text)
{
    out.append(text ? text : "");
    // The zero byte keeps "AB", "C" apart from "A", "BC". Null and empty texts give the same
    // bytes, just as they look the same.
    out.append('\0');
}

// Every value drawPanelHeaderStrip reads, and what decides how the painter draws it, but
// for how each chip looks: those only its width, which places the chips after it.
QByteArray headerDrawnFrom(float width, const PanelHeaderSpec& spec, const QPainter& painter, const QImage& target)
{
    QByteArray out;
    out.reserve(512);
    appendDrawnFrom(out, width);
    appendDrawnFrom(out, panelChromeColors());
    // The typefaces go in by id, with 0 for none, so a change of font repaints the strip even if
    // every width stays equal.
    appendDrawnFrom(out, monoTypeface() ? monoTypeface()->uniqueId : 0u);
    appendDrawnFrom(out, uiTypeface() ? uiTypeface()->uniqueId : 0u);
    appendDrawnFrom(out, painter.renderHints().toInt());
    appendDrawnFrom(out, target.dotsPerMeterX());
    appendDrawnFrom(out, target.dotsPerMeterY());
    appendHeaderText(out, spec.title);
    appendHeaderText(out, spec.subtitle);
    appendHeaderText(out, spec.status);
    for (const uint32_t color : {spec.background, spec.titleColor, spec.statusColor})
        appendDrawnFrom(out, color);
    appendDrawnFrom(out, spec.bottomRule);
    appendDrawnFrom(out, spec.chips ? spec.chipCount : 0);
    const SkFont chipFont = makeHeaderChipFont(kChipFontSize);
    for (int i = 0; i < spec.chipCount && spec.chips; ++i) {
        const PanelHeaderChip& chip = spec.chips[i];
        // The id and the clickable flag change no pixels but do change the hits, which the cache
        // returns without laying the strip out again.
        appendDrawnFrom(out, chip.id);
        appendDrawnFrom(out, chip.kind);
        appendDrawnFrom(out, chip.clickable);
        appendDrawnFrom(out, chip.keep);
        // A label that changes but keeps its width leaves this key equal, so just that chip is
        // redrawn; a new width changes the key and repaints the whole strip.
        appendDrawnFrom(out, layable(chip) ? chipWidth(chip, chipFont) : 0.0f);
    }
    return out;
}

// How one chip looks, given its place.
QByteArray chipDrawnFrom(const PanelHeaderChip& chip)
{
    QByteArray out;
    appendDrawnFrom(out, chip.color);
    appendDrawnFrom(out, chip.leftActiveColor);
    appendDrawnFrom(out, chip.rightActiveColor);
    appendDrawnFrom(out, chip.rightActive);
    appendHeaderText(out, chip.label);
    appendHeaderText(out, chip.leftLabel);
    appendHeaderText(out, chip.rightLabel);
    return out;
}

} // namespace

// Leaves the same pixels and hits as drawPanelHeaderStrip. The painter must be at the strip's
// origin, since pixels are copied to and from the target at (0, 0).
PanelHeaderHits PanelHeaderStripCache::draw(QPainter& painter, float width, const PanelHeaderSpec& spec)
{
    QImage* target = directPaintTarget(painter);
    const QRect strip(0, 0, int(width), int(kHeaderStripHeight));
    // Only an opaque strip on whole pixels is all the header's own work.
    const bool copyable = target && width == std::floor(width) && (spec.background >> 24) == 0xffu
                          && target->rect().contains(strip) && !strip.isEmpty();
    if (!copyable) {
        // With the keys emptied, the next call that can copy paints the strip in full, because a
        // key from headerDrawnFrom is never empty.
        drawnFrom_.clear();
        chipsDrawnFrom_.clear();
        ++paints_;
        return drawPanelHeaderStrip(painter, width, spec);
    }
    QByteArray drawnFrom = headerDrawnFrom(width, spec, painter, *target);
    std::vector<QByteArray> chipsDrawnFrom;
    chipsDrawnFrom.reserve(size_t(std::max(spec.chips ? spec.chipCount : 0, 0)));
    for (int i = 0; i < spec.chipCount && spec.chips; ++i)
        chipsDrawnFrom.push_back(chipDrawnFrom(spec.chips[i]));
    const bool placed = drawnFrom == drawnFrom_ && pixels_.size() == strip.size()
                        && chipsDrawnFrom.size() == chipsDrawnFrom_.size();
    if (placed) {
        // Every part lies where it lay: only the chips that look different are drawn again,
        // over the strip as it was, with everything else in their reach.
        // Chips past those drawn are not shown, whatever they hold.
        QRectF changed;
        for (size_t i = 0; i < chipsDrawnFrom.size() && i < chipReaches_.size(); ++i)
            if (chipsDrawnFrom[i] != chipsDrawnFrom_[i])
                changed |= chipReaches_[i];
        // The stored strip goes down first; the redraw below then covers the changed area on top
        // of it.
        copyPixels(*target, strip.topLeft(), pixels_);
        // Widened to whole pixels, so a reach from 98.3 to 142.3 becomes 98 to 143. The union is
        // one rectangle, so chips between two changed ones are redrawn as well. A hidden chip has
        // an empty reach and adds nothing; if no area is left, the copy is the whole job.
        const QRect area = changed.toAlignedRect().intersected(strip);
        if (!area.isEmpty()) {
            ++paints_;
            ++partialPaints_;
            painter.save();
            painter.setClipRect(area);
            const QRectF only(area);
            hits_ = drawHeaderStripParts(painter, width, spec, &only, nullptr);
            painter.restore();
            // Stores the redrawn area too; otherwise the next copy would bring the old chip back
            // while its key says it is current.
            copyPixels(pixels_, area.topLeft() - strip.topLeft(), target->copy(area));
        }
        chipsDrawnFrom_ = std::move(chipsDrawnFrom);
        return hits_;
    }
    ++paints_;
    // drawHeaderStripParts appends, so reaches left from the last full paint would shift the
    // indices.
    chipReaches_.clear();
    hits_ = drawHeaderStripParts(painter, width, spec, nullptr, &chipReaches_);
    pixels_ = target->copy(strip);
    drawnFrom_ = std::move(drawnFrom);
    chipsDrawnFrom_ = std::move(chipsDrawnFrom);
    return hits_;
}

PanelHeaderHits renderPanelHeaderStripImage(QImage& image, float width, const PanelHeaderSpec& spec)
{
    // Written as a negation so that NaN is caught along with zero and negative widths; the image
    // becomes null and the hits empty.
    if (!(width > 0)) {
        image = QImage();
        return {};
    }
    // Rounded up so that a fractional width keeps its last partly covered column: 300.4 makes an
    // image 301 wide.
    const QSize size(int(std::ceil(width)), int(kHeaderStripHeight));
    if (image.size() != size || image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // A reused image still holds the last frame, which would show through a background that is not
    // opaque.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    return drawPanelHeaderStrip(painter, width, spec);
}

void drawColumnHeaderRight(QPainter& canvas, const char* text, float right, float baseline, const SkFont& font,
                      uint32_t color)
{
    // With right at 100 and a text 30.4 wide, 66.6 rounds to 67.
    const float x = std::round(right - textWidth(font, text) - 3);
    drawSkText(&canvas, text, x, std::round(baseline), font, argbColor(color));
}

void recordDomFrameTimeMs(double ms)
{
    domPaintTimes().record(ms);
}

void recordDomFrameTime(const QElapsedTimer& timer)
{
    // Divided as a double to keep fractions: 2,500,000 ns is recorded as 2.5 ms.
    recordDomFrameTimeMs(double(timer.nsecsElapsed()) / 1e6);
}

FrameTimeStats frameTimeStats()
{
    return domPaintTimes().stats();
}

} // namespace veltrane
