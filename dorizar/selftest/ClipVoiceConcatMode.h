#pragma once

// The branded clip voice's self-test: trimming, splicing a price into one breath, sample
// lines mapped to their clip keys, every family of spoken lines covered by clips, headless
// speech, and the boot welcome rotation with the weekend and halt rules that pick it.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <vector>

namespace veltrane {

// Little-endian 16-bit mono PCM WAV bytes; each sample clamped to -1..1.
QByteArray monoWavBytes(const std::vector<float>& samples, int sampleRate);

// A value other than "1" names the file that receives every line; `wavPath`, when not
// empty, receives the spliced price. Returns the failure count.
int runVoiceConcatMode(const QString& selectorValue, const QString& wavPath, std::FILE* out = stderr);

} // namespace veltrane
