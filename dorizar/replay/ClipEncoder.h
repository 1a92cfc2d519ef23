// Writes a clip: H.264 video from window grabs and, when asked, a mono AAC track, into an
// MP4 file. Runs on the caller's thread.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {

struct ClipEncoderOptions {
    QString path;  // an existing file there is deleted when the encoder opens
    int width = 0;
    int height = 0;
    int fps = 30;
    bool withAudio = false;
    int sampleRate = 48000;  // mono, 16-bit
    int videoKbps = 8000;
    int totalFrames = 0;  // 0: not given
};
// The self-tests' name for the encoder's settings.
using ClipEncoderSettings = ClipEncoderOptions;

// Open, fill `audioPcm` (with audio), `writeFrame` per frame, `finish`, destroy. A failed
// write or finish leaves a partial file for the caller to delete after destroying it.
class ClipEncoder {
public:
    virtual ~ClipEncoder() = default;
    // Scaled to the options' size when it differs.
    virtual bool writeFrame(const QImage& frame) = 0;
    // Writes the rest of the audio and closes the file; the writer is gone afterwards.
    virtual bool finish() = 0;

    // "<step> failed (0x<code>)" of the last failure.
    QString errorText;
    // The whole audio track, filled before the first frame; silence past its end.
    std::vector<int16_t> audioPcm;
    void setAudio(std::vector<int16_t> pcm) { audioPcm = std::move(pcm); }
};

// Loads the encoder's module on a worker, once per process, so that the first clip's open
// finds it loaded. Any thread.
void preloadClipEncoder();

// Null when the file cannot be set up; the reason goes to `error` when given. Loads the
// module the first time: call it on a worker.
std::unique_ptr<ClipEncoder> createClipEncoder(const ClipEncoderOptions& options, QString* error);

} // namespace veltrane
