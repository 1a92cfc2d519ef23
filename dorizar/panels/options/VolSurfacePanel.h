// What the flat and the 3-D vol-surface panels share: the followed symbol and its options
// proxy, the fetch of the vol-surface answer, its parse into a `VolSurfaceGrid` and the
// header with its LIVE / STALE / OFFLINE word. The derived panels draw the grid.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/options/VolSurfaceGrid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;
class SymbolBus;

class VolSurfacePanel : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 60000;

    // The followed symbol, what is fetched for it and the state of the last answers.
    EngineHandle* engine = nullptr; // kept like every catalogue panel's; not used
    SymbolBus* symbolBus = nullptr;
    PanelDataFetcher* fetcher = nullptr;
    QTimer* refreshTimer = nullptr;
    QString symbol;
    QString proxy;
    VolSurfaceGrid grid;
    bool warmingUp = false;
    int64_t lastOkMs = 0;
    QString error;

public slots:
    void onSymbolChanged(const QString& s);
    void onSurface(const QByteArray& body);
    void onSurfaceFailed(const QString& reason);

protected:
    VolSurfacePanel(EngineHandle* engine, SymbolBus* symbolBus, int transferTimeoutMs, QWidget* parent);

    // Fetches the proxy's answer while the panel is visible.
    void refresh();
    void showEvent(QShowEvent* event) override;
    // After a successful answer replaced the grid; `heldExpiries` tells whether the one
    // before held any expiry list.
    virtual void surfaceArrived(bool heldExpiries) { Q_UNUSED(heldExpiries); }
    // Draws the background and the header titled `plain` (the symbol) or `proxied` (the
    // proxy, then the symbol); returns the header's bottom y.
    int paintFrame(QPainter& painter, const QRect& rect, const char* plain, const char* proxied) const;

private:
    int transferTimeoutMs_;
};

} // namespace veltrane
