// Fetches the hosted neural voice model when none is on disk. The download is not built
// yet: a check finds nothing new and says nothing.
#pragma once

#include <QObject>
#include <QString>

namespace veltrane {

class VoiceModelSync : public QObject {
    Q_OBJECT
public:
    explicit VoiceModelSync(QObject* parent = nullptr) : QObject(parent) {}

    // The roaming data folder's "squawk-hosted", and the model installed in it.
    static QString hostedDir();
    static QString hostedModelDir();

    void checkForUpdates() {}

signals:
    void modelReady(const QString& dir);
    void error(const QString& reason);
};

} // namespace veltrane
