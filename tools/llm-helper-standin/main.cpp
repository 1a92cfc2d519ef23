// veltrane-llm-helper. Usage: veltrane-llm-helper --model <file> --ctx 4096
//
// No language model runs on this machine. Without a script the helper is the built-in
// responder: it needs the model file to exist (exit 2 otherwise) but does not load it, sends
// READY, and answers each GENERATE from what the request carries (BuiltinResponder.h) as
// PARTIAL pieces and one FINAL; a request it cannot take gets an ERROR and the helper keeps
// running; QUIT or the end of its input ends it.
//
// With a script (JSON, named by VELTRANE_LLM_STANDIN_SCRIPT) it is the tests' peer:
//   "stderr":       lines written to standard error at start
//   "loadExit":     exit with this code instead of loading (2: the model cannot load)
//   "readyDelayMs": wait before READY; -1 never sends it (a helper stuck loading)
//   "record":       file that gets one JSON line per GENERATE {id, system, user, grammar}
//   "replies":      one per GENERATE in order, the last one repeating; each holds
//     "frames": [{"type": 11, "text": "..."} | {"type": 11, "base64": "..."} |
//                {"type": 12, "fill": "x", "count": N} | {"type": 12, "header": true, "length": N} |
//                {"magic": N, ...}], written in one write, each with the request's id unless "id" is given;
//     "chunk": N    write those bytes N at a time with a pause between (frames cut across reads);
//     "exit": N     exit with that code afterwards;  "hang": true   answer nothing more.

#include "BuiltinResponder.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

constexpr quint32 kMagic = 0x4D4C4C53;
constexpr int kTypeGenerate = 1;
constexpr int kTypeQuit = 3;
constexpr int kTypeReady = 10;
constexpr int kTypePartial = 11;
constexpr int kTypeFinal = 12;
constexpr int kTypeError = 13;
// A request past this is read and dropped (the built-in responder answers it with an ERROR).
constexpr quint32 kMaxRequest = 64u * 1024u * 1024u;

bool readExactly(char* data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(STDIN_FILENO, data + done, size_t(size - done));
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += got;
    }
    return true;
}

void writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            std::exit(0);  // the terminal closed the pipe
        }
        done += put;
    }
}

QByteArray header(quint32 magic, qint32 type, quint32 id, quint32 length)
{
    QByteArray bytes(16, Qt::Uninitialized);
    qToLittleEndian<quint32>(magic, bytes.data());
    qToLittleEndian<qint32>(type, bytes.data() + 4);
    qToLittleEndian<quint32>(id, bytes.data() + 8);
    qToLittleEndian<quint32>(length, bytes.data() + 12);
    return bytes;
}

QByteArray framePayload(const QJsonObject& frame)
{
    if (frame.contains(QLatin1String("base64")))
        return QByteArray::fromBase64(frame.value(QLatin1String("base64")).toString().toLatin1());
    if (frame.contains(QLatin1String("fill"))) {
        const QByteArray fill = frame.value(QLatin1String("fill")).toString().toLatin1();
        return QByteArray(frame.value(QLatin1String("count")).toInteger(), fill.isEmpty() ? 'x' : fill.front());
    }
    return frame.value(QLatin1String("text")).toString().toUtf8();
}

QByteArray replyBytes(const QJsonArray& frames, quint32 requestId)
{
    QByteArray out;
    for (const QJsonValue& value : frames) {
        const QJsonObject frame = value.toObject();
        const quint32 magic = quint32(frame.value(QLatin1String("magic")).toInteger(kMagic));
        const qint32 type = qint32(frame.value(QLatin1String("type")).toInt());
        const quint32 id = quint32(frame.value(QLatin1String("id")).toInteger(requestId));
        if (frame.value(QLatin1String("header")).toBool()) {
            out += header(magic, type, id, quint32(frame.value(QLatin1String("length")).toInteger()));
            continue;
        }
        const QByteArray payload = framePayload(frame);
        out += header(magic, type, id, quint32(payload.size()));
        out += payload;
    }
    return out;
}

// system, user and grammar, each a signed 32-bit little-endian count and its bytes
bool readBlobs(const QByteArray& payload, QStringList& blobs)
{
    qsizetype at = 0;
    for (int i = 0; i < 3; ++i) {
        if (payload.size() - at < 4)
            return false;
        const qint32 count = qFromLittleEndian<qint32>(payload.constData() + at);
        at += 4;
        if (count < 0 || payload.size() - at < count)
            return false;
        blobs << QString::fromUtf8(payload.constData() + at, count);
        at += count;
    }
    return at == payload.size();
}

void record(const QString& path, quint32 id, const QStringList& blobs)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return;
    const QJsonObject line{{QStringLiteral("id"), qint64(id)},
                           {QStringLiteral("system"), blobs.value(0)},
                           {QStringLiteral("user"), blobs.value(1)},
                           {QStringLiteral("grammar"), blobs.value(2)}};
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

void say(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

// Answers nothing more, but still reads its input: the end of it ends the helper, so a
// terminal that went away never leaves a hanging helper behind.
[[noreturn]] void hangUntilInputEnds()
{
    char sink[4096];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, sink, sizeof sink);
        if (got == 0 || (got < 0 && errno != EINTR))
            std::exit(0);
    }
}

void writeFrame(qint32 type, quint32 id, const QByteArray& payload)
{
    writeAll(header(kMagic, type, id, quint32(payload.size())) + payload);
}

bool skipExactly(quint32 size)
{
    char sink[65536];
    while (size > 0) {
        const quint32 part = std::min<quint32>(size, sizeof sink);
        if (!readExactly(sink, part))
            return false;
        size -= part;
    }
    return true;
}

// One frame from the terminal, read whole.
struct TerminalFrame {
    enum Kind { End, BadMagic, TooLarge, Quit, Other, Generate, Malformed };
    Kind kind = End;
    quint32 id = 0;
    QStringList blobs;  // system, user and grammar of a GENERATE
};

TerminalFrame readTerminalFrame()
{
    TerminalFrame frame;
    char head[16];
    if (!readExactly(head, 16))
        return frame;
    if (qFromLittleEndian<quint32>(head) != kMagic) {
        frame.kind = TerminalFrame::BadMagic;
        return frame;
    }
    const qint32 type = qFromLittleEndian<qint32>(head + 4);
    frame.id = qFromLittleEndian<quint32>(head + 8);
    const quint32 length = qFromLittleEndian<quint32>(head + 12);
    if (length > kMaxRequest) {
        frame.kind = skipExactly(length) ? TerminalFrame::TooLarge : TerminalFrame::End;
        return frame;
    }
    QByteArray payload(length, Qt::Uninitialized);
    if (!readExactly(payload.data(), payload.size()))
        return frame;
    if (type == kTypeQuit)
        frame.kind = TerminalFrame::Quit;
    else if (type != kTypeGenerate)
        frame.kind = TerminalFrame::Other;
    else
        frame.kind = readBlobs(payload, frame.blobs) ? TerminalFrame::Generate : TerminalFrame::Malformed;
    return frame;
}

int runBuiltinResponder(const QString& modelPath)
{
    QFile model(modelPath);
    if (!model.open(QIODevice::ReadOnly)) {
        say("cannot open the model file");
        return 2;
    }
    model.close();
    say("no language model runs here: the built-in responder answers from each request; the model file is not loaded");
    writeFrame(kTypeReady, 0, {});
    for (;;) {
        const TerminalFrame frame = readTerminalFrame();
        switch (frame.kind) {
        case TerminalFrame::End:
        case TerminalFrame::Quit:
            return 0;
        case TerminalFrame::BadMagic:
            // Nothing after a bad header can be framed again.
            writeFrame(kTypeError, 0, "bad frame from the terminal");
            say("bad magic from the terminal");
            return 65;
        case TerminalFrame::TooLarge:
            writeFrame(kTypeError, frame.id, "request too large for the built-in responder");
            continue;
        case TerminalFrame::Malformed:
            writeFrame(kTypeError, frame.id, "malformed GENERATE payload");
            continue;
        case TerminalFrame::Other:
            continue;
        case TerminalFrame::Generate:
            break;
        }
        const quint32 id = frame.id;
        const QStringList& blobs = frame.blobs;
        const veltrane::llmhelper::BuiltinReply reply = veltrane::llmhelper::builtinReply(blobs[0], blobs[1], blobs[2]);
        if (!reply.ok) {
            writeFrame(kTypeError, id, reply.error.toUtf8());
            continue;
        }
        for (const QString& piece : veltrane::llmhelper::streamPieces(reply.text))
            writeFrame(kTypePartial, id, piece.toUtf8());
        writeFrame(kTypeFinal, id, reply.text.toUtf8());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || QByteArray(argv[1]) != "--model" || QByteArray(argv[3]) != "--ctx"
        || QByteArray(argv[4]) != "4096") {
        say("usage: veltrane-llm-helper --model <file> --ctx 4096");
        return 64;
    }
    const QByteArray scriptPath = qgetenv("VELTRANE_LLM_STANDIN_SCRIPT");
    if (scriptPath.isEmpty())
        return runBuiltinResponder(QString::fromLocal8Bit(argv[2]));
    QFile scriptFile(QString::fromLocal8Bit(scriptPath));
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        say("cannot read the stand-in script");
        return 2;
    }
    const QJsonObject script = QJsonDocument::fromJson(scriptFile.readAll()).object();
    for (const QJsonValue& line : script.value(QLatin1String("stderr")).toArray())
        say(line.toString().toUtf8().constData());
    if (script.contains(QLatin1String("loadExit")))
        return script.value(QLatin1String("loadExit")).toInt();
    if (!QFileInfo::exists(QString::fromLocal8Bit(argv[2]))) {
        say("cannot open the model file");
        return 2;
    }

    const int readyDelayMs = script.value(QLatin1String("readyDelayMs")).toInt(0);
    if (readyDelayMs < 0)
        hangUntilInputEnds();
    std::this_thread::sleep_for(std::chrono::milliseconds(readyDelayMs));
    writeAll(header(kMagic, kTypeReady, 0, 0));

    const QString recordPath = script.value(QLatin1String("record")).toString();
    const QJsonArray replies = script.value(QLatin1String("replies")).toArray();
    qsizetype requests = 0;
    for (;;) {
        const TerminalFrame frame = readTerminalFrame();
        if (frame.kind == TerminalFrame::End || frame.kind == TerminalFrame::Quit)
            return 0;
        if (frame.kind == TerminalFrame::BadMagic || frame.kind == TerminalFrame::TooLarge) {
            say(frame.kind == TerminalFrame::BadMagic ? "bad magic from the terminal" : "request too large");
            return 65;
        }
        if (frame.kind == TerminalFrame::Other)
            continue;
        if (frame.kind == TerminalFrame::Malformed) {
            say("malformed GENERATE payload");
            return 65;
        }
        const quint32 id = frame.id;
        const QStringList& blobs = frame.blobs;
        record(recordPath, id, blobs);
        if (replies.isEmpty())
            continue;
        const QJsonObject reply = replies.at(std::min(requests, replies.size() - 1)).toObject();
        ++requests;
        const QByteArray bytes = replyBytes(reply.value(QLatin1String("frames")).toArray(), id);
        const int chunk = reply.value(QLatin1String("chunk")).toInt(0);
        if (chunk > 0) {
            for (qsizetype at = 0; at < bytes.size(); at += chunk) {
                writeAll(bytes.mid(at, chunk));
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        } else {
            writeAll(bytes);
        }
        if (reply.contains(QLatin1String("exit")))
            return reply.value(QLatin1String("exit")).toInt();
        if (reply.value(QLatin1String("hang")).toBool())
            hangUntilInputEnds();
    }
}
