/*
 * Shows how much attention one equity's article gets, from a request built for the current symbol.
 * setSymbol normalises the symbol, drops the old data flag, sets a status and asks for a refresh;
 * requestPath then supplies the address, or an empty one for symbols it refuses. readAnswer stores
 * the figures and daily views, and paintContent draws them as long as frame_.hasData holds,
 * otherwise an explanatory text.
 */
#include "panels/news/WikiBuzzWindow.h"

#include "charts/SessionTemplates.h"
#include "marketdata/CryptoBackendSymbol.h"
#include "services/BackendAddress.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// A missing or non-numeric value becomes 0, and so does a non-finite one, which keeps NaN out of
// the minimum, maximum and baseline arithmetic in paintContent.
double finiteValue(const QJsonValue& value)
{
    const double number = value.toDouble(0);
    return std::isfinite(number) ? number : 0;
}

} // namespace

// Tested from the highest band down: 1.5 is accent, 1.2 positive, 1.0 muted and 0.5 negative.
// Exactly 1.05 and exactly 0.7 are both muted.
QColor wikiBuzzRatioColor(double ratio)
{
    const UiPalette& palette = uiPalette();
    if (ratio >= 1.5)
        return palette.accent;
    if (ratio > 1.05)
        return palette.positive;
    if (ratio < 0.7)
        return palette.negative;
    return palette.textMuted;
}

// Has no neutral band, unlike wikiBuzzRatioColor: a ratio of 1.0 gives a muted number but a line
// in the positive colour.
QColor wikiBuzzLineColor(double ratio)
{
    const UiPalette& palette = uiPalette();
    if (ratio >= 1.5)
        return palette.accent;
    if (ratio < 0.7)
        return palette.negative;
    return palette.positive;
}

// The path is left empty here because it depends on the symbol; requestPath() builds it.
WikiBuzzWindow::WikiBuzzWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {QString(), 0, PanelGeneration::First,
                           FailureWording::Hyphen, Hidden::Polls, kTransferTimeoutMs},
                  parent)
{
    frame_.status = QStringLiteral("Select a symbol");
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Tells Qt not to clear the background first, so paintContent must cover its whole rectangle,
    // which its opening fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WikiBuzzWindow::setSymbol(const QString& symbol)
{
    // Normalised before the comparison, so " ab" after "AB" is no change and causes no new
    // request. An empty symbol is ignored and the previous one stays.
    const QString s = symbol.trimmed().toUpper();
    if (s.isEmpty() || s == symbol_)
        return;
    symbol_ = s;
    // The old figures remain in their members until the next answer; clearing this flag is what
    // keeps them from being painted under the new symbol's title.
    frame_.hasData = false;
    if (isFuturesSymbol(s))
        frame_.status = QStringLiteral("EQUITY ONLY");
    // The symbol goes into the request's address: control bytes are refused, not encoded.
    else if (hasControlChar(s))
        frame_.status = QStringLiteral("REFUSED - the symbol holds control characters");
    else
        frame_.status = translate(QStringLiteral("Loading %1...")).arg(s);
    markContentDirty();
    // Comes after symbol_ is set, since requestPath() reads it.
    refresh();
}

QString WikiBuzzWindow::requestPath() const
{
    // Must refuse the same symbols as setSymbol, or the status would announce a refusal while a
    // request went out.
    if (symbol_.isEmpty() || isFuturesSymbol(symbol_) || hasControlChar(symbol_))
        return {};
    return QStringLiteral("/api/panels/wiki-buzz?symbol=%1").arg(encodedQueryValue(symbol_));
}

bool WikiBuzzWindow::readAnswer(const QJsonObject& answer)
{
    // Checked by presence and before any member is written, so an error answer leaves the earlier
    // figures intact.
    if (answer.contains(QLatin1String("error")))
        return refuseAnswer(answer.value(QLatin1String("error")).toString());
    article_ = answer.value(QLatin1String("article")).toString();
    latest_ = finiteValue(answer.value(QLatin1String("latest")));
    baseline_ = finiteValue(answer.value(QLatin1String("baseline")));
    ratio_ = finiteValue(answer.value(QLatin1String("ratio")));
    views_.clear();
    // A day without a usable "views" counts as 0 instead of being skipped, so the later days keep
    // their place in the trend.
    for (const QJsonValue& day : answer.value(QLatin1String("series")).toArray())
        views_.push_back(finiteValue(day.toObject().value(QLatin1String("views"))));
    return !views_.empty();
}

void WikiBuzzWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int h = rect.height();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.appBackground);

    dense::ColoredText status{frame_.status, palette.textMuted};
    // The pill replaces the plain status just for live data; other status texts are shown as they
    // stand, in the muted colour.
    if (frame_.hasData && frame_.status == QLatin1String(kFrameLive))
        status = panelStatusPill(frame_.lastOkMs, true, frame_.errorText, QDateTime::currentMSecsSinceEpoch());
    const QString title = symbol_.isEmpty() ? translate(QStringLiteral("ATTENTION BUZZ"))
                                            : translate(QStringLiteral("ATTENTION BUZZ - %1")).arg(symbol_);
    std::vector<dense::HeaderStat> stats{
        {QStringLiteral("LATEST"), frame_.hasData ? dense::formatCount(latest_) : QString(), QColor()},
        {QStringLiteral("BASE"), frame_.hasData ? dense::formatCount(baseline_) : QString(), QColor()},
        {QStringLiteral("RATIO"), frame_.hasData ? QString::asprintf("%.2fx", ratio_) : QString(), wikiBuzzRatioColor(ratio_)},
    };
    const int headerBottom =
        dense::drawPanelHeaderWithStats(painter, rect.width(), title, {}, stats, status.text, status.color, {}, true);

    if (!frame_.hasData) {
        // The default text; the cases below go from no symbol, through a future, to an offline
        // feed, and the first match wins.
        QString text = translate(QStringLiteral("Awaiting attention data..."));
        if (symbol_.isEmpty())
            text = translate(QStringLiteral("Select a symbol (links to the active chart group)"));
        else if (isFuturesSymbol(symbol_))
            text = translate(QStringLiteral("Equity symbol required — %1 is a future")).arg(symbol_);
        else if (frame_.status.startsWith(QLatin1String("OFFLINE")))
            text = translateOrKeep(frame_.status);
        dense::drawTranslatedEmptyState(painter, QRect(16, headerBottom, rect.width() - 32, h - headerBottom), text);
        return;
    }

    const int w = rect.width() - 20;
    int y = headerBottom + 6;
    if (!article_.isEmpty()) {
        painter.setFont(dense::painterFont(painter, 8, 400));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(10, y, w, 13), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(article_, Qt::ElideRight, w));
        y = headerBottom + 22;
    }
    y = dense::drawSectionHeader(painter, 10, y, w, QStringLiteral("PAGEVIEW TREND"), 15);
    const int top = y + 4;
    const int chartHeight = h - top - 22;
    // Two points are the least that make a trend, and the size test also guarantees that the
    // minimum and maximum iterators can be dereferenced.
    if (chartHeight > 24 && views_.size() >= 2) {
        const QRect chart(10, top, w, chartHeight);
        const auto [lowest, highest] = std::minmax_element(views_.begin(), views_.end());
        const double lo = *lowest;
        const double hi = *highest;
        // The baseline is drawn when it lies inside the plotted range; the span test avoids
        // dividing by almost zero on a flat series. With views from 100 to 300 and a baseline of
        // 150 the line sits 75% of the way down, 60 pixels below the top of an 80-pixel chart.
        if (lo <= baseline_ && baseline_ <= hi && hi - lo > 1e-9) {
            const int lineY = chart.top() + int((1 - (baseline_ - lo) / (hi - lo)) * chart.height());
            painter.setPen(QPen(palette.hairline, 1, Qt::DashLine));
            painter.drawLine(chart.left(), lineY, chart.right(), lineY);
        }
        dense::drawSparkline(painter, chart, views_, wikiBuzzLineColor(ratio_), std::nan(""), false);
    }
    dense::drawLegendFooter(painter, rect, QStringLiteral("daily passive-attention index - vs median baseline"),
                            {{QStringLiteral("elevated"), palette.positive},
                             {QStringLiteral("spike"), palette.accent},
                             {QStringLiteral("fading"), palette.negative}});
}

} // namespace veltrane
