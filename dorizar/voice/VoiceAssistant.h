// The voice assistant as the shell reaches it: until answering is built it only holds
// its language model.
#pragma once

#include "voice/LlmEngine.h"

#include <QObject>

namespace veltrane {

class VoiceAssistant : public QObject {
    Q_OBJECT
public:
    explicit VoiceAssistant(QObject* parent = nullptr) : QObject(parent), llm_(new LlmEngine(this)) {}
    // Null when the assistant runs without a model.
    LlmEngine* llm() const { return llm_; }

private:
    LlmEngine* llm_ = nullptr;
};

} // namespace veltrane
