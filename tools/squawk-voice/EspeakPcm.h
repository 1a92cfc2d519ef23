// Speech from the espeak-ng library as mono 16-bit samples, synthesised in this process
// (synchronous mode: no audio device is opened).
#pragma once

#include <espeak-ng/speak_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::squawkvoice {

class EspeakPcm {
public:
    // False when the library or the voice cannot be loaded.
    bool open(const std::string& voice)
    {
        rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate_ <= 0)
            return false;
        espeak_SetSynthCallback(&EspeakPcm::collect);
        return espeak_SetVoiceByName(voice.c_str()) == EE_OK;
    }
    int sampleRate() const { return rate_; }

    // words per minute: espeak's own scale (80..450)
    std::vector<int16_t> say(const std::string& utf8, int wordsPerMinute)
    {
        std::vector<int16_t> pcm;
        espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
        espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &pcm);
        return pcm;
    }

private:
    static int collect(short* wav, int samples, espeak_EVENT* events)
    {
        auto* out = events ? static_cast<std::vector<int16_t>*>(events->user_data) : nullptr;
        if (out && wav && samples > 0)
            out->insert(out->end(), wav, wav + samples);
        return 0;
    }

    int rate_ = 0;
};

} // namespace veltrane::squawkvoice
