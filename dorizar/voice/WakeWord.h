// The wake word as the shell reaches it. Until detection is built it never wakes; it
// counts the times its preferences were applied.
#pragma once

#include <QObject>

namespace veltrane {

class WakeWord : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int preferenceApplications() const { return applications_; }

public slots:
    // Arms or disarms the wake word according to the settings.
    void applyPreferences() { ++applications_; }

private:
    int applications_ = 0;
};

} // namespace veltrane
