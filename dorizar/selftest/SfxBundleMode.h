#pragma once

// VELTRANE_SFXBUNDLE: the sound engine's headless guard, and every trade and alert cue
// resolving to the ship palette file and source the shipped cue set promises.

#include <QString>

#include <cstdio>

namespace veltrane {

class SoundEngine;

struct SoundSourceVerdict {
    bool passed = false;
    QString label; // as given when it passed, else with the source word and the path
};

// Passes when the event's cue comes from the ship palette and names an existing file.
SoundSourceVerdict describeSoundSource(SoundEngine& engine, int event, const QString& label);

// Runs quiet in a throw-away settings store; the selector's value (neither empty nor "1")
// names a file that receives the report's lines. Returns the failure count.
int runSfxBundleMode(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
