#pragma once

// The platform's MIDI inputs, as the deck needs them: devices addressed by ids 0 to
// count - 1, each with a product name, opened one at a time. An open input hands every
// complete short message to its sink on a thread of its own.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace veltrane {

class MidiInputDevice {
public:
    // Called on the input's own thread with a complete message (status, data1, data2).
    using Sink = std::function<void(uint8_t status, uint8_t data1, uint8_t data2)>;

    virtual ~MidiInputDevice() = default;

    virtual int deviceCount() = 0;
    // False when the device cannot be read; the caller skips its id.
    virtual bool deviceName(int id, QString* name) = 0;
    // 0 on success, else the platform's error code (positive).
    virtual int open(int id, Sink sink) = 0;
    virtual int start() = 0;
    // Always called in this order to shut an open input; each is harmless when nothing is open.
    virtual void stop() = 0;
    virtual void reset() = 0;
    virtual void close() = 0;
    // True once the open input stopped reading on an error (any thread may set it); close
    // clears it.
    virtual bool inputLost() const { return false; }
};

// The names of the inputs in id order, trimmed; unreadable or blank ones are left out.
QStringList midiInputDeviceNames(MidiInputDevice& device);

// The machine's inputs through the ALSA sequencer.
std::unique_ptr<MidiInputDevice> makeSystemMidiInputDevice();

} // namespace veltrane
