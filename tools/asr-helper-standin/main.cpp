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
#include <thread>

namespace {

constexpr std::uint32_t kHelperMaxPayload = 8388608;

QJsonObject helperScript;
QFile* helperRecord = nullptr;

void record(const QByteArray& line)
{
    if (!helperRecord)
        return;
    helperRecord->write(line + '\n');
    helperRecord->flush();
}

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
    if (!split) {
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return;
    }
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

void runActions(const QJsonArray& actions, std::int32_t currentId)
{
    for (const QJsonValue& value : actions) {
        const QJsonObject action = value.toObject();
        if (action.contains(QLatin1String("frame"))) {
            std::int32_t id = currentId;
            if (action.contains(QLatin1String("id")))
                id = action.value(QLatin1String("id")).toInt();
            else if (action.contains(QLatin1String("idDelta")))
                id = currentId + action.value(QLatin1String("idDelta")).toInt();
            sendFrame(action.value(QLatin1String("frame")).toInt(), id,
                      action.value(QLatin1String("text")).toString().toUtf8(),
                      action.value(QLatin1String("split")).toBool());
        } else if (action.contains(QLatin1String("header"))) {
            writeOut(header("SASR", action.value(QLatin1String("header")).toInt(), currentId,
                            std::uint32_t(action.value(QLatin1String("length")).toDouble())),
                     false);
        } else if (action.contains(QLatin1String("magic"))) {
            const QByteArray magic = action.value(QLatin1String("magic")).toString().toLatin1().leftJustified(4, ' ', true);
            writeOut(header(magic.constData(), 12, currentId, 0), false);
        } else if (action.contains(QLatin1String("stderr"))) {
            std::fprintf(stderr, "%s\n", action.value(QLatin1String("stderr")).toString().toUtf8().constData());
            std::fflush(stderr);
        } else if (action.contains(QLatin1String("sleepMs"))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(action.value(QLatin1String("sleepMs")).toInt()));
        } else if (action.contains(QLatin1String("exit"))) {
            record("EXIT");
            std::exit(action.value(QLatin1String("exit")).toInt());
        }
    }
}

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

int main(int argc, char** argv)
{
    const QByteArray scriptPath = qgetenv("VELTRANE_ASR_STANDIN_SCRIPT");
    if (!scriptPath.isEmpty()) {
        QFile file(QString::fromLocal8Bit(scriptPath));
        if (file.open(QIODevice::ReadOnly))
            helperScript = QJsonDocument::fromJson(file.readAll()).object();
    }
    const QString argsFile = helperScript.value(QLatin1String("argsFile")).toString();
    if (!argsFile.isEmpty()) {
        QFile file(argsFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (int i = 1; i < argc; ++i)
                file.write(QByteArray(argv[i]) + '\n');
        }
    }
    QFile recordFile(helperScript.value(QLatin1String("recordFile")).toString());
    if (!recordFile.fileName().isEmpty() && recordFile.open(QIODevice::WriteOnly | QIODevice::Append))
        helperRecord = &recordFile;

    std::fprintf(stderr, "asr-helper stand-in: loading model\n");
    std::fflush(stderr);
    if (helperScript.value(QLatin1String("ready")).toBool(true))
        sendFrame(10, 0, {});
    runActions(helperScript.value(QLatin1String("onReady")).toArray(), 0);

    const QJsonArray onEnd = helperScript.value(QLatin1String("onEnd")).toArray();
    const QByteArray finalText = helperScript.value(QLatin1String("final")).toString().toUtf8();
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
        if (std::memcmp(head, "SASR", 4) != 0 || length > kHelperMaxPayload) {
            record("BAD");
            sendFrame(13, 0, "bad frame from the terminal");
            return 2;
        }
        QByteArray payload(qsizetype(length), Qt::Uninitialized);
        if (length && !readExactly(payload.data(), length))
            break;
        if (type == 1) {
            record("PCM " + QByteArray::number(id) + ' ' + QByteArray::number(length));
        } else if (type == 2) {
            record("END " + QByteArray::number(id));
            if (ends < onEnd.size())
                runActions(onEnd.at(ends).toArray(), id);
            else
                sendFrame(12, id, finalText);
            ++ends;
        } else if (type == 3) {
            record("QUIT");
            return 0;
        }
    }
    record("EOF");
    return 0;
}
