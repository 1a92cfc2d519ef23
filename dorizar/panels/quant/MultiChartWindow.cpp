/*
 * Fetches bars for one symbol at several resolutions, keeps them as parallel price vectors per
 * tile and paints them as candles. A timer, showEvent and onSymbolChanged lead to refresh, which
 * asks one fetcher per tile; the answers come back through applyTileAnswer or onTileFailed, which
 * set the tile's status and schedule a repaint. Painting works from that stored state and starts
 * no request. The four price vectors of a tile must stay equal in length, because paintTile
 * indexes them all by the number of closes.
 */
#include "panels/quant/MultiChartWindow.h"

#include "marketdata/CryptoBackendSymbol.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kQuadRefreshMs = 30'000;
// Shorter than the refresh period, so a tile's request is due to time out before the next timed
// one starts.
constexpr int kQuadFetchTimeoutMs = 9'000;
constexpr qsizetype kQuadBars = 60;
const QString kQuadConnecting = QStringLiteral("Connecting…");
const QString kQuadLive = QStringLiteral("LIVE");
const QString kQuadStale = QStringLiteral("STALE");
const QString kQuadNoFeed = QStringLiteral("NO LIVE FEED");

// A bar needs all four prices as finite positive numbers: a missing one read as 0 would
// stretch the tile's axis down to 0 and flatten every candle.
bool readPrice(const QJsonObject& bar, const char* key, double& out)
{
    // A missing key gives an undefined value and a quoted price is a string; isDouble rejects
    // both. On failure out may already hold a rejected number, so callers must use it only after
    // true.
    const QJsonValue value = bar.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return std::isfinite(out) && out > 0;
}

} // namespace

MultiChartWindow::MultiChartWindow(EngineHandle*, SymbolBus* symbolBus, QWidget* parent)
    : QWidget(parent), closes(kTiles), highs(kTiles), lows(kTiles), opens(kTiles)
{
    setMinimumSize(620, 480);
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int i = 0; i < kTiles; ++i) {
        tileStatus[std::size_t(i)] = kQuadConnecting;
        auto* fetcher = new PanelDataFetcher(this);
        fetchers[std::size_t(i)] = fetcher;
        // The tile index is captured by value, so an answer lands in its own tile whatever order
        // the requests finish in.
        connect(fetcher, &PanelDataFetcher::fetched, this, [this, i](const QByteArray& body) { applyTileAnswer(i, body); });
        connect(fetcher, &PanelDataFetcher::failed, this, [this, i](const QString&) { onTileFailed(i); });
    }
    if (symbolBus) {
        symbol = symbolBus->symbol();
        connect(symbolBus, &SymbolBus::symbolChanged, this, &MultiChartWindow::onSymbolChanged);
    }
    // Reached without a bus, or with a bus that has no symbol yet.
    if (symbol.isEmpty())
        symbol = QStringLiteral("ES");
    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &MultiChartWindow::refresh);
    refreshTimer->start(kQuadRefreshMs);
    refresh();
}

MultiChartWindow::~MultiChartWindow() = default;

void MultiChartWindow::refresh()
{
    // A hidden panel makes no requests; showEvent calls this again, so the charts catch up when it
    // appears.
    if (!isVisible())
        return;
    const QByteArray encoded = QUrl::toPercentEncoding(cryptoBackendSymbol(symbol));
    for (int i = 0; i < kTiles; ++i) {
        // Both texts go in through a single arg call, which fills the places in one pass. With
        // chained calls, the %2F that an encoded slash produces would be taken for the second
        // place marker.
        const QString path = QStringLiteral("/api/chart?symbol=%1&resolution=%2")
                                 .arg(QString::fromLatin1(encoded), QString::fromLatin1(tileResolutions[std::size_t(i)]));
        fetchers[std::size_t(i)]->fetch(path, kQuadFetchTimeoutMs);
    }
}

void MultiChartWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void MultiChartWindow::onSymbolChanged(const QString& next)
{
    if (next.isEmpty() || next == symbol)
        return;
    symbol = next;
    for (int i = 0; i < kTiles; ++i) {
        const auto t = std::size_t(i);
        // The old candles go before the request is made, otherwise they would stand under the new
        // symbol's name until an answer arrived.
        closes[t].clear();
        highs[t].clear();
        lows[t].clear();
        opens[t].clear();
        tileStatus[t] = kQuadConnecting;
    }
    update();
    refresh();
}

// The value is stored unclamped; paintTile draws the line only from 0 to 1, so -1 or NaN hides it.
void MultiChartWindow::setCrosshairFraction(double fraction)
{
    // NaN compares unequal to everything, so it always counts as a change.
    if (fraction == crosshairFraction)
        return;
    crosshairFraction = fraction;
    update();
}

void MultiChartWindow::applyTileAnswer(int tile, const QByteArray& body)
{
    if (tile < 0 || tile >= kTiles)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Text that does not parse gives a null document, which is no object either, so it counts as a
    // failure and the candles already held stay. A valid object without usable bars goes on
    // instead and empties the tile.
    if (!document.isObject()) {
        onTileFailed(tile);
        return;
    }
    const QJsonArray ohlc = document.object().value(QLatin1String("ohlc")).toArray();
    std::vector<double> o;
    std::vector<double> h;
    std::vector<double> l;
    std::vector<double> c;
    // Bars are taken from the end of the array: 500 bars start at 440, while 47 start at 0 because
    // the signed difference of -13 is raised to 0. Bars dropped below are not replaced by earlier
    // ones, so fewer than 60 may remain.
    for (qsizetype k = std::max<qsizetype>(0, ohlc.size() - kQuadBars); k < ohlc.size(); ++k) {
        const QJsonValue element = ohlc.at(k);
        if (!element.isObject())
            continue;
        const QJsonObject bar = element.toObject();
        double open = 0;
        double high = 0;
        double low = 0;
        double close = 0;
        // One bad price drops the whole bar; adding only its good prices would shift the four
        // vectors against each other.
        if (!readPrice(bar, "open", open) || !readPrice(bar, "high", high) || !readPrice(bar, "low", low) ||
            !readPrice(bar, "close", close))
            continue;
        o.push_back(open);
        h.push_back(high);
        l.push_back(low);
        c.push_back(close);
    }
    const auto t = std::size_t(tile);
    opens[t] = std::move(o);
    highs[t] = std::move(h);
    lows[t] = std::move(l);
    closes[t] = std::move(c);
    tileStatus[t] = closes[t].empty() ? kQuadNoFeed : kQuadLive;
    update();
}

void MultiChartWindow::onTileFailed(int tile)
{
    const auto t = std::size_t(tile);
    // Candles from an earlier answer stay on screen as stale. The index is not checked here, so
    // callers must pass a valid tile.
    tileStatus[t] = closes[t].empty() ? kQuadNoFeed : kQuadStale;
    update();
}

QString MultiChartWindow::tileTitle(int tile) const
{
    const auto t = std::size_t(tile);
    QString title = QStringLiteral("%1 · %2").arg(symbol, QString::fromLatin1(tileLabels[t]));
    // A failed refresh over a drawn chart must show: the word joins the title unless live.
    if (tileStatus[t] != kQuadLive)
        title += QStringLiteral(" · ") + tileStatus[t];
    return title;
}

void MultiChartWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The widget is marked as opaque when painting, so Qt does not clear it first; this fill
    // covers the gaps between tiles.
    painter.fillRect(rect(), uiPalette().appBackground);
    // A width of 620 gives tiles 308 wide, the second starting at 312 after the 4-pixel gap.
    const int w = (width() - 4) / 2;
    const int h = (height() - 4) / 2;
    const QRect boxes[kTiles] = {QRect(0, 0, w, h), QRect(w + 4, 0, w, h), QRect(0, h + 4, w, h),
                                 QRect(w + 4, h + 4, w, h)};
    for (int i = 0; i < kTiles; ++i)
        paintTile(painter, i, boxes[i]);
}

void MultiChartWindow::paintTile(QPainter& painter, int tile, const QRect& box) const
{
    const UiPalette& palette = uiPalette();
    const bool light = isLightTheme();
    const auto t = std::size_t(tile);
    painter.fillRect(box, light ? palette.panelBackground : QColor(16, 18, 24));
    painter.setPen(QPen(light ? palette.border : QColor(35, 39, 46), 1));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a 1-pixel pen reaches one pixel past the rectangle's size, so the box shrinks
    // by one to keep the border inside.
    painter.drawRect(box.adjusted(0, 0, -1, -1));

    const QRect titleBox(box.x() + 6, box.y() + 2, box.width() - 12, 18);
    const auto drawTitle = [&] {
        painter.setFont(dense::painterFont(painter, 9.5, 700));
        painter.setPen(light ? palette.textPrimary : QColor(232, 236, 242));
        drawText(painter, titleBox, Qt::AlignLeft | Qt::AlignVCenter, tileTitle(tile));
    };
    const std::vector<double>& c = closes[t];
    const std::size_t n = c.size();
    // This also guards the max_element and min_element calls below, whose results must not be
    // dereferenced for empty vectors.
    if (n < 2) {
        drawTitle();
        painter.setFont(dense::painterFont(painter, 9, 400));
        painter.setPen(light ? palette.textDim : QColor(112, 118, 128));
        drawText(painter, box, Qt::AlignCenter, tileStatus[t]);
        return;
    }
    const double hi = *std::max_element(highs[t].begin(), highs[t].end());
    const double lo = *std::min_element(lows[t].begin(), lows[t].end());
    // With prices from 100 to 110 the pad is 0.5 and the axis runs from 99.5 over a span of 11.
    // When all prices are equal, the minimum pad keeps the span above zero for the division in
    // yOf.
    const double pad = std::max((hi - lo) * 0.05, 0.0001);
    const double axisLow = lo - pad;
    const double span = std::max(hi + pad - axisLow, 0.0001);
    // The top margin leaves room for the title, the right one for the 42-pixel price tag that
    // starts 2 pixels past the plot.
    const QRectF plot = QRectF(box).adjusted(4, 22, -48, -4);
    if (plot.width() < 4 || plot.height() < 4)
        return;
    // The bars share the full width: 60 bars on 256 pixels get slots of about 4.27 and bodies of
    // about 2.99.
    const double slot = plot.width() / double(n);
    const double body = std::max(slot * 0.7, 1.0);
    // Screen y grows downwards, so a higher price gives a smaller y.
    const auto yOf = [&](double v) { return plot.bottom() - plot.height() * (v - axisLow) / span; };
    for (std::size_t i = 0; i < n; ++i) {
        const double x = plot.left() + (double(i) + 0.5) * slot;
        const QColor colour = c[i] >= opens[t][i] ? palette.positive : palette.negative;
        painter.setPen(QPen(colour, 1));
        painter.drawLine(QPointF(x, yOf(lows[t][i])), QPointF(x, yOf(highs[t][i])));
        const double yo = yOf(opens[t][i]);
        const double yc = yOf(c[i]);
        // A bar that closes at its open still gets a body one pixel high.
        painter.fillRect(QRectF(x - body / 2, std::min(yo, yc), body, std::max(std::abs(yo - yc), 1.0)), colour);
    }
    const QColor lastColour = c.back() >= opens[t].back() ? palette.positive : palette.negative;
    const double lastY = yOf(c.back());
    painter.setPen(QPen(lastColour, 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), lastY), QPointF(plot.right(), lastY));
    // Half of the tag's 18 pixels lie above the last close, which centres it on the dashed line.
    const QRect tag(int(plot.right()) + 2, int(lastY - 9), 42, 18);
    painter.fillRect(tag, lastColour);
    // A futures price such as 18500.00 is wider than the 42-px tag at 9 pt: the text shrinks
    // to fit rather than losing its leading digits.
    const QString price = QString::number(c.back(), 'f', 2);
    double points = 9;
    painter.setFont(dense::painterFont(painter, points, 700));
    while (points > 6 && painter.fontMetrics().horizontalAdvance(price) > tag.width() - 2) {
        points -= 0.5;
        painter.setFont(dense::painterFont(painter, points, 700));
    }
    painter.setPen(light ? palette.textPrimary : palette.panelBackground);
    drawText(painter, tag, Qt::AlignCenter, price);

    if (crosshairFraction >= 0 && crosshairFraction <= 1) {
        QColor accent = palette.accent;
        accent.setAlpha(176);
        painter.setPen(QPen(accent, 1, Qt::DashLine));
        const double x = plot.left() + crosshairFraction * plot.width();
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.top()));
    }
    drawTitle();
    painter.setFont(dense::painterFont(painter, 8.5, 400));
    painter.setPen(light ? palette.textMuted : QColor(128, 136, 146));
    // This range leaves out the padding added to the axis.
    drawText(painter, titleBox, Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("rng %1")).arg(QString::number(hi - lo, 'f', 2)));
}

} // namespace veltrane
