// The FFmpeg encoder behind createClipEncoder, in a module of its own: FFmpeg and the
// hundred libraries it links are loaded the first time a clip is written, not by every
// start of the terminal.

#include "replay/ClipEncoder.h"
#include "replay/ClipEncoderModule.h"

#include <QFile>

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace veltrane {

namespace {

// Step names of the error texts; callers and users read them.
constexpr char kClipStepWriter[] = "Creating the MP4 writer";
constexpr char kClipStepVideoStream[] = "Setting up the H.264 stream";
constexpr char kClipStepVideoInput[] = "Setting up the video input";
constexpr char kClipStepAudioStream[] = "Setting up the AAC stream";
constexpr char kClipStepAudioInput[] = "Setting up the audio input";
constexpr char kClipStepBegin[] = "BeginWriting";
constexpr char kClipStepFrame[] = "Writing a frame";
constexpr char kClipStepAudio[] = "Writing audio";
constexpr char kClipStepFinish[] = "Finishing the MP4";

constexpr int64_t kClipAudioBitRate = 128000;
// Fast enough for live filming at 720p; the bitrate, not the preset, sets the quality.
constexpr char kClipX264Preset[] = "veryfast";

// The code is shown as its unsigned 32-bit pattern, so a negative FFmpeg error such as -22 reads
// 0xffffffea.
QString clipErrorText(const char* step, int code)
{
    return QStringLiteral("%1 failed (0x%2)").arg(QLatin1String(step),
                                                  QString::number(quint32(code), 16).rightJustified(8, QLatin1Char('0')));
}

// Owns every FFmpeg object of one clip. `open` builds the container, streams and codecs,
// `writeFrame` feeds audio and then one picture, and `finish` empties the codecs and closes the
// file. Packets from both codecs pass through `drain` into the same container.
class FfClipEncoder final : public ClipEncoder {
public:
    ~FfClipEncoder() override { release(); }

    bool open(const ClipEncoderOptions& options);
    bool writeFrame(const QImage& frame) override;
    bool finish() override;

private:
    // Returns false so that a failing step can record its text and leave in one statement.
    bool fail(const char* step, int code)
    {
        errorText = clipErrorText(step, code);
        return false;
    }
    bool openVideo();
    bool openAudio();
    bool writeAudio(int64_t target, bool last);
    bool drain(AVCodecContext* codec, AVStream* stream, const char* step);
    // Number of audio samples that last as long as the given video frames, rounded down: 45 frames
    // at 30 fps and 48000 Hz give 72000.
    int64_t audioCap(int64_t frames) const { return frames * options_.sampleRate / options_.fps; }
    void release();

    ClipEncoderOptions options_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVFrame* videoFrame_ = nullptr;
    AVFrame* audioFrame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    // True only from a written container header until `finish` or `release`; without it no frame
    // is accepted and no trailer is attempted.
    bool writing_ = false;
    // Doubles as the next picture's timestamp, since the video time base is one frame.
    int64_t framesWritten_ = 0;
    // Doubles as the next audio frame's timestamp, since the audio time base is one sample.
    int64_t samplesWritten_ = 0;
};

// On failure the objects built so far stay in the members until `release` runs, from the
// destructor or the next `open`.
bool FfClipEncoder::open(const ClipEncoderOptions& options)
{
    options_ = options;
    release();
    if (options_.path.isEmpty())
        return fail(kClipStepWriter, AVERROR(EINVAL));
    QFile::remove(options_.path);
    const QByteArray path = options_.path.toUtf8();
    int ret = avformat_alloc_output_context2(&format_, nullptr, "mp4", path.constData());
    if (ret < 0 || !format_)
        return fail(kClipStepWriter, ret < 0 ? ret : AVERROR(ENOMEM));
    ret = avio_open(&format_->pb, path.constData(), AVIO_FLAG_WRITE);
    if (ret < 0)
        return fail(kClipStepWriter, ret);
    // Both streams must exist with their codec parameters filled in before the header is written,
    // because the header describes them.
    if (!openVideo() || (options_.withAudio && !openAudio()))
        return false;
    packet_ = av_packet_alloc();
    if (!packet_)
        return fail(kClipStepBegin, AVERROR(ENOMEM));
    // The muxer may replace the streams' time bases here, which is why `drain` converts every
    // packet's timestamps instead of assuming the bases set earlier.
    ret = avformat_write_header(format_, nullptr);
    if (ret < 0)
        return fail(kClipStepBegin, ret);
    writing_ = true;
    return true;
}

bool FfClipEncoder::openVideo()
{
    if (options_.width <= 0 || options_.height <= 0 || options_.fps <= 0 || options_.videoKbps <= 0)
        return fail(kClipStepVideoStream, AVERROR(EINVAL));
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return fail(kClipStepVideoStream, AVERROR_ENCODER_NOT_FOUND);
    videoStream_ = avformat_new_stream(format_, nullptr);
    video_ = avcodec_alloc_context3(codec);
    if (!videoStream_ || !video_)
        return fail(kClipStepVideoStream, AVERROR(ENOMEM));
    video_->width = options_.width;
    video_->height = options_.height;
    video_->time_base = AVRational{1, options_.fps};
    video_->framerate = AVRational{options_.fps, 1};
    video_->sample_aspect_ratio = AVRational{1, 1};
    // Chroma is halved in both directions, so libx264 refuses an odd width or height and the codec
    // open below fails.
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    video_->bit_rate = int64_t(options_.videoKbps) * 1000;
    // At most two seconds between keyframes, which bounds how far a player must decode after a
    // seek: 60 frames at 30 fps.
    video_->gop_size = options_.fps * 2;
    // MP4 keeps the codec's setup data in the container header rather than in the stream. The flag
    // has to be set before the codec is opened to have effect.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* settings = nullptr;
    av_dict_set(&settings, "preset", kClipX264Preset, 0);
    int ret = avcodec_open2(video_, codec, &settings);
    // Opening takes out the options it recognised and leaves the rest in the dictionary, so it is
    // freed whether or not the open succeeded.
    av_dict_free(&settings);
    if (ret < 0)
        return fail(kClipStepVideoStream, ret);
    // Copied only after the open, when the encoder has produced the setup data that the container
    // header needs.
    ret = avcodec_parameters_from_context(videoStream_->codecpar, video_);
    if (ret < 0)
        return fail(kClipStepVideoStream, ret);
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;

    videoFrame_ = av_frame_alloc();
    if (!videoFrame_)
        return fail(kClipStepVideoInput, AVERROR(ENOMEM));
    videoFrame_->format = video_->pix_fmt;
    videoFrame_->width = options_.width;
    videoFrame_->height = options_.height;
    ret = av_frame_get_buffer(videoFrame_, 0);
    if (ret < 0)
        return fail(kClipStepVideoInput, ret);
    // QImage's 32-bit RGB is one native-endian 0xffRRGGBB word per pixel, top row first.
    scaler_ = sws_getContext(options_.width, options_.height, AV_PIX_FMT_RGB32, options_.width, options_.height,
                             AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_)
        return fail(kClipStepVideoInput, AVERROR(EINVAL));
    return true;
}

bool FfClipEncoder::openAudio()
{
    if (options_.sampleRate <= 0)
        return fail(kClipStepAudioStream, AVERROR(EINVAL));
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return fail(kClipStepAudioStream, AVERROR_ENCODER_NOT_FOUND);
    audioStream_ = avformat_new_stream(format_, nullptr);
    audio_ = avcodec_alloc_context3(codec);
    if (!audioStream_ || !audio_)
        return fail(kClipStepAudioStream, AVERROR(ENOMEM));
    // Planar float: each channel has its own plane, so the single mono channel lies entirely in
    // `data[0]`, where `writeAudio` fills it.
    audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio_->sample_rate = options_.sampleRate;
    av_channel_layout_default(&audio_->ch_layout, 1);
    audio_->bit_rate = kClipAudioBitRate;
    audio_->time_base = AVRational{1, options_.sampleRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int ret = avcodec_open2(audio_, codec, nullptr);
    if (ret < 0)
        return fail(kClipStepAudioStream, ret);
    ret = avcodec_parameters_from_context(audioStream_->codecpar, audio_);
    if (ret < 0)
        return fail(kClipStepAudioStream, ret);
    audioStream_->time_base = audio_->time_base;

    audioFrame_ = av_frame_alloc();
    if (!audioFrame_)
        return fail(kClipStepAudioInput, AVERROR(ENOMEM));
    audioFrame_->format = audio_->sample_fmt;
    audioFrame_->sample_rate = audio_->sample_rate;
    // The buffer is sized for a full codec frame, the largest `writeAudio` ever puts in it. An
    // encoder that reports no fixed size gets 1024, and `writeAudio` uses the same fallback.
    audioFrame_->nb_samples = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    ret = av_channel_layout_copy(&audioFrame_->ch_layout, &audio_->ch_layout);
    if (ret >= 0)
        ret = av_frame_get_buffer(audioFrame_, 0);
    if (ret < 0)
        return fail(kClipStepAudioInput, ret);
    return true;
}

// Moves every packet the codec has ready into the container. It needs `packet_` allocated and the
// header written.
bool FfClipEncoder::drain(AVCodecContext* codec, AVStream* stream, const char* step)
{
    for (;;) {
        int ret = avcodec_receive_packet(codec, packet_);
        // Neither result is an error: the first means the codec wants more input, the second that
        // a flushed codec is empty.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return fail(step, ret);
        // Codec ticks become stream ticks: picture 3 at 30 fps lies at 0.1 s, which is 1536 in a
        // stream base of 1/15360.
        av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one can
        // be received into again.
        ret = av_interleaved_write_frame(format_, packet_);
        if (ret < 0)
            return fail(step, ret);
    }
}

// AAC takes whole frames; only the last one may be short.
bool FfClipEncoder::writeAudio(int64_t target, bool last)
{
    const int64_t frameSize = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    const auto pcmSize = int64_t(audioPcm.size());
    while (samplesWritten_ < target) {
        const int64_t count = std::min(target - samplesWritten_, frameSize);
        // A short remainder waits for a later call unless this is the last one. With 1024-sample
        // frames and a target of 1600, 1024 are written and 576 wait; at the end those 576 go out
        // as a short frame.
        if (count < frameSize && !last)
            return true;
        // The encoder may still hold a reference to the previous buffer; this gives the frame a
        // private one before it is overwritten.
        int ret = av_frame_make_writable(audioFrame_);
        if (ret < 0)
            return fail(kClipStepAudio, ret);
        audioFrame_->nb_samples = int(count);
        auto* out = reinterpret_cast<float*>(audioFrame_->data[0]);
        for (int64_t k = 0; k < count; ++k) {
            const int64_t index = samplesWritten_ + k;
            // Past the end of the supplied samples the track is filled with silence, so it still
            // reaches the target length.
            out[k] = index < pcmSize ? float(audioPcm[size_t(index)]) / 32768.0f : 0.0f;
        }
        audioFrame_->pts = samplesWritten_;
        ret = avcodec_send_frame(audio_, audioFrame_);
        if (ret < 0)
            return fail(kClipStepAudio, ret);
        if (!drain(audio_, audioStream_, kClipStepAudio))
            return false;
        samplesWritten_ += count;
    }
    return true;
}

// Sends the audio due around this picture first, then scales, converts and encodes the picture.
// Keeping the two close in time spares the interleaving muxer from queuing one stream while it
// waits for the other.
bool FfClipEncoder::writeFrame(const QImage& frame)
{
    if (!writing_)
        return false;
    if (audio_) {
        // Audio never runs past the clip's end. With a known total that is the whole clip;
        // otherwise it is the end of the picture being written, as no later one is certain.
        const int64_t cap = audioCap(options_.totalFrames >= 1 ? options_.totalFrames : framesWritten_ + 1);
        // Aims half a second past this picture's end: the first one at 30 fps and 48000 Hz aims at
        // about 25600 samples, if the cap allows it.
        const auto ahead =
            int64_t((double(framesWritten_ + 1) / options_.fps + 0.5) * options_.sampleRate);
        if (!writeAudio(std::min(cap, ahead), false))
            return false;
    }
    // A picture of another size is stretched to the clip's size without keeping its proportions.
    QImage image = frame.size() == QSize(options_.width, options_.height)
                       ? frame
                       : frame.scaled(options_.width, options_.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // These three formats share the 32-bit word layout the scaler was set up for, and the alpha
    // byte has no place in the YUV output. Others are converted first.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGB32);
    // Also catches a null input frame, which stays null through scaling and conversion, before its
    // pixels are read.
    if (image.isNull())
        return fail(kClipStepFrame, AVERROR(EINVAL));
    int ret = av_frame_make_writable(videoFrame_);
    if (ret < 0)
        return fail(kClipStepFrame, ret);
    const uint8_t* source[1] = {image.constBits()};
    const int sourceStride[1] = {int(image.bytesPerLine())};
    sws_scale(scaler_, source, sourceStride, 0, options_.height, videoFrame_->data, videoFrame_->linesize);
    videoFrame_->pts = framesWritten_;
    ret = avcodec_send_frame(video_, videoFrame_);
    if (ret < 0)
        return fail(kClipStepFrame, ret);
    if (!drain(video_, videoStream_, kClipStepFrame))
        return false;
    // Advanced only once the picture is encoded and its ready packets are written, so a failed
    // call leaves the count unchanged.
    ++framesWritten_;
    return true;
}

bool FfClipEncoder::finish()
{
    if (!writing_)
        return false;
    // Cleared first, so a second `finish` or a late `writeFrame` returns false instead of touching
    // a closed clip.
    writing_ = false;
    bool ok = true;
    // The last call lets the short remainder through, and pads with silence up to the known total
    // or to the pictures actually written.
    if (audio_)
        ok = writeAudio(audioCap(options_.totalFrames >= 1 ? options_.totalFrames : framesWritten_), true);
    // The encoders hold frames back; both are emptied before the index is written.
    const auto flush = [this](AVCodecContext* codec, AVStream* stream) {
        // A null frame tells the codec that no input follows, so `drain` then runs until the codec
        // reports its end.
        const int ret = avcodec_send_frame(codec, nullptr);
        return ret < 0 ? fail(kClipStepFinish, ret) : drain(codec, stream, kClipStepFinish);
    };
    // Stops at the first failure, so its error text is the one kept and no trailer is written.
    ok = ok && flush(video_, videoStream_) && (!audio_ || flush(audio_, audioStream_));
    if (ok) {
        int ret = av_write_trailer(format_);
        // Closing pushes out buffered bytes and can fail on its own, so its result counts too. It
        // also nulls the handle, which keeps `release` from closing it twice.
        if (ret >= 0)
            ret = avio_closep(&format_->pb);
        if (ret < 0)
            ok = fail(kClipStepFinish, ret);
    }
    release();
    return ok;
}

// Works from any stage of a partly completed `open`, since FFmpeg's free functions accept null
// pointers. The output handle is closed before its context is freed because freeing the context
// does not close it. The streams belong to that context, so their pointers are only cleared.
void FfClipEncoder::release()
{
    writing_ = false;
    if (format_) {
        if (format_->pb)
            avio_closep(&format_->pb);
        avformat_free_context(format_);
        format_ = nullptr;
    }
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_frame_free(&videoFrame_);
    av_frame_free(&audioFrame_);
    av_packet_free(&packet_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    videoStream_ = nullptr;
    audioStream_ = nullptr;
}

} // namespace

} // namespace veltrane

// Returns an encoder already open for writing, which the caller then owns, or null with the reason
// in `error` when that is given. `options` must not be null.
extern "C" Q_DECL_EXPORT veltrane::ClipEncoder* veltrane_open_clip_encoder(const veltrane::ClipEncoderOptions* options,
                                                                          QString* error)
{
    using namespace veltrane;
    // The encoders' progress chatter would go to the terminal's stderr; errors still do.
    static std::once_flag quiet;
    // The log level is global to the loaded FFmpeg library, so setting it once covers later
    // encoders as well.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    auto encoder = std::make_unique<FfClipEncoder>();
    if (!encoder->open(*options)) {
        if (error)
            *error = encoder->errorText;
        return nullptr;
    }
    return encoder.release();
}
