// What is drawn over a finished profile frame: the composite of the newest sessions, the
// split strip of the newest session and the hover readout of the row under the mouse.
#include "profiles/TpoV2Window.h"

#include "charts/ChartPaint.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "ui/Translate.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace veltrane {

namespace {

// The colours are 0xAARRGGBB, the order QColor::fromRgba reads, so the leading byte is the
// opacity.
constexpr uint32_t kCompositeValueLine = 0xB08A8A9A;
constexpr uint32_t kCompositePoc = 0xFFF87800;
constexpr uint32_t kCompositeCaptionBox = 0xCC14141A;
constexpr uint32_t kSplitColor = 0xFFF8C850;
constexpr uint32_t kHoverRowLine = 0x8C707780;
constexpr uint32_t kHoverNeutral = 0xFFF0F0F0;
constexpr uint32_t kHoverLabel = 0xFFA0A5AA;
constexpr uint32_t kHoverMissing = 0xFF707780;
// The readout spells out this many letters and then only counts the rest.
constexpr int kHoverLetters = 14;
// The limit equals the bits of period_mask and period_mask_hi together.
constexpr int kHoverPeriods = 128;

SkFont overlayMono(float size, bool bold = false)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    font.embolden = bold;
    return font;
}

float overlayWidth(const SkFont& font, const char* utf8)
{
    return measureSkText(font, utf8, std::strlen(utf8));
}

void overlayStroke(QPainter& canvas, QPointF from, QPointF to, uint32_t color, float width,
                   const QVector<qreal>& dashes = {})
{
    QPen pen(QColor::fromRgba(color));
    pen.setWidthF(width);
    // Flat caps end the line exactly at its end points and keep dashes from growing into their
    // gaps.
    pen.setCapStyle(Qt::FlatCap);
    if (!dashes.isEmpty()) {
        // Qt counts dashes in pen widths; the pattern is given in pixels.
        QVector<qreal> scaled;
        // At width 1.5 the pattern {6, 4} becomes 4 and about 2.67 pen widths.
        for (qreal dash : dashes)
            scaled.append(dash / width);
        pen.setDashPattern(scaled);
    }
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(pen);
    canvas.drawLine(from, to);
}

// The format must take exactly one long long. Text beyond 31 characters is cut off by snprintf.
std::string overlayNumber(const char* format, long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// -- composite --

void TpoV2Window::drawCompositeHeader(QPainter& canvas, const TpoV2Workspace& workspace, const PriceToY& priceToY,
                                      float left, float right, float top, float bottom) const
{
    const auto& sessions = workspace.sessions();
    // The requested number of sessions may exceed what is loaded. With one session or none there
    // is nothing to merge, and the header is left out.
    const int count = std::min<int>(compositeSessions_, int(sessions.size()));
    if (count <= 1)
        return;
    // The row height of the newest session is applied to the keys of all merged sessions, so the
    // result has meaning only when they share that height.
    const double rowHeight = sessions.back().session->tick_size;
    if (!(rowHeight > 0))
        return;
    std::vector<TpoKeyedVolume> rows;
    for (int i = 0; i < count; ++i) {
        // Counts back from the newest session: with five loaded, i = 0 reads index 4 and i = 2
        // reads index 2. A row traded in several sessions is added once per session, and combining
        // those entries is left to mergeCompositeProfile.
        const TpoV2Session& session = *sessions[sessions.size() - 1 - size_t(i)].session;
        for (uint64_t j = 0; j < session.volume_row_count; ++j)
            rows.push_back({session.volume_rows[j].row, session.volume_rows[j].volume});
    }
    if (rows.empty())
        return;
    const TpoCompositeProfile composite = mergeCompositeProfile(rows, rowHeight, 0.7);
    if (composite.total == 0)
        return;
    const auto drawCompositeLevelLine = [&](double price, uint32_t color, float width) {
        // A level outside the plot is dropped, not moved to the edge, because a line there would
        // show a wrong price. The caption still gives its number.
        const float y = priceToY(price);
        if (y < top || y > bottom)
            return;
        // The half pixel puts the centre of the line in the middle of a pixel row.
        const float yy = std::round(y) + 0.5f;
        overlayStroke(canvas, QPointF(left, yy), QPointF(right, yy), color, width);
    };
    drawCompositeLevelLine(composite.vah, kCompositeValueLine, 1);
    drawCompositeLevelLine(composite.val, kCompositeValueLine, 1);
    drawCompositeLevelLine(composite.poc, kCompositePoc, 1.5f);

    const int d = decimalsForTick(tickSizeForSymbol(symbol_));
    char caption[128];
    // With five sessions requested and three loaded the caption reads "3d of 5", so a short
    // composite is not taken for a full one.
    if (count < compositeSessions_)
        std::snprintf(caption, sizeof caption, "COMPOSITE  %dd of %d  POC %.*f  VA %.*f-%.*f", count,
                      compositeSessions_, d, composite.poc, d, composite.val, d, composite.vah);
    else
        std::snprintf(caption, sizeof caption, "COMPOSITE  %dd  POC %.*f  VA %.*f-%.*f", count, d, composite.poc, d,
                      composite.val, d, composite.vah);
    const SkFont font = overlayMono(11);
    // The caption is measured before the box is filled, since the box has to be painted first and
    // still fit the text.
    const float width = overlayWidth(font, caption);
    canvas.fillRect(QRectF(QPointF(left + 2, top + 2), QPointF(left + 12 + width, top + 16)),
                    QColor::fromRgba(kCompositeCaptionBox));
    drawSkText(&canvas, caption, left + 7, top + 12, font, QColor::fromRgba(kCompositePoc));
}

// -- split --

void TpoV2Window::drawSplitStrip(QPainter& canvas, const TpoV2Workspace::SessionEntry& newest,
                                 const PriceToY& priceToY, float left, float right, float top, float bottom) const
{
    const TpoV2Session& session = *newest.session;
    std::vector<TpoPricedVolume> rows;
    rows.reserve(session.volume_row_count);
    // splitPrice_ is a free price that need not lie on a row, so the row keys are turned into
    // prices before the split.
    for (uint64_t j = 0; j < session.volume_row_count; ++j)
        rows.push_back({double(session.volume_rows[j].row) * session.tick_size, session.volume_rows[j].volume});
    const TpoSplitProfile split = splitProfileAt(rows, splitPrice_);

    // A split outside the shown range is held at the plot edge, so the strip and one of its labels
    // can stay in view while the chart is panned.
    const float y = std::clamp(priceToY(splitPrice_), top, bottom);
    const float yy = std::round(y) + 0.5f;
    overlayStroke(canvas, QPointF(left, yy), QPointF(right, yy), kSplitColor, 1.5f, {6, 4});

    const uint64_t total = split.volumeAbove + split.volumeBelow;
    // Both shares are rounded on their own and may not add up to 100: volumes 1 and 7 give 13% and
    // 88%. An empty session gives 0% for both instead of dividing by zero.
    const int aboveShare = total ? int(std::llround(double(split.volumeAbove) * 100 / double(total))) : 0;
    const int belowShare = total ? int(std::llround(double(split.volumeBelow) * 100 / double(total))) : 0;
    const int d = decimalsForTick(tickSizeForSymbol(symbol_));
    const SkFont font = overlayMono(11);
    char text[96];
    // Each label is drawn only where it fits between the strip and its plot edge, so near an edge
    // just the other side is written.
    if (yy - 4 > top + 12) {
        std::snprintf(text, sizeof text, "^ ABOVE  vol %llu (%d%%)  POC %.*f", (unsigned long long)split.volumeAbove,
                      aboveShare, d, split.pocAbove);
        drawSkText(&canvas, text, left + 6, yy - 4, font, QColor::fromRgba(kSplitColor));
    }
    if (yy + 14 < bottom) {
        std::snprintf(text, sizeof text, "v BELOW  vol %llu (%d%%)  POC %.*f", (unsigned long long)split.volumeBelow,
                      belowShare, d, split.pocBelow);
        drawSkText(&canvas, text, left + 6, yy + 14, font, QColor::fromRgba(kSplitColor));
    }
}

// -- hover readout --

std::vector<ReadoutRow> TpoV2Window::hoverReadoutRows(std::string* title, std::string* footer) const
{
    // An empty list means there is nothing to show, and title and footer are then left untouched.
    // Either pointer may be null. Past the early returns the list has at least the four volume
    // rows, either with figures or with "--".
    std::vector<ReadoutRow> rows;
    // hover_ may have been set for an earlier workspace, so its column is checked against the
    // current sessions before it is used as an index.
    if (!workspace_ || !workspace_->result() || hover_.column < 0
        || hover_.column >= int(workspace_->sessions().size()))
        return rows;
    const TpoV2Workspace::SessionEntry& entry = workspace_->sessions()[size_t(hover_.column)];
    const TpoV2Session& session = *entry.session;
    const double h = session.tick_size;
    if (!(h > 0))
        return rows;
    const int64_t r = hover_.rowKey;
    const int d = decimalsForTick(tickSizeForSymbol(symbol_));

    // Volume of the row, with the live prints of the newest session.
    bool found = false;
    bool liveOnly = false;
    uint64_t position = 0;
    double buy = 0, sell = 0, total = 0;
    for (uint64_t j = 0; j < session.volume_row_count; ++j) {
        if (session.volume_rows[j].row != r)
            continue;
        found = true;
        // The index is kept because vpoc_index, val_index and vah_index count positions in
        // volume_rows, not row keys.
        position = j;
        buy = double(session.volume_rows[j].buy_volume);
        sell = double(session.volume_rows[j].sell_volume);
        total = double(session.volume_rows[j].volume);
        break;
    }
    // Live prints belong to the newest session only, so older columns show their stored figures
    // alone.
    if (entry.isLast && live_.any) {
        const double lb = live_.buy.value(r, 0);
        const double ls = live_.sell.value(r, 0);
        if (lb > 0 || ls > 0) {
            buy += lb;
            sell += ls;
            total += lb + ls;
            // This must be read before found is set below. It marks a row that has live prints but
            // no stored volume row, for which position means nothing.
            liveOnly = !found;
            found = true;
        }
    }

    // Letters of the row.
    const TpoV2Row* tpo = nullptr;
    for (uint64_t t = 0; t < session.tpo_row_count; ++t)
        if (session.tpo_rows[t].row == r) {
            tpo = &session.tpo_rows[t];
            break;
        }
    std::string letters;
    int uncollected = 0;
    if (tpo) {
        // Caps k at 127, the last bit the two masks can hold.
        const int periods = std::min<int>(int(session.period_count), kHoverPeriods);
        for (int k = 0; k < periods; ++k) {
            // Period 70, for example, is bit 6 of period_mask_hi.
            const uint64_t mask = k < 64 ? tpo->period_mask : tpo->period_mask_hi;
            if (!((mask >> (k % 64)) & 1u))
                continue;
            // Seventeen set periods give 14 letters and "+3". Periods 0 to 25 are A to Z and 26 to
            // 51 are a to z, so 27 is "b"; later ones are "?".
            if (int(letters.size()) < kHoverLetters)
                letters.push_back(k < 26 ? char('A' + k) : k < 52 ? char('a' + k - 26) : '?');
            else
                ++uncollected;
        }
    }

    const auto label = [](const char* english) { return translate(QString::fromUtf8(english)).toStdString(); };
    if (found) {
        // The text uses the rounded delta but the colour uses the exact one, so a delta of 0.3
        // reads "0" in the positive colour.
        const long long delta = std::llround(buy - sell);
        const uint32_t deltaColor =
            buy - sell > 0 ? skPositiveColor(255) : buy - sell < 0 ? skNegativeColor(255) : kHoverNeutral;
        // Sell volume is shown as bid and buy volume as ask, the side of the book each one traded
        // against.
        rows.push_back({label("bid"), overlayNumber("%lld", std::llround(sell)), skNegativeColor(255)});
        rows.push_back({label("ask"), overlayNumber("%lld", std::llround(buy)), skPositiveColor(255)});
        // Zero is written separately because "%+lld" would print "+0".
        rows.push_back({label("delta"), delta == 0 ? std::string("0") : overlayNumber("%+lld", delta), deltaColor});
        rows.push_back({label("volume"), overlayNumber("%lld", std::llround(total)), kHoverNeutral});
        if (!liveOnly && session.volume_row_count > 0) {
            // POC is tested first, since that row may also lie between val_index and vah_index and
            // would otherwise be called "in value".
            if (position == session.vpoc_index)
                rows.push_back({label("level"), "POC", theme_.accent});
            else if (session.val_index <= position && position <= session.vah_index)
                rows.push_back({label("level"), label("in value"), kHoverLabel});
        }
    } else {
        for (const char* name : {"bid", "ask", "delta", "volume"})
            rows.push_back({label(name), "--", kHoverMissing});
    }
    if (tpo) {
        rows.push_back({"TPO", overlayNumber("%lld", (long long)tpo->tpo_count), kHoverNeutral});
        if (!letters.empty())
            rows.push_back({label("periods"),
                            uncollected > 0 ? letters + overlayNumber("+%lld", uncollected) : letters, kHoverLabel});
        if (tpo->single_print)
            rows.push_back({label("structure"), label("single print"), theme_.accent});
    } else if (session.tpo_row_count > 0) {
        // The placeholder appears only if the session has TPO rows elsewhere. A session without
        // any gets no TPO line at all.
        rows.push_back({"TPO", "--", kHoverMissing});
    }

    if (title) {
        char text[48];
        // The title is the lower edge of the row: key 401 with height 0.25 is 100.25.
        std::snprintf(text, sizeof text, "%.*f", d, double(r) * h);
        *title = text;
    }
    if (footer)
        *footer = translate(entry.isLast ? QStringLiteral("%1 - LIVE") : QStringLiteral("%1 - session"))
                      .arg(formatDayLabel(session.day))
                      .toStdString();
    return rows;
}

void TpoV2Window::drawHoverReadout(QPainter& canvas, double lo, double hi, float top, float bottom, int) const
{
    // Both differences are divisors or clamp bounds below, so an empty range or plot ends the
    // drawing here.
    if (!(top < bottom) || !(lo < hi))
        return;
    std::string title;
    std::string footer;
    const std::vector<ReadoutRow> rows = hoverReadoutRows(&title, &footer);
    if (rows.empty())
        return;
    // The index needs no further test, because a list with rows proves that hoverReadoutRows
    // accepted the column and the workspace.
    const TpoV2Session& session = *workspace_->sessions()[size_t(hover_.column)].session;
    const double h = session.tick_size;
    const double price = double(hover_.rowKey) * h;

    const SkFont titleFont = overlayMono(11, true);
    const SkFont font = overlayMono(10);
    float widestLabel = 0;
    float widestValue = 0;
    for (const ReadoutRow& row : rows) {
        widestLabel = std::max(widestLabel, overlayWidth(font, row.label.c_str()));
        widestValue = std::max(widestValue, overlayWidth(font, row.value.c_str()));
    }
    // The 16 is a margin of 8 on both sides. The 30 adds a gap of 14 between the widest label and
    // the widest value.
    const float boxW = std::max({overlayWidth(titleFont, title.c_str()) + 16, widestLabel + 30 + widestValue,
                                 overlayWidth(font, footer.c_str()) + 16});
    // The title takes 23 pixels, each row 13, and the last 19 hold the footer. Five rows give 107.
    const float boxH = 13 * float(rows.size()) + 42;

    // Repeats the mapping of priceToY in renderFrame from lo and hi. The two must agree, or the
    // row line would miss the hovered row.
    const auto yOf = [&](double p) { return float(top + (hi - p) / (hi - lo) * double(bottom - top)); };
    const float yMid = (yOf(price + h) + yOf(price)) / 2;
    const float W = float(surfaceWidth_);
    const float mouseX = float(hoverPoint_.x());
    float x = mouseX + 14;
    // The box flips to the left of the mouse when it would pass the right edge. With W 800, mouse
    // x 700 and box width 150 it would end at 864, so it starts at 536.
    if (x + boxW > W - 4)
        x = mouseX - 14 - boxW;
    // The inner max keeps the upper bound from falling below the lower one when the box is wider
    // than the surface; std::clamp is undefined for reversed bounds.
    x = std::clamp(x, 4.0f, std::max(W - boxW - 4, 4.0f));
    // Places the row two fifths of the way down the box, then holds the box inside the plot. The
    // inner max serves the same purpose as the one for x.
    const float y = std::clamp(yMid - 0.4f * boxH, top + 2, std::max(bottom - boxH - 2, top + 2));

    const float yy = std::floor(yMid) + 0.5f;
    // The line is skipped when the middle of the row is outside the plot, while the box itself is
    // still shown.
    if (top < yy && yy < bottom) {
        const float cx = columns_.left + float(hover_.column) * columns_.width;
        overlayStroke(canvas, QPointF(cx, yy), QPointF(cx + columns_.width - 2, yy), kHoverRowLine, 1);
    }

    // The theme colour keeps its red, green and blue but gets a fixed opacity of 0xF2, so the
    // chart barely shows through.
    canvas.fillRect(QRectF(x, y, boxW, boxH), QColor::fromRgba((theme_.bgPanel & 0x00FFFFFFu) | 0xF2000000u));
    drawSkText(&canvas, title.c_str(), x + 8, y + 17, titleFont, QColor::fromRgba(kHoverNeutral));
    canvas.fillRect(QRectF(QPointF(x, y + 21), QPointF(x + boxW, y + 22)), QColor::fromRgba(theme_.borderStrong));
    for (size_t m = 0; m < rows.size(); ++m) {
        const float baseline = y + 23 + 13 * float(m) + 9.9f;
        drawSkText(&canvas, rows[m].label.c_str(), x + 8, baseline, font, QColor::fromRgba(kHoverLabel));
        // Subtracting the width of the value aligns it to the right margin.
        drawSkText(&canvas, rows[m].value.c_str(), x + boxW - 8 - overlayWidth(font, rows[m].value.c_str()), baseline,
                   font, QColor::fromRgba(rows[m].color));
    }
    drawSkText(&canvas, footer.c_str(), x + 8, y + 23 + 13 * float(rows.size()) + 9.9f, font,
               QColor::fromRgba(kHoverMissing));
}

} // namespace veltrane
