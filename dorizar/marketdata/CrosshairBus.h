// The shared crosshair position as a fraction; -1 means that no crosshair is shown.
// GUI thread only.
#pragma once

#include <QObject>

namespace veltrane {

class CrosshairBus : public QObject {
    Q_OBJECT

public:
    static constexpr double kNoCrosshair = -1.0;

    explicit CrosshairBus(QObject* parent = nullptr);

public slots:
    void setPosition(double fraction);
    void clear();

signals:
    void positionChanged(double fraction);

private:
    double fraction_ = kNoCrosshair;
};

} // namespace veltrane
