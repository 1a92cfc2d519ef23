// What the flat and the 3-D vol-surface panels share: the followed symbol and its options
// proxy, the fetch of the vol-surface answer, its parse into a `VolSurfaceGrid` and the
// header with its LIVE / STALE / OFFLINE word. The derived panels draw the grid.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/options/VolSurfaceGrid.h"

#include <QString>

#include <cstdint>

namespace veltrane {

class EngineHandle;
class SymbolBus;

class VolSurfacePanel : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 60000;

    // The followed symbol, what is fetched for it and the grid of the last answer; the
    // frame keeps the answers' state.
    SymbolBus* symbolBus = nullptr;
    QString symbol;
    QString proxy;
    VolSurfaceGrid grid;
    bool warmingUp = false;

public slots:
    void onSymbolChanged(const QString& s);

protected:
    // Asks for the proxy's answer while the panel is visible.
    VolSurfacePanel(EngineHandle* engine, SymbolBus* symbolBus, int transferTimeoutMs, QWidget* parent);

    // After a successful answer replaced the grid; `heldExpiries` tells whether the one
    // before held any expiry list.
    virtual void surfaceArrived(bool heldExpiries) { Q_UNUSED(heldExpiries); }
    // Draws the background and the header titled `plain` (the symbol) or `proxied` (the
    // proxy, then the symbol); returns the header's bottom y.
    int paintFrame(QPainter& painter, const QRect& rect, const char* plain, const char* proxied) const;

private:
    QString requestPath() const override;
    void afterAsking(const QString& path) override;
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;

    bool heldExpiries_ = false;
};

} // namespace veltrane
