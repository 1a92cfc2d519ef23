// The branded voice: lines spliced from recorded clips, with the neural voice for what the
// clips cannot say. No clips are resolved yet, so every line goes to the neural voice.
#pragma once

#include "voice/NeuralTtsVoice.h"
#include "voice/TtsVoice.h"

#include <QString>
#include <QStringList>

namespace veltrane {

class ConcatTtsVoice : public TtsVoice {
    Q_OBJECT
public:
    explicit ConcatTtsVoice(QObject* parent = nullptr);

    bool speak(const QString& text, int tier) override { return neural_->speak(text, tier); }
    void stop() override { neural_->stop(); }
    bool isAvailable(QString* reason) override { return neural_->isAvailable(reason); }
    bool isSpeaking() const override { return neural_->isSpeaking(); }
    void poll() override { neural_->poll(); }
    void setRateVolume(int newRate, int newVolume) override
    {
        TtsVoice::setRateVolume(newRate, newVolume);
        neural_->setRateVolume(newRate, newVolume);
    }

    // Whether every part of the line has a clip; none has yet.
    bool resolveClips(const QString& line, QStringList* clips) const;

    NeuralTtsVoice* neuralVoice() const { return neural_; }

private:
    NeuralTtsVoice* neural_ = nullptr;
};

} // namespace veltrane
