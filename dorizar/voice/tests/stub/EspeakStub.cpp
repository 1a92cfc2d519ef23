// A stand-in for the espeak-ng library, preloaded (LD_PRELOAD) into a test's child process:
// it plays nothing, appends each call it gets to the file VELTRANE_ESPEAK_STUB_LOG names,
// one line a call, and ends each line it is given at once through the synth callback.
#include <espeak-ng/speak_lib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex stubMutex;
t_espeak_callback* stubCallback = nullptr;

void stubLog(const std::string& line)
{
    const char* path = std::getenv("VELTRANE_ESPEAK_STUB_LOG");
    if (!path)
        return;
    const std::lock_guard<std::mutex> lock(stubMutex);
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

} // namespace

extern "C" {

int espeak_Initialize(espeak_AUDIO_OUTPUT, int, const char*, int)
{
    stubLog("initialize");
    return 22050;  // the sample rate, as the library answers a successful start
}

void espeak_SetSynthCallback(t_espeak_callback* callback)
{
    stubCallback = callback;
}

espeak_ERROR espeak_SetVoiceByName(const char* name)
{
    stubLog(std::string("voice ") + (name ? name : ""));
    return EE_OK;
}

espeak_ERROR espeak_SetParameter(espeak_PARAMETER parameter, int value, int relative)
{
    const char* name = parameter == espeakVOLUME ? "volume" : parameter == espeakRATE ? "rate" : "parameter";
    stubLog(std::string(name) + " " + std::to_string(value) + (relative ? " relative" : ""));
    return EE_OK;
}

espeak_ERROR espeak_Synth(const void* text, size_t size, unsigned int, espeak_POSITION_TYPE, unsigned int,
                          unsigned int flags, unsigned int*, void* userData)
{
    const char* chars = static_cast<const char*>(text);
    const std::size_t length = chars ? strnlen(chars, size) : 0;
    stubLog("say " + std::string(chars ? chars : "", length) + " (flags " + std::to_string(flags) + ", line "
            + std::to_string(reinterpret_cast<std::intptr_t>(userData)) + ")");
    if (stubCallback) {
        espeak_EVENT events[2] = {};
        events[0].type = espeakEVENT_MSG_TERMINATED;
        events[0].user_data = userData;
        events[1].type = espeakEVENT_LIST_TERMINATED;
        stubCallback(nullptr, 0, events);
    }
    return EE_OK;
}

espeak_ERROR espeak_Cancel(void)
{
    stubLog("cancel");
    return EE_OK;
}

int espeak_IsPlaying(void)
{
    return 0;
}

} // extern "C"
