/*
 * Records the microphone through miniaudio as mono float samples and emits them in chunks with
 * their loudness evened out. start opens the device, whose callback thread feeds appendSamples;
 * that collects samples in pending and sends a full batch through emitChunkOf. stop closes the
 * device and emits what is left over. No lock guards pending and gain: outside the callback they
 * are touched before the device starts or after it is closed, and joinTeardown must first end any
 * background close.
 */
#include "voice/VoiceCapture.h"

#include "services/SettingsBehind.h"
#include "services/Logger.h"

#include <QSettings>

#include <miniaudio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace veltrane {

namespace {

constexpr char kCaptureBackendFailedText[] = "audio backend could not be initialized";
constexpr char kCaptureNoMicrophoneText[] =
    "No microphone could be opened. Plug in a mic - or, on a remote/virtualized desktop, enable microphone "
    "input for the app - then click Talk again.";
constexpr char kCaptureStartFailedText[] = "the microphone could not be started";
constexpr char kCaptureUnnamedDevice[] = "Microphone";

std::mutex& voiceCaptureHookMutex()
{
    static std::mutex mutex;
    return mutex;
}

VoiceCaptureContextHook& voiceCaptureHookSlot()
{
    static VoiceCaptureContextHook hook;
    return hook;
}

QString voiceCaptureDeviceName(const ma_device_info& info)
{
    // The name is a fixed array, so strnlen keeps the read inside it even if no terminator is
    // present.
    return QString::fromUtf8(info.name, int(strnlen(info.name, sizeof(info.name))));
}

// tanh in single precision as a clamped rational function: within 4e-7 of the exact value
// and several times faster than the library call, which dominated the chunk's cost.
inline float voiceCaptureTanh(float x)
{
    constexpr float kClamp = 7.90531110763549805f;
    x = std::clamp(x, -kClamp, kClamp);
    // Both polynomials use only x squared and the sign comes from the final factor x, so the curve
    // is odd. Near zero p / q is about 0.0048935 / 0.0048935, or 1, and quiet samples pass almost
    // unchanged.
    const float x2 = x * x;
    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return std::clamp(x * p / q, -1.0f, 1.0f);
}

// Runs on miniaudio's own thread. The device is opened as mono float, so one frame is one float
// and frameCount is the number of samples.
void voiceCaptureDataCallback(ma_device* device, void* /*output*/, const void* input, ma_uint32 frameCount)
{
    if (auto* capture = static_cast<VoiceCapture*>(device->pUserData))
        capture->appendSamples(static_cast<const float*>(input), frameCount);
}

void closeVoiceCaptureContext(ma_context* context)
{
    if (!context)
        return;
    ma_context_uninit(context);
    delete context;
}

void closeVoiceCaptureDevice(ma_device* device)
{
    if (!device)
        return;
    ma_device_uninit(device);
    delete device;
}

} // namespace

void setVoiceCaptureContextHook(VoiceCaptureContextHook hook)
{
    const std::lock_guard lock(voiceCaptureHookMutex());
    voiceCaptureHookSlot() = std::move(hook);
}

int voiceCaptureBackends(ma_context* context)
{
    // The hook is copied under the lock and called after it is released, so a hook may itself call
    // setVoiceCaptureContextHook without deadlock.
    VoiceCaptureContextHook hook;
    {
        const std::lock_guard lock(voiceCaptureHookMutex());
        hook = voiceCaptureHookSlot();
    }
    if (hook)
        return hook(context);

    // A recognised name is the sole backend tried, with no fallback. An unset or unknown value
    // goes on to the platform choice below; the comparison is case-sensitive.
    const char* chosen = std::getenv("VELTRANE_VOICE_BACKEND");
    const std::string choice = chosen ? chosen : "";
    ma_backend single = ma_backend_null;
    bool haveSingle = true;
    if (choice == "dsound")
        single = ma_backend_dsound;
    else if (choice == "winmm")
        single = ma_backend_winmm;
    else if (choice == "wasapi")
        single = ma_backend_wasapi;
    else
        haveSingle = false;
    if (haveSingle)
        return ma_context_init(&single, 1, nullptr, context);
    if (isRunningUnderWine()) {
        const ma_backend wineOrder[] = {ma_backend_dsound, ma_backend_winmm};
        return ma_context_init(wineOrder, 2, nullptr, context);
    }
    return ma_context_init(nullptr, 0, nullptr, context);
}

VoiceCapture::VoiceCapture(QObject* parent) : QObject(parent) {}

// stop may leave a teardown thread that still uses this object, and destroying a joinable
// std::thread ends the program, so it is joined here.
VoiceCapture::~VoiceCapture()
{
    stop();
    joinTeardown();
    std::vector<float>().swap(pending);
}

void VoiceCapture::joinTeardown()
{
    if (teardownThread.joinable())
        teardownThread.join();
}

bool VoiceCapture::start()
{
    if (running.load())
        return true;
    // An earlier background close may still be emitting pending, so it has to end before the
    // buffers are reset.
    joinTeardown();
    pending.clear();
    levelSumSquares = 0.0;
    levelSampleCount = 0;
    gain = 1.0f;

    auto* newContext = new ma_context;
    if (voiceCaptureBackends(newContext) != MA_SUCCESS) {
        delete newContext;
        emit error(QString::fromLatin1(kCaptureBackendFailedText));
        return false;
    }

    const QString wanted = settingValue(QLatin1String(kVoiceInputDeviceKey)).toString();
    ma_device_id chosenId{};
    bool haveChosen = false;
    if (!wanted.isEmpty() && wanted != QLatin1String(kVoiceSystemDefaultDevice)) {
        ma_device_info* captureInfos = nullptr;
        ma_uint32 captureCount = 0;
        // The list belongs to the context and is not freed here; the id is copied out of it. If
        // two microphones share a name, the first one is taken.
        if (ma_context_get_devices(newContext, nullptr, nullptr, &captureInfos, &captureCount) == MA_SUCCESS) {
            for (ma_uint32 i = 0; i < captureCount; ++i) {
                if (voiceCaptureDeviceName(captureInfos[i]) == wanted) {
                    chosenId = captureInfos[i].id;
                    haveChosen = true;
                    break;
                }
            }
        }
        if (!haveChosen)
            logFormat(LogLevel::Info, "VoiceCapture: chosen mic '{}' not found - using default", wanted.toStdString());
    }

    ma_device_config config = ma_device_config_init(ma_device_type_capture);
    config.capture.format = ma_format_f32;
    config.capture.channels = 1;
    config.capture.pDeviceID = haveChosen ? &chosenId : nullptr;
    config.sampleRate = kVoiceCaptureRate;
    config.resampling.algorithm = ma_resample_algorithm_linear;
    config.resampling.linear.lpfOrder = kVoiceCaptureLpfOrder;
    config.dataCallback = voiceCaptureDataCallback;
    config.pUserData = this;

    auto* newDevice = new ma_device;
    if (ma_device_init(newContext, &config, newDevice) != MA_SUCCESS) {
        delete newDevice;
        closeVoiceCaptureContext(newContext);
        emit error(QString::fromLatin1(kCaptureNoMicrophoneText));
        return false;
    }
    // The callback reads running: it is set before the device starts so the first period
    // counts, and cleared again when starting fails.
    running.store(true);
    if (ma_device_start(newDevice) != MA_SUCCESS) {
        running.store(false);
        closeVoiceCaptureDevice(newDevice);
        closeVoiceCaptureContext(newContext);
        emit error(QString::fromLatin1(kCaptureStartFailedText));
        return false;
    }
    context = newContext;
    device = newDevice;

    const char* backendName = ma_get_backend_name(newContext->backend);
    const ma_uint32 nativeRate = newDevice->capture.internalSampleRate;
    logFormat(LogLevel::Info,
              "VoiceCapture: started backend '{}' | device native {} Hz / {} / {}ch -> {} Hz f32 mono ({}, lpfOrder={})",
              std::string(backendName && *backendName ? backendName : "Unknown"), nativeRate,
              std::string(ma_get_format_name(newDevice->capture.internalFormat)),
              newDevice->capture.internalChannels, kVoiceCaptureRate,
              std::string(nativeRate == ma_uint32(kVoiceCaptureRate) ? "no resample" : "resampling w/ HQ anti-alias"),
              kVoiceCaptureLpfOrder);
    return true;
}

void VoiceCapture::stop()
{
    joinTeardown();
    // Taking the handles out of the members first leaves a second stop nothing to close: it finds
    // null, which both close functions accept.
    ma_device* closing = device;
    ma_context* closingContext = context;
    device = nullptr;
    context = nullptr;
    // From here on the callback drops what it gets, so samples arriving during the close are not
    // recorded.
    running.store(false);
    if (closing) {
        if (isRunningUnderWine()) {
            // Closing a device under Wine can block for seconds; the final chunk follows it.
            levelSumSquares = 0.0;
            levelSampleCount = 0;
            teardownThread = std::thread([this, closing, closingContext] {
                closeVoiceCaptureDevice(closing);
                // The device is already closed, so no callback can add to pending while its last,
                // possibly short, chunk goes out.
                if (!pending.empty())
                    emitChunk(pending);
                pending.clear();
                closeVoiceCaptureContext(closingContext);
            });
            return;
        }
        // Uninitialising waits for the capture thread, so pending is ours afterwards.
        closeVoiceCaptureDevice(closing);
        if (!pending.empty())
            emitChunk(pending);
        pending.clear();
        levelSumSquares = 0.0;
        levelSampleCount = 0;
    }
    closeVoiceCaptureContext(closingContext);
}

void VoiceCapture::appendSamples(const float* samples, unsigned count)
{
    if (!samples || count == 0 || !running.load())
        return;
    // A whole period is added before the size test, so a chunk holds at least kVoiceChunkSamples
    // and can run over.
    pending.insert(pending.end(), samples, samples + count);
    for (unsigned i = 0; i < count; ++i)
        levelSumSquares += double(samples[i]) * double(samples[i]);
    levelSampleCount += count;
    if (pending.size() < std::size_t(kVoiceChunkSamples))
        return;
    // The level sums cover exactly the pending samples, so the chunk's rms reuses them.
    const double chunkSumSquares = levelSumSquares;
    if (levelSampleCount != 0) {
        const double rms = std::sqrt(levelSumSquares / double(levelSampleCount));
        // The meter shows six times the rms, capped at 1: an rms of 0.1 reads 0.6, and from about
        // 0.167 up it is full.
        emit level(float(std::min(6.0 * rms, 1.0)));
        levelSumSquares = 0.0;
        levelSampleCount = 0;
    }
    emitChunkOf(pending, chunkSumSquares);
    pending.clear();
}

void VoiceCapture::emitChunk(const std::vector<float>& samples)
{
    // Sums afresh because stop has already zeroed the running level sums when it closes under
    // Wine.
    double sumSquares = 0.0;
    for (float sample : samples)
        sumSquares += double(sample) * double(sample);
    emitChunkOf(samples, sumSquares);
}

void VoiceCapture::emitChunkOf(const std::vector<float>& samples, double sumSquares)
{
    if (samples.empty())
        return;
    const double rms = std::sqrt(sumSquares / double(samples.size()));
    // The gain aims at an rms of 0.22 and moves 15 percent of the way per chunk: at rms 0.11 the
    // target is 2, so a gain of 1 becomes 1.15. At or below 0.05 it drifts back to 1 instead, so
    // near-silence is not raised.
    if (rms > 0.05) {
        const float target = float(std::clamp(0.22 / rms, 1.0, 4.0));
        gain = gain + (target - gain) * 0.15f;
    } else {
        gain = gain + (1.0f - gain) * 0.05f;
    }
    QByteArray out(qsizetype(samples.size() * sizeof(float)), Qt::Uninitialized);
    auto* values = reinterpret_cast<float*>(out.data());
    // The soft limit bends loud samples instead of cutting them: 0.5 at gain 2 comes out near
    // 0.76.
    for (std::size_t i = 0; i < samples.size(); ++i)
        values[i] = voiceCaptureTanh(samples[i] * gain);
    emit pcmChunk(out);
}

QList<VoiceInputDevice> VoiceCapture::inputDeviceNames()
{
    QList<VoiceInputDevice> devices;
    // A temporary context built with the same backend choice as start, so the names listed come
    // from the devices start searches. If it cannot be opened the list is empty.
    ma_context probe;
    if (voiceCaptureBackends(&probe) != MA_SUCCESS)
        return devices;
    ma_device_info* captureInfos = nullptr;
    ma_uint32 captureCount = 0;
    if (ma_context_get_devices(&probe, nullptr, nullptr, &captureInfos, &captureCount) == MA_SUCCESS) {
        for (ma_uint32 i = 0; i < captureCount; ++i) {
            QString name = voiceCaptureDeviceName(captureInfos[i]);
            if (name.isEmpty())
                name = QString::fromLatin1(kCaptureUnnamedDevice);
            devices.append({name, name, captureInfos[i].isDefault != 0});
        }
    }
    ma_context_uninit(&probe);
    return devices;
}

} // namespace veltrane
