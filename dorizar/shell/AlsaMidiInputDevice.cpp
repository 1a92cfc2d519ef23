// The machine's MIDI inputs through the ALSA sequencer: every readable port of another
// client is a device; opening one connects it to a port of our own and a reader thread
// turns its events back into bytes for the stream decoder.

#include "shell/MidiByteStreamDecoder.h"
#include "shell/MidiInputDevice.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace veltrane {

namespace {

constexpr char kAlsaClientName[] = "Veltrane Dorizar";
// Bounds how long stop() waits for an idle reader: the loop looks at its running flag again after
// at most about this many milliseconds.
constexpr int kAlsaPollMs = 50;
constexpr size_t kAlsaEventBytes = 512;

// A missing sequencer is an ordinary state here; ALSA's own stderr lines would repeat at
// every rescan.
void alsaMidiQuietErrors(const char*, int, const char*, int, const char*, ...) {}

struct AlsaMidiPort {
    int client = 0;
    int port = 0;
    QString name;
};

// Keeps two sequencer handles apart: one for listing, opened at the first scan and kept, and one
// for the opened input. The reader thread uses the input handle and the sink without a lock, so
// both are set before it starts and cleared after it has been joined.
class AlsaMidiInputDevice final : public MidiInputDevice {
public:
    AlsaMidiInputDevice()
    {
        // The error handler belongs to the whole process, not to one device, so a single
        // installation serves every instance.
        static std::once_flag quiet;
        std::call_once(quiet, [] { snd_lib_error_set_handler(&alsaMidiQuietErrors); });
    }

    ~AlsaMidiInputDevice() override
    {
        stop();
        close();
        if (listing_)
            snd_seq_close(listing_);
    }

    // Ids are positions in the list this call rebuilds. The name lookup and open() use the same
    // list without scanning, so an id holds until the next count.
    int deviceCount() override
    {
        rescan();
        return int(ports_.size());
    }

    bool deviceName(int id, QString* name) override
    {
        if (id < 0 || id >= int(ports_.size()))
            return false;
        *name = ports_[size_t(id)].name;
        return true;
    }

    // Returns 0 or a positive errno value; ALSA reports failures as negative codes, so they are
    // negated. The members are filled after the last step that can fail, which leaves the device
    // closed and ready for another try after an error.
    int open(int id, Sink sink) override
    {
        if (input_)
            return EBUSY;
        if (id < 0 || id >= int(ports_.size()))
            return ENODEV;
        snd_seq_t* seq = nullptr;
        // Non-blocking mode lets the reader empty the queue and get an error when nothing is left,
        // instead of hanging in a read where it could not see a stop.
        int rc = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
        if (rc < 0)
            return -rc;
        snd_seq_set_client_name(seq, kAlsaClientName);
        // Capabilities are named from the other client's side: our input port is one that others
        // may write to and subscribe to.
        const int port = snd_seq_create_simple_port(seq, "deck input",
                                                    SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0) {
            snd_seq_close(seq);
            return -port;
        }
        const AlsaMidiPort& source = ports_[size_t(id)];
        rc = snd_seq_connect_from(seq, port, source.client, source.port);
        if (rc < 0) {
            snd_seq_close(seq);
            return -rc;
        }
        input_ = seq;
        inputPort_ = port;
        // Copied because the reference points into the list, which the next scan clears, while
        // close() still needs the address to disconnect.
        sourceClient_ = source.client;
        sourcePort_ = source.port;
        sink_ = std::move(sink);
        return 0;
    }

    int start() override
    {
        if (!input_)
            return EBADF;
        // A reader that ended by itself on a lost input stays joinable, so a new one starts only
        // after stop() or close() has joined it.
        if (reader_.joinable())
            return 0;
        running_ = true;
        reader_ = std::thread([this] { readLoop(); });
        return 0;
    }

    // May be called without a running reader and more than once. It must not be called from the
    // sink, which runs on the reader thread, since a thread cannot join itself.
    void stop() override
    {
        running_ = false;
        if (reader_.joinable())
            reader_.join();
    }

    bool inputLost() const override { return lost_; }

    void reset() override
    {
        if (input_)
            snd_seq_drop_input(input_);
    }

    void close() override
    {
        // The reader has to be gone before the handle is closed and the sink is emptied, as it
        // uses both.
        stop();
        if (!input_)
            return;
        lost_ = false;
        snd_seq_disconnect_from(input_, inputPort_, sourceClient_, sourcePort_);
        snd_seq_close(input_);
        input_ = nullptr;
        inputPort_ = -1;
        sink_ = {};
    }

private:
    void rescan()
    {
        ports_.clear();
        // After a failed open the handle stays null, so the list is empty and the next scan tries
        // again.
        if (!listing_) {
            if (snd_seq_open(&listing_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
                listing_ = nullptr;
                return;
            }
            snd_seq_set_client_name(listing_, kAlsaClientName);
        }
        snd_seq_client_info_t* client = nullptr;
        snd_seq_port_info_t* port = nullptr;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        const int self = snd_seq_client_id(listing_);
        // The query moves to the next higher number, so -1 makes it begin with client 0; the port
        // loop below starts the same way.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(listing_, client) >= 0) {
            const int clientId = snd_seq_client_info_get_client(client);
            if (clientId == SND_SEQ_CLIENT_SYSTEM || clientId == self)
                continue;
            snd_seq_port_info_set_client(port, clientId);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(listing_, port) >= 0) {
                constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
                const unsigned caps = snd_seq_port_info_get_capability(port);
                // Both bits are needed, to read and to subscribe. Our own input port offers write
                // access alone and so drops out here, although its client differs from the listing
                // one.
                if ((caps & readable) != readable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                    continue;
                if (!(snd_seq_port_info_get_type(port) & SND_SEQ_PORT_TYPE_MIDI_GENERIC))
                    continue;
                ports_.push_back({clientId, snd_seq_port_info_get_port(port),
                                  QString::fromUtf8(snd_seq_port_info_get_name(port))});
            }
        }
    }

    // The reader thread: only the sink is called from here.
    void readLoop()
    {
        snd_midi_event_t* encoder = nullptr;
        if (snd_midi_event_new(kAlsaEventBytes, &encoder) < 0)
            return;
        snd_midi_event_no_status(encoder, 1); // every message with its own status byte
        MidiByteStreamDecoder decoder;
        const int descriptorCount = snd_seq_poll_descriptors_count(input_, POLLIN);
        std::vector<pollfd> descriptors(size_t(std::max(descriptorCount, 0)));
        snd_seq_poll_descriptors(input_, descriptors.data(), unsigned(descriptors.size()), POLLIN);
        uint8_t bytes[kAlsaEventBytes];
        while (running_) {
            // Zero is a timeout and a negative result a failed or interrupted wait; either way the
            // loop goes back to test the running flag.
            if (poll(descriptors.data(), nfds_t(descriptors.size()), kAlsaPollMs) <= 0)
                continue;
            // A broken descriptor would wake poll at once forever; the watchdog closes the input.
            const bool broken = std::any_of(descriptors.cbegin(), descriptors.cend(), [](const pollfd& fd) {
                return (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
            });
            // The deck's watchdog sees the loss and reopens the input.
            if (broken) {
                lost_ = true;
                break;
            }
            snd_seq_event_t* event = nullptr;
            // One wake-up can stand for several events, so the queue is drained until the read
            // fails. The flag is tested here too, so a steady stream cannot hold up stop().
            while (running_ && snd_seq_event_input(input_, &event) >= 0 && event) {
                const long length = snd_midi_event_decode(encoder, bytes, sizeof bytes, event);
                // Events that have no MIDI byte form decode to an error code and are passed over.
                if (length > 0)
                    decoder.feed(bytes, size_t(length), sink_);
            }
        }
        snd_midi_event_free(encoder);
    }

    snd_seq_t* listing_ = nullptr;
    std::vector<AlsaMidiPort> ports_;
    snd_seq_t* input_ = nullptr;
    int inputPort_ = -1;
    int sourceClient_ = 0;
    int sourcePort_ = 0;
    Sink sink_;
    std::thread reader_;
    std::atomic<bool> running_{false};
    std::atomic<bool> lost_{false};
};

} // namespace

std::unique_ptr<MidiInputDevice> makeSystemMidiInputDevice()
{
    return std::make_unique<AlsaMidiInputDevice>();
}

} // namespace veltrane
