#pragma once

// The MIDI deck's token parser and its trade-safety rules: the dead-man pad, the trade
// gate and releases. The deck's bindings go to a file in a private temporary folder, never
// to the user's deck file nor to a fixed name in the shared temporary folder.

#include <cstdio>

namespace veltrane {

// Check lines and the summary go to `out`. Returns the number of failed checks.
int midiDeckSelfTest(std::FILE* out = stderr);

} // namespace veltrane
