// The entry of the clip encoder's module (FFmpeg), looked up by createClipEncoder on first
// use. The caller owns the encoder it returns; null when the file cannot be set up, with
// the reason in `error` when given.
#pragma once

#include "replay/ClipEncoder.h"

namespace veltrane {

inline constexpr char kClipEncoderEntry[] = "veltrane_open_clip_encoder";
using ClipEncoderEntry = ClipEncoder* (*)(const ClipEncoderOptions* options, QString* error);

} // namespace veltrane
