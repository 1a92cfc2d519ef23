// The microphone for the local recognizer: one capture device on miniaudio, converted to
// 32-bit float mono at 16 kHz and handed on in chunks of at least 100 ms with a level.
#pragma once

#include "voice/WineDetect.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

struct ma_context;
struct ma_device;

namespace veltrane {

inline constexpr char kVoiceInputDeviceKey[] = "voice/input_device";
inline constexpr char kVoiceSystemDefaultDevice[] = "System default";
inline constexpr int kVoiceCaptureRate = 16000;
inline constexpr int kVoiceChunkSamples = 1600;
inline constexpr int kVoiceCaptureLpfOrder = 8;

struct VoiceInputDevice {
    QString name;
    QString label;
    bool isDefault = false;
};

// Initialises `context` with the backend order: VELTRANE_VOICE_BACKEND ("dsound", "winmm",
// "wasapi"), DirectSound then WinMM under Wine, else miniaudio's default order.
int voiceCaptureBackends(ma_context* context);

// Tests put a scripted backend in place of the real ones; an empty hook restores them.
using VoiceCaptureContextHook = std::function<int(ma_context*)>;
void setVoiceCaptureContextHook(VoiceCaptureContextHook hook);

class VoiceCapture : public QObject {
    Q_OBJECT
public:
    explicit VoiceCapture(QObject* parent = nullptr);
    ~VoiceCapture() override;

    bool start();
    void stop();
    bool isRunning() const { return running.load(); }

    static QList<VoiceInputDevice> inputDeviceNames();

    // The body of the data callback; the capture thread only.
    void appendSamples(const float* samples, unsigned count);
    void emitChunk(const std::vector<float>& samples);

    float currentGain() const { return gain; }

signals:
    void pcmChunk(const QByteArray& floatPcm);
    // Loudness of the raw samples of the chunk that follows, 0..1.
    void level(float rms01);
    void error(const QString& reason);

private:
    void joinTeardown();
    void emitChunkOf(const std::vector<float>& samples, double sumSquares);

    ma_context* context = nullptr;
    ma_device* device = nullptr;
    std::atomic<bool> running{false};
    std::vector<float> pending;
    double levelSumSquares = 0.0;
    quint64 levelSampleCount = 0;
    float gain = 1.0f;
    std::thread teardownThread;
};

} // namespace veltrane
