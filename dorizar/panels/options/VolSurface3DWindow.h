// The "3D Vol Surface" panel: the near-money part of the vol-surface answer as a turning
// field of columns, strikes across and expiries in depth, each as high and as blue as its
// implied volatility on the range shown. The columns rise in a wave when a grid arrives.
#pragma once

#include "panels/options/VolSurfacePanel.h"

#include <QList>

namespace veltrane {

// One column of the field in painter's order.
struct SurfaceCell {
    int expiry = 0;
    int column = 0;
    double depth = 0.0;
};

// The strike indices drawn: the quoted ones, thinned to at most 15 by a step that keeps
// the one nearest the money.
QList<qsizetype> selectSurfaceStrikes(const VolSurfaceGrid& grid);

class VolSurface3DWindow : public VolSurfacePanel {
    Q_OBJECT
public:
    static constexpr int kTransferTimeoutMs = 30000;
    static constexpr int kAnimIntervalMs = 33;
    static constexpr double kRiseMs = 1100.0;

    explicit VolSurface3DWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    QTimer* animTimer = nullptr;
    int64_t animStartMs = 0;
    double growth = 1.0;
    double yaw = 0.0;

    void advanceAnimation();

protected:
    void showEvent(QShowEvent* event) override;
    void paintContent(QPainter& painter, const QRect& rect) override;
    void surfaceArrived(bool heldExpiries) override;
};

// The surface's head: its implied-vol range and the strikes and expiries it draws.
QString volSurfaceHeadText(const QString& low, const QString& high, int strikes, int expiries);

} // namespace veltrane
