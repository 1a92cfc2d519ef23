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

    // What the assistant is doing; the persona button is tinted by it.
    enum State { Idle = 0, Thinking = 1, Speaking = 2 };
    State state() const { return state_; }
    void setState(State state) { state_ = state; }

private:
    LlmEngine* llm_ = nullptr;
    State state_ = Idle;
};

} // namespace veltrane
