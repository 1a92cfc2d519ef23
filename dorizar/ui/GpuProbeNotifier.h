#pragma once

#include <QObject>

namespace veltrane {

// Tells the views when the GPU self-test has a verdict, so that they can adopt the GL path.
class GpuProbeNotifier : public QObject {
    Q_OBJECT
public:
    // Created on first use as a child of the application object.
    static GpuProbeNotifier* instance();

signals:
    void verdictReady(bool safe);

private:
    using QObject::QObject;
};

} // namespace veltrane
