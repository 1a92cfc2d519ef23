// The "Vol Surface" panel: the implied volatility of the followed symbol's chain (or of
// its options proxy) as a strike by days-to-expiry heat grid on the grid's own range.
#pragma once

#include "panels/options/VolSurfacePanel.h"

namespace veltrane {

class VolSurfaceWindow : public VolSurfacePanel {
    Q_OBJECT
public:
    static constexpr int kTransferTimeoutMs = 9000;

    explicit VolSurfaceWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void paintGrid(QPainter& painter, const QRect& rect, int top) const;
};

} // namespace veltrane
