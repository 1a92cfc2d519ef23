// The speech helper the neural voice drives over its standard input and output with SQWK
// frames. This build synthesises with espeak-ng: the model folder must hold tokens.txt
// (the voice's own check) and may name an espeak-ng voice in "espeak-voice".
//
//   veltrane-squawk-helper --model-dir <folder> --threads <n>
#include "EspeakPcm.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr uint32_t kMagic = 0x4B575153;  // "SQWK"
constexpr int32_t kSpeak = 1;
constexpr int32_t kCancel = 2;
constexpr int32_t kQuit = 3;
constexpr int32_t kReady = 10;
constexpr int32_t kBegin = 11;
constexpr int32_t kPcm = 12;
constexpr int32_t kEnd = 13;
constexpr int32_t kError = 14;
constexpr uint32_t kMaxPayload = 16777216;
constexpr std::size_t kPcmChunk = 2048;
constexpr int kBaseWordsPerMinute = 175;

struct Request {
    int32_t id = 0;
    float speed = 1.0f;
    std::string text;
    uint64_t generation = 0;
};

std::mutex queueMutex;
std::condition_variable queueReady;
std::deque<Request> queue;
bool inputClosed = false;
std::atomic<uint64_t> generation{0};

bool readExact(void* into, std::size_t size)
{
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = ::read(0, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= std::size_t(got);
    }
    return true;
}

void writeAll(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(1, bytes, size);
        if (put <= 0)
            return;
        bytes += put;
        size -= std::size_t(put);
    }
}

void le32(std::vector<char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

void sendFrame(int32_t type, int32_t id, const void* payload, uint32_t length)
{
    std::vector<char> frame;
    frame.reserve(16 + length);
    le32(frame, kMagic);
    le32(frame, uint32_t(type));
    le32(frame, uint32_t(id));
    le32(frame, length);
    frame.insert(frame.end(), static_cast<const char*>(payload), static_cast<const char*>(payload) + length);
    writeAll(frame.data(), frame.size());
}

void sendError(const std::string& text)
{
    sendFrame(kError, 0, text.data(), uint32_t(text.size()));
}

uint32_t readLe32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Frames from the voice: SPEAK is queued, CANCEL drops what is queued and stops the line
// being sent, QUIT or the end of input ends the helper.
void readFrames()
{
    for (;;) {
        unsigned char header[16];
        if (!readExact(header, sizeof header) || readLe32(header) != kMagic)
            break;
        const auto type = int32_t(readLe32(header + 4));
        const auto id = int32_t(readLe32(header + 8));
        const uint32_t length = readLe32(header + 12);
        if (length > kMaxPayload)
            break;
        std::vector<unsigned char> payload(length);
        if (length > 0 && !readExact(payload.data(), length))
            break;
        if (type == kQuit)
            break;
        const std::lock_guard lock(queueMutex);
        if (type == kCancel) {
            ++generation;
            queue.clear();
        } else if (type == kSpeak && length >= 12) {
            Request request;
            request.id = id;
            std::memcpy(&request.speed, payload.data() + 4, 4);
            request.text.assign(reinterpret_cast<const char*>(payload.data()) + 12, length - 12);
            request.generation = generation;
            queue.push_back(std::move(request));
        }
        queueReady.notify_one();
    }
    const std::lock_guard lock(queueMutex);
    inputClosed = true;
    ++generation;
    queueReady.notify_one();
}

} // namespace

int main(int argc, char** argv)
{
    std::string modelDir;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--model-dir") == 0)
            modelDir = argv[i + 1];
    }
    if (modelDir.empty() || !std::ifstream(modelDir + "/tokens.txt")) {
        sendError("voice model folder has no tokens.txt: " + modelDir);
        return 1;
    }
    std::string voice = "en-us";
    if (std::ifstream named(modelDir + "/espeak-voice"); named) {
        std::string line;
        if (std::getline(named, line) && !line.empty())
            voice = line;
    }
    veltrane::squawkvoice::EspeakPcm espeak;
    if (!espeak.open(voice)) {
        sendError("espeak-ng could not load the voice " + voice);
        return 2;
    }
    const int32_t ready[2] = {espeak.sampleRate(), 1};
    sendFrame(kReady, 0, ready, sizeof ready);

    std::thread reader(readFrames);
    for (;;) {
        Request request;
        {
            std::unique_lock lock(queueMutex);
            queueReady.wait(lock, [] { return inputClosed || !queue.empty(); });
            if (inputClosed)
                break;
            request = std::move(queue.front());
            queue.pop_front();
        }
        const float speed = std::isfinite(request.speed) ? std::clamp(request.speed, 0.5f, 2.0f) : 1.0f;
        const std::vector<int16_t> pcm = espeak.say(request.text, int(kBaseWordsPerMinute * speed));
        const int32_t rate = espeak.sampleRate();
        sendFrame(kBegin, request.id, &rate, sizeof rate);
        std::vector<float> block;
        for (std::size_t at = 0; at < pcm.size() && generation == request.generation; at += kPcmChunk) {
            const std::size_t count = std::min(kPcmChunk, pcm.size() - at);
            block.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                block[i] = float(pcm[at + i]) / 32768.0f;
            sendFrame(kPcm, request.id, block.data(), uint32_t(count * sizeof(float)));
        }
        // 0 for a line said whole, 1 for one a cancel cut short.
        const int32_t status = generation == request.generation ? 0 : 1;
        sendFrame(kEnd, request.id, &status, sizeof status);
    }
    reader.join();
    return 0;
}
