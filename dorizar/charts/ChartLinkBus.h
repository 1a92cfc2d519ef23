// The grid's private link between its cells: a symbol or crosshair published for a link
// group reaches every cell, and the cells of that group follow it. Group 0 links nothing.
#pragma once

#include <QObject>
#include <QString>

namespace veltrane {

class ChartLinkBus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void publishSymbol(int group, const QString& symbol);
    void publishCrosshair(int group, double frac);
    void publishCrosshairTime(int group, qlonglong ms);

signals:
    void symbolChanged(int group, const QString& symbol);
    void crosshairChanged(int group, double frac);
    void crosshairTimeChanged(int group, qlonglong ms);
};

} // namespace veltrane
