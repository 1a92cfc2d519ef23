// The recognizer behind `VoiceEngine`: one grammar, listened for between start and stop.
// Failures name the step and carry the platform's result code; events queue up until the
// engine drains them on its own thread.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace veltrane {

// The generic failure code the stand-in recognizers report.
inline constexpr quint32 kVoiceGrammarFailCode = 0x80004005u;

struct VoiceGrammarEvent {
    enum Kind { Recognition, Hypothesis, FalseRecognition };
    Kind kind = Recognition;
    bool hasResult = true;
    QString text;
    // 0..1 when the engine gives one; anything outside leaves only the class test.
    double confidence = -1.0;
    bool lowConfidenceClass = false;
};

class VoiceGrammarBackend {
public:
    virtual ~VoiceGrammarBackend() = default;

    // Creates the recognizer; on failure fills the step's text and the code.
    virtual bool open(QString* step, quint32* code) = 0;
    // Whether the recognizer can hear `word` (lower-case, one word); it may learn it here.
    virtual bool knowsWord(const QString& word) = 0;
    // Replaces the grammar with `jsgf`; false with the code when it is refused.
    virtual bool commitGrammar(const QString& jsgf, quint32* code) = 0;
    // Starts hearing the microphone; on failure fills the step's text and the code.
    virtual bool startListening(QString* step, quint32* code) = 0;
    // Stops hearing; an utterance in progress still ends in an event.
    virtual void stopListening() = 0;
    // Takes the oldest queued event; false when none is left.
    virtual bool takeEvent(VoiceGrammarEvent* event) = 0;

    // Called, on any thread, when events were queued.
    void setNotify(std::function<void()> notify) { notify_ = std::move(notify); }

protected:
    void notifyEvents()
    {
        if (notify_)
            notify_();
    }

private:
    std::function<void()> notify_;
};

} // namespace veltrane
