// The hosted assistant model's download. Until the hosted manifest is served it finds
// nothing to fetch; it counts the checks.
#pragma once

#include <QObject>
#include <QString>

namespace veltrane {

class LlmModelSync : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void checkForUpdates() { ++checks_; }
    int checks() const { return checks_; }

signals:
    void modelReady(const QString& path);
    void progress(qint64 received, qint64 total);

private:
    int checks_ = 0;
};

} // namespace veltrane
