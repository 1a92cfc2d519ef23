// The neural voice: a local synthesiser in the helper process veltrane-squawk-helper,
// driven over its standard input and output with SQWK frames. Its audio is coloured by
// NeuralVoiceFx and streamed into the sound engine's speech stream. A helper that stops
// answering is killed; one crash is forgiven, a second or a model that will not load
// disables the voice for the session.
#pragma once

#include "voice/NeuralVoiceFx.h"
#include "voice/TtsVoice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QProcess;
class QTimer;

namespace veltrane {

// The model folder (it holds tokens.txt), or empty when none is found.
QString neuralVoiceModelDir();
// Whether the helper program and a model folder exist; when not, reason says which is missing.
bool neuralHelperCheck(QString* reason);
bool isModelDirValid(const QString& dir);
QString squawkHelperPath();
// The SPEAK frame's speed: 2 to the power of the rate (clamped to -10..10) over 10.
float neuralSpeedFactor(int rate);

namespace sqwk {
inline constexpr uint32_t kMagic = 0x4B575153;  // "SQWK" little-endian
inline constexpr int32_t kSpeak = 1;
inline constexpr int32_t kCancel = 2;
inline constexpr int32_t kQuit = 3;
inline constexpr int32_t kReady = 10;
inline constexpr int32_t kBegin = 11;
inline constexpr int32_t kPcm = 12;
inline constexpr int32_t kEnd = 13;
inline constexpr int32_t kError = 14;
inline constexpr uint32_t kMaxPayload = 16777216;
QByteArray frame(int32_t type, int32_t id, const QByteArray& payload);
} // namespace sqwk

class NeuralTtsVoice : public TtsVoice {
    Q_OBJECT
public:
    explicit NeuralTtsVoice(QObject* parent = nullptr);
    ~NeuralTtsVoice() override;

    bool speak(const QString& text, int tier) override;
    void stop() override;
    bool isAvailable(QString* reason) override;
    bool isSpeaking() const override;
    void poll() override;

    // Test seams: the silence clock, and whether the platform counts as Wine.
    void setSilenceClock(std::function<qint64()> elapsedMs) { silenceClock_ = std::move(elapsedMs); }
    void setWineForTesting(bool wine) { wineOverride_ = wine ? 1 : 0; }
    // Test seam: the helper's output as if read from its standard output.
    void feedHelperOutput(const QByteArray& bytes);

    QProcess* helperProcess() const { return process; }
    int requestsInFlight() const { return inFlight; }
    int currentRequest() const { return currentId; }
    int lastRequest() const { return lastRequestId; }
    bool isReady() const { return ready; }
    // Samples pushed to the speech stream, after the effect (kept only while collecting).
    void setCollectPushedSamples(bool on) { collectPushed_ = on; }
    const QList<float>& pushedSamples() const { return pushed_; }
    int lastBeginRate() const { return lastBeginRate_; }
    int lastBeginTier() const { return lastBeginTier_; }

    // Disabled for the session, and why.
    bool failed = false;
    QString failReason;
    QString lastHelperError;
    int crashCount = 0;

    static constexpr char kHeadlessReason[] = "headless/harness run — speech helper never spawned";
    static constexpr char kModelDirKey[] = "squawk/model_dir";
    static constexpr char kSpeakerKey[] = "squawk/speaker_id";
    static constexpr int kReadyDeadlineMs = 16000;
    static constexpr int kLoadDeadlineMs = 60000;
    static constexpr int kWineLoadDeadlineMs = 180000;

private:
    bool ensureHelper(QString* reason);
    void sendFrame(int32_t type, int32_t id, const QByteArray& payload);
    void resetPlayback();
    void onHelperOutput();
    void parseFrames();
    void handleFrame(int32_t type, int32_t id, const QByteArray& payload);
    void onHelperExited();
    void drainCheck();
    void restartSilence();
    qint64 silenceMs() const;
    bool underWine() const;

    QProcess* process = nullptr;
    bool ready = false;
    bool destroying = false;
    int lastRequestId = 0;
    int cancelledThrough = 0;
    int inFlight = 0;
    QHash<int, int> requestTiers;
    QByteArray rxBuffer;
    int currentId = 0;
    bool streamOpen = false;
    std::unique_ptr<NeuralVoiceFx> effect;
    QTimer* drainTimer = nullptr;
    QElapsedTimer sinceLastFrame;
    std::function<qint64()> silenceClock_;
    qint64 silenceOrigin_ = 0;
    int wineOverride_ = -1;
    bool collectPushed_ = false;
    QList<float> pushed_;
    int lastBeginRate_ = 0;
    int lastBeginTier_ = -1;
};

} // namespace veltrane
