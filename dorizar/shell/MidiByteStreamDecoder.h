#pragma once

// Turns a MIDI byte stream into complete channel messages: running status is resolved,
// system-exclusive blocks and other system messages are skipped, real-time bytes may
// stand anywhere, and a message cut short by a new status byte is dropped.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace veltrane {

class MidiByteStreamDecoder {
public:
    // status with its channel, data1, data2 (0 for one-byte messages)
    using Deliver = std::function<void(uint8_t status, uint8_t data1, uint8_t data2)>;

    void feed(const uint8_t* bytes, size_t count, const Deliver& deliver);
    // Forgets running status and any partial message, as after a reopen.
    void reset();

private:
    uint8_t runningStatus_ = 0; // 0: none
    uint8_t data_[2] = {0, 0};
    int dataCount_ = 0;
    int dataNeeded_ = 0;
    bool inSysex_ = false;
    // Data bytes of a system common message still to be skipped.
    int systemBytesToSkip_ = 0;
};

} // namespace veltrane
