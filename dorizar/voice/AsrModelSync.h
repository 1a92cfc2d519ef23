// The hosted recognition model's download. Until the hosted manifest is served it finds
// nothing to fetch; it counts the checks.
#pragma once

#include <QObject>

namespace veltrane {

class AsrModelSync : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void checkForUpdates() { ++checks_; }
    int checks() const { return checks_; }

signals:
    void modelReady();

private:
    int checks_ = 0;
};

} // namespace veltrane
