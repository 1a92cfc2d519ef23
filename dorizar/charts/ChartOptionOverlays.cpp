// The option overlays drawn from the chart's options chain in a box at the plot's left:
// the payoff at expiry of a small structure, and its delta and vega cones. The price axis
// is theirs: every second pixel row is the underlying ending at that row's price.
#include "charts/ChartOptionOverlays.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartFrameKeys.h"
#include "charts/ChartWorkspaceBuild.h"
#include "charts/ChartPaint.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// An overlay's title and why it draws nothing, the reason in the language shown.
QString optionStatusLine(const QString& title, const char* status)
{
    return title + QStringLiteral(": ") + translateUtf8(status);
}

// The box is a fifth of the plot's width with its zero line in the middle, so the half share must
// stay half of this. On a plot 1000 px wide the zero line is 100 px from the left and the curves
// reach at most 100 px to either side.
constexpr float kOptionBoxShare = 0.2f;
constexpr float kOptionHalfShare = 0.1f;
constexpr float kOptionRowStep = 2.0f;
// The largest gap allowed between the at-the-money strike and the reference price, as a share of
// the price: at 100 a nearest strike of 84 is refused and one of 86 is accepted.
constexpr double kOptionAlignShare = 0.15;
constexpr float kOptionTitleFontSize = 9.0f;
constexpr float kOptionNumberFontSize = 8.5f;
constexpr float kOptionTitleTop = 14.0f;
constexpr float kOptionTitleTopUnderGreeks = 28.0f;
constexpr float kOptionStatusInset = 6.0f;
constexpr float kOptionTickLength = 5.0f;
constexpr uint32_t kOptionMarkerRim = 0xFF020202;
constexpr uint32_t kVegaConeCurveColour = 0xF084CC16;
constexpr uint32_t kVegaConeDotColour = 0xFF84CC16;
// 365 days of 86,400 seconds; the day count in the cone's title multiplies by the same 365.
constexpr double kOptionSecondsPerYear = 31'536'000.0;
// Half a day in a 365-day year, the floor for the near-expiry curve's time.
constexpr double kOptionHalfDayYears = 1.0 / 730.0;
constexpr double kOptionNearExpiryShare = 0.05;

SkFont optionOverlayFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    return font;
}

// Rows at top, top + 2, ... while not below the plot's bottom.
int optionPlotRows(const ChartPlotGeometry& plot)
{
    // Both edges count: a height of 100 gives 51 rows, the last exactly on the bottom edge, and
    // 101 gives 51 as well. A plot without height has no rows.
    return plot.height > 0 ? int(std::floor(plot.height / kOptionRowStep)) + 1 : 0;
}

void optionVisibleRange(const ChartViewport& viewport, double& low, double& high)
{
    // On an inverted scale the top edge has the lower price, so the two ends are sorted rather
    // than taken by position.
    const double a = viewport.yToPrice(viewport.top);
    const double b = viewport.yToPrice(viewport.top + viewport.height);
    low = std::min(a, b);
    high = std::max(a, b);
}

float optionBoxX(float x0, float half, double value, double peak)
{
    // The peak must be above zero, which callers check before they draw. With a peak of 50, a
    // value of -25 lands half of the half-width left of the zero line; values beyond the peak stop
    // at the box's edge.
    return x0 + float(std::clamp(value / peak, -1.0, 1.0)) * half;
}

float optionTextWidth(const SkFont& font, const QString& text)
{
    // The measuring call takes a length in bytes, so it must be the size of the UTF-8 form, not
    // the QString's count of characters.
    const QByteArray utf8 = text.toUtf8();
    return measureSkText(font, utf8.constData(), size_t(utf8.size()));
}

// What the box's scale and curves are computed from: the chain, the structure around its
// at-the-money row, the displayed range and the box's rows.
uint64_t optionBoxKey(const ChartOptionsChain& chain, const ChartViewport& viewport, const ChartPlotGeometry& plot,
                      int structure, int atm, double low, double high)
{
    // The box's width isn't folded in, because the payoff's cached peak is a value and not a
    // pixel. The cones cache x coordinates and fold their width in themselves. A new input to the
    // curves must be added here, or a stale scale would be kept.
    uint64_t key = ChartFrameKeys::fold(ChartFrameKeys::kSeed, chain.generation);
    key = ChartFrameKeys::fold(key, uint64_t(structure));
    key = ChartFrameKeys::fold(key, uint64_t(atm));
    key = ChartFrameKeys::foldScaled(key, low, 1000);
    key = ChartFrameKeys::foldScaled(key, high, 1000);
    key = ChartFrameKeys::fold(key, uint64_t(plot.scaleMode));
    key = ChartFrameKeys::fold(key, viewport.inverted ? 1 : 0);
    key = ChartFrameKeys::foldScaled(key, plot.top, 10);
    return ChartFrameKeys::foldScaled(key, plot.top + plot.height, 10);
}

} // namespace

float ChartOptionOverlays::titleBaseline(const ChartOptionInputs& in)
{
    return in.plot.top + (in.underGreeksLegend ? kOptionTitleTopUnderGreeks : kOptionTitleTop);
}

void ChartOptionOverlays::drawStatus(QPainter& canvas, const ChartOptionInputs& in, const QString& text)
{
    // The text passes through the label lookup again, so a status taken straight from the chain
    // gets a chance to be translated too.
    drawQStringSk(&canvas, translateLabelPair(text), in.plot.left + kOptionStatusInset,
                  titleBaseline(in), optionOverlayFont(kOptionTitleFontSize), QColor::fromRgba(in.theme->fgDimmed));
}

// Finds the structure's legs around the strike nearest the reference price. The checks run from
// missing data to unusable data, and the first that fails draws its reason and returns false, so
// callers just return. When the structure itself can't be built from the strikes, false comes back
// with nothing drawn. The rows in legs are not range-checked here; both callers do that before
// they use them.
bool ChartOptionOverlays::prepareLegs(QPainter& canvas, const ChartOptionInputs& in, const QString& prefix,
                                      int structure, OptionLegs& legs, int& atm) const
{
    const ChartOptionsChain& chain = *in.chain;
    if (chain.points.isEmpty()) {
        const QString status = chain.status.isEmpty() ? translate(QStringLiteral("awaiting options chain")) : chain.status;
        drawStatus(canvas, in, prefix + QStringLiteral(": ") + status);
        return false;
    }
    const double reference = in.referencePrice;
    // Written as a negation so that NaN is refused along with zero and negative prices.
    if (!(reference > 0)) {
        drawStatus(canvas, in, optionStatusLine(prefix, "awaiting price"));
        return false;
    }
    atm = atTheMoneyRow(chain.points, reference);
    // The row is tested first, since a negative one would index outside the chain.
    if (atm < 0 || std::abs(chain.points[atm].strike - reference) > kOptionAlignShare * reference) {
        drawStatus(canvas, in, optionStatusLine(prefix, "chain not aligned"));
        return false;
    }
    return optionStructureLegs(structure, atm, optionStrikeStep(int(chain.points.size())), legs);
}

// Marks the legs' strikes at the plot's left edge. It indexes the chain by leg row without a
// check, so it must run after the caller has validated the legs.
void ChartOptionOverlays::drawStrikeTicks(QPainter& canvas, const ChartViewport& viewport, const ChartOptionInputs& in,
                                          const OptionLegs& legs) const
{
    const ChartOptionsChain& chain = *in.chain;
    const ChartPlotGeometry& plot = in.plot;
    double low = 0;
    double high = 0;
    optionVisibleRange(viewport, low, high);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(flatDashPen(withAlpha(in.theme->accent, 0x90), 1));
    for (const OptionLeg* leg = legs.begin(); leg != legs.end(); ++leg) {
        // Looks just at the legs before this one, so the first leg on a row draws the tick and
        // later ones skip it: rows 10, 12, 12, 14 give three ticks.
        const bool seen = std::any_of(legs.begin(), leg, [leg](const OptionLeg& other) { return other.row == leg->row; });
        const double strike = chain.points[leg->row].strike;
        if (seen || !(strike > low && strike < high))
            continue;
        // Rounding and then adding a half puts the one-pixel line on the centre of a pixel row:
        // 120.3 becomes 120.5.
        const qreal y = std::round(viewport.priceToY(strike)) + 0.5;
        canvas.drawLine(QPointF(plot.left, y), QPointF(plot.left + kOptionTickLength, y));
    }
}

// Draws the stem from the zero line to the value, then the dot. The larger dark disc goes first
// and the coloured one covers its middle, which leaves a rim of 0.8 px. Antialiasing is left on
// and the pen and brush are cleared, so whatever is drawn next must set its own.
void ChartOptionOverlays::drawMarker(QPainter& canvas, const ChartOptionInputs& in, float x0, float x, float y,
                                     uint32_t dotArgb) const
{
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(flatDashPen(withAlpha(in.theme->fgMuted, 0x80), 1));
    canvas.drawLine(QPointF(x0, y), QPointF(x, y));
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor::fromRgba(kOptionMarkerRim));
    canvas.drawEllipse(QPointF(x, y), 3.4, 3.4);
    canvas.setBrush(QColor::fromRgba(dotArgb));
    canvas.drawEllipse(QPointF(x, y), 2.6, 2.6);
    canvas.setBrush(Qt::NoBrush);
}

void ChartOptionOverlays::drawTitle(QPainter& canvas, const ChartOptionInputs& in, const char* name,
                                    const QString& second, const QString& third) const
{
    const ChartPlotGeometry& plot = in.plot;
    const float baseline = titleBaseline(in);
    const SkFont numbers = optionOverlayFont(kOptionNumberFontSize);
    // The three lines hang from one baseline, at 0, 12 and 23 px, so they move down together under
    // the greeks legend. The middle line is drawn as given, because it holds formatted numbers.
    drawQStringSk(&canvas, translate(QString::fromLatin1(name)), plot.left, baseline,
                  optionOverlayFont(kOptionTitleFontSize), QColor::fromRgba(in.theme->accent));
    drawQStringSk(&canvas, second, plot.left, baseline + 12, numbers, QColor::fromRgba(in.theme->fgMuted));
    drawQStringSk(&canvas, translate(third), plot.left, baseline + 23, numbers,
                  QColor::fromRgba(withAlpha(in.theme->accent, 0x80)));
}

// Samples the payoff on every row of the box and draws it as a filled curve around a zero line,
// then adds strike ticks, break-even lines across the rest of the plot and a marker at the
// reference price. Nothing is painted but a status until the legs, their premiums and the peak
// have passed their checks.
void ChartOptionOverlays::drawPayoff(QPainter& canvas, const ChartViewport& viewport, const ChartOptionInputs& in,
                                     int structure)
{
    const ChartOptionsChain& chain = *in.chain;
    const ChartPlotGeometry& plot = in.plot;
    const char* name = optionStructureName(structure);
    // A structure number without a name is treated as nothing to show, so not even a status
    // appears.
    if (name == nullptr || plot.height <= 0 || plot.width <= 0)
        return;
    OptionLegs legs;
    int atm = -1;
    if (!prepareLegs(canvas, in, translate(QStringLiteral("PAYOFF")), structure, legs, atm))
        return;
    const QString title = translate(QString::fromLatin1(name));
    for (const OptionLeg& leg : legs) {
        // The row is checked before the premium is looked up with it. A premium that is zero,
        // negative or NaN counts as missing, and one such leg stops the whole drawing, as a payoff
        // with a leg left out would be wrong.
        if (leg.row < 0 || leg.row >= chain.points.size() || !(optionLegPremium(chain.points, leg) > 0)) {
            drawStatus(canvas, in, optionStatusLine(title, "incomplete quotes"));
            return;
        }
    }

    const float top = plot.top;
    const float bottom = plot.top + plot.height;
    const int rows = optionPlotRows(plot);
    double low = 0;
    double high = 0;
    optionVisibleRange(viewport, low, high);
    uint64_t key = optionBoxKey(chain, viewport, plot, structure, atm, low, high);
    // Just the peak is cached; the curve below is evaluated again at each paint. The valid flag is
    // needed because no key value is reserved to mean empty.
    if (!payoffScaleValid_ || key != payoffScaleKey_) {
        double peak = 0;
        // Takes the same rows as the drawing loop, so the largest sampled value reaches exactly to
        // the box's edge.
        for (int j = 0; j < rows; ++j)
            peak = std::max(
                peak, std::abs(structurePayoff(chain.points, legs, viewport.yToPrice(top + kOptionRowStep * j))));
        payoffScaleKey_ = key;
        payoffScaleMax_ = peak;
        payoffScaleValid_ = true;
    }
    const double peak = payoffScaleMax_;
    // A peak of zero is cached like any other, and this test keeps it from being a divisor in
    // optionBoxX.
    if (!(peak > 0)) {
        drawStatus(canvas, in, optionStatusLine(title, "degenerate"));
        return;
    }

    const float x0 = plot.left + kOptionHalfShare * plot.width;
    const float half = kOptionHalfShare * plot.width;
    canvas.save();
    canvas.setBrush(Qt::NoBrush);
    QPointF previous;
    // Fill and curve are drawn in one pass. Each segment takes the tone of the row it ends on, so
    // the colour changes on the first row past a sign change; a value of exactly zero counts as
    // up.
    for (int j = 0; j < rows; ++j) {
        const float y = top + kOptionRowStep * j;
        const double value = structurePayoff(chain.points, legs, viewport.yToPrice(y));
        const float x = optionBoxX(x0, half, value, peak);
        const uint32_t tone = value >= 0 ? in.theme->up : in.theme->down;
        canvas.fillRect(QRectF(QPointF(std::min(x, x0), y), QPointF(std::max(x, x0), y + kOptionRowStep)),
                        QColor::fromRgba(withAlpha(tone, 0x22)));
        const QPointF point(x, y);
        if (j > 0) {
            canvas.setRenderHint(QPainter::Antialiasing, true);
            canvas.setPen(flatDashPen(withAlpha(tone, 0xE6), 1.6));
            canvas.drawLine(previous, point);
        }
        previous = point;
    }

    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(flatDashPen(withAlpha(in.theme->accent, 0x55), 1));
    canvas.drawLine(QPointF(x0, top), QPointF(x0, bottom));
    drawStrikeTicks(canvas, viewport, in, legs);

    // Break-evens, scanning up from the bottom: one line wherever the sign changes.
    const double reference = in.referencePrice;
    const int decimals = overlayPriceDecimals(reference);
    const SkFont numbers = optionOverlayFont(kOptionNumberFontSize);
    const float lineLeft = plot.left + kOptionBoxShare * plot.width;
    const QPen breakEvenPen = flatDashPen(withAlpha(in.theme->accent, 0xB0), 1, 3, 4);
    // The scan starts with the bottom edge as its previous sample, so the loop begins one row
    // above it and each step compares two neighbours.
    double lastPrice = viewport.yToPrice(bottom);
    double lastValue = structurePayoff(chain.points, legs, lastPrice);
    for (float y = bottom - kOptionRowStep; y >= top; y -= kOptionRowStep) {
        const double price = viewport.yToPrice(y);
        const double value = structurePayoff(chain.points, legs, price);
        // Landing on zero counts as a crossing, leaving zero doesn't. So -1, 0, 1 gives one line
        // rather than two, and a stretch that stays at zero gives one at most, where it is
        // entered.
        if ((lastValue < 0 && value >= 0) || (lastValue > 0 && value <= 0)) {
            // Linear between the two samples: -2 at price 100 and 6 at 104 give 100 + 4 * (2 / 8)
            // = 101. It works in prices rather than pixels, so it holds whichever way the scale
            // runs.
            const double at = value == lastValue ? lastPrice
                                                 : lastPrice + (price - lastPrice) * (-lastValue / (value - lastValue));
            const qreal lineY = std::round(viewport.priceToY(at)) + 0.5;
            canvas.setRenderHint(QPainter::Antialiasing, false);
            canvas.setPen(breakEvenPen);
            canvas.drawLine(QPointF(lineLeft, lineY), QPointF(plot.left + plot.width, lineY));
            drawQStringSk(&canvas, QString::asprintf("BE %.*f", decimals, at), lineLeft + 4, float(lineY) - 3, numbers,
                          QColor::fromRgba(withAlpha(in.theme->accent, 0xD8)));
        }
        lastValue = value;
        lastPrice = price;
    }

    // The bounds are strict, so a reference price exactly on the plot's edge gets no marker.
    if (reference > low && reference < high) {
        const double value = structurePayoff(chain.points, legs, reference);
        const float y = std::round(viewport.priceToY(reference));
        const float x = optionBoxX(x0, half, value, peak);
        drawMarker(canvas, in, x0, x, y, in.theme->accent);
        const QString text = QString::asprintf("%+.*f", std::abs(value) >= 100 ? 1 : 2, value);
        // The number is centred on the marker, but moves right where it would start left of the
        // plot.
        const float textX = std::max(plot.left, x - optionTextWidth(numbers, text) / 2);
        drawQStringSk(&canvas, text, textX, y - 5, numbers, QColor::fromRgba(value >= 0 ? in.theme->up : in.theme->down));
    }

    const double premium = structureNetPremium(chain.points, legs);
    // The sign is shown by the label alone and the amount without it: -3.5 reads "CR 3.50" and 120
    // reads "DR 120.0".
    const QString net = QString::asprintf("%s %.*f", premium >= 0 ? "DR" : "CR", std::abs(premium) >= 100 ? 1 : 2,
                                          std::abs(premium));
    drawTitle(canvas, in, name, net, QStringLiteral("WHAT-IF / AT EXPIRY"));
    canvas.restore();
}

// Entry j of xs belongs to row j, two pixels apart from the plot's top, the same spacing the cone
// cache is filled with. Changing one without the other would stretch the curve.
void ChartOptionOverlays::drawConeCurve(QPainter& canvas, const ChartPlotGeometry& plot, const std::vector<float>& xs,
                                        uint32_t argb, bool dashed)
{
    const float bottom = plot.top + plot.height;
    QPolygonF line;
    line.reserve(qsizetype(xs.size()));
    for (size_t j = 0; j < xs.size(); ++j) {
        const float y = plot.top + kOptionRowStep * float(j);
        // Rows past the bottom edge are dropped rather than drawn outside the plot.
        if (y > bottom)
            break;
        line.append(QPointF(xs[j], y));
    }
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(dashed ? flatDashPen(argb, 1.2, 3, 3) : flatDashPen(argb, 1.7));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolyline(line);
    canvas.restore();
}

// Evaluates the structure's delta or vega per row at two times, now and near expiry, and shades
// the band between the two curves. The x coordinates of both are cached, so a repaint of an
// unchanged view computes just the value at the reference price again.
void ChartOptionOverlays::drawGreekCone(QPainter& canvas, const ChartViewport& viewport, const ChartOptionInputs& in,
                                        int structure, bool vega)
{
    const ChartOptionsChain& chain = *in.chain;
    const ChartPlotGeometry& plot = in.plot;
    const char* name = optionStructureName(structure);
    if (name == nullptr || plot.height <= 0 || plot.width <= 0)
        return;
    OptionLegs legs;
    int atm = -1;
    if (!prepareLegs(canvas, in, translate(vega ? QStringLiteral("VEGA CONE") : QStringLiteral("DELTA CONE")), structure,
                     legs, atm))
        return;
    const QString title = translate(QString::fromLatin1(name));
    for (const OptionLeg& leg : legs) {
        // Both cones need a volatility for every leg but no premium, so a chain without usable
        // premiums can still draw them.
        if (leg.row < 0 || leg.row >= chain.points.size()) {
            drawStatus(canvas, in, optionStatusLine(title, "strikes out of range"));
            return;
        }
        if (!(optionLegVolPercent(chain.points, leg) > 0)) {
            drawStatus(canvas, in, optionStatusLine(title, "no implied vol"));
            return;
        }
    }
    const qint64 now = in.nowMs;
    // The expiry is in seconds and the clock in milliseconds. An expiry already past is cut to
    // zero and then refused below, together with one that was never set.
    const double years = std::max((double(chain.expirySec) - double(now) / 1000.0) / kOptionSecondsPerYear, 0.0);
    if (chain.expirySec < 1 || !(years > 0)) {
        drawStatus(canvas, in, optionStatusLine(title, "expiry unknown"));
        return;
    }
    // With 30 days left the near curve stands at 1.5 days. Below 10 days the share falls under
    // half a day and the floor takes over, which keeps the model's time away from zero.
    const double nearYears = std::max(kOptionNearExpiryShare * years, kOptionHalfDayYears);
    const auto greek = [&](double price, double t) {
        return vega ? structureVega(chain.points, legs, price, t) : structureDelta(chain.points, legs, price, t);
    };

    const float top = plot.top;
    const float bottom = plot.top + plot.height;
    const float boxWidth = kOptionBoxShare * plot.width;
    const float x0 = plot.left + kOptionHalfShare * plot.width;
    const float half = kOptionHalfShare * plot.width;
    double low = 0;
    double high = 0;
    optionVisibleRange(viewport, low, high);
    uint64_t key = optionBoxKey(chain, viewport, plot, structure, atm, low, high);
    // The cached x coordinates depend on the width, so a resized box must rebuild them.
    key = ChartFrameKeys::foldScaled(key, boxWidth, 10);
    // The clock counts in whole minutes: time decay is followed once a minute instead of on each
    // paint.
    key = ChartFrameKeys::fold(key, uint64_t(now / 60000));
    // Delta and vega have a cache each, so showing both doesn't make them overwrite one another at
    // every paint.
    ChartConeCache& cache = vega ? vegaCone_ : deltaCone_;
    if (!cache.valid || cache.key != key) {
        cache.now.clear();
        cache.nearExpiry.clear();
        const int rows = optionPlotRows(plot);
        double peak = 0;
        for (int j = 0; j < rows; ++j) {
            const double price = viewport.yToPrice(top + kOptionRowStep * j);
            const double nowValue = greek(price, years);
            const double nearValue = greek(price, nearYears);
            cache.now.push_back(float(nowValue));
            cache.nearExpiry.push_back(float(nearValue));
            peak = std::max(peak, std::abs(nowValue));
            // Near expiry the vega may pass the box's edge; the delta never does.
            if (!vega)
                peak = std::max(peak, std::abs(nearValue));
        }
        if (peak > 0) {
            // Turns the values into x coordinates in place. This must wait until the loop above
            // has found the final peak, and the values themselves are gone afterwards.
            for (float& x : cache.now)
                x = optionBoxX(x0, half, x, peak);
            // With a vega peak of 0.20 now, a near-expiry 0.50 would be 2.5 half-widths out and is
            // clamped to the edge.
            for (float& x : cache.nearExpiry)
                x = optionBoxX(x0, half, x, peak);
        } else {
            cache.now.clear();
            cache.nearExpiry.clear();
        }
        cache.key = key;
        cache.peak = peak;
        // Set for a flat result too, so an empty cone is remembered with its zero peak and not
        // computed again until the key changes.
        cache.valid = true;
    }
    const double peak = cache.peak;
    if (!(peak > 0)) {
        drawStatus(canvas, in, optionStatusLine(title, vega ? "flat vega" : "flat delta"));
        return;
    }

    canvas.save();
    const QColor band = QColor::fromRgba(withAlpha(in.theme->accent, 0x22));
    const size_t rows = std::min(cache.now.size(), cache.nearExpiry.size());
    for (size_t j = 0; j < rows; ++j) {
        const float y = top + kOptionRowStep * float(j);
        if (y > bottom)
            break;
        const float a = cache.now[j];
        const float b = cache.nearExpiry[j];
        canvas.fillRect(QRectF(QPointF(std::min(a, b), y), QPointF(std::max(a, b), y + kOptionRowStep)), band);
    }
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(flatDashPen(withAlpha(in.theme->accent, 0x55), 1));
    canvas.drawLine(QPointF(x0, top), QPointF(x0, bottom));
    // The dashed near-expiry curve goes first, so the solid curve for now stays on top where they
    // meet.
    drawConeCurve(canvas, plot, cache.nearExpiry, withAlpha(in.theme->accent, 0x90), true);
    drawConeCurve(canvas, plot, cache.now, vega ? kVegaConeCurveColour : withAlpha(in.theme->up, 0xF0), false);
    drawStrikeTicks(canvas, viewport, in, legs);

    const double reference = in.referencePrice;
    const bool inView = reference > low && reference < high;
    // Computed even when the price is out of view, because the delta title shows it regardless. It
    // uses the exact time left, while the peak may be up to a minute older.
    const double atReference = greek(reference, years);
    const SkFont numbers = optionOverlayFont(kOptionNumberFontSize);
    if (inView) {
        const float y = std::round(viewport.priceToY(reference));
        const float x = optionBoxX(x0, half, atReference, peak);
        drawMarker(canvas, in, x0, x, y, vega ? kVegaConeDotColour : in.theme->up);
        // The vega cone shows shape only, so its marker gets no number; the title gives its share
        // of the peak instead.
        if (!vega) {
            const QString text = QString::asprintf("%+.2f", atReference);
            const float textX = std::max(plot.left, x - optionTextWidth(numbers, text) / 2);
            drawQStringSk(&canvas, text, textX, y - 5, numbers, QColor::fromRgba(in.theme->up));
        }
    }
    const int dte = int(std::lround(years * 365));
    // A vega of 0.15 against a peak of 0.20 reads 75%, and 0% is shown while the reference price
    // is out of view.
    const QString second =
        vega ? QString::asprintf("vega %d%% pk  %dDTE", inView ? int(std::lround(std::abs(atReference) / peak * 100)) : 0,
                                 dte)
             : QString::asprintf("delta %+.2f  %dDTE", atReference, dte);
    drawTitle(canvas, in, name, second,
                    vega ? QStringLiteral("MODEL / SHAPE, DECAYS->EXPIRY") : QStringLiteral("MODEL / NOW vs EXPIRY"));
    canvas.restore();
}

double ChartOptionOverlays::referencePrice(double lastPrice, const ChartWorkspaceBuild& build)
{
    // Falls back to the last loaded bar's close when there is no positive last price. The 0
    // returned without bars is what prepareLegs reports as awaiting a price.
    if (lastPrice > 0)
        return lastPrice;
    const int64_t n = build.loadedBars();
    return n > 0 ? tradedCloseOf(build.barAt(n - 1)) : 0.0;
}

QString ChartOptionOverlays::translateLabelPair(const QString& text)
{
    const auto translated = [](const QString& part) {
        // A part without a translation is kept as it is, so text that was already translated
        // passes through.
        const QString found = translateOrEmpty(part);
        return found.isEmpty() ? part : found;
    };
    const QLatin1String separator(": ");
    // Splits at the first separator, and a later one stays inside the second part. "PAYOFF:
    // awaiting price" is looked up as two entries, so titles and reasons need no combined
    // translation.
    const qsizetype split = text.indexOf(separator);
    if (split < 0)
        return translated(text);
    return translated(text.left(split)) + separator + translated(text.mid(split + separator.size()));
}

} // namespace veltrane
