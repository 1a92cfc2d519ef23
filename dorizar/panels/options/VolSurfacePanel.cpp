/*
 * Keeps the volatility grid current for the symbol on the bus and leaves its drawing to
 * subclasses. A symbol is mapped to a proxy, the proxy forms the request path for the polling
 * base, and the JSON answer replaces the grid. Subclasses then hear through surfaceArrived whether
 * a surface was already held. They also share one painted frame, whose return value tells them
 * where their content begins.
 */
#include "panels/options/VolSurfacePanel.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "panels/gamma/GexProfileWindow.h"
#include "services/BackendAddress.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <cmath>

namespace veltrane {

namespace {

constexpr char kVolSurfacePath[] = "/api/panels/vol-surface";

} // namespace

VolSurfacePanel::VolSurfacePanel(EngineHandle* engineHandle, SymbolBus* bus, int transferTimeoutMs, QWidget* parent)
    : PolledPanel(engineHandle,
                  {QString(), kRefreshIntervalMs, PanelGeneration::First, FailureWording::Bare, Hidden::Waits,
                   transferTimeoutMs},
                  parent),
      symbolBus(bus)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (symbolBus != nullptr) {
        symbol = symbolBus->symbol();
        connect(symbolBus, &SymbolBus::symbolChanged, this, &VolSurfacePanel::onSymbolChanged);
    }
    if (symbol.isEmpty())
        symbol = QStringLiteral("ES");
    // The proxy must be set before refresh(), since requestPath() builds the path from it.
    proxy = optionsProxyFor(symbol);
    refresh();
}

// The proxy comes from the shared symbol: encoded, and never sent with a control byte.
QString VolSurfacePanel::requestPath() const
{
    return proxy.isEmpty() ? QString() : gexPanelPath(kVolSurfacePath, proxy);
}

void VolSurfacePanel::afterAsking(const QString& path)
{
    // An empty path despite a proxy means that the path was refused, so this is reported as a
    // failure instead of leaving the panel silent.
    if (path.isEmpty() && !proxy.isEmpty())
        onFetchFailed(QString::fromLatin1(kControlCharInSymbol));
}

void VolSurfacePanel::onSymbolChanged(const QString& s)
{
    if (s.isEmpty() || s == symbol)
        return;
    symbol = s;
    const QString next = optionsProxyFor(s);
    // Going from ES to MES keeps SPY, so the grid stays and only the title changes. For another
    // proxy the grid is cleared before the request, so the old surface never appears under the new
    // name.
    if (next != proxy) {
        proxy = next;
        grid.clear();
        refresh();
    }
    markContentDirty();
}

bool VolSurfacePanel::readAnswer(const QJsonObject& answer)
{
    // Returns before the grid is touched, so an error answer keeps the last surface.
    if (answer.contains(QLatin1String("error")))
        return refuseAnswer(answer.value(QLatin1String("error")).toString());
    // Must be read before grid.clear() below, or each answer would look like the first one and
    // restart the rise.
    heldExpiries_ = !grid.ivGrid.isEmpty();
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
            // Missing or non-numeric entries become 0 but still take their place; skipping them
            // would shift later values onto the wrong strikes.
            row.append(std::isfinite(value) ? value : 0.0);
        }
        grid.ivGrid.append(row);
    }
    return grid.drawable();
}

void VolSurfacePanel::afterAnswer()
{
    surfaceArrived(heldExpiries_);
}

int VolSurfacePanel::paintFrame(QPainter& painter, const QRect& rect, const char* plain, const char* proxied) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, uiPalette().appBackground);
    // Compared with the trimmed, upper-cased symbol so that case or spaces alone do not bring up
    // the proxy title. ES differs from SPY and gets it, with the proxy as %1 and the symbol as %2.
    const QString title = proxy == symbol.trimmed().toUpper()
                              ? translate(QString::fromUtf8(plain)).arg(symbol)
                              : translate(QString::fromUtf8(proxied)).arg(proxy, symbol);
    const dense::ColoredText status =
        panelStatusPill(frame_.lastOkMs, frame_.errorText.isEmpty(), frame_.errorText, depthClockMs());
    return dense::drawPanelHeader(painter, rect.width(), title, status.text, status.color, {}, true);
}

} // namespace veltrane
