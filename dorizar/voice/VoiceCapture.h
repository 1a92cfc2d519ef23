// The microphone as the shell reaches it. Until capture is built no device opens:
// starting says so through `error`, and the turn falls back to the grammar recognizer.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>

namespace veltrane {

class VoiceCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool start()
    {
        emit error(QStringLiteral("no default capture device"));
        return false;
    }
    void stop() {}
    bool isRunning() const { return false; }

signals:
    void pcmChunk(const QVector<float>& samples);
    // RMS level 0..1.
    void level(float rms01);
    void error(const QString& reason);
};

} // namespace veltrane
