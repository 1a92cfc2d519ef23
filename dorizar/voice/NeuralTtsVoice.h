// The neural voice: a local synthesiser in a helper process. Until the helper protocol is
// built it answers whether it could run and speaks nothing.
#pragma once

#include "voice/TtsVoice.h"

#include <QString>

namespace veltrane {

// The model folder (it holds tokens.txt), or empty when none is found.
QString neuralVoiceModelDir();
// Whether the helper program and a model folder exist; when not, reason says which is missing.
bool neuralHelperCheck(QString* reason);
bool isModelDirValid(const QString& dir);
QString squawkHelperPath();

class NeuralTtsVoice : public TtsVoice {
    Q_OBJECT
public:
    explicit NeuralTtsVoice(QObject* parent = nullptr) : TtsVoice(parent) {}

    bool speak(const QString& text, int tier) override;
    void stop() override {}
    bool isAvailable(QString* reason) override;
    bool isSpeaking() const override { return false; }
    void poll() override {}

    // Disabled for the session, and why.
    bool failed = false;
    QString failReason;

    static constexpr char kHeadlessReason[] = "headless/harness run — speech helper never spawned";
    static constexpr char kModelDirKey[] = "squawk/model_dir";
};

} // namespace veltrane
