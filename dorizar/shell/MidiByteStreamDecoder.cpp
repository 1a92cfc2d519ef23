#include "shell/MidiByteStreamDecoder.h"

namespace veltrane {

namespace {

int midiChannelMessageDataBytes(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

int midiSystemCommonDataBytes(uint8_t status)
{
    switch (status) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 1;
    case 0xF2: // song position
        return 2;
    default:
        return 0;
    }
}

} // namespace

void MidiByteStreamDecoder::reset()
{
    *this = MidiByteStreamDecoder();
}

void MidiByteStreamDecoder::feed(const uint8_t* bytes, size_t count, const Deliver& deliver)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (byte >= 0xF8)
            continue; // real-time: interleaves without disturbing the message around it
        if (byte & 0x80) {
            dataCount_ = 0;
            if (byte < 0xF0) {
                runningStatus_ = byte;
                dataNeeded_ = midiChannelMessageDataBytes(byte);
                inSysex_ = false;
                systemBytesToSkip_ = 0;
                continue;
            }
            // System messages end running status and are not the deck's concern.
            runningStatus_ = 0;
            inSysex_ = byte == 0xF0;
            systemBytesToSkip_ = midiSystemCommonDataBytes(byte);
            continue;
        }
        if (inSysex_)
            continue;
        if (systemBytesToSkip_ > 0) {
            --systemBytesToSkip_;
            continue;
        }
        if (runningStatus_ == 0)
            continue; // stray data with no status to belong to
        data_[dataCount_++] = byte;
        if (dataCount_ < dataNeeded_)
            continue;
        deliver(runningStatus_, data_[0], dataNeeded_ == 2 ? data_[1] : uint8_t(0));
        dataCount_ = 0;
    }
}

} // namespace veltrane
