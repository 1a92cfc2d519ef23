// Routes a free-speech transcript: a command, "say again", or a question for the
// assistant. Until the phrase table is matched here, every non-empty transcript is a
// question and an empty one is "say again".
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace veltrane {

class VoiceEngine;

class TranscriptRouter : public QObject {
    Q_OBJECT
public:
    explicit TranscriptRouter(VoiceEngine* engine, QObject* parent = nullptr);

    // Percent score under which a matched phrase is "say again".
    void setThresholdPercent(int percent) { thresholdPercent_ = percent; }
    int thresholdPercent() const { return thresholdPercent_; }
    VoiceEngine* engine() const { return engine_; }

    // Emits exactly one of the three signals for the text.
    void routeTranscript(const QString& text);

signals:
    void commandRecognized(const QString& commandId, const QVariantMap& slotMap);
    void lowConfidence(const QString& heard);
    void escalateToLlm(const QString& text);

private:
    VoiceEngine* engine_ = nullptr;
    int thresholdPercent_ = 82;
};

} // namespace veltrane
