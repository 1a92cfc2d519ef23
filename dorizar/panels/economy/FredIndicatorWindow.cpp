/*
 * Turns one polled answer about an economic indicator into a model and paints it as a headline
 * band, a line chart and, when there is room, a table of recent releases. Each answer raises a
 * serial number, and that serial together with geometry, font, palette and language decides
 * whether the pictures kept of the three parts can be reused. Painting also stores the chart's
 * rectangle, which the mouse handlers use to turn a pointer position into an index of the series.
 * Hover and zoom change only a few members and ask for a repaint, and the zoom is corrected
 * against the current series whenever it is read.
 */
#include "panels/economy/FredIndicatorWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "ui/PaintedText.h"
#include "ui/FeedPieces.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int kIndicatorMinWidth = 300;
constexpr int kIndicatorMinHeight = 150;
// Fewest points a zoomed window shows, unless the series itself is shorter.
constexpr int kIndicatorMinZoom = 8;
// Shorter series ignore the wheel. As this is above the zoom minimum, the clamps in wheelEvent
// always get a lower bound that is below the upper one.
constexpr int kIndicatorMinWheelPoints = 16;
// Qt reports wheel turns in eighths of a degree, so the usual 15 degree notch arrives as 120.
constexpr int kIndicatorWheelNotch = 120;
constexpr int kIndicatorMaxDecimals = 10;
constexpr char kIndicatorOfflineNotice[] = "Couldn't reach the data feed";
constexpr char kIndicatorWaitingNotice[] = "Awaiting data…";
constexpr char kIndicatorFooter[] = "hover for value · blue improving · red deteriorating";
constexpr char kIndicatorFooterRecession[] =
    "hover for value · blue improving · red deteriorating · shaded = NBER recession";
constexpr char kIndicatorStatsJoin[] = "   ·   ";
constexpr char kIndicatorShowingPrints[] = "showing %1 of %2 prints";
// A print here is a data release, not a trade.
constexpr char kIndicatorShowingPrintsSense[] = "showing %1 of %2 prints (data releases)";
constexpr char kIndicatorPrintHeader[] = "PRINT";
constexpr char kIndicatorPrintHeaderSense[] = "PRINT (data release)";
const QColor kIndicatorCyan(6, 182, 212);

// Starts from the painter's current font, so family and letter spacing carry over from whatever
// was set before. That makes the font on the painter at entry part of the result, and the kept
// pictures have to be drawn with the same one.
QFont indicatorFont(const QPainter& painter, double points, int weight)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QFont indicatorSpacedFont(const QPainter& painter, double points, int weight, double spacingPercent)
{
    QFont font = indicatorFont(painter, points, weight);
    // 100 percent is normal spacing, so 108 widens each advance by 8 percent.
    font.setLetterSpacing(QFont::PercentageSpacing, spacingPercent);
    return font;
}

// Non-integer decimals read as 1; the rest is held to what a fixed-notation print can show.
int indicatorDecimals(const QJsonValue& value)
{
    // An absent key, a string or a null all land here.
    if (!value.isDouble())
        return 1;
    const double d = value.toDouble();
    // A fractional count such as 2.5 is not rounded but replaced by 1.
    if (!std::isfinite(d) || d != std::floor(d))
        return 1;
    // Out of range counts are clamped: -3 gives 0 and 12 gives 10.
    return static_cast<int>(std::clamp(d, 0.0, static_cast<double>(kIndicatorMaxDecimals)));
}

// A value that isn't an array gives an empty list. Elements that aren't numbers become 0 instead
// of being skipped, so the list stays in step with the dates that are matched to it by position.
std::vector<double> indicatorNumbers(const QJsonValue& value)
{
    std::vector<double> out;
    const QJsonArray array = value.toArray();
    out.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& element : array)
        out.push_back(element.isDouble() ? element.toDouble() : 0.0);
    return out;
}

// The C-style "%+.*f" the prints and the change use, with a typographic minus where asked.
QString indicatorSigned(double v, int decimals, bool typographicMinus)
{
    // The plus flag also marks zero: 0 with one decimal gives "+0.0", and -0.25 with two gives
    // "-0.25". Negative decimals are raised to 0, because printf takes a negative precision as
    // none given and would print six.
    QString text = QString::asprintf("%+.*f", std::max(decimals, 0), v);
    if (typographicMinus)
        text.replace(u'-', u'\u2212');
    return text;
}

// Exactly "yyyy-MM-dd" (ten characters, four-digit year), else the null date.
QDate indicatorIsoDay(QStringView text)
{
    // Checking the size first keeps the fixed positions read below inside the text.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    // isDigit accepts digits of other scripts too, so the comparison with '9' narrows it to ASCII.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!text[i].isDigit() || text[i].unicode() > '9')
            return {};
    // Well-formed but impossible days, such as 2024-02-30, come back from Qt as the null date.
    return QDate::fromString(text, Qt::ISODate);
}

// Fills three lists in parallel, one entry per element even when a date can't be read. Position i
// in each must mean the same release as position i of the series, so nothing may be skipped here.
void readIndicatorDates(const QJsonArray& dates, IndicatorModel& model)
{
    const qsizetype count = dates.size();
    model.monthLabels.reserve(static_cast<std::size_t>(count));
    model.dayLabels.reserve(static_cast<std::size_t>(count));
    model.sparkDays.reserve(static_cast<std::size_t>(count));
    const LocalizedDateFormatter monthLabel(QStringLiteral("MMM yyyy"));
    const LocalizedDateFormatter dayLabel(QStringLiteral("d MMM yy"));
    for (const QJsonValue& element : dates) {
        const QString s = element.toString();
        // Only the first ten characters count, so a timestamp like 2024-03-01T00:00 is read by its
        // day.
        QDate date = indicatorIsoDay(QStringView(s).left(10));
        // Falls back to the month. "2024-03" becomes 2024-03-01, and so does a full date whose day
        // doesn't exist: 2024-02-31 ends up as 2024-02-01.
        if (!date.isValid() && s.size() >= 7)
            date = indicatorIsoDay(QStringView(s).left(7).toString() + QStringLiteral("-01"));
        if (date.isValid()) {
            model.monthLabels.push_back(monthLabel(date));
            model.dayLabels.push_back(dayLabel(date));
        } else {
            // An unreadable date is shown as the feed wrote it.
            model.monthLabels.push_back(s);
            model.dayLabels.push_back(s);
        }
        // The null date has a Julian day outside Qt's valid range, and fromJulianDay turns that
        // back into a null date when the chart's dates are built.
        model.sparkDays.push_back(date.toJulianDay());
    }
}

// Starts from a fresh model, so a key that is missing or of the wrong type leaves the member's
// default and nothing carries over from the previous answer.
IndicatorModel readIndicatorModel(const QJsonObject& answer)
{
    IndicatorModel model;
    // The flag records whether the key held a number, which keeps a real 0 apart from a missing
    // value.
    const auto number = [&](const char* key, double& out, bool& has) {
        const QJsonValue v = answer.value(QLatin1String(key));
        has = v.isDouble();
        if (has)
            out = v.toDouble();
    };
    const auto text = [&](const char* key, QString& out) {
        const QJsonValue v = answer.value(QLatin1String(key));
        if (v.isString())
            out = v.toString();
    };
    number("value", model.value, model.hasValue);
    text("prefix", model.prefix);
    text("suffix", model.suffix);
    text("sub", model.subtitle);
    model.decimals = indicatorDecimals(answer.value(QLatin1String("decimals")));
    number("mom", model.mom, model.hasMom);
    text("mom_str", model.momText);
    number("yoy_pct", model.yoyPct, model.hasYoy);
    text("avg_label", model.avgLabel);
    number("avg", model.avg, model.hasAvg);
    bool hasLo = false;
    bool hasHi = false;
    number("range_lo", model.rangeLo, hasLo);
    number("range_hi", model.rangeHi, hasHi);
    // A range needs both ends. With only one present it is dropped and both ends are zeroed, so a
    // half-filled range can't leak into the statistics line.
    model.hasRange = hasLo && hasHi;
    if (!model.hasRange)
        model.rangeLo = model.rangeHi = 0;
    const QJsonValue upIsGood = answer.value(QLatin1String("up_is_good"));
    // Without a boolean in the answer, a rise counts as an improvement.
    model.upIsGood = upIsGood.isBool() ? upIsGood.toBool() : true;
    model.spark = indicatorNumbers(answer.value(QLatin1String("spark")));
    readIndicatorDates(answer.value(QLatin1String("spark_dates")).toArray(), model);
    for (const QJsonValue& element : answer.value(QLatin1String("extras")).toArray()) {
        const QJsonObject extra = element.toObject();
        IndicatorExtraSeries series{extra.value(QLatin1String("label")).toString(),
                                    indicatorNumbers(extra.value(QLatin1String("spark")))};
        // Companion series without points are dropped here, so a non-empty list means there is at
        // least one line to overlay.
        if (!series.values.empty())
            model.extras.push_back(std::move(series));
    }
    text("primary_label", model.primaryLabel);
    text("as_of", model.asOf);
    const QJsonValue state = answer.value(QLatin1String("data_state"));
    // Live needs both the state text and a numeric value. The painting code relies on this: past
    // its check for live it prints the value without testing the flag again.
    model.live = state.isString() && state.toString() == QLatin1String("live") && model.hasValue;
    return model;
}

// Cuts a window out of a list that should run parallel to the series. If the lengths differ the
// positions can't be matched, so the result is empty: 119 labels for 120 points give no labels
// rather than shifted ones. The caller must keep start + count within whole, which zoomWindow
// does.
template <typename T>
std::vector<T> indicatorSlice(const std::vector<T>& list, std::size_t whole, int start, int count)
{
    if (list.size() != whole)
        return {};
    return std::vector<T>(list.begin() + start, list.begin() + start + count);
}

} // namespace

QString fredShowingPrintsText(int shown, int prints)
{
    // The whole count holds the noun; its prints are data releases, not trades.
    return translateCountFilled(QStringLiteral("showing %1 of %2 print"), QString::fromUtf8(kIndicatorShowingPrints), prints,
                                {QString::number(shown), QString::number(prints)},
                                QString::fromUtf8(kIndicatorShowingPrintsSense));
}

FredIndicatorWindow::FredIndicatorWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle,
                                         QWidget* parent)
    : PolledPanel(engine, {endpoint, kRefreshIntervalMs}, parent), endpoint_(endpoint), title_(bigTitle)
{
    setMinimumSize(kIndicatorMinWidth, kIndicatorMinHeight);
    // Tells Qt not to clear the background before painting. This holds because paintContent fills
    // the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events arrive only while a button is held and hovering would do
    // nothing.
    setAttribute(Qt::WA_MouseTracking);
}

// Replaces the model even when the new answer isn't live, and reports whether it is. Zoom and
// hover are left as they were; they are checked against the new series when used.
bool FredIndicatorWindow::readAnswer(const QJsonObject& answer)
{
    model_ = readIndicatorModel(answer);
    // The serial stands for the whole model in the keys of the kept pictures and the table layout.
    // Any change to the model has to raise it, or the old pictures would go on being shown.
    ++answerSerial_;
    return model_.live;
}

void FredIndicatorWindow::repaintContent()
{
    markContentDirty();
}

// Joins prefix, number and suffix. A percent sign sits directly on the number, as in "3.2%", while
// other suffixes follow a space, as in "25 bps".
QString FredIndicatorWindow::formatIndicatorValue(double v) const
{
    QString text = model_.prefix + QString::number(v, 'f', model_.decimals);
    if (model_.suffix.isEmpty())
        return text;
    if (model_.suffix == QLatin1String("%"))
        return text + model_.suffix;
    return text + u' ' + model_.suffix;
}

// Stores the request unchecked, since zoomWindow brings it into range on each read. A count of 0
// or less means the whole series.
void FredIndicatorWindow::setZoomWindow(int start, int count)
{
    viewStart_ = start;
    viewCount_ = count;
    repaintContent();
}

// Gives the window that is really shown, always inside the series. With 120 points, a stored start
// of 110 and count of 20, the start is pulled back to 100 so that 20 points remain visible.
FredIndicatorWindow::ZoomWindow FredIndicatorWindow::zoomWindow() const
{
    const int n = static_cast<int>(model_.spark.size());
    if (viewCount_ <= 0 || viewCount_ >= n)
        return {0, n};
    // The inner minimum can exceed a short series, so the result is capped at n: with 5 points and
    // a stored count of 3, 3 is raised to 8 and cut to 5. This also keeps n - vis from going
    // negative in the clamp below.
    const int vis = std::min(std::max(viewCount_, kIndicatorMinZoom), n);
    return {std::clamp(viewStart_, 0, n - vis), vis};
}

// Width in pixels over which the handlers spread the points. From 150 pixels the chart gives up 51
// of them, below that 9, so a chart 300 wide leaves 249.
double FredIndicatorWindow::plotWidth() const
{
    const int inset = chartRect_.width() >= 150 ? 51 : 9;
    // At least 1, because the mouse handlers divide by it.
    return std::max(1, chartRect_.width() - inset);
}

bool FredIndicatorWindow::pointerOverChart(const QPointF& at) const
{
    // paintContent nulls the rectangle when the chart has too few points or too little height,
    // which switches off hover and zoom.
    if (chartRect_.isNull())
        return false;
    // Two pixels of slack above and below make the edges easier to hit.
    return chartRect_.adjusted(0, -2, 0, 2).contains(at.toPoint());
}

// Colours by meaning, not by direction: a change of -0.3 in a series where up isn't good, such as
// unemployment, gets the positive colour.
QColor FredIndicatorWindow::improvementColor(double change) const
{
    const bool improving = model_.upIsGood ? change >= 0 : change < 0;
    return improving ? uiPalette().positive : uiPalette().negative;
}

void FredIndicatorWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);

    QString statusText = frame_.status;
    QColor statusColor = palette.textMuted;
    if (model_.live && frame_.errorText.isEmpty()) {
        // The change text is preferred as the second argument; the subtitle fills in when there is
        // none.
        const dense::ColoredText label =
            dense::observationLabel(model_.asOf, model_.momText.isEmpty() ? model_.subtitle : model_.momText);
        // When the observation yields no text, the pill built from the last successful fetch takes
        // its place.
        const dense::ColoredText pill =
            label.text.isEmpty() ? panelStatusPill(frame_.lastOkMs, true, QString(), depthClockMs()) : label;
        statusText = pill.text;
        statusColor = pill.color;
    } else if (model_.live) {
        // The model is still live but an error is pending, so the last figures stay on screen
        // under a warning.
        statusText = QString::fromUtf8(kFrameStale);
        statusColor = palette.statusWarn;
    }
    const int hb = dense::drawPanelHeader(painter, rect.width(), title_, statusText, statusColor);

    if (!model_.live) {
        const bool offline = frame_.status == QLatin1String(kFrameOffline);
        dense::drawEmptyState(painter, QRect(16, hb, rect.width() - 32, rect.height() - hb),
                              QString::fromUtf8(offline ? kIndicatorOfflineNotice : kIndicatorWaitingNotice));
        // No footer is drawn on this path, so the flag must not keep its value from an earlier
        // paint.
        footerNamedRecession_ = false;
        return;
    }

    const int W = rect.width() - 20;
    const int y = drawKeptHeroBand(painter, rect, hb);
    // The footer takes 16 pixels once the panel is 168 high. The same threshold is used in
    // drawHeroBand and where the footer is drawn, and the three have to agree or the footer would
    // overlap the chart.
    const int reserve = rect.height() >= 168 ? 16 : 0;
    const int top = y + 2;
    // The 4 leaves two pixels above the chart row and two below it.
    const int h = rect.height() - reserve - y - 4;
    const std::size_t n = model_.spark.size();
    int chartWidth = W;
    // The table appears beside the chart only in a wide, tall panel with at least 6 points. At
    // width 800 it takes 800 / 4 = 200 pixels, from x 590 to 790, and the chart shrinks from 780
    // to 568, leaving a gap of 12.
    if (rect.width() >= 620 && h >= 130 && n >= 6) {
        const int tw = std::clamp(rect.width() / 4, 186, 250);
        drawKeptPrints(painter, QRect(W + 10 - tw, top, tw, h), rect);
        chartWidth -= tw + 12;
    }
    // Must be set before drawKeptChart, which reads it, and it stays in place for the mouse
    // handlers after painting.
    chartRect_ = QRect(10, top, chartWidth, h);

    const ZoomWindow window = zoomWindow();
    bool shaded = false;
    // A line needs two points. The null rectangle makes pointerOverChart answer false.
    if (window.count < 2 || chartRect_.height() < 16) {
        chartRect_ = QRect();
    } else {
        const std::vector<double> values(model_.spark.begin() + window.start,
                                         model_.spark.begin() + window.start + window.count);
        dense::ProChartOpts opts;
        // The line's colour compares the last shown point with the one three before it: of 12
        // values, index 11 against index 8. With fewer than four it compares with the first. Since
        // only shown values count, zooming can change the colour.
        const double back = values.size() >= 4 ? values[values.size() - 4] : values.front();
        opts.lineColor = improvementColor(values.back() - back);
        const QString prefix = model_.prefix;
        const int decimals = model_.decimals;
        opts.formatter = [prefix, decimals](double v) { return prefix + QString::number(v, 'f', decimals); };
        const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
        // A zero line is asked for only when the shown values lie on both sides of zero.
        if (*lowest < 0 && *highest > 0)
            opts.refValue = 0;
        if (model_.hasAvg)
            opts.targetValue = model_.avg;
        opts.xLabels = indicatorSlice(model_.monthLabels, n, window.start, window.count);
        for (qint64 day : indicatorSlice(model_.sparkDays, n, window.start, window.count))
            opts.dates.push_back(QDate::fromJulianDay(day));
        // The hover index counts from the start of the series, while the chart counts from the
        // start of the window. Index 70 in a window starting at 40 becomes 30, and one outside the
        // window becomes -1 for none.
        opts.hoverIndex = hoverIndex_ >= window.start && hoverIndex_ < window.start + window.count
                              ? hoverIndex_ - window.start
                              : -1;
        opts.fillArea = false;
        opts.lastValueTag = false;
        opts.showAverage = false;
        opts.showBand = false;
        opts.subPanels = false;
        if (!model_.extras.empty()) {
            if (!companionColors_)
                companionColors_ = std::array<QColor, 6>{palette.positive, palette.negative, palette.accent,
                                                         palette.magenta, palette.series5, kIndicatorCyan};
            const std::array<QColor, 6>& colors = *companionColors_;
            // Companions are told apart by colour, so the main line gives up its improvement
            // colour for the first of the fixed set.
            opts.lineColor = colors[0];
            opts.label = model_.primaryLabel;
            // With several series on one chart, the zero line and the average set above are
            // withdrawn, as both were worked out for the main series alone.
            opts.refValue = std::numeric_limits<double>::quiet_NaN();
            opts.targetValue = std::numeric_limits<double>::quiet_NaN();
            for (std::size_t k = 0; k < model_.extras.size(); ++k) {
                const IndicatorExtraSeries& extra = model_.extras[k];
                // A companion dated like the main series keeps its dates under the same window.
                std::vector<double> shown = extra.values.size() == n
                                                ? indicatorSlice(extra.values, n, window.start, window.count)
                                                : extra.values;
                // Colour 0 belongs to the main line, so companions start at 1. The index wraps at
                // six: the sixth companion (k = 5) gets colour 0 again.
                opts.overlays.push_back({std::move(shown), colors[(k + 1) % 6], extra.label});
            }
        }
        if (drawKeptChart(painter, values, opts, window.start)) {
            // A reused picture runs no chart pass, so the shading flag is taken from the stored
            // layer, not from the variable the last chart drawn anywhere left behind.
            shaded = chartLayer_->shaded;
        } else {
            // Plain drawing for painters that can't take a kept picture. The shading flag has to
            // be read right after this call, before another chart sets it.
            dense::proChart(painter, chartRect_, values, opts);
            shaded = dense::proChartShadedRecession;
        }
    }

    footerNamedRecession_ = false;
    if (rect.height() >= 168) {
        // The footer mentions recessions only if the chart just shown has shaded ones.
        footerNamedRecession_ = shaded;
        dense::drawLegendFooter(painter, rect,
                                QString::fromUtf8(shaded ? kIndicatorFooterRecession : kIndicatorFooter), {});
    }
}

// The lines under the header, from `headerBottom` down; returns where the chart's row starts.
// With `draw` false only the layout is worked out, leaving the painter as drawing leaves it.
int FredIndicatorWindow::drawHeroBand(QPainter& painter, const QRect& rect, int headerBottom, bool draw)
{
    const UiPalette& palette = uiPalette();
    const int W = rect.width() - 20;
    int y = headerBottom + 6;
    const QRect heroRect(10, y, W, 24);
    painter.setFont(indicatorFont(painter, 12, 700));
    painter.setPen(palette.textPrimary);
    if (draw)
        dense::drawShapedText(painter, heroRect, Qt::AlignLeft | Qt::AlignVCenter, formatIndicatorValue(model_.value));
    // The change uses the feed's own text when there is one, and otherwise the number with its
    // sign.
    if (model_.hasMom) {
        painter.setFont(indicatorFont(painter, 10, 700));
        painter.setPen(improvementColor(model_.mom));
        const QString change = model_.momText.isEmpty() ? indicatorSigned(model_.mom, model_.decimals, false)
                                                        : translateOrKeep(model_.momText);
        if (draw)
            dense::drawShapedText(painter, heroRect, Qt::AlignRight | Qt::AlignVCenter, change);
    }
    y += 26;
    const int reserve = rect.height() >= 168 ? 16 : 0;
    // Pixels left down to the footer; the optional lines below appear only while enough remain for
    // the chart. With a header bottom of 24 and a height of 200, y is 56 and room is 200 - 16 - 56
    // = 128. A subtitle moves them to 69 and 115, and the statistics line then returns 87.
    int room = rect.height() - reserve - y;

    if (!model_.subtitle.isEmpty() && room > 58) {
        painter.setFont(indicatorFont(painter, 8, 400));
        painter.setPen(palette.textDim);
        if (draw)
            dense::drawShapedText(painter, QRect(10, y, W, 12), Qt::AlignLeft | Qt::AlignVCenter,
                                  translateFeedPieces(model_.subtitle));
        y += 13;
        room -= 13;
    }
    if (room > 80) {
        // Font and pen are set outside the test for drawing, so a layout pass leaves the painter
        // exactly as a drawing pass does. The condition matches the pieces below: at least one of
        // them exists exactly when one of these flags is set.
        if (model_.hasAvg || model_.hasYoy || model_.hasRange) {
            const QFont font = indicatorSpacedFont(painter, 7.5, 400, 102);
            painter.setFont(font);
            painter.setPen(palette.textMuted);
        }
        if (draw) {
            QStringList pieces;
            if (model_.hasAvg)
                pieces << translateOrKeep(model_.avgLabel) + u' ' + formatIndicatorValue(model_.avg);
            // Always signed with one decimal, whatever the model's decimals: 2.34 reads "+2.3%".
            if (model_.hasYoy)
                pieces << translate(QStringLiteral("YoY %1")).arg(QString::asprintf("%+.1f%%", model_.yoyPct));
            if (model_.hasRange)
                pieces << QString::number(model_.rangeLo, 'f', model_.decimals) + u'\u2013' +
                              QString::number(model_.rangeHi, 'f', model_.decimals);
            if (!pieces.isEmpty()) {
                const QString line = pieces.join(QString::fromUtf8(kIndicatorStatsJoin));
                dense::drawShapedText(painter, QRect(10, y, W, 15), Qt::AlignLeft | Qt::AlignVCenter, line, W);
            }
        }
        // The space is taken even when there is nothing to print, so the chart's place depends on
        // room and not on which statistics came.
        y += 18;
    }

    return y;
}

namespace {

// The device pixels of `rect` when a raster painter can take a kept picture in place of
// drawing it: whole pixels, no clip, plain blending. Anywhere else (a recording device, a
// clip, a fractional scale) the panel draws afresh.
std::optional<QRect> indicatorLayerPixels(const QPainter& painter, const QRect& rect)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = painter.device();
    // Each condition names a state in which copying a picture could differ from drawing it.
    if (!engine || engine->type() != QPaintEngine::Raster || !device || painter.hasClipping() ||
        painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const qreal dpr = device->devicePixelRatio();
    const QTransform& toDevice = painter.deviceTransform();
    // Only a shift plus the device's own scale is accepted. Any extra scaling, rotation or shear
    // on the painter would stretch the picture.
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != dpr || toDevice.m22() != dpr)
        return std::nullopt;
    const QRectF pixels = toDevice.mapRect(QRectF(rect));
    // Rejects rectangles that don't fall on whole device pixels. At a ratio of 1.5 a left edge of
    // 10 maps to 15 and passes, but 11 maps to 16.5 and fails.
    if (QRectF(pixels.toRect()) != pixels)
        return std::nullopt;
    return pixels.toRect();
}

// An empty picture for `pixels`, measuring texts as the painter's device does, laid over
// `beneath` as the panel is where the picture goes. Over an opaque background the picture is
// opaque too, and an opaque picture is copied onto the panel rather than blended.
std::optional<QImage> indicatorLayerImage(const QPainter& painter, const QSize& pixels, const QColor& beneath)
{
    const QPaintDevice* device = painter.device();
    // The size is in device pixels; the pixel ratio set below lets drawing code go on using the
    // panel's logical units.
    QImage image(pixels, beneath.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // Fonts set in points turn into pixels through this resolution. 96 dpi becomes 3780 dots per
    // metre after rounding.
    image.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    image.setDevicePixelRatio(device->devicePixelRatio());
    // Rounding to whole dots per metre may not lead back to the same dpi. Text would then be laid
    // out differently from the panel's, so no picture is made.
    if (image.logicalDpiX() != device->logicalDpiX() || image.logicalDpiY() != device->logicalDpiY())
        return std::nullopt;
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn on it.
    image.fill(beneath);
    return image;
}

// Draws with `draw` straight onto the painter's image and returns a copy of `pixels` as an
// opaque picture; nothing (and nothing drawn) unless the image is a plain 32-bit one that
// shows the opaque `beneath` there, as the panel's background does.
template <typename Draw>
std::optional<QImage> indicatorChartInPlace(QPainter& painter, const QRect& pixels, const QColor& beneath,
                                            const Draw& draw)
{
    QPaintDevice* device = painter.device();
    // This test comes first because the cast below is valid only for a device that really is a
    // QImage.
    if (device->devType() != QInternal::Image || beneath.alpha() != 255)
        return std::nullopt;
    const auto* image = static_cast<const QImage*>(device);
    // The rectangle must lie inside the image, as copy would otherwise fill the outside part with
    // pixels that were never drawn.
    if ((image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) ||
        !image->rect().contains(pixels))
        return std::nullopt;
    // All refusals are above this call, so an empty result means the caller can still draw without
    // doubling anything.
    draw();
    QImage kept = image->copy(pixels);
    // Relabels the pixels without converting them. Both formats store 32 bits in the same layout,
    // and over an opaque background each alpha is already full.
    kept.reinterpretAsFormat(QImage::Format_RGB32);
    return kept;
}

} // namespace

// Returns false when the caller has to draw the chart itself. The chart pass goes into a kept
// picture and the readout pass runs on top at each paint. The hover index is deliberately absent
// from the key, so moving the pointer reuses the picture.
bool FredIndicatorWindow::drawKeptChart(QPainter& painter, const std::vector<double>& values,
                                        const dense::ProChartOpts& opts, int windowStart)
{
    const std::optional<QRect> pixels = indicatorLayerPixels(painter, chartRect_);
    if (!pixels)
        return false;
    // The key has to cover whatever the picture depends on: the serial stands for the model, start
    // and count for the zoom, the rest for geometry and looks. An input added to the chart pass
    // but not to the key would leave a stale picture on screen.
    const LayerKey key{answerSerial_, windowStart, static_cast<int>(values.size()), chartRect_,
                       painter.device()->devicePixelRatio(), painter.device()->logicalDpiY(), painter.font(),
                       uiPalette(), currentLanguage()};
    if (!chartLayer_ || !(chartLayer_->key == key)) {
        // On an opaque image the chart is drawn in place and its pixels kept, which spares
        // filling a picture and copying it back.
        if (std::optional<QImage> drawn = indicatorChartInPlace(painter, *pixels, key.palette.appBackground, [&] {
                dense::proChart(painter, chartRect_, values, opts, dense::ProChartLayer::Chart);
            })) {
            chartLayer_ = KeptLayer{key, std::move(*drawn), dense::proChartShadedRecession};
            // Comes after the pixels were copied, so the readout never becomes part of the kept
            // picture.
            dense::proChart(painter, chartRect_, values, opts, dense::ProChartLayer::Readout);
            return true;
        }
        std::optional<QImage> image = indicatorLayerImage(painter, pixels->size(), key.palette.appBackground);
        if (!image)
            return false;
        {
            // The inner scope ends this painter before the image is moved into the layer; a QImage
            // must not be moved while a painter is active on it.
            QPainter layer(&*image);
            layer.setRenderHints(painter.renderHints());
            layer.setFont(painter.font());
            // The chart keeps its panel coordinates, and the shift puts its top left corner at the
            // picture's origin.
            layer.translate(-chartRect_.left(), -chartRect_.top());
            dense::proChart(layer, chartRect_, values, opts, dense::ProChartLayer::Chart);
        }
        chartLayer_ = KeptLayer{key, std::move(*image), dense::proChartShadedRecession};
    }
    painter.drawImage(QPointF(chartRect_.topLeft()), chartLayer_->image);
    dense::proChart(painter, chartRect_, values, opts, dense::ProChartLayer::Readout);
    return true;
}

// The band is worked out on the panel's painter, which it leaves as drawing it would, and
// drawn once into its picture.
int FredIndicatorWindow::drawKeptHeroBand(QPainter& painter, const QRect& rect, int headerBottom)
{
    // Saved because the layout pass below changes both, and the drawing pass derives its fonts
    // from the font found at entry.
    const QFont font = painter.font();
    const QPen pen = painter.pen();
    // The layout pass comes first because the height of the band, and so of its picture, is known
    // only from the returned y.
    const int y = drawHeroBand(painter, rect, headerBottom, false);
    const QRect band(rect.left(), headerBottom, rect.width(), y - headerBottom);
    const std::optional<QRect> pixels = indicatorLayerPixels(painter, band);
    // Direct drawing for when no picture can be used. It first undoes what the layout pass did to
    // font and pen.
    const auto drawn = [&] {
        painter.setFont(font);
        painter.setPen(pen);
        return drawHeroBand(painter, rect, headerBottom, true);
    };
    if (!pixels || band.isEmpty())
        return drawn();
    // The zeros stand where the chart puts its window, since the band doesn't depend on zoom. The
    // font is the saved one, not the one the layout pass left on the painter.
    const LayerKey key{answerSerial_, 0, 0, band, painter.device()->devicePixelRatio(),
                       painter.device()->logicalDpiY(), font, uiPalette(), currentLanguage()};
    if (!heroLayer_ || !(heroLayer_->key == key)) {
        std::optional<QImage> image = indicatorLayerImage(painter, pixels->size(), key.palette.appBackground);
        if (!image)
            return drawn();
        {
            QPainter layer(&*image);
            layer.setRenderHints(painter.renderHints());
            layer.setFont(font);
            layer.setPen(pen);
            layer.translate(-band.left(), -band.top());
            drawHeroBand(layer, rect, headerBottom, true);
        }
        heroLayer_ = KeptLayer{key, std::move(*image), false};
    }
    // Font and pen stay as the layout pass left them, so later drawing, which derives its fonts
    // from the painter, looks the same whether or not the picture was reused.
    painter.drawImage(QPointF(band.topLeft()), heroLayer_->image);
    return y;
}

// The table's note under its last row may run below it: the picture reaches the panel's
// bottom, where only the background lies until the footer is drawn over it.
void FredIndicatorWindow::drawKeptPrints(QPainter& painter, const QRect& rect, const QRect& panelRect)
{
    // QRect's bottom is the last row inside, hence the + 1. For a panel 400 high and a table from
    // 100 with height 280, the area is max(280, 400 - 100) = 300 high.
    const QRect area(rect.left(), rect.top(), rect.width(), std::max(rect.height(), panelRect.bottom() + 1 - rect.top()));
    const std::optional<QRect> pixels = indicatorLayerPixels(painter, area);
    if (!pixels)
        return drawRecentPrints(painter, rect);
    const LayerKey key{answerSerial_, 0, 0, rect, painter.device()->devicePixelRatio(),
                       painter.device()->logicalDpiY(), painter.font(), uiPalette(), currentLanguage()};
    if (!printsLayer_ || !(printsLayer_->key == key)) {
        std::optional<QImage> image = indicatorLayerImage(painter, pixels->size(), key.palette.appBackground);
        if (!image)
            return drawRecentPrints(painter, rect);
        {
            QPainter layer(&*image);
            layer.setRenderHints(painter.renderHints());
            layer.setFont(painter.font());
            // Shifts by the larger area's corner while the table is still drawn at its own panel
            // coordinates.
            layer.translate(-area.left(), -area.top());
            drawRecentPrints(layer, rect);
        }
        printsLayer_ = KeptLayer{key, std::move(*image), false};
    }
    painter.drawImage(QPointF(area.topLeft()), printsLayer_->image);
}

// Paints the newest releases first, each with its period, value and step from the release before.
// Column widths are measured over the whole series and kept until the answer, font, resolution or
// language changes. Needs two points and 120 pixels of width, otherwise nothing is drawn.
void FredIndicatorWindow::drawRecentPrints(QPainter& painter, const QRect& rect)
{
    const std::vector<double>& spark = model_.spark;
    const int n = static_cast<int>(spark.size());
    if (n < 2 || rect.width() < 120)
        return;
    const UiPalette& palette = uiPalette();
    // Paired with the restore at the end, so the chart drawn next finds the same font whether the
    // table was painted directly or taken from its picture.
    painter.save();
    // Without exactly one label per value the dates can't be trusted to match, so the rows are
    // numbered back from the latest instead.
    const bool dated = static_cast<int>(model_.dayLabels.size()) == n;
    const QString latest = translate(QStringLiteral("latest"));
    const QString firstHeader = dated ? translate(QStringLiteral("PERIOD"))
                                      : translateKeyed(QString::fromUtf8(kIndicatorPrintHeader),
                                                       QString::fromUtf8(kIndicatorPrintHeaderSense));
    const QFont headerFont = indicatorSpacedFont(painter, 7.5, 700, 108);
    // The rows keep the header's letter spacing, as when drawn after it.
    QFont rowFont = headerFont;
    rowFont.setPointSizeF(8.5);
    rowFont.setWeight(QFont::Normal);
    // Measured for this painter's device, because a size in points gives different pixel widths at
    // another resolution.
    const QFontMetrics metrics(rowFont, painter.device());
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    const QString language = currentLanguage();
    if (!printsLayout_ || printsLayout_->answer != answerSerial_ || printsLayout_->dpi != dpi ||
        printsLayout_->font != rowFont || printsLayout_->language != language) {
        PrintsLayout layout{answerSerial_, rowFont, dpi, language, {}, 0, 0, 0, 0, 0};
        layout.texts.reserve(spark.size());
        for (double v : spark) {
            layout.texts.push_back(QString::number(v, 'f', model_.decimals));
            const QString& text = layout.texts.back();
            const bool signed_ = text.startsWith(u'-');
            const qsizetype point = text.indexOf(u'.');
            // Splits the text at the decimal point so both halves can be aligned. For "-12.34" the
            // point is at 3 and mid(1, 2) gives "12", leaving ".34". Without a point, the length
            // -1 takes the rest of the text.
            const QString integer = text.mid(signed_ ? 1 : 0, point < 0 ? -1 : point - (signed_ ? 1 : 0));
            layout.integerWidth = std::max(layout.integerWidth, metrics.horizontalAdvance(integer));
            if (point >= 0)
                layout.fractionWidth = std::max(layout.fractionWidth, metrics.horizontalAdvance(text.mid(point)));
        }
        bool negative = false;
        for (const QString& text : layout.texts)
            negative = negative || text.startsWith(u'-');
        // Room for a minus is added once for the column if at least one value needs it.
        layout.valueTextWidth =
            layout.integerWidth + layout.fractionWidth + (negative ? metrics.horizontalAdvance(u'-') : 0);
        // Starts at 1, as the oldest value has no predecessor. The typographic minus is measured
        // because the rows draw that one.
        for (std::size_t k = 1; k < spark.size(); ++k)
            layout.stepTextWidth = std::max(
                layout.stepTextWidth, metrics.horizontalAdvance(indicatorSigned(spark[k] - spark[k - 1], model_.decimals, true)));
        if (dated) {
            for (const QString& label : model_.dayLabels)
                layout.firstLabelWidth = std::max(layout.firstLabelWidth, metrics.horizontalAdvance(label));
        } else {
            // Undated rows read "latest", then minus 1 and so on, so the largest offset, n - 1, is
            // the one to measure.
            layout.firstLabelWidth = std::max(metrics.horizontalAdvance(latest),
                                              metrics.horizontalAdvance(u'\u2212' + QString::number(n - 1)));
        }
        printsLayout_ = std::move(layout);
    }
    const std::vector<QString>& texts = printsLayout_->texts;
    const int integerWidth = printsLayout_->integerWidth;
    const int fractionWidth = printsLayout_->fractionWidth;

    // The first column widens to its widest label in the language shown (a Japanese day runs
    // longer than "1 Dec 24"), taking only what the value and step columns' figures spare.
    const QFontMetrics headerMetrics(headerFont, painter.device());
    const QString stepHeader = translate(QStringLiteral("STEP"));
    const int leastFirst = dated ? 66 : 52;
    const int wantedFirst =
        std::max({leastFirst, printsLayout_->firstLabelWidth + 5, headerMetrics.horizontalAdvance(firstHeader) + 2});
    // The 72 is the step column's 54, the 12 kept free beside it and the 6 inside the value
    // column. At width 200, first column 66 and value text 40, 22 pixels are spare.
    const int valueSpare = rect.width() - 72 - leastFirst - printsLayout_->valueTextWidth;
    const int stepSpare = 54 - std::max(printsLayout_->stepTextWidth, headerMetrics.horizontalAdvance(stepHeader)) - 2;
    // Widening takes the value column's spare first, then the step column's. If 30 more are wanted
    // and each has 22 spare, the limit is 44 and all 30 are granted.
    const int widen = std::clamp(wantedFirst - leastFirst, 0, std::max(valueSpare, 0) + std::max(stepSpare, 0));
    const int firstWidth = leastFirst + widen;
    // The step column gives up only what the value column couldn't: 54 - (30 - 22) = 46. The value
    // column is then 200 - 12 - 46 - 96 = 46, and less its 6 of padding that is exactly the 40 its
    // text needs.
    const int stepWidth = 54 - std::max(widen - std::max(valueSpare, 0), 0);
    const int valueWidth = rect.width() - 12 - stepWidth - firstWidth;
    const int valueLeft = rect.left() + firstWidth;
    const QRect stepColumn(rect.right() + 1 - stepWidth - 6, 0, stepWidth, 0);

    painter.setFont(headerFont);
    painter.setPen(palette.accentPressed);
    drawText(painter, QRect(rect.left(), rect.top(), firstWidth, 13), Qt::AlignLeft | Qt::AlignVCenter, firstHeader);
    drawText(painter, QRect(valueLeft, rect.top(), valueWidth - 6, 13), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("VALUE")));
    drawText(painter, QRect(stepColumn.left(), rect.top(), stepWidth, 13), Qt::AlignRight | Qt::AlignVCenter,
                     stepHeader);
    painter.fillRect(QRect(rect.left(), rect.top() + 12, rect.width(), 1), palette.hairline);
    painter.setFont(rowFont);

    const int bottom = rect.top() + rect.height();
    int drawn = 0;
    for (int i = 0; i < n; ++i) {
        const int rowTop = rect.top() + 14 + i * 15;
        // A row that doesn't fit completely is left out. A table 130 high holds 7 rows, as the
        // seventh ends at 14 + 7 * 15 = 119 and an eighth would end at 134.
        if (rowTop + 15 > bottom)
            break;
        // Row 0 is the last element of the series.
        const int k = n - 1 - i;
        const QRect row(rect.left(), rowTop, rect.width(), 15);
        dense::paintRowBackground(painter, row, i, 0.0, 0);
        const QString first =
            dated ? model_.dayLabels[static_cast<std::size_t>(k)] : (i == 0 ? latest : u'\u2212' + QString::number(i));
        painter.setPen(i == 0 ? palette.textSecondary : palette.textDim);
        drawText(painter, QRect(rect.left(), rowTop, firstWidth - 4, 15), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(first, Qt::ElideRight, firstWidth - 4));
        dense::drawSignedNumber(painter, QRect(valueLeft, rowTop, valueWidth - 6, 15),
                                texts[static_cast<std::size_t>(k)], integerWidth, fractionWidth,
                                i == 0 ? palette.textPrimary : palette.textSecondary);
        // The oldest value has nothing before it, so its step stays blank.
        if (k > 0) {
            const double step = spark[static_cast<std::size_t>(k)] - spark[static_cast<std::size_t>(k - 1)];
            painter.setPen(step > 0 ? palette.positive : step < 0 ? palette.negative : palette.textMuted);
            drawText(painter, QRect(stepColumn.left(), rowTop, stepWidth, 15), Qt::AlignRight | Qt::AlignVCenter,
                             indicatorSigned(step, model_.decimals, true));
        }
        ++drawn;
    }
    if (drawn < n) {
        painter.setFont(indicatorFont(painter, 7.5, 400));
        painter.setPen(palette.textDim);
        drawText(painter, QRect(rect.left(), rect.top() + 14 + drawn * 15, rect.width(), 12),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fredShowingPrintsText(drawn, n));
    }
    painter.restore();
}

void FredIndicatorWindow::mouseMoveEvent(QMouseEvent* event)
{
    int index = -1;
    const QPointF at = event->position();
    const int n = static_cast<int>(model_.spark.size());
    if (n > 0 && pointerOverChart(at)) {
        const ZoomWindow window = zoomWindow();
        // Takes off the chart's left margin of 3 pixels, then scales to the window. With 61 points
        // and a plot width of 249, a pointer 127.5 pixels in gives 0.5 and so point 30; in a
        // window starting at 40 that is index 70.
        const double f = (at.x() - chartRect_.left() - 3) / plotWidth();
        const int i = std::clamp(static_cast<int>(std::lround(f * (window.count - 1))), 0,
                                 std::max(window.count - 1, 0));
        index = std::clamp(window.start + i, 0, n - 1);
    }
    // Repaints only when another point is reached, not on each move.
    if (index != hoverIndex_) {
        hoverIndex_ = index;
        repaintContent();
    }
    PerfPanel::mouseMoveEvent(event);
}

void FredIndicatorWindow::leaveEvent(QEvent* event)
{
    if (hoverIndex_ != -1) {
        hoverIndex_ = -1;
        repaintContent();
    }
    PerfPanel::leaveEvent(event);
}

void FredIndicatorWindow::wheelEvent(QWheelEvent* event)
{
    const int n = static_cast<int>(model_.spark.size());
    // Events that aren't used for zooming go on to the base class.
    if (n < kIndicatorMinWheelPoints || !pointerOverChart(event->position()))
        return PerfPanel::wheelEvent(event);
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // A notched wheel steps once per event; fine-grained deltas add up to notches.
    int direction = 0;
    if (std::abs(delta) >= kIndicatorWheelNotch) {
        // A full notch discards collected fractions. It counts as one step however large the delta
        // is, so 240 zooms no further than 120.
        wheelRemainder_ = 0;
        direction = delta > 0 ? 1 : -1;
    } else {
        // Turning the other way starts the sum afresh, so leftovers don't delay the new direction.
        if ((wheelRemainder_ > 0) != (delta > 0))
            wheelRemainder_ = 0;
        wheelRemainder_ += delta;
        if (std::abs(wheelRemainder_) < kIndicatorWheelNotch)
            return;
        direction = wheelRemainder_ > 0 ? 1 : -1;
        // Keeps the excess: three deltas of 50 make 150, which gives one step and leaves 30.
        wheelRemainder_ -= direction * kIndicatorWheelNotch;
    }

    const ZoomWindow window = zoomWindow();
    const double f = std::clamp((event->position().x() - chartRect_.left() - 3) / plotWidth(), 0.0, 1.0);
    // The factors are inverse, so a step in and a step out cancel apart from rounding: 100 points
    // become 80 and then 100 again.
    const double scaled = window.count * (direction > 0 ? 0.8 : 1.25);
    const int newSize = std::clamp(static_cast<int>(std::lround(scaled)), kIndicatorMinZoom, n);
    // Chooses the start so that the point under the pointer stays there. For 100 points from 40
    // with the pointer halfway, 89.5 is under it; 80 points then start at 89.5 - 39.5 = 50. The
    // clamp wins at the ends of the series.
    const int newStart = std::clamp(
        static_cast<int>(std::lround((window.count - 1) * f + window.start - (newSize - 1) * f)), 0, n - newSize);
    // The full view is stored as 0 rather than n, so when a later answer brings a longer series
    // all of it is shown.
    if (newSize >= n) {
        viewStart_ = 0;
        viewCount_ = 0;
    } else {
        viewStart_ = newStart;
        viewCount_ = newSize;
    }
    // The old index no longer lies under the pointer after the window changed; the next move sets
    // a new one.
    hoverIndex_ = -1;
    repaintContent();
}

void FredIndicatorWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click returns to the whole series, and nothing is repainted if no zoom is set.
    if (viewCount_ != 0) {
        hoverIndex_ = -1;
        viewStart_ = 0;
        viewCount_ = 0;
        repaintContent();
    }
    PerfPanel::mouseDoubleClickEvent(event);
}

} // namespace veltrane
