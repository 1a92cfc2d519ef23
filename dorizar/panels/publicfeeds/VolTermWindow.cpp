/*
 * Fetches eight daily index histories together and paints them as a term curve with three side
 * tiles. refresh() starts a cycle, and onFetched() and onFailed() both end in recordReading(),
 * which counts replies down and calls rebuildCurve() once none is outstanding. rebuildCurve()
 * derives the curve, tile values, state word and as-of date, and starts the entry motion when the
 * curve has changed. paintContent() reads that stored state together with animT and never fetches.
 * Until a cycle completes the previous curve stays on screen, since refresh() clears only the
 * readings and the first error.
 */
#include "panels/publicfeeds/VolTermWindow.h"

#include "marketdata/ByodFetcher.h"
#include "panels/publicfeeds/DirectFeedPanel.h"
#include "panels/sectors/PanelAnimationHooks.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

struct VolIndex {
    const char* symbol;
    const char* label; // tenor, or the tile's caption
    const char* subCaption;
    bool translatedSub;
};

constexpr VolIndex kVolCurveIndices[] = {
    {"VIX9D", "9D", nullptr, false}, {"VIX", "1M", nullptr, false},   {"VIX3M", "3M", nullptr, false},
    {"VIX6M", "6M", nullptr, false}, {"VIX1Y", "1Y", nullptr, false},
};
// The order fixes the slots: entry i fills extraValues[i] and extraOk[i] in rebuildCurve(), and
// paintContent() takes its captions from the same i.
constexpr VolIndex kVolTileIndices[] = {
    {"VVIX", "VVIX", "vol-of-vol", false},
    {"SKEW", "SKEW", "tail risk", true},
    {"DSPX", "DSPX", "dispersion", false},
};
// Must equal the entries of both tables, 5 + 3. Too high and a cycle's own replies never bring
// pending to zero; too low and the curve is rebuilt before the last replies are in.
constexpr int kVolIndexCount = 8;
constexpr char kVolPath[] = "/api/global/us_indices/daily_prices/%1_History.csv";
// One status entry for the whole panel, apart from the index symbols used as fetch tags.
// rebuildCurve() writes it and paintContent() reads it.
constexpr char kVolStatusTag[] = "CURVE";
constexpr char kVolTitle[] = "VOLATILITY TERM STRUCTURE";
// The ellipsis is not ASCII, so this text goes through fromUtf8; fromLatin1 would garble it. The
// same holds for the dot in kVolFooter.
constexpr char kVolAwaiting[] = "Awaiting CBOE indices…";
constexpr char kVolUnreachable[] = "CBOE indices unreachable from this machine";
constexpr char kVolFooter[] = "CBOE volatility indices · %1";
constexpr int kVolRefreshMs = 300000;
// Three refresh periods: 3 × 300000 ms.
constexpr qint64 kVolStaleMs = 900000;
// In index points and compared strictly, so a gap of exactly 0.5 still counts as flat.
constexpr double kVolStateThreshold = 0.5;

QFont volFont(const QPainter& painter, double points, int weight)
{
    return dense::painterFont(painter, points, weight);
}

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

double cubicOut(double q)
{
    return 1.0 - std::pow(1.0 - q, 3.0);
}

// At p = 0 the rectangle is centred on start at 35% of the target's size, and at p = 1 it is the
// target itself. Halfway, e = 0.875, so the scale is 0.35 + 0.65 × 0.875 ≈ 0.92.
QRectF tileRevealRect(const QPointF& start, const QRectF& target, double p)
{
    const double e = cubicOut(clamp01(p));
    const double scale = 0.35 + 0.65 * e;
    const QSizeF size(target.width() * scale, target.height() * scale);
    const QPointF centre = start + (target.center() - start) * e;
    return QRectF(centre - QPointF(size.width() / 2.0, size.height() / 2.0), size);
}

void drawIndexTile(QPainter& painter, const QRect& tile, const QString& caption, bool ok, double value,
                   const QString& subCaption)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(tile, palette.alternateRow);
    const int x = tile.x();
    const int y = tile.y();
    const int width = tile.width() - 12;
    painter.setFont(volFont(painter, 8, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(x + 6, y + 4, width, 14), Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter.setFont(volFont(painter, 12, 700));
    painter.setPen(palette.textPrimary);
    // A failed index shows a dash, so the 0.0 stored for it is never taken for a reading.
    drawText(painter, QRect(x + 6, y + 16, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     ok ? QString::asprintf("%.1f", value) : QStringLiteral("—"));
    painter.setFont(volFont(painter, 7.5, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(x + 6, y + 36, width, 12), Qt::AlignLeft | Qt::AlignVCenter, subCaption);
}

} // namespace

IndexReading parseIndexHistoryCsv(const QByteArray& body)
{
    // Trimming drops the final newline, which would otherwise leave an empty last line. An empty
    // body still splits into one element, so the loop does not run and the result has ok = false.
    const QList<QByteArray> lines = body.trimmed().split('\n');
    // Walks up from the bottom, so a blank or unparsable last row falls back to the row above it.
    for (qsizetype i = lines.size() - 1; i >= 1; --i) {
        const QList<QByteArray> fields = lines.at(i).split(',');
        if (fields.size() < 2)
            continue;
        bool ok = false;
        // The inner trim removes the carriage return of a CRLF file: a row
        // "06/02/2025,18.1,18.36\r" yields 18.36 dated 06/02/2025.
        const double value = QString::fromLatin1(fields.last()).trimmed().toDouble(&ok);
        if (ok && value > 0.0 && std::isfinite(value))
            return {value, QString::fromLatin1(fields.first()).trimmed(), true};
    }
    return {};
}

QString indexHistoryPath(const QString& symbol)
{
    return QString::fromLatin1(kVolPath).arg(symbol);
}

// Compares against the exact lowercase words rebuildCurve() stores; the upper-casing happens only
// while painting. An empty word, as with fewer than two points, gets the muted colour.
QColor curveStateColor(const QString& state)
{
    const UiPalette& palette = uiPalette();
    if (state == QLatin1String("backwardation"))
        return palette.negative;
    if (state == QLatin1String("contango"))
        return palette.positive;
    return palette.textMuted;
}

quint64 volCurveHash(const std::vector<CurvePoint>& curve)
{
    quint64 hash = 0xcbf29ce484222325ull;
    for (const CurvePoint& point : curve) {
        const double scaled = point.value * 10.0;
        // Rounds half away from zero to tenths. 17.96 and 18.04 both become 180, so a move that
        // leaves the tenths alone keeps the hash and does not replay the entry motion.
        const int k = int(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5)) + 4096;
        hash = (hash ^ quint64(qint64(k))) * 0x100000001b3ull;
    }
    return hash;
}

VolTermWindow::VolTermWindow(EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), engine_(engine)
{
    // Has to come before refresh(), which calls through fetcher; that pointer is null until this
    // call sets it.
    wireDirectFeedPanel(this, QSize(360, 280), kVolRefreshMs);
    refresh();
}

VolTermWindow::~VolTermWindow() = default;

void VolTermWindow::refresh()
{
    markContentDirty();
    readings.clear();
    firstError.clear();
    // Set before the first request goes out, so that a reply counts down from the full number
    // however soon it arrives.
    pending = kVolIndexCount;
    const auto request = [this](const char* symbol) {
        const QString tag = QString::fromLatin1(symbol);
        fetcher->fetch(tag, ByodFetcher::feedUrl(kCboeHostKey, kCboeDefaultHost, indexHistoryPath(tag)));
    };
    for (const VolIndex& index : kVolCurveIndices)
        request(index.symbol);
    for (const VolIndex& index : kVolTileIndices)
        request(index.symbol);
}

void VolTermWindow::onFetched(const QString& tag, const QByteArray& body)
{
    const IndexReading reading = parseIndexHistoryCsv(body);
    recordReading(tag, reading.value, reading.date, reading.ok);
}

void VolTermWindow::onFailed(const QString& tag, const QString& reason)
{
    // Keeps the first reason of the cycle. It reaches the status only if no curve index could be
    // used.
    if (firstError.isEmpty())
        firstError = reason;
    // A failure counts as a reply too; otherwise one unreachable index would hold back the whole
    // rebuild.
    recordReading(tag, 0.0, {}, false);
}

void VolTermWindow::setAnimT(double t)
{
    // A running timer would overwrite the given value on its next tick.
    if (animTimer)
        animTimer->stop();
    animT = clamp01(t);
    markContentDirty();
}

void VolTermWindow::recordReading(const QString& tag, double value, const QString& date, bool ok)
{
    // Keyed by symbol, so a second reply for the same index replaces the first. With pending
    // already at zero, a further reply rebuilds the curve at once.
    readings.insert(tag, {value, date, ok});
    // A late reply of an earlier cycle counts toward the current one.
    if (pending > 0 && --pending > 0)
        return;
    rebuildCurve();
}

void VolTermWindow::rebuildCurve()
{
    curve.clear();
    asOfDate.clear();
    // An index without a usable value is left out rather than drawn as zero. The others keep table
    // order and their own labels, so the curve may have anything from no points to five.
    for (const VolIndex& index : kVolCurveIndices) {
        const IndexReading reading = readings.value(QString::fromLatin1(index.symbol));
        if (!reading.ok || !(reading.value > 0.0))
            continue;
        curve.push_back({QString::fromLatin1(index.label), reading.value});
        // The date comes from the shortest tenor that was read, not from the newest row of all.
        if (asOfDate.isEmpty())
            asOfDate = reading.date;
    }
    for (int i = 0; i < 3; ++i) {
        const IndexReading reading = readings.value(QString::fromLatin1(kVolTileIndices[i].symbol));
        extraValues[i] = reading.ok ? reading.value : 0.0;
        extraOk[i] = reading.ok;
    }
    // Stays empty when there are fewer than two points to compare.
    stateWord.clear();
    if (curve.size() >= 2) {
        const double front = curve.front().value;
        // The last point stands in only when 3M is missing. With 9D at 15.2 and 3M at 17.0 the gap
        // is 1.8, above 0.5, so the word is contango whatever 1Y says.
        double back = curve.back().value;
        for (const CurvePoint& point : curve) {
            if (point.label == QLatin1String("3M"))
                back = point.value;
        }
        stateWord = back - front > kVolStateThreshold   ? QStringLiteral("contango")
                    : front - back > kVolStateThreshold ? QStringLiteral("backwardation")
                                                        : QStringLiteral("flat");
    }
    if (!curve.empty()) {
        const quint64 hash = volCurveHash(curve);
        if (hash != curveHash) {
            // Stored even while a motion is running. The new points then appear within that
            // motion, and the next identical curve does not start another.
            curveHash = hash;
            if (!animTimer || !animTimer->isActive()) {
                const double n = double(curve.size());
                // Grows by 150 ms for each segment after the first: five points give 600 + 1510 =
                // 2110 ms, while one or two give 1660. It must outlast the latest step in
                // paintContent().
                animDurationMs = std::max(n - 1.0, 1.0) * 150.0 + 120.0 + 280.0 + 360.0 + 330.0 + 420.0;
                // When this returns true, animT keeps what the call left in it and no timer is
                // started.
                if (!panelshotAnimT(&animT)) {
                    animStartMs = QDateTime::currentMSecsSinceEpoch();
                    animT = 0.0;
                    // Created on first need and reused for later motions. The window is its parent
                    // and deletes it.
                    if (!animTimer) {
                        animTimer = new QTimer(this);
                        animTimer->setInterval(16);
                        connect(animTimer, &QTimer::timeout, this, &VolTermWindow::onAnimTick);
                    }
                    animTimer->start();
                }
            }
        }
    }
    TagStatus& status = fetcher->statusFor(QString::fromLatin1(kVolStatusTag));
    // Any usable curve point marks the cycle good, even if other indices failed. The tiles play no
    // part in this.
    if (curve.empty())
        status.lastError = firstError.isEmpty() ? QStringLiteral("no index parsed") : firstError;
    else
        fetcher->markOk(QString::fromLatin1(kVolStatusTag));
    markContentDirty();
}

void VolTermWindow::onAnimTick()
{
    // Progress comes from the clock rather than a tick count, so late or dropped ticks do not
    // stretch the motion. The clamp also covers a clock set backwards.
    animT = clamp01(double(QDateTime::currentMSecsSinceEpoch() - animStartMs) / animDurationMs);
    if (animT >= 1.0)
        animTimer->stop();
    markContentDirty();
}

void VolTermWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    // The positions below are counted from 0,0 and use only the width and height, so rect is
    // expected to start at the origin.
    const int w = rect.width();
    const int h = rect.height();
    dense::RevealState reveal;
    dense::startReveal(reveal, animT, animDurationMs);
    const double elapsed = reveal.elapsedMs;
    const bool done = reveal.finished;

    painter.setRenderHint(QPainter::Antialiasing, true);
    const QString tag = QString::fromLatin1(kVolStatusTag);
    const QString note = fetcher->staleNote(tag, kVolStaleMs);
    const dense::ColoredText status =
        panelStatusPill(fetcher->tagStatus(tag).lastOkMs, !curve.empty(), note, QDateTime::currentMSecsSinceEpoch());
    drawDirectFeedTitleBand(painter, rect, 26, kVolTitle, status.text, status.color, 8.5, 10);

    if (curve.empty()) {
        painter.setFont(volFont(painter, 9.5, 400));
        painter.setPen(palette.textMuted);
        drawText(painter, rect, Qt::AlignCenter, translate(QString::fromUtf8(note.isEmpty() ? kVolAwaiting : kVolUnreachable)));
        return;
    }

    const int n = int(curve.size());
    // The point the motion spreads out from: the second one, or the only one. The early return
    // above guarantees that n is at least 1.
    const int anchor = n >= 2 ? 1 : 0;
    const QColor curveColour = curveStateColor(stateWord);
    painter.setFont(volFont(painter, 11, 700));
    painter.setPen(curveColour);
    drawText(painter, QRect(14, 34, w - 28, 20), Qt::AlignLeft | Qt::AlignVCenter, stateWord.toUpper());
    painter.setPen(palette.textPrimary);
    drawText(painter, QRect(14, 34, w - 28, 20), Qt::AlignRight | Qt::AlignVCenter,
                     QString::asprintf("VIX %.2f", curve[size_t(anchor)].value));

    const int pw = w - 88;
    // Leaves room for the header above the chart and for labels, tiles and footer below it. With h
    // = 280, ph is 138, the baseline is at 198, labels start at 200 and tiles at 216.
    const int ph = h - 142;
    if (ph > 40) {
        double lo = curve.front().value;
        double hi = lo;
        for (const CurvePoint& point : curve) {
            lo = std::min(lo, point.value);
            hi = std::max(hi, point.value);
        }
        // At least half a point of padding, so a level curve sits mid-chart and span is never
        // below 1. For values from 15 to 20 the pad is 0.75, bottom 14.25 and span 6.5.
        const double pad = std::max((hi - lo) * 0.15, 0.5);
        const double bottom = lo - pad;
        const double span = std::max(hi + pad - bottom, 0.01);
        std::vector<QPointF> points;
        points.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            // A single point goes in the middle, which also avoids dividing by n - 1 = 0. With w =
            // 360 five points land at 44, 112, 180, 248 and 316.
            const int x = n == 1 ? 44 + pw / 2 : 44 + i * pw / (n - 1);
            const int y = 60 + int((1.0 - (curve[size_t(i)].value - bottom) / span) * ph);
            points.emplace_back(x, y);
        }
        const int baseline = ph + 60;
        painter.setPen(palette.hairline);
        painter.drawLine(44, baseline, w - 44, baseline);

        const QPointF anchorPoint = points[size_t(anchor)];
        if (!done) {
            // A ring that spreads from the anchor to a radius of 42 and fades out during the first
            // 320 ms.
            const double p = clamp01(elapsed / 320.0);
            if (p > 0.0 && p < 1.0) {
                QColor ring = curveColour;
                ring.setAlpha(int(std::pow(1.0 - p, 2.0) * 170.0));
                painter.setPen(QPen(ring, 1.8));
                painter.setBrush(Qt::NoBrush);
                const double radius = cubicOut(p) * 42.0;
                painter.drawEllipse(anchorPoint, radius, radius);
            }
        }

        // Closed down to the baseline and painted before the line and dots, so that the tint lies
        // beneath them.
        QPolygonF area;
        area << QPointF(points.front().x(), baseline);
        for (const QPointF& point : points)
            area << point;
        area << QPointF(points.back().x(), baseline);
        QColor fill = curveColour;
        fill.setAlpha(int(dense::revealEase(reveal, std::max(n - 2, 0) * 150.0 + 400.0, 360.0) * 36.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPolygon(area, Qt::OddEvenFill);
        painter.setBrush(Qt::NoBrush);

        if (done) {
            painter.setPen(QPen(curveColour, 2.0));
            painter.drawPolyline(points.data(), n);
        } else if (n >= 2) {
            for (int s = 0; s < n - 1; ++s) {
                // The first segment runs backwards, from the anchor to the left. It and the second
                // start together at 120 ms, and each later one starts 150 ms after its neighbour.
                const QPointF from = s == 0 ? points[1] : points[size_t(s)];
                const QPointF to = s == 0 ? points[0] : points[size_t(s + 1)];
                const double start = s <= 1 ? 120.0 : 120.0 + (s - 1) * 150.0;
                drawAnimatedMarker(painter, from, to, cubicOut(clamp01((elapsed - start) / 280.0)), curveColour, 2.0);
            }
        }

        painter.setFont(volFont(painter, 8.5, 700));
        for (int i = 0; i < n; ++i) {
            // Each dot appears as its segment arrives. For the fifth point that segment starts at
            // 420 ms and takes 280, and the dot's time is 400 + 2 × 150 = 700.
            const double appear = i == anchor ? 0.0
                                  : i > anchor ? 400.0 + (i - anchor - 1) * 150.0
                                               : 400.0 + (anchor - i - 1) * 150.0;
            if (!done && elapsed <= appear)
                continue;
            const QPointF at = points[size_t(i)];
            painter.setPen(QPen(curveColour, 2.0));
            // The background fill hides the line inside the dot, which is why dots are drawn after
            // the line.
            painter.setBrush(palette.panelBackground);
            painter.drawEllipse(at, 3.2, 3.2);
            painter.setBrush(Qt::NoBrush);
            QColor valueColour = palette.textPrimary;
            if (!done) {
                const double r = clamp01((elapsed - appear) / 420.0);
                if (r > 0.0 && r < 1.0) {
                    QColor ring = palette.accent;
                    ring.setAlpha(int((1.0 - r) * 200.0));
                    painter.setPen(QPen(ring, 1.4));
                    painter.drawEllipse(at, 4.0 + 12.0 * r, 4.0 + 12.0 * r);
                }
                const double e = cubicOut(clamp01((elapsed - appear) / 380.0));
                valueColour = dense::blendColor(palette.textPrimary, 1.0 - e, palette.accent);
            }
            const int x = int(at.x());
            const int y = int(at.y());
            painter.setPen(valueColour);
            drawText(painter, QRect(x - 28, y - 20, 56, 14), Qt::AlignCenter,
                             QString::asprintf("%.2f", curve[size_t(i)].value));
            painter.setPen(palette.textMuted);
            drawText(painter, QRect(x - 28, ph + 62, 56, 14), Qt::AlignCenter, curve[size_t(i)].label);
        }
    }

    // The 44 is made up of two margins of 14 and two gaps of 8. With w = 360 each tile is 105
    // wide, and they start at 14, 127 and 240.
    const int tw = (w - 44) / 3;
    const int tileTop = h - 64;
    for (int i = 0; i < 3; ++i) {
        const QRect tile(14 + i * (tw + 8), tileTop, tw, 50);
        if (!done) {
            const double p = dense::revealEase(reveal, std::max(n - 2, 0) * 150.0 + 580.0 + 110.0 * i, 420.0);
            if (p <= 0.0)
                continue;
            // While moving, a tile is a plain coloured block. Its text is drawn only once p
            // reaches 1, at the final position.
            if (p < 1.0) {
                painter.fillRect(tileRevealRect(QPointF(w * 0.5, 86.0), tile, p),
                                 dense::blendColor(palette.alternateRow, 1.0 - p, palette.accentPressed));
                continue;
            }
        }
        const VolIndex& index = kVolTileIndices[i];
        const QString sub = index.translatedSub ? translate(QString::fromLatin1(index.subCaption))
                                                : QString::fromLatin1(index.subCaption);
        drawIndexTile(painter, tile, QString::fromLatin1(index.label), extraOk[i], extraValues[i], sub);
    }

    painter.setFont(volFont(painter, 8, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(14, h - 13, w - 28, 12), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromUtf8(kVolFooter)).arg(asOfDate.isEmpty() ? QStringLiteral("—") : asOfDate));
}

} // namespace veltrane
