#pragma once

// VELTRANE_SYMSEARCHTEST: the ranked search of the built-in symbol catalogue and its
// display names. VELTRANE_AUDIOWIRE: the sound files the terminal expects beside the
// program are there, and the sound engine stays silent in a headless run.

#include <QString>

#include <cstdio>

namespace veltrane {

// Each returns its failure count.
int runSymbolSearchTestMode(std::FILE* out = stderr);
// A selector value other than empty or "1" names the report file.
int runAudioWireMode(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
