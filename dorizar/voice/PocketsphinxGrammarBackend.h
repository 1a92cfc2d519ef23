// The grammar recognizer on Linux: pocketsphinx with a JSGF grammar, fed by its own
// microphone capture. An utterance ends when the decoder hears silence after speech or
// when listening stops; each one queues one recognition.
#pragma once

#include "voice/VoiceGrammarBackend.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <memory>

class QObject;

namespace veltrane {

class VoiceCapture;
struct PocketsphinxGrammarDecoder;

class PocketsphinxGrammarBackend : public VoiceGrammarBackend {
public:
    PocketsphinxGrammarBackend();
    ~PocketsphinxGrammarBackend() override;

    bool open(QString* step, quint32* code) override;
    bool knowsWord(const QString& word) override;
    bool commitGrammar(const QString& jsgf, quint32* code) override;
    bool startListening(QString* step, quint32* code) override;
    void stopListening() override;
    bool takeEvent(VoiceGrammarEvent* event) override;

    // 32-bit float mono samples at 16 kHz, as the capture hands them on.
    void feedPcm(const QByteArray& floatPcm);

private:
    void finishUtterance();
    void queue(const VoiceGrammarEvent& event);

    std::unique_ptr<PocketsphinxGrammarDecoder> decoder_;
    std::unique_ptr<VoiceCapture> capture_;
    bool listening_ = false;
    bool utteranceOpen_ = false;
    bool heardSpeech_ = false;
    QString lastHypothesis_;
    QMutex eventsMutex_;
    QList<VoiceGrammarEvent> events_;
};

} // namespace veltrane
