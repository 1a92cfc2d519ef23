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
// The same checks with the engine reading its cues from another folder for the length of the
// run (empty: its own, beside the program): a folder without a promised cue, or with one that
// is not what it should be, fails the checks of that cue.
int runSfxBundleMode(const QString& selectorValue, const QString& audioFolder, std::FILE* out = stderr);

} // namespace veltrane
