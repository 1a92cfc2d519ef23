// A miniaudio custom backend that plays a buffer into the capture path at a chosen native
// period, rate and channel count, lists the devices it is given and fails where told.
// Installed through the voice capture's context hook; one script at a time.
#pragma once

#include "voice/VoiceCapture.h"

#include <miniaudio.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace veltrane::testing_support {

struct ScriptedCaptureDevice {
    std::string name;
    bool isDefault = false;
};

// The test fills in the plain fields before a capture starts; the callbacks below read them
// unguarded. The atomics go the other way: the device thread and the capture code write them while
// the test watches.
struct ScriptedCaptureScript {
    std::vector<ScriptedCaptureDevice> devices{{"Scripted Mic", true}};
    ma_uint32 nativeRate = 16000;
    ma_uint32 nativeChannels = 1;
    ma_uint32 periodFrames = 480;
    // Its frame count is the size divided by nativeChannels, so 1600 floats at 2 channels are 800
    // frames. nativeChannels must not be zero, and samples short of a whole frame at the end are
    // not played.
    std::vector<float> buffer;  // interleaved frames at the native rate
    bool failContext = false;
    bool failDeviceInit = false;
    bool failDeviceStart = false;

    std::atomic<bool> delivered{false};
    std::atomic<int> enumerations{0};
    std::atomic<int> deviceInits{0};
    // Stays -2 until a device init gets past failDeviceInit, which tells "nothing opened" from
    // "default opened".
    std::atomic<int> openedDevice{-2};  // -1: the default device, else the listed index
};

inline std::atomic<ScriptedCaptureScript*>& scriptedCaptureCurrent()
{
    static std::atomic<ScriptedCaptureScript*> current{nullptr};
    return current;
}

inline ma_result scriptedCaptureEnumerate(ma_context* context, ma_enum_devices_callback_proc callback, void* userData)
{
    ScriptedCaptureScript* script = scriptedCaptureCurrent().load();
    ++script->enumerations;
    for (std::size_t i = 0; i < script->devices.size(); ++i) {
        ma_device_info info{};
        // The list index serves as the device id; it comes back in the device info and device init
        // callbacks, which is how openedDevice can name the entry chosen.
        info.id.custom.i = int(i);
        std::strncpy(info.name, script->devices[i].name.c_str(), sizeof(info.name) - 1);
        info.isDefault = script->devices[i].isDefault ? MA_TRUE : MA_FALSE;
        if (!callback(context, ma_device_type_capture, &info, userData))
            break;
    }
    return MA_SUCCESS;
}

inline ma_result scriptedCaptureDeviceInfo(ma_context*, ma_device_type, const ma_device_id* id, ma_device_info* info)
{
    ScriptedCaptureScript* script = scriptedCaptureCurrent().load();
    *info = ma_device_info{};
    // No id means the first listed device here, whichever entry has isDefault set. An index
    // outside the list still succeeds, with an empty name.
    const int index = id ? id->custom.i : 0;
    if (index >= 0 && std::size_t(index) < script->devices.size())
        std::strncpy(info->name, script->devices[std::size_t(index)].name.c_str(), sizeof(info->name) - 1);
    info->nativeDataFormatCount = 1;
    info->nativeDataFormats[0].format = ma_format_f32;
    info->nativeDataFormats[0].channels = script->nativeChannels;
    info->nativeDataFormats[0].sampleRate = script->nativeRate;
    return MA_SUCCESS;
}

inline ma_result scriptedCaptureDeviceInit(ma_device*, const ma_device_config*, ma_device_descriptor*,
                                           ma_device_descriptor* capture)
{
    ScriptedCaptureScript* script = scriptedCaptureCurrent().load();
    // Counted before the scripted refusal, so failed attempts show up in deviceInits too.
    ++script->deviceInits;
    if (script->failDeviceInit)
        return MA_NO_DEVICE;
    script->openedDevice = capture->pDeviceID ? capture->pDeviceID->custom.i : -1;
    // The descriptor carries the request in and the device's real format out. Writing the script's
    // values here makes miniaudio convert from them to whatever the capture asked for.
    capture->format = ma_format_f32;
    capture->channels = script->nativeChannels;
    capture->sampleRate = script->nativeRate;
    ma_channel_map_init_standard(ma_standard_channel_map_default, capture->channelMap, MA_MAX_CHANNELS,
                                 script->nativeChannels);
    capture->periodSizeInFrames = script->periodFrames;
    capture->periodCount = 2;
    return MA_SUCCESS;
}

inline ma_result scriptedCaptureDeviceStart(ma_device*)
{
    return scriptedCaptureCurrent().load()->failDeviceStart ? MA_ERROR : MA_SUCCESS;
}

// Enough for stop and wakeup, because the data loop checks the device state itself and never
// blocks for longer than a 1 ms sleep.
inline ma_result scriptedCaptureNothing(ma_device*)
{
    return MA_SUCCESS;
}

// Plays the buffer period by period, then idles until the device is stopped.
inline ma_result scriptedCaptureDataLoop(ma_device* device)
{
    ScriptedCaptureScript* script = scriptedCaptureCurrent().load();
    const std::size_t channels = script->nativeChannels;
    const std::size_t frames = script->buffer.size() / channels;
    // Local to this call, so a device started again plays the buffer from its beginning; delivered
    // keeps its value from the earlier run.
    std::size_t position = 0;
    while (ma_device_get_state(device) == ma_device_state_started) {
        if (position < frames) {
            // The last period may be short: 1000 frames at a period of 480 go out as 480, 480 and
            // 40.
            const std::size_t count = std::min<std::size_t>(script->periodFrames, frames - position);
            ma_device_handle_backend_data_callback(device, nullptr, script->buffer.data() + position * channels,
                                                   ma_uint32(count));
            position += count;
            if (position == frames)
                script->delivered = true;
        } else {
            // Reached without a delivery when the buffer holds no frames, so a test waiting on
            // delivered still gets its answer.
            script->delivered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return MA_SUCCESS;
}

inline ma_result scriptedCaptureContextInit(ma_context*, const ma_context_config*, ma_backend_callbacks* callbacks)
{
    callbacks->onContextUninit = [](ma_context*) { return MA_SUCCESS; };
    callbacks->onContextEnumerateDevices = scriptedCaptureEnumerate;
    callbacks->onContextGetDeviceInfo = scriptedCaptureDeviceInfo;
    callbacks->onDeviceInit = scriptedCaptureDeviceInit;
    callbacks->onDeviceUninit = scriptedCaptureNothing;
    callbacks->onDeviceStart = scriptedCaptureDeviceStart;
    callbacks->onDeviceStop = scriptedCaptureNothing;
    callbacks->onDeviceDataLoop = scriptedCaptureDataLoop;
    callbacks->onDeviceDataLoopWakeup = scriptedCaptureNothing;
    return MA_SUCCESS;
}

// Puts the script in place of the real backends for its lifetime.
class ScopedScriptedCapture {
public:
    explicit ScopedScriptedCapture(ScriptedCaptureScript& script)
    {
        // Set before the hook, which dereferences this pointer as soon as a context is made.
        scriptedCaptureCurrent() = &script;
        setVoiceCaptureContextHook([](ma_context* context) -> int {
            if (scriptedCaptureCurrent().load()->failContext)
                return MA_ERROR;
            ma_context_config config = ma_context_config_init();
            config.custom.onContextInit = scriptedCaptureContextInit;
            // With the custom backend as the sole candidate, miniaudio cannot fall back to the
            // machine's real audio devices.
            const ma_backend backends[] = {ma_backend_custom};
            return ma_context_init(backends, 1, &config, context);
        });
    }
    // Captures must be closed before the scope ends: the callbacks use the script through the
    // pointer cleared here, and a running data loop keeps reading the script itself.
    ~ScopedScriptedCapture()
    {
        setVoiceCaptureContextHook({});
        scriptedCaptureCurrent() = nullptr;
    }
    ScopedScriptedCapture(const ScopedScriptedCapture&) = delete;
    ScopedScriptedCapture& operator=(const ScopedScriptedCapture&) = delete;
};

} // namespace veltrane::testing_support
