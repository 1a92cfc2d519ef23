#include "voice/TranscriptRouter.h"

namespace veltrane {

TranscriptRouter::TranscriptRouter(VoiceEngine* engine, QObject* parent) : QObject(parent), engine_(engine) {}

void TranscriptRouter::routeTranscript(const QString& text)
{
    const QString heard = text.simplified();
    if (heard.isEmpty()) {
        emit lowConfidence(heard);
        return;
    }
    emit escalateToLlm(heard);
}

} // namespace veltrane
