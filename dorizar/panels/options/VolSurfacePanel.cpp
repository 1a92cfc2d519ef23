#include "panels/options/VolSurfacePanel.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "panels/gamma/GexProfileWindow.h"
#include "services/BackendAddress.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace veltrane {

namespace {

constexpr char kVolSurfacePath[] = "/api/panels/vol-surface";
constexpr char kBadJson[] = "bad json";

} // namespace

VolSurfacePanel::VolSurfacePanel(EngineHandle* engineHandle, SymbolBus* bus, int transferTimeoutMs, QWidget* parent)
    : PerfPanel(parent), engine(engineHandle), symbolBus(bus), transferTimeoutMs_(transferTimeoutMs)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher = new PanelDataFetcher(this);
    connect(fetcher, &PanelDataFetcher::fetched, this, &VolSurfacePanel::onSurface);
    connect(fetcher, &PanelDataFetcher::failed, this, &VolSurfacePanel::onSurfaceFailed);
    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &VolSurfacePanel::refresh);
    refreshTimer->start(kRefreshIntervalMs);
    if (symbolBus != nullptr) {
        symbol = symbolBus->symbol();
        connect(symbolBus, &SymbolBus::symbolChanged, this, &VolSurfacePanel::onSymbolChanged);
    }
    if (symbol.isEmpty())
        symbol = QStringLiteral("ES");
    proxy = optionsProxyFor(symbol);
    refresh();
}

void VolSurfacePanel::refresh()
{
    if (!isVisible())
        return;
    // The proxy comes from the shared symbol: encoded, and never sent with a control byte.
    const QString path = gexPanelPath(kVolSurfacePath, proxy);
    if (path.isEmpty()) {
        onSurfaceFailed(QString::fromLatin1(kControlCharInSymbol));
        return;
    }
    fetcher->fetch(path, transferTimeoutMs_);
}

void VolSurfacePanel::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    refresh();
}

void VolSurfacePanel::onSymbolChanged(const QString& s)
{
    if (s.isEmpty() || s == symbol)
        return;
    symbol = s;
    const QString next = optionsProxyFor(s);
    if (next != proxy) {
        proxy = next;
        grid.clear();
        refresh();
    }
    markContentDirty();
}

void VolSurfacePanel::onSurface(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        onSurfaceFailed(QString::fromLatin1(kBadJson));
        return;
    }
    const QJsonObject answer = document.object();
    if (answer.contains(QLatin1String("error"))) {
        error = answer.value(QLatin1String("error")).toString();
        markContentDirty();
        return;
    }
    const bool heldExpiries = !grid.ivGrid.isEmpty();
    warmingUp = answer.value(QLatin1String("data_state")).toString() == QLatin1String("warming_up");
    const double spot = answer.value(QLatin1String("spot")).toDouble();
    grid.clear();
    grid.spot = std::isfinite(spot) && spot > 0 ? spot : 0.0;
    for (const QJsonValue& strike : answer.value(QLatin1String("strikes")).toArray())
        grid.strikes.append(strike.toDouble());
    for (const QJsonValue& dte : answer.value(QLatin1String("dtes")).toArray())
        grid.dtes.append(dte.toInt());
    for (const QJsonValue& expiry : answer.value(QLatin1String("iv_grid")).toArray()) {
        QList<double> row;
        for (const QJsonValue& iv : expiry.toArray()) {
            const double value = iv.toDouble();
            row.append(std::isfinite(value) ? value : 0.0);
        }
        grid.ivGrid.append(row);
    }
    lastOkMs = depthClockMs();
    error.clear();
    surfaceArrived(heldExpiries);
    markContentDirty();
}

void VolSurfacePanel::onSurfaceFailed(const QString& reason)
{
    error = reason;
    markContentDirty();
}

int VolSurfacePanel::paintFrame(QPainter& painter, const QRect& rect, const char* plain, const char* proxied) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, uiPalette().appBackground);
    const QString title = proxy == symbol.trimmed().toUpper()
                              ? translate(QString::fromUtf8(plain)).arg(symbol)
                              : translate(QString::fromUtf8(proxied)).arg(proxy, symbol);
    const dense::ColoredText status = panelStatusPill(lastOkMs, error.isEmpty(), error, depthClockMs());
    return dense::drawPanelHeader(painter, rect.width(), title, status.text, status.color, {}, true);
}

} // namespace veltrane
