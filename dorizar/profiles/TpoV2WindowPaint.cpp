// The frame: surface, background, header strip, session columns (date, single prints,
// histogram with the live prints merged in, value area, POC, initial balance, letters,
// footer), key-level labels, price axis, last price, gamma levels and the waiting screen.
#include "profiles/TpoV2Window.h"

#include "charts/ChartPaint.h"
#include "dom/DomHeaderStrip.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "services/Logger.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QGlyphRun>
#include <QHash>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace veltrane {

namespace {

// Colours are 0xAARRGGBB. The strong and faint pairs share their hue and differ in opacity, so
// bars outside the value area look paler without a second palette.
constexpr uint32_t kTpoDarkBackground = 0xFF181818;
constexpr uint32_t kTpoSeparator = 0x3C3C3C41;
constexpr uint32_t kTpoSinglePrint = 0x18FFC850;
constexpr uint32_t kTpoPocOrange = 0xFFF87800;
constexpr uint32_t kTpoBlueStrong = 0xFF1870A0;
constexpr uint32_t kTpoBlueFaint = 0x501870A0;
constexpr uint32_t kTpoRedStrong = 0xFFC83858;
constexpr uint32_t kTpoRedFaint = 0x50C83858;
constexpr uint32_t kTpoGreyStrong = 0x8278787D;
constexpr uint32_t kTpoGreyFaint = 0x2878787D;
constexpr uint32_t kTpoValueArea = 0x8CB4C0C8;
constexpr uint32_t kTpoOlderPoc = 0xB4B4C0C8;
constexpr uint32_t kTpoInitialBalance = 0xC8FF8000;
constexpr uint32_t kTpoLivePocCell = 0x24F87800;
constexpr uint32_t kTpoCurrentPeriodCell = 0x12F8F8F8;
constexpr uint32_t kTpoCurrentPeriodLetter = 0xFFF0F0F0;
constexpr uint32_t kTpoAxisTick = 0xFF383838;
constexpr uint32_t kTpoLastPrice = 0xFFFFE64D;
constexpr uint32_t kTpoLastPriceText = 0xFF000000;

// Has to stay equal to kTpoPlotTop in the input code, as kTpoBottomMargin has to equal
// kTpoPlotBottomMargin. visiblePriceRange and the hover test use those copies.
constexpr float kTpoTop = 36;
constexpr float kTpoBottomMargin = 62;
constexpr float kTpoColumnsLeft = 6;
// drawSessionColumn reads only period_mask, which has 64 bits, and a shift by 64 or more would be
// undefined.
constexpr int kTpoDrawnPeriods = 64;
// The first paint is logged, then the 41st, the 81st and so on, counted over all windows together.
constexpr int kTpoPaintLogEvery = 40;

// Shared by every TPO window of the process.
int tpoPaintCounter = 0;

QColor tpoColor(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

SkFont tpoMono(float size, bool bold = false)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    font.embolden = bold;
    return font;
}

// A plain run of the mono font, without the display-form rewrite of drawSkText.
void tpoText(QPainter& canvas, const char* utf8, float x, float y, const SkFont& font, uint32_t color)
{
    // Font and pen stay set on the canvas afterwards, so code that draws next must set its own.
    canvas.setFont(toQFont(font));
    canvas.setPen(tpoColor(color));
    drawText(canvas, QPointF(x, y), QString::fromUtf8(utf8));
}

// The period letters are most of a frame's text: each is shaped once per font size and
// then drawn as a ready glyph run.
class TpoLetterRuns {
public:
    // The reference points into the hash, and a later call may clear or rehash it. Use the run
    // before asking for another one.
    const QGlyphRun& run(const SkFont& font, char letter)
    {
        // The exact bits of the size form the upper part of the key and the letter the low 8 bits.
        // Typeface and weight are not in the key, so the cache suits only fonts that differ in
        // size alone.
        quint32 sizeBits = 0;
        std::memcpy(&sizeBits, &font.size, sizeof sizeBits);
        const quint64 key = (quint64(sizeBits) << 8) | quint8(letter);
        auto found = runs_.constFind(key);
        if (found != runs_.constEnd())
            return *found;
        // The whole cache is dropped once it has passed the limit, which is simpler than tracking
        // use. The runs still needed are shaped again on demand.
        if (runs_.size() > kMaxRuns)
            runs_.clear();
        const QRawFont raw = QRawFont::fromFont(toQFont(font));
        QGlyphRun glyphs;
        glyphs.setRawFont(raw);
        glyphs.setGlyphIndexes(raw.glyphIndexesForString(QString(QLatin1Char(letter))));
        // A glyph run needs one position per glyph; a single letter has one, at the origin, and
        // the caller supplies the real place when drawing.
        glyphs.setPositions({QPointF(0, 0)});
        return *runs_.insert(key, glyphs);
    }

private:
    static constexpr qsizetype kMaxRuns = 4096;
    QHash<quint64, QGlyphRun> runs_;
};

TpoLetterRuns& tpoLetterRuns()
{
    // GUI thread only, like the paint.
    static TpoLetterRuns runs;
    return runs;
}

float tpoTextWidth(const SkFont& font, const char* utf8)
{
    return measureSkText(font, utf8, std::strlen(utf8));
}

void tpoLine(QPainter& canvas, QPointF from, QPointF to, uint32_t color, float width, bool antialias = false)
{
    QPen pen(tpoColor(color));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    // Antialiasing is switched back off at the end because the rest of the frame expects crisp
    // edges.
    canvas.setRenderHint(QPainter::Antialiasing, antialias);
    canvas.setPen(pen);
    canvas.drawLine(from, to);
    canvas.setRenderHint(QPainter::Antialiasing, false);
}

void tpoFill(QPainter& canvas, float left, float top, float right, float bottom, uint32_t color)
{
    canvas.fillRect(QRectF(QPointF(left, top), QPointF(right, bottom)), tpoColor(color));
}

void tpoTriangle(QPainter& canvas, QPointF a, QPointF b, QPointF c, uint32_t color)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.fillPath(path, tpoColor(color));
    canvas.setRenderHint(QPainter::Antialiasing, false);
}

// The band of one profile row, clamped to the plot; empty when it shows nothing.
struct TpoRowBand {
    bool shown = false;
    float top = 0;
    float bottom = 0;
};

// A row covers the prices from its key times the height up to the next key. Key 401 with height
// 0.25 is 100.25 to 100.50. The higher price has the smaller y, so it gives the top.
TpoRowBand tpoRowBand(int64_t row, double rowHeight, float plotBottom, const TpoV2Window::PriceToY& priceToY)
{
    TpoRowBand band;
    const float upper = priceToY(double(row + 1) * rowHeight);
    const float lower = priceToY(double(row) * rowHeight);
    // Written as a negation so that NaN coordinates are rejected along with a row of no height.
    if (!(upper < lower))
        return band;
    band.top = std::max(kTpoTop, upper);
    band.bottom = std::min(plotBottom, lower);
    // For a row wholly outside the plot the clamped edges cross, which makes the difference
    // negative and leaves it hidden.
    band.shown = band.bottom - band.top > 0;
    return band;
}

// Red needs sells above 1.3 times the buys, and equal sides are grey. With 100 bought, 140 sold is
// red, 100 sold is grey, and 120 sold is still blue.
uint32_t tpoBarColor(double buy, double sell, bool inValue)
{
    if (sell > 1.3 * buy)
        return inValue ? kTpoRedStrong : kTpoRedFaint;
    if (std::abs(sell - buy) < 1e-9)
        return inValue ? kTpoGreyStrong : kTpoGreyFaint;
    return inValue ? kTpoBlueStrong : kTpoBlueFaint;
}

// Period 0 is "A", 26 is "a" and 51 is "z". The hover readout letters its periods in the same way,
// so both must change together.
char tpoPeriodLetter(int period)
{
    if (period < 26)
        return char('A' + period);
    if (period < 52)
        return char('a' + period - 26);
    return '?';
}

struct TpoLevelLabel {
    const char* name;
    double price;
    uint32_t color;
};

} // namespace

bool TpoV2Window::ensureSurface()
{
    // The image is replaced only when the widget size changed. A size without area allocates
    // nothing, and the return value then keeps an older image from being used.
    if (surface_.isNull() || size() != QSize(surfaceWidth_, surfaceHeight_)) {
        surfaceWidth_ = width();
        surfaceHeight_ = height();
        if (surfaceWidth_ >= 1 && surfaceHeight_ >= 1)
            surface_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    }
    return !surface_.isNull() && surfaceWidth_ > 0 && surfaceHeight_ > 0;
}

void TpoV2Window::paintEvent(QPaintEvent*)
{
    if (!ensureSurface()) {
        // With no surface to draw on, the widget is filled directly so that it does not keep old
        // content.
        QPainter(this).fillRect(rect(), isLightTheme() ? uiPalette().raisedBackground : QColor(24, 24, 24));
        return;
    }
    bool show = false;
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is drawn to the widget.
        QPainter canvas(&surface_);
        show = renderFrame(canvas);
    }
    // When renderFrame returns false the image may hold only a background and header, and it is
    // not copied to the widget.
    if (show)
        QPainter(this).drawImage(0, 0, surface_);
}

// Draws from back to front and also lays out the frame: it sets columns_, plotHeight_ and
// titleRect_, which the hover test, dragging and the readout rely on later. It returns false when
// the plot has no height or no valid price range. The waiting screen counts as a finished frame.
bool TpoV2Window::renderFrame(QPainter& canvas)
{
    // Source mode replaces the pixels of the previous frame outright, where blending a translucent
    // background would let them show through.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(surface_.rect(), tpoColor(isLightTheme() ? lightChartTheme().bg : kTpoDarkBackground));
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setRenderHint(QPainter::TextAntialiasing, true);

    const int decimals = decimalsForTick(tickSizeForSymbol(symbol_));
    const int sessions = workspace_ ? int(workspace_->sessions().size()) : 0;
    if (++tpoPaintCounter % kTpoPaintLogEvery == 1)
        logFormat(LogLevel::Info, "TpoV2Window::paintEvent w={} h={} sym={} sessions={}", surfaceWidth_,
                  surfaceHeight_, symbol_.toStdString(), sessions);

    char status[kBadgeBufferSize];
    uint32_t statusColor = kBadgeOrange;
    // Without a badge the buffer is made an empty string, since spec.status points to it either
    // way.
    if (!profileStatusBadge(symbol_, hasData(), feed_.pollingEnabled, feed_.lastHeartbeatMs, feed_.pollFailed, status,
                            statusColor))
        status[0] = '\0';
    // PanelHeaderSpec is given plain pointers into this array, the status buffer and the chip, so
    // they must all live until drawPanelHeaderStrip returns.
    const QByteArray title = symbol_.toUtf8();
    PanelHeaderSpec spec;
    spec.title = title.constData();
    spec.subtitle = "TPO";
    spec.background = theme_.bgPanel;
    spec.titleColor = theme_.accent;
    spec.status = status;
    spec.statusColor = statusColor;
    PanelHeaderChip aggregation;
    char aggregationLabel[16];
    const uint32_t rowTicks = workspace_ && workspace_->result() ? workspace_->result()->aggregation : 1;
    // A chip is added only when rows are aggregated; a value of 1, also used when there is no
    // result, shows none.
    if (rowTicks >= 2) {
        std::snprintf(aggregationLabel, sizeof aggregationLabel, "AGG x%u", rowTicks);
        aggregation.id = 1;
        aggregation.label = aggregationLabel;
        aggregation.color = panelChromeColors().accent;
        aggregation.clickable = false;
        spec.chips = &aggregation;
        spec.chipCount = 1;
    }
    titleRect_ = drawPanelHeaderStrip(canvas, float(surfaceWidth_), spec).titleRect;

    // From here on the result and the newest session are used without further tests, so this check
    // must stay ahead of the layout.
    if (!hasData()) {
        drawWaitingScreen(canvas);
        return true;
    }

    // Layout.
    const float W = float(surfaceWidth_);
    const float H = float(surfaceHeight_);
    const TpoV2Result& result = *workspace_->result();
    // The axis starts at 6% of the width, at most 56, and grows to fit the widest price up to 20%.
    // With W 810 it starts at 48; a price needing 60 makes it 60, and the cap would be 160.
    float axisWidth = std::min(0.06f * (W - 10), 56.0f);
    const double widest = std::max(std::abs(result.price_low), std::abs(result.price_high));
    if (widest > 0) {
        char probe[32];
        std::snprintf(probe, sizeof probe, "%.*f", decimals, widest);
        const float needed = tpoTextWidth(tpoMono(11), probe) + 10;
        axisWidth = needed > 0.2f * (W - 10) ? 0.2f * (W - 10) : std::max(axisWidth, needed);
    }
    const float axisLeft = W - 4 - axisWidth;
    const float labelColumnWidth = std::clamp(0.14f * (W - 10), 96.0f, 160.0f);
    // The sessions share what the axis and the label column leave, but at least 120 pixels in
    // total. With W 810, an axis of 60 and labels of 112, 624 pixels remain, or 156 for each of
    // four sessions.
    const float column = std::max(W - 14 - axisWidth - labelColumnWidth, 120.0f) / float(sessions);
    // Stored for hoverCellAt and the hover line, which must use the same column edges as this
    // frame.
    columns_ = Columns{column > 0.5f && sessions > 0, kTpoColumnsLeft, column, sessions};

    const float bottom = H - kTpoBottomMargin;
    if (bottom <= kTpoTop)
        return false;
    // dragTo divides by this height to turn mouse movement into pan.
    plotHeight_ = bottom - kTpoTop;
    const PriceRange range = visiblePriceRange();
    if (!range.ok)
        return false;
    const double lo = range.lo;
    const double hi = range.hi;
    // The highest price maps to the top of the plot. Prices outside the range give a y outside the
    // plot, so callers clip, clamp or skip as they need. lo, hi and bottom are captured by value.
    const PriceToY priceToY = [lo, hi, bottom](double price) {
        return float(kTpoTop + (hi - price) / (hi - lo) * double(bottom - kTpoTop));
    };

    for (int i = 0; i < sessions; ++i)
        drawSessionColumn(canvas, workspace_->sessions()[size_t(i)], i, column, bottom, priceToY, decimals);

    // The labels, axis and markers follow the columns so that no bar covers them.
    const TpoV2Workspace::SessionEntry& newest = workspace_->sessions().back();
    drawKeyLevelLabels(canvas, *newest.session, W - axisWidth - labelColumnWidth, bottom, priceToY, decimals);
    if (axisWidth > 30)
        drawPriceAxis(canvas, lo, hi, axisLeft, bottom, priceToY, decimals);
    drawLastPriceMarker(canvas, *newest.session, axisLeft, axisWidth, priceToY, decimals);
    if (showLevels && !levelMarkers.isEmpty())
        drawLevelMarkers(canvas, axisLeft, bottom, priceToY, decimals);

    // The overlays come last, with the hover readout on top of the composite and the split strip.
    if (compositeSessions_ > 1)
        drawCompositeHeader(canvas, *workspace_, priceToY, kTpoColumnsLeft, axisLeft, kTpoTop, bottom);
    if (splitPrice_ > 0)
        drawSplitStrip(canvas, newest, priceToY, kTpoColumnsLeft, axisLeft, kTpoTop, bottom);
    if (hoverActive_)
        drawHoverReadout(canvas, lo, hi, kTpoTop, bottom, decimals);
    return true;
}

void TpoV2Window::drawWaitingScreen(QPainter& canvas)
{
    // The old layout and hover are dropped, so that hoverCellAt finds no cell while the waiting
    // screen is shown.
    columns_.valid = false;
    hoverActive_ = false;
    const QByteArray text = translate(QStringLiteral("AWAITING TICK DATA")).toUtf8();
    const SkFont font = fontForText(tpoMono(14), text.toStdString());
    const std::string shown = skiaSafeText(text.constData());
    // The width is taken from the converted text in its fitting font, so that a translated message
    // is centred by the form that appears on screen.
    const float width = measureSkText(font, shown.c_str(), shown.size());
    drawSkText(&canvas, text.constData(), float(surfaceWidth_) / 2 - width / 2, float(surfaceHeight_) / 2,
               tpoMono(14), tpoColor(theme_.fgDimmed));
}

void TpoV2Window::drawSessionColumn(QPainter& canvas, const TpoV2Workspace::SessionEntry& entry, int index,
                                    float columnWidth, float bottom, const PriceToY& priceToY, int decimals)
{
    const TpoV2Session& session = *entry.session;
    const bool live = entry.isLast;
    const float x0 = kTpoColumnsLeft + float(index) * columnWidth;
    const float x1 = x0 + columnWidth - 2;
    // In a column wider than 90 pixels the histogram takes about a third and leaves the rest to
    // letters: 156 gives about 50. A narrower one gives it 80%, so 60 gives 48 and leaves 8 pixels
    // for letters.
    const float histogramWidth =
        columnWidth > 90 ? std::clamp(0.32f * columnWidth, 22.0f, 110.0f) : std::max(0.8f * columnWidth, 20.0f);
    const float longestBar = std::max(0.85f * histogramWidth, 20.0f);
    const float letterAreaX = x0 + histogramWidth + 2;
    const float letterAreaWidth = std::max(x1 - letterAreaX, 0.0f);
    const double rowHeight = session.tick_size;

    // Date.
    const QByteArray date = formatDayLabel(session.day).toUtf8();
    drawSkText(&canvas, date.constData(), x0 + 4, 33, tpoMono(10, live), tpoColor(live ? theme_.fg : theme_.fgDimmed));

    if (index > 0)
        tpoLine(canvas, QPointF(x0 - 1, kTpoTop), QPointF(x0 - 1, bottom), kTpoSeparator, 1);

    // Single prints.
    for (uint64_t t = 0; t < session.tpo_row_count; ++t) {
        // This shading is painted before the bars and letters so that it lies behind them.
        const TpoV2Row& row = session.tpo_rows[t];
        if (!row.single_print)
            continue;
        const TpoRowBand band = tpoRowBand(row.row, rowHeight, bottom, priceToY);
        if (band.shown)
            tpoFill(canvas, x0, band.top, x1, band.bottom, kTpoSinglePrint);
    }

    // Live merge and the histogram scale.
    const bool mergeLive = live && live_.any;
    // At least 1, because the bar lengths are divided by it.
    double scale = double(std::max<uint64_t>(session.max_row_volume, 1));
    std::vector<double> addBuy;
    std::vector<double> addSell;
    if (mergeLive) {
        // Both vectors run parallel to volume_rows, so the histogram loop can reuse the lookups by
        // index.
        addBuy.resize(session.volume_row_count);
        addSell.resize(session.volume_row_count);
        for (uint64_t j = 0; j < session.volume_row_count; ++j) {
            const TpoV2VolumeRow& row = session.volume_rows[j];
            addBuy[j] = live_.buy.value(row.row, 0);
            addSell[j] = live_.sell.value(row.row, 0);
            scale = std::max(scale, double(row.volume) + addBuy[j] + addSell[j]);
        }
        // Live rows may have no stored volume row, so the maps are scanned too. Otherwise a new
        // busy row could draw a bar longer than longestBar.
        for (auto it = live_.buy.cbegin(); it != live_.buy.cend(); ++it)
            scale = std::max(scale, it.value() + live_.sell.value(it.key(), 0));
        // Only keys without buys are left to check, as the loop above already added the sells of
        // the others.
        for (auto it = live_.sell.cbegin(); it != live_.sell.cend(); ++it)
            if (!live_.buy.contains(it.key()))
                scale = std::max(scale, it.value());
    }
    const auto barBox = [](const TpoRowBand& band) {
        // A gap of 17.5% is left above and below: a band from 100 to 110 gives a bar from 101.75
        // to 108.25. The min and max keep even the thinnest row one pixel high.
        const float pad = std::max(0.175f * (band.bottom - band.top), 0.0f);
        const float top = std::min(band.bottom - 1, band.top + pad);
        return std::pair<float, float>(top, std::max(top + 1, band.bottom - pad));
    };

    // Histogram.
    for (uint64_t j = 0; j < session.volume_row_count; ++j) {
        const TpoV2VolumeRow& row = session.volume_rows[j];
        double total = double(row.volume);
        double buy = double(row.buy_volume);
        double sell = double(row.sell_volume);
        if (mergeLive) {
            buy += addBuy[j];
            sell += addSell[j];
            total += addBuy[j] + addSell[j];
        }
        if (total <= 0)
            continue;
        const TpoRowBand band = tpoRowBand(row.row, rowHeight, bottom, priceToY);
        if (!band.shown)
            continue;
        const auto [barTop, barBottom] = barBox(band);
        // A row with any volume gets at least one pixel, however small its share of the scale.
        const float length = std::max(float(total / scale) * longestBar, 1.0f);
        // The value area bounds are positions in volume_rows and both ends are included.
        const bool inValue = session.val_index <= j && j <= session.vah_index;
        // Only the live session paints its POC bar orange. In older ones the bar keeps its side
        // colour and just the POC line marks it.
        const uint32_t color =
            j == session.vpoc_index && live ? kTpoPocOrange : tpoBarColor(buy, sell, inValue);
        tpoFill(canvas, x0, barTop, x0 + length, barBottom, color);
    }

    // Live overlay: the live part of a row, translucent over the start of its bar.
    if (mergeLive && (!live_.buy.isEmpty() || !live_.sell.isEmpty())) {
        // Works from the live maps, not from volume_rows, so a row that exists only in live prints
        // still gets a bar. The same barBox and scale as the histogram keep the overlay aligned
        // with the bar below it.
        const auto drawLiveRow = [&](int64_t key) {
            const double b = live_.buy.value(key, 0);
            const double s = live_.sell.value(key, 0);
            // Also skips NaN, for which the comparison is false.
            if (!(b + s > 0))
                return;
            const TpoRowBand band = tpoRowBand(key, rowHeight, bottom, priceToY);
            if (!band.shown)
                return;
            const auto [barTop, barBottom] = barBox(band);
            const uint32_t color = s > 1.3 * b ? kTpoRedFaint : std::abs(s - b) < 1e-9 ? kTpoGreyFaint : kTpoBlueFaint;
            tpoFill(canvas, x0, barTop, x0 + std::max(float((b + s) / scale) * longestBar, 1.0f), barBottom, color);
        };
        for (auto it = live_.buy.cbegin(); it != live_.buy.cend(); ++it)
            drawLiveRow(it.key());
        // Keys already drawn from the buy map are skipped, because a second translucent fill would
        // darken the bar.
        for (auto it = live_.sell.cbegin(); it != live_.sell.cend(); ++it)
            if (!live_.buy.contains(it.key()))
                drawLiveRow(it.key());
    }

    // Value area and POC, at the mapped y whether or not it is on the plot.
    drawDashedHLine(canvas, x0, priceToY(session.vah), x1, kTpoValueArea);
    drawDashedHLine(canvas, x0, priceToY(session.val), x1, kTpoValueArea);
    const float pocY = priceToY(session.vpoc);
    tpoLine(canvas, QPointF(x0, pocY), QPointF(x1, pocY), live ? kTpoPocOrange : kTpoOlderPoc, 2);

    // Initial balance.
    if (std::isfinite(session.ib_high) && std::isfinite(session.ib_low) && session.ib_high > session.ib_low) {
        // The bracket is cut to the plot. If the whole range lies outside, yL ends up above yH and
        // the next test leaves it out.
        const float yH = std::max(kTpoTop, priceToY(session.ib_high));
        const float yL = std::min(bottom, priceToY(session.ib_low));
        if (yL - yH > 2) {
            tpoLine(canvas, QPointF(x0 + 5, yH), QPointF(x0 + 5, yL), kTpoInitialBalance, 1);
            tpoLine(canvas, QPointF(x0 + 2, yH), QPointF(x0 + 8, yH), kTpoInitialBalance, 1);
            tpoLine(canvas, QPointF(x0 + 2, yL), QPointF(x0 + 8, yL), kTpoInitialBalance, 1);
            // The caption needs more than 18 pixels of height, so a short bracket is drawn without
            // it.
            if (yL - yH > 18)
                tpoText(canvas, "IB", x0 + 11, (yH + yL) / 2 + 3, tpoMono(10), kTpoInitialBalance);
        }
    }

    // Letters.
    const uint32_t periods = session.period_count;
    if (session.tpo_row_count > 0 && letterAreaWidth > 4 && renderMode_ != 1 && periods > 0) {
        // A letter area of 102 pixels with 13 periods gives cells of about 7.8. The minimum of 4
        // can make the cells wider than the area in total, which the break in the loop below
        // handles.
        const float cell = std::clamp(letterAreaWidth / float(periods), 4.0f, 10.0f);
        uint64_t letterPoc = 0;
        // The strict comparison keeps the lowest index when several rows have the same count.
        // Index 0 is valid because the block requires at least one row.
        for (uint64_t t = 1; t < session.tpo_row_count; ++t)
            if (session.tpo_rows[t].tpo_count > session.tpo_rows[letterPoc].tpo_count)
                letterPoc = t;
        const int drawn = std::min<int>(int(periods), kTpoDrawnPeriods);
        for (uint64_t t = 0; t < session.tpo_row_count; ++t) {
            const TpoV2Row& row = session.tpo_rows[t];
            if (row.tpo_count == 0)
                continue;
            const TpoRowBand band = tpoRowBand(row.row, rowHeight, bottom, priceToY);
            if (!band.shown)
                continue;
            const float h = band.bottom - band.top;
            // Below 6 pixels in either direction a letter would not be readable, so only the cell
            // is filled.
            const bool glyphs = h >= 6 && cell >= 6;
            const SkFont glyphFont = tpoMono(std::clamp(0.62f * h, 10.0f, 12.0f));
            const bool pocRow = live && t == letterPoc;
            // Counts the cells drawn so far and so packs them to the left without gaps: periods 0,
            // 3 and 5 take places 0, 1 and 2.
            int m = 0;
            for (int k = 0; k < drawn; ++k) {
                if (!((row.period_mask >> k) & 1u))
                    continue;
                const float cx = letterAreaX + float(m) * cell;
                // Stops at the column edge, with half a pixel of tolerance for rounding, so that
                // letters do not run into the next session.
                if (cx + cell > x1 + 0.5f)
                    break;
                ++m;
                // Runs from 0 for the first period to 1 for the last and makes later periods
                // stronger. A single period uses the middle value, which avoids a division by
                // zero.
                const float share = periods < 2 ? 0.5f : float(k) / float(periods - 1);
                const bool current = live && k == int(periods) - 1;
                // The opacity of an ordinary cell rises from 10 to 28 out of 255 with the share.
                // The POC row takes precedence over the current period, here and in the letter
                // colour.
                const uint32_t fill = pocRow   ? kTpoLivePocCell
                                      : current ? kTpoCurrentPeriodCell
                                                : (uint32_t(10 + 18 * share) << 24) | 0x606060u;
                tpoFill(canvas, cx, band.top + 0.25f, cx + cell - 0.5f, band.top + h - 0.25f, fill);
                if (!glyphs)
                    continue;
                const char glyph[2] = {tpoPeriodLetter(k), '\0'};
                // The grey brightens from (112, 119, 128) for the first period to (160, 165, 170)
                // for the last.
                const uint32_t ink = pocRow    ? kTpoPocOrange
                                     : current ? kTpoCurrentPeriodLetter
                                               : 0xFF000000u | (uint32_t(112 + 48 * share) << 16)
                                                     | (uint32_t(119 + 46 * share) << 8) | uint32_t(128 + 42 * share);
                // The run is drawn before the next lookup, as the cache requires. It carries no
                // colour of its own, so the pen has to be set first.
                const QGlyphRun& run = tpoLetterRuns().run(glyphFont, glyph[0]);
                canvas.setPen(tpoColor(ink));
                canvas.drawGlyphRun(QPointF(cx + (cell - tpoTextWidth(glyphFont, glyph)) / 2, band.top + 0.7f * h),
                                    run);
            }
        }
    }

    // Footer.
    const float fx = x0 + 4;
    // The four footer lines sit in the margin reserved below the plot, the last one 48 pixels
    // below its edge.
    tpoText(canvas, date.constData(), fx, bottom + 14, tpoMono(10, true), live ? theme_.fg : theme_.fgMuted);
    // Live volume is added on the same condition as in the histogram, so footer and bars agree.
    const double volume = double(session.total_volume) + (mergeLive ? live_.volume : 0);
    // The locale is fixed, so 1234567 reads "V:1,234,567" whatever the system setting.
    const QByteArray volumeText =
        (QStringLiteral("V:") + QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(std::llround(volume))))
            .toUtf8()
            .left(39);
    tpoText(canvas, volumeText.constData(), fx, bottom + 26, tpoMono(10), theme_.fgMuted);
    char figure[40];
    // POC and value area are the stored session figures; live prints do not move them.
    std::snprintf(figure, sizeof figure, "POC %.*f", decimals, session.vpoc);
    tpoText(canvas, figure, fx, bottom + 37, tpoMono(10), live ? kTpoPocOrange : theme_.fgMuted);
    std::snprintf(figure, sizeof figure, "VA %.*f-%.*f", decimals, session.val, decimals, session.vah);
    tpoText(canvas, figure, fx, bottom + 48, tpoMono(10), theme_.fgMuted);
}

// Lists the levels of the newest session beside the columns, from highest to lowest, and moves
// labels down where they would overlap.
void TpoV2Window::drawKeyLevelLabels(QPainter& canvas, const TpoV2Session& newest, float labelX, float bottom,
                                     const PriceToY& priceToY, int decimals)
{
    std::vector<TpoLevelLabel> labels = {{"VAH", newest.vah, theme_.fgMuted},
                                         {"VPOC", newest.vpoc, kTpoPocOrange},
                                         {"VAL", newest.val, theme_.fgMuted}};
    // An initial balance edge that is not finite is treated as absent, and each edge is judged on
    // its own.
    if (std::isfinite(newest.ib_high))
        labels.push_back({"IB H", newest.ib_high, kTpoInitialBalance});
    if (std::isfinite(newest.ib_low))
        labels.push_back({"IB L", newest.ib_low, kTpoInitialBalance});
    // TPOC gets a label only when it is more than half a row from VPOC. With height 0.25 a
    // distance of 0.125 is left out and 0.25 is shown.
    if (std::isfinite(newest.tpoc) && newest.tick_size > 0 && std::abs(newest.tpoc - newest.vpoc) / newest.tick_size > 0.5)
        labels.push_back({"TPOC", newest.tpoc, theme_.fg});
    // Descending prices give increasing y, which the overlap test below depends on, since it
    // compares only with the label before.
    std::sort(labels.begin(), labels.end(),
              [](const TpoLevelLabel& a, const TpoLevelLabel& b) { return a.price > b.price; });
    // Far above any real y, so the first label is never moved.
    float lastY = -1e9f;
    char text[40];
    for (const TpoLevelLabel& label : labels) {
        float y = priceToY(label.price);
        if (y < 34 || y > bottom + 2)
            continue;
        // Labels at 100, 105 and 130 end up at 100, 112 and 130. One pushed past the plot is
        // dropped and does not change lastY.
        if (y < lastY + 12) {
            y = lastY + 12;
            if (y > bottom)
                continue;
        }
        // The tick follows the moved label, not the exact price, which is why the text includes
        // the number.
        tpoLine(canvas, QPointF(labelX, y), QPointF(labelX + 6, y), label.color, 1);
        std::snprintf(text, sizeof text, "%.*f %s", decimals, label.price, label.name);
        tpoText(canvas, text, labelX + 10, y + 3.5f, tpoMono(10), label.color);
        lastY = y;
    }
}

void TpoV2Window::drawPriceAxis(QPainter& canvas, double lo, double hi, float axisLeft, float bottom,
                                const PriceToY& priceToY, int decimals)
{
    const double rowHeight = workspace_->result()->tick_size;
    if (!(rowHeight > 0))
        return;
    // Aims at about six labels on a round number of rows. A range of 30 with height 0.25 gives 20
    // rows per label: power 10, ratio 2, multiple 2, so the step is 5. The minimum of 1 keeps the
    // step from falling below one row.
    const double raw = std::max((hi - lo) / 6 / rowHeight, 1.0);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double ratio = raw / power;
    const double multiple = ratio >= 7.5 ? 10 : ratio >= 3.5 ? 5 : ratio >= 1.5 ? 2 : 1;
    const double step = multiple * power * rowHeight;
    char label[24];
    // Starts at the first multiple of the step inside the range, so that labels stay on round
    // prices while the chart is panned. The small tolerance keeps the last label despite rounding
    // in the repeated addition.
    for (double v = std::ceil(lo / step) * step; v <= hi + 1e-6; v += step) {
        const float y = priceToY(v);
        if (y < kTpoTop || y > bottom)
            continue;
        tpoLine(canvas, QPointF(axisLeft - 4, y), QPointF(axisLeft, y), kTpoAxisTick, 0.75f);
        std::snprintf(label, sizeof label, "%.*f", decimals, v);
        tpoText(canvas, label, axisLeft + 4, y + 3.5f, tpoMono(10), theme_.fgDimmed);
    }
}

void TpoV2Window::drawLastPriceMarker(QPainter& canvas, const TpoV2Session& newest, float axisLeft, float axisWidth,
                                      const PriceToY& priceToY, int decimals)
{
    // Until a last price is known, the marker stands at the VPOC of the newest session.
    const double price = lastPrice_ > 0 ? lastPrice_ : newest.vpoc;
    const float y = priceToY(price);
    tpoLine(canvas, QPointF(kTpoColumnsLeft, y), QPointF(axisLeft, y), kTpoLastPrice, 1);
    tpoFill(canvas, axisLeft + 1, y - 8, axisLeft + axisWidth - 1, y + 8, kTpoLastPrice);
    char text[24];
    std::snprintf(text, sizeof text, "%.*f", decimals, price);
    // The baseline lies 3.5 pixels below the line, which centres the digits in the 16 pixel box.
    tpoText(canvas, text, axisLeft + 5, y + 3.5f, tpoMono(11), kTpoLastPriceText);
}

void TpoV2Window::drawLevelMarkers(QPainter& canvas, float axisLeft, float bottom, const PriceToY& priceToY,
                                   int decimals)
{
    const SkFont font = tpoMono(11);
    int above = 0;
    int below = 0;
    // as_const keeps the loop from detaching a shared Qt container, which would copy it.
    for (const DorizarGexLevel& level : std::as_const(levelMarkers)) {
        const uint32_t color = gexLevelColor(level.type);
        // The array must outlive the text pointer taken from it.
        const QByteArray utf8 = gexLevelText(level, decimals).toUtf8();
        const char* text = utf8.constData();
        const float y = priceToY(level.price);
        if (y >= kTpoTop && y <= bottom) {
            const float yy = std::round(y) + 0.5f;
            tpoLine(canvas, QPointF(kTpoColumnsLeft, yy), QPointF(axisLeft, yy), color, 1, true);
            tpoText(canvas, text, axisLeft - 4 - tpoTextWidth(font, text), yy - 1.5f, font, color);
        } else if (y < kTpoTop) {
            // Levels above the plot are stacked downwards from its top with an upward arrow, at y
            // 38, 49, 60 and so on, in list order and not by price.
            const float ya = 38 + 11 * float(above++);
            tpoTriangle(canvas, QPointF(8, ya + 6), QPointF(14, ya + 6), QPointF(11, ya), color);
            tpoText(canvas, text, 18, ya + 6, font, color);
        } else {
            // Levels below the plot stack upwards from the bottom edge in the same way, with the
            // arrow pointing down.
            const float ya = bottom - 2 - 11 * float(below++);
            tpoTriangle(canvas, QPointF(8, ya - 6), QPointF(14, ya - 6), QPointF(11, ya), color);
            tpoText(canvas, text, 18, ya, font, color);
        }
    }
}

} // namespace veltrane
