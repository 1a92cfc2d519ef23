#include "panels/news/WikiBuzzWindow.h"

#include "charts/SessionTemplates.h"
#include "marketdata/CryptoBackendSymbol.h"
#include "marketdata/PanelDataFetcher.h"
#include "services/BackendAddress.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

double finiteValue(const QJsonValue& value)
{
    const double number = value.toDouble(0);
    return std::isfinite(number) ? number : 0;
}

} // namespace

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

QColor wikiBuzzLineColor(double ratio)
{
    const UiPalette& palette = uiPalette();
    if (ratio >= 1.5)
        return palette.accent;
    if (ratio < 0.7)
        return palette.negative;
    return palette.positive;
}

WikiBuzzWindow::WikiBuzzWindow(EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), engine_(engine), statusText_(QStringLiteral("Select a symbol"))
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &WikiBuzzWindow::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &WikiBuzzWindow::onFetchFailed);
}

WikiBuzzWindow::~WikiBuzzWindow() = default;

void WikiBuzzWindow::setSymbol(const QString& symbol)
{
    const QString s = symbol.trimmed().toUpper();
    if (s.isEmpty() || s == symbol_)
        return;
    symbol_ = s;
    hasData_ = false;
    statusText_ = QStringLiteral("Loading %1...").arg(s);
    markContentDirty();
    refresh();
}

void WikiBuzzWindow::refresh()
{
    if (symbol_.isEmpty())
        return;
    if (isFuturesSymbol(symbol_)) {
        hasData_ = false;
        statusText_ = QStringLiteral("EQUITY ONLY");
        markContentDirty();
        return;
    }
    // The symbol goes into the request's address: control bytes are refused, not encoded.
    if (hasControlChar(symbol_)) {
        hasData_ = false;
        statusText_ = QStringLiteral("REFUSED - the symbol holds control characters");
        markContentDirty();
        return;
    }
    fetcher_->fetch(QStringLiteral("/api/panels/wiki-buzz?symbol=%1").arg(encodedQueryValue(symbol_)), kTransferTimeoutMs);
}

void WikiBuzzWindow::onFetched(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        onFetchFailed(QStringLiteral("bad json"));
        return;
    }
    const QJsonObject object = document.object();
    if (object.contains(QLatin1String("error"))) {
        onFetchFailed(object.value(QLatin1String("error")).toString());
        return;
    }
    article_ = object.value(QLatin1String("article")).toString();
    latest_ = finiteValue(object.value(QLatin1String("latest")));
    baseline_ = finiteValue(object.value(QLatin1String("baseline")));
    ratio_ = finiteValue(object.value(QLatin1String("ratio")));
    views_.clear();
    for (const QJsonValue& day : object.value(QLatin1String("series")).toArray())
        views_.push_back(finiteValue(day.toObject().value(QLatin1String("views"))));
    hasData_ = !views_.empty();
    statusText_ = hasData_ ? QStringLiteral("LIVE") : QStringLiteral("NO DATA");
    lastSuccessMs_ = QDateTime::currentMSecsSinceEpoch();
    lastError_.clear();
    markContentDirty();
}

void WikiBuzzWindow::onFetchFailed(const QString& reason)
{
    lastError_ = reason;
    statusText_ = (hasData_ ? QStringLiteral("STALE - %1") : QStringLiteral("OFFLINE - %1")).arg(reason);
    markContentDirty();
}

void WikiBuzzWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int h = rect.height();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.appBackground);

    dense::ColoredText status{statusText_, palette.textMuted};
    if (hasData_ && statusText_ == QLatin1String("LIVE"))
        status = panelStatusPill(lastSuccessMs_, true, lastError_, QDateTime::currentMSecsSinceEpoch());
    const QString title = symbol_.isEmpty() ? QStringLiteral("ATTENTION BUZZ")
                                            : translate(QStringLiteral("ATTENTION BUZZ - %1")).arg(symbol_);
    std::vector<dense::HeaderStat> stats{
        {QStringLiteral("LATEST"), hasData_ ? dense::formatCount(latest_) : QString(), QColor()},
        {QStringLiteral("BASE"), hasData_ ? dense::formatCount(baseline_) : QString(), QColor()},
        {QStringLiteral("RATIO"), hasData_ ? QString::asprintf("%.2fx", ratio_) : QString(), wikiBuzzRatioColor(ratio_)},
    };
    const int headerBottom =
        dense::drawPanelHeaderWithStats(painter, rect.width(), title, {}, stats, status.text, status.color);

    if (!hasData_) {
        QString text = translate(QStringLiteral("Awaiting attention data..."));
        if (symbol_.isEmpty())
            text = QStringLiteral("Select a symbol (links to the active chart group)");
        else if (isFuturesSymbol(symbol_))
            text = QStringLiteral("Equity symbol required — %1 is a future").arg(symbol_);
        else if (statusText_.startsWith(QLatin1String("OFFLINE")))
            text = statusText_;
        dense::drawEmptyState(painter, QRect(16, headerBottom, rect.width() - 32, h - headerBottom), text);
        return;
    }

    const int w = rect.width() - 20;
    int y = headerBottom + 6;
    if (!article_.isEmpty()) {
        painter.setFont(dense::painterFont(painter, 8, 400));
        painter.setPen(palette.textMuted);
        painter.drawText(QRect(10, y, w, 13), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(article_, Qt::ElideRight, w));
        y = headerBottom + 22;
    }
    y = dense::drawSectionHeader(painter, 10, y, w, QStringLiteral("PAGEVIEW TREND"), 15);
    const int top = y + 4;
    const int chartHeight = h - top - 22;
    if (chartHeight > 24 && views_.size() >= 2) {
        const QRect chart(10, top, w, chartHeight);
        const auto [lowest, highest] = std::minmax_element(views_.begin(), views_.end());
        const double lo = *lowest;
        const double hi = *highest;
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
