// The local language model as the assistant reaches it. Until the model helper is built
// it loads nothing and counts the warm-up requests.
#pragma once

#include <QObject>

namespace veltrane {

class LlmEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int warmUpRequests() const { return warmUps_; }

public slots:
    // Starts the model helper and loads the model in the background.
    void warmUp() { ++warmUps_; }

private:
    int warmUps_ = 0;
};

} // namespace veltrane
