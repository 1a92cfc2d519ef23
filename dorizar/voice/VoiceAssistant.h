// The voice assistant as the shell reaches it. It owns its language model; until the
// model helper and its turn cycle are built, a turn without a model ends at once with
// `unavailable`, so every surface that asked says why instead of waiting.
#pragma once

#include "voice/LlmEngine.h"

#include <QObject>
#include <QString>

#include <functional>

namespace veltrane {

class VoiceAssistant : public QObject {
    Q_OBJECT
public:
    enum State : int { Idle = 0, Thinking = 1, Speaking = 2 };
    static constexpr const char* kUnavailableReason = "voice assistant unavailable";

    explicit VoiceAssistant(QObject* parent = nullptr) : QObject(parent), llm_(new LlmEngine(this)) {}
    // Null when the assistant runs without a model.
    LlmEngine* llm() const { return llm_; }
    State state() const { return state_; }
    const QString& currentRequest() const { return request_; }
    bool turnInFlight() const { return state_ != Idle || !request_.isEmpty(); }

    // The shell's hooks: a tool call's result text, a clarified symbol, the ship's state line.
    std::function<QString(const QString& tool, const QString& symbol, const QString& arg)> toolRunner;
    std::function<QString(const QString& heard)> symbolResolver;
    std::function<QString()> shipStateProvider;

    // What the assistant is doing; the persona button is tinted by it.
    void setState(State state)
    {
        if (state_ == state)
            return;
        state_ = state;
        emit stateChanged(state);
    }

    // Drops the turn in flight; its late reply no longer matches and is dropped.
    void cancelTurn()
    {
        request_.clear();
        setState(Idle);
    }

public slots:
    void beginTurn(const QString& heard, bool speak)
    {
        speak_ = speak;
        request_ = heard;
        setState(Thinking);
        if (!LlmEngine::isAvailable() || LlmEngine::modelPath().isEmpty()) {
            request_.clear();
            setState(Idle);
            emit unavailable(QString::fromLatin1(kUnavailableReason));
        }
    }

signals:
    void stateChanged(int state);
    void answerReady(const QString& text);
    void answerStreaming(int requestId, const QString& text);
    void unavailable(const QString& why);
    void backgroundReady(int requestId, const QString& text);

private:

    LlmEngine* llm_ = nullptr;
    State state_ = Idle;
    QString request_;
    bool speak_ = false;
};

} // namespace veltrane
