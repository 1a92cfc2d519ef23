// Writes the engine-room bed the terminal ships beside the program: twelve seconds of a
// low, slowly breathing machine hum as a 48 kHz stereo MP3 that loops without a seam
// (every partial completes whole cycles in the length). Run by the build.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 12;
// 576,000 samples: exactly 500 MP3 frames of 1,152.
constexpr int kSamples = kRate * kSeconds;

// Hum partials in Hz with their levels; each completes whole cycles in twelve seconds.
struct Partial {
    double hz;
    double level;
};
// Changing the length can break the loop: 412.5 Hz makes 4,950 cycles in 12 seconds but 4,537.5 in
// 11. The levels add up to 0.572, so the sum cannot clip.
constexpr Partial kPartials[] = {{50.0, 0.30}, {100.0, 0.16}, {150.0, 0.07}, {200.0, 0.03}, {412.5, 0.012}};

float humSample(int i, int channel)
{
    const double t = double(i) / kRate;
    // Breathes three times per loop; the right side a quarter breath behind.
    const double breath = 0.8 + 0.2 * std::sin(2.0 * std::numbers::pi * (0.25 * t - 0.25 * channel));
    double value = 0.0;
    for (const Partial& p : kPartials)
        value += p.level * std::sin(2.0 * std::numbers::pi * p.hz * t + channel * 0.3);
    // breath lies between 0.6 and 1.0, so it only lowers the sum.
    return float(value * breath);
}

// Moves each packet the encoder has ready into the file. One frame may yield no packet or several,
// hence the loop. EAGAIN (wants another frame) and EOF (fully flushed) both count as success.
bool drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet)
{
    for (;;) {
        const int got = avcodec_receive_packet(codec, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        // The encoder counts in 1/48,000 s, but the muxer may have picked another time base while
        // writing the header.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0)
            return false;
    }
}

int fail(const char* what)
{
    std::fprintf(stderr, "engine-room bed: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: veltrane_sound_assets <engineroom.mp3>");
    const std::string path = argv[1];
    // Written under a temporary name and renamed at the end, so a failed run does not leave a
    // half-written file under the real name.
    const std::string partial = path + ".part";
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MP3);
    if (!encoder)
        return fail("no MP3 encoder in this FFmpeg");
    AVFormatContext* format = nullptr;
    // The format is named outright because the ".part" ending does not tell FFmpeg which muxer to
    // use.
    if (avformat_alloc_output_context2(&format, nullptr, "mp3", partial.c_str()) < 0)
        return fail("no MP3 muxer");
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    codec->sample_rate = kRate;
    av_channel_layout_default(&codec->ch_layout, 2);
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->bit_rate = 128000;
    codec->time_base = AVRational{1, kRate};
    if (!stream || avcodec_open2(codec, encoder, nullptr) < 0)
        return fail("the encoder does not open");
    // Copied after the open, which fills in parameters the encoder settles for itself.
    avcodec_parameters_from_context(stream->codecpar, codec);
    stream->time_base = codec->time_base;
    if (avio_open(&format->pb, partial.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(format, nullptr) < 0)
        return fail("the file does not open");

    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    frame->format = codec->sample_fmt;
    // frame_size is known only once the encoder is open.
    frame->nb_samples = codec->frame_size;
    av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    if (av_frame_get_buffer(frame, 0) < 0)
        return fail("no frame buffer");
    bool ok = true;
    for (int start = 0; ok && start < kSamples; start += codec->frame_size) {
        // The encoder may still hold the last frame's buffer; this gives the frame its own copy
        // before it is overwritten.
        av_frame_make_writable(frame);
        for (int channel = 0; channel < 2; ++channel) {
            auto* out = reinterpret_cast<float*>(frame->data[channel]);
            for (int i = 0; i < codec->frame_size; ++i)
                out[i] = humSample(start + i, channel);
        }
        // Timestamps count samples, so the frames start at 0, 1,152, 2,304 and so on.
        frame->pts = start;
        ok = avcodec_send_frame(codec, frame) >= 0 && drain(codec, format, stream, packet);
    }
    // A null frame tells the encoder that the input is over, and drain then collects the packets
    // it held back. This must come before the trailer.
    ok = ok && avcodec_send_frame(codec, nullptr) >= 0 && drain(codec, format, stream, packet);
    ok = ok && av_write_trailer(format) >= 0;
    // Closing writes out buffered bytes, so it comes before the rename.
    avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    if (!ok || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return fail("writing failed");
    }
    return 0;
}
