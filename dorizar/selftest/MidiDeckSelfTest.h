#pragma once

// The MIDI deck's token parser and its trade-safety rules: the dead-man pad, the trade
// gate and releases. The deck's bindings go to a file in a private temporary folder, never
// to the user's deck file nor to a fixed name in the shared temporary folder.

#include "shell/MidiDeck.h"

#include <cstdio>
#include <functional>

namespace veltrane {

// Check lines and the summary go to `out`. Returns the number of failed checks.
int midiDeckSelfTest(std::FILE* out = stderr);
// The same checks with another token parser (parseMidiSignal's signature): one that reads a
// token otherwise fails the checks of the pads it binds.
using MidiTokenParser = std::function<MidiSignal(const QString& text, bool* ok)>;
int midiDeckSelfTest(const MidiTokenParser& parseToken, std::FILE* out = stderr);

} // namespace veltrane
