// veltrane-asr-helper stand-in. Reads SASR frames on standard input until QUIT or end of
// input; sends READY at start and one FINAL per END. A JSON script named by
// VELTRANE_ASR_STANDIN_SCRIPT changes what it says:
//   "ready": false            no READY at start
//   "onReady": [actions]      after READY
//   "onEnd": [[actions], ...] the n-th END runs the n-th list instead of the FINAL
//   "final": "text"           the FINAL text otherwise (empty by default)
//   "argsFile": path          the command line, one argument a line
//   "recordFile": path        every frame received: "PCM <id> <bytes>", "END <id>", "QUIT", then "EOF"
// An action is one of:
//   {"frame": type, "text": "...", "id": n | "idDelta": n, "split": true}  a frame (split: byte by byte)
//   {"header": type, "length": n}   a header announcing n payload bytes, and nothing after it
//   {"magic": "XXXX"}              a header with another magic
//   {"stderr": "text"}, {"sleepMs": n}, {"exit": code}
// Without a script, a build with pocketsphinx recognises each utterance with Debian's
// US English model (partials as they change, the final at END); without it every FINAL
// is empty.
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef VELTRANE_ASR_POCKETSPHINX_MODELS
#include <pocketsphinx.h>
#endif

namespace {

// Largest payload accepted from the terminal, 8 MiB. main compares the announced length with it
// before allocating, so a corrupt header cannot ask for up to 4 GiB.
constexpr std::uint32_t kHelperMaxPayload = 8388608;

// Stays empty when no script is named, it cannot be opened or it is not a JSON object. Lookups
// then yield undefined values and the defaults in main apply.
QJsonObject helperScript;
// Borrowed pointer to main's local recordFile, set once that file has opened; null turns record
// into a no-op.
QFile* helperRecord = nullptr;

void record(const QByteArray& line)
{
    if (!helperRecord)
        return;
    // Flushed line by line so that a reader sees entries while the helper still runs, and because
    // std::exit in runActions does not destroy main's QFile, which would lose buffered lines.
    helperRecord->write(line + '\n');
    helperRecord->flush();
}

// Builds the 16 bytes main also parses: magic at 0, type at 4, id at 8, length at 12, integers in
// host byte order. The length is written as given and not tied to a payload, which lets the
// "header" action announce bytes that never follow. `magic` must have four readable bytes.
QByteArray header(const char magic[4], std::int32_t type, std::int32_t id, std::uint32_t length)
{
    QByteArray bytes(16, '\0');
    std::memcpy(bytes.data(), magic, 4);
    std::memcpy(bytes.data() + 4, &type, 4);
    std::memcpy(bytes.data() + 8, &id, 4);
    std::memcpy(bytes.data() + 12, &length, 4);
    return bytes;
}

void writeOut(const QByteArray& bytes, bool split)
{
    // The flush matters: stdout to a pipe is fully buffered, and main would block on its next read
    // with the frame still in the buffer.
    if (!split) {
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return;
    }
    // One flushed write per byte with a pause makes the reader meet partial headers and payloads.
    // A frame with 4 bytes of text is 20 writes and takes at least 40 ms.
    for (char byte : bytes) {
        std::fwrite(&byte, 1, 1, stdout);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void sendFrame(std::int32_t type, std::int32_t id, const QByteArray& payload, bool split = false)
{
    writeOut(header("SASR", type, id, std::uint32_t(payload.size())) + payload, split);
}

// Runs the actions in order on the thread that also reads input, so a sleep delays the next
// frame's handling too. An object with several action keys runs just the first one tested below;
// one with no known key is skipped. `currentId` is the END's id, or 0 for "onReady".
void runActions(const QJsonArray& actions, std::int32_t currentId)
{
    for (const QJsonValue& value : actions) {
        const QJsonObject action = value.toObject();
        if (action.contains(QLatin1String("frame"))) {
            // An explicit "id" wins over "idDelta". For END 7, "idDelta": -1 sends id 6 and "id":
            // 3 sends id 3.
            std::int32_t id = currentId;
            if (action.contains(QLatin1String("id")))
                id = action.value(QLatin1String("id")).toInt();
            else if (action.contains(QLatin1String("idDelta")))
                id = currentId + action.value(QLatin1String("idDelta")).toInt();
            sendFrame(action.value(QLatin1String("frame")).toInt(), id,
                      action.value(QLatin1String("text")).toString().toUtf8(),
                      action.value(QLatin1String("split")).toBool());
        } else if (action.contains(QLatin1String("header"))) {
            // Read as a double because toInt gives 0 for a number beyond the int range, while a
            // length may go up to 4294967295.
            writeOut(header("SASR", action.value(QLatin1String("header")).toInt(), currentId,
                            std::uint32_t(action.value(QLatin1String("length")).toDouble())),
                     false);
        } else if (action.contains(QLatin1String("magic"))) {
            // Padded or cut to exactly the four bytes header copies: "AB" gains two spaces,
            // "ABCDEF" becomes "ABCD".
            const QByteArray magic = action.value(QLatin1String("magic")).toString().toLatin1().leftJustified(4, ' ', true);
            writeOut(header(magic.constData(), 12, currentId, 0), false);
        } else if (action.contains(QLatin1String("stderr"))) {
            std::fprintf(stderr, "%s\n", action.value(QLatin1String("stderr")).toString().toUtf8().constData());
            std::fflush(stderr);
        } else if (action.contains(QLatin1String("sleepMs"))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(action.value(QLatin1String("sleepMs")).toInt()));
        } else if (action.contains(QLatin1String("exit"))) {
            // Recorded before leaving, since std::exit never returns to main's loop and no "QUIT"
            // or "EOF" line can follow.
            record("EXIT");
            std::exit(action.value(QLatin1String("exit")).toInt());
        }
    }
}

#ifdef VELTRANE_ASR_POCKETSPHINX_MODELS
// One utterance at a time through pocketsphinx, fed the terminal's float samples as 16-bit.
class HelperRecognizer {
public:
    // Must succeed before pcm or end is called, as both use the decoder unchecked. On failure the
    // destructor releases whatever was created.
    bool load()
    {
        const std::string models = VELTRANE_ASR_POCKETSPHINX_MODELS;
        const std::string hmm = models + "/en-us/en-us";
        const std::string lm = models + "/en-us/en-us.lm.bin";
        const std::string dict = models + "/en-us/cmudict-en-us.dict";
        config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict", dict.c_str(),
                             "-logfn", "/dev/null", nullptr);
        decoder = config ? ps_init(config) : nullptr;
        return decoder != nullptr;
    }
    ~HelperRecognizer()
    {
        // The decoder goes first because it was built from the config.
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }

    void pcm(std::int32_t id, const QByteArray& payload)
    {
        // Audio with a new id closes an utterance that never got its END; its text is dropped and
        // no final is sent for it.
        if (open && id != openId) {
            ps_end_utt(decoder);
            open = false;
        }
        if (!open) {
            ps_start_utt(decoder);
            open = true;
            openId = id;
            lastPartial.clear();
        }
        // Integer division ignores trailing bytes that do not fill a float: 10 bytes give 2
        // samples.
        const auto count = std::size_t(payload.size()) / sizeof(float);
        std::vector<std::int16_t> samples(count);
        for (std::size_t i = 0; i < count; ++i) {
            float value = 0.0f;
            std::memcpy(&value, payload.constData() + i * sizeof(float), sizeof(float));
            // Clamped first, because converting an out-of-range float to int16 is undefined. 1.5
            // becomes 32767, 0.5 becomes 16383 and -1 becomes -32767.
            value = value > 1.0f ? 1.0f : (value < -1.0f ? -1.0f : value);
            samples[i] = std::int16_t(value * 32767.0f);
        }
        // The two FALSE flags keep the search running on this block and say that it is not the
        // whole utterance.
        ps_process_raw(decoder, samples.data(), samples.size(), FALSE, FALSE);
        const char* partial = ps_get_hyp(decoder, nullptr);
        // Only a non-empty hypothesis that differs from the last one is sent, so blocks that
        // change nothing stay silent.
        if (partial && *partial && lastPartial != partial) {
            lastPartial = partial;
            sendFrame(11, id, QByteArray(partial));
        }
    }

    // Returns empty text for an id that is not open, and leaves an utterance open under another id
    // untouched.
    QByteArray end(std::int32_t id)
    {
        if (!open || id != openId)
            return {};
        // Ended before the hypothesis is read, so that the text covers all the audio fed in.
        ps_end_utt(decoder);
        open = false;
        const char* hyp = ps_get_hyp(decoder, nullptr);
        return hyp ? QByteArray(hyp) : QByteArray();
    }

private:
    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
    // True between ps_start_utt and ps_end_utt, which must be paired; openId has meaning only
    // while this is true.
    bool open = false;
    std::int32_t openId = 0;
    // Cleared at each start, so a new utterance may send the same words as the one before.
    std::string lastPartial;
};
#endif

// Loops because one fread may deliver less than asked. False means input ended or failed, even
// after some bytes arrived, so main treats a truncated frame as end of input.
bool readExactly(char* into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = std::fread(into + done, 1, count - done, stdin);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

} // namespace

// Returns 0 after QUIT or end of input, 1 when the model does not load and 2 on a bad frame; an
// "exit" action picks its own code.
int main(int argc, char** argv)
{
    const QByteArray scriptPath = qgetenv("VELTRANE_ASR_STANDIN_SCRIPT");
    if (!scriptPath.isEmpty()) {
        QFile file(QString::fromLocal8Bit(scriptPath));
        if (file.open(QIODevice::ReadOnly))
            helperScript = QJsonDocument::fromJson(file.readAll()).object();
    }
    const QString argsFile = helperScript.value(QLatin1String("argsFile")).toString();
    // Written and closed before READY, so whoever has seen READY can read the complete file. The
    // program name is left out.
    if (!argsFile.isEmpty()) {
        QFile file(argsFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (int i = 1; i < argc; ++i)
                file.write(QByteArray(argv[i]) + '\n');
        }
    }
    // Opened for appending, unlike argsFile, so successive runs add to one record. It lives in
    // main because helperRecord points to it throughout the loop.
    QFile recordFile(helperScript.value(QLatin1String("recordFile")).toString());
    if (!recordFile.fileName().isEmpty() && recordFile.open(QIODevice::WriteOnly | QIODevice::Append))
        helperRecord = &recordFile;

    std::fprintf(stderr, "asr-helper stand-in: loading model\n");
    std::fflush(stderr);
#ifdef VELTRANE_ASR_POCKETSPHINX_MODELS
    HelperRecognizer recognizer;
    // Naming a script turns recognition off, even if the file could not be read; the model is then
    // never loaded.
    const bool recognizing = scriptPath.isEmpty();
    if (recognizing && !recognizer.load()) {
        sendFrame(13, 0, "pocketsphinx could not load its US English model");
        return 1;
    }
#endif
    if (helperScript.value(QLatin1String("ready")).toBool(true))
        sendFrame(10, 0, {});
    // Runs even when "ready" is false, and completes before the first frame is read.
    runActions(helperScript.value(QLatin1String("onReady")).toArray(), 0);

    const QJsonArray onEnd = helperScript.value(QLatin1String("onEnd")).toArray();
    const QByteArray finalText = helperScript.value(QLatin1String("final")).toString().toUtf8();
    // Counts every END whatever its id. With two lists in "onEnd", the third END falls back to the
    // plain FINAL.
    int ends = 0;
    for (;;) {
        char head[16];
        if (!readExactly(head, sizeof head))
            break;
        std::int32_t type = 0;
        std::int32_t id = 0;
        std::uint32_t length = 0;
        std::memcpy(&type, head + 4, 4);
        std::memcpy(&id, head + 8, 4);
        std::memcpy(&length, head + 12, 4);
        // After a bad header the start of the next frame is unknown, so the helper reports the
        // error and stops.
        if (std::memcmp(head, "SASR", 4) != 0 || length > kHelperMaxPayload) {
            record("BAD");
            sendFrame(13, 0, "bad frame from the terminal");
            return 2;
        }
        QByteArray payload(qsizetype(length), Qt::Uninitialized);
        if (length && !readExactly(payload.data(), length))
            break;
        // The payload is already consumed, so a frame of an unknown type is skipped without losing
        // alignment.
        if (type == 1) {
            record("PCM " + QByteArray::number(id) + ' ' + QByteArray::number(length));
#ifdef VELTRANE_ASR_POCKETSPHINX_MODELS
            if (recognizing)
                recognizer.pcm(id, payload);
#endif
        } else if (type == 2) {
            record("END " + QByteArray::number(id));
            QByteArray text = finalText;
#ifdef VELTRANE_ASR_POCKETSPHINX_MODELS
            if (recognizing)
                text = recognizer.end(id);
#endif
            if (ends < onEnd.size())
                runActions(onEnd.at(ends).toArray(), id);
            else
                sendFrame(12, id, text);
            ++ends;
        } else if (type == 3) {
            record("QUIT");
            return 0;
        }
    }
    record("EOF");
    return 0;
}
