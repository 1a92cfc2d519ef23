// The local language model as the assistant reaches it. Until the model helper is built
// it loads nothing, counts the warm-up requests and reports no model.
#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QString>

namespace veltrane {

class LlmEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static constexpr const char* kHelperName = "veltrane-llm-helper";

    int warmUpRequests() const { return warmUps_; }

    static QString helperPath()
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kHelperName);
    }
    // Whether the helper program is beside the terminal.
    static bool isAvailable() { return QFileInfo(helperPath()).isExecutable(); }
    // The installed model file; empty while none is installed.
    static QString modelPath() { return {}; }

public slots:
    // Starts the model helper and loads the model in the background.
    void warmUp() { ++warmUps_; }

private:
    int warmUps_ = 0;
};

} // namespace veltrane
