// A play hook for the cue classes that keeps every event it was handed.
#pragma once

#include "audio/LiveCues.h"

#include <vector>

namespace veltrane::testing_support {

struct CueRecorder {
    std::vector<SoundEvent> played;
    SoundCuePlayer player()
    {
        return [this](SoundEvent event) {
            played.push_back(event);
            return true;
        };
    }
};

} // namespace veltrane::testing_support
