/*
 * Reads client bytes into a buffer, cuts them into frames, joins fragments into whole messages and
 * emits those as signals; outgoing payloads are each written as one unmasked frame. Input runs
 * from onReadyRead through readFrame and takeFrame to deliver, and stops as soon as open turns
 * false. A close begun here switches input over to drainWhileClosing, which discards frames until
 * the client's own close frame or the grace timer ends the link. The object deletes itself when
 * the TCP connection is gone.
 */
#include "StreamSocket.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace veltrane::standin {
namespace {

enum Opcode { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };
enum CloseCode : quint16 {
    Normal = 1000,
    ProtocolError = 1002,
    Unsupported = 1003,
    InvalidPayload = 1007,
    TooBig = 1009,
};

struct FrameHeader {
    bool complete = false;
    bool fin = false;
    bool reservedBits = false;
    bool masked = false;
    int opcode = 0;
    int size = 0;          // bytes of the header, mask included
    quint64 length = 0;    // bytes of the payload
};

// Decodes the front of the buffer without consuming it, so it can be called again once more bytes
// arrive. Until complete is true, size and length may be only partly worked out. Example: a masked
// frame with length byte 126 followed by 0x01 0x00 has length 256 and size 2 + 2 + 4 = 8.
FrameHeader readHeader(const QByteArray& buffer)
{
    FrameHeader header;
    if (buffer.size() < 2)
        return header;
    const auto* bytes = reinterpret_cast<const uchar*>(buffer.constData());
    header.fin = bytes[0] & 0x80;
    header.reservedBits = bytes[0] & 0x70;
    header.opcode = bytes[0] & 0x0F;
    header.masked = bytes[1] & 0x80;
    header.length = bytes[1] & 0x7F;
    header.size = 2;
    if (header.length == 126) {
        if (buffer.size() < 4)
            return header;
        header.length = qFromBigEndian<quint16>(bytes + 2);
        header.size = 4;
    } else if (header.length == 127) {
        if (buffer.size() < 10)
            return header;
        header.length = qFromBigEndian<quint64>(bytes + 2);
        header.size = 10;
    }
    if (header.masked)
        header.size += 4;
    header.complete = buffer.size() >= header.size;
    return header;
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result; converting it to a QString is what runs the decoder and sets
    // hasError(). Being stateless, the decoder also counts a character cut off at the end as an
    // error.
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

}  // namespace

StreamSocket::StreamSocket(QTcpSocket* tcp, const QByteArray& leftover, QObject* parent)
    : QObject(parent), socket(tcp), buffer(leftover)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &StreamSocket::onReadyRead);
    // The connection outlives its session while the closing handshake runs; it goes when the TCP link does.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        deleteLater();
        if (!open)
            return;
        open = false;
        emit closed();
    });
    // Bytes that came with the handshake may never raise another readyRead, so the first read is
    // started here. It is queued because signals emitted inside the constructor would reach no
    // one.
    if (!buffer.isEmpty() || socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &StreamSocket::onReadyRead, Qt::QueuedConnection);
}

StreamSocket::~StreamSocket() = default;

QByteArray StreamSocket::acceptKey(const QByteArray& clientKey)
{
    // The RFC 6455 answer to the client's key: Base64 of the SHA-1 over the key and a fixed
    // string. A client compares the result, so any change to that string makes it refuse the
    // connection.
    return QCryptographicHash::hash(clientKey.trimmed() + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                    QCryptographicHash::Sha1)
        .toBase64();
}

void StreamSocket::sendText(const QByteArray& utf8)
{
    sendFrame(Text, utf8);
}

void StreamSocket::sendPong(const QByteArray& payload)
{
    sendFrame(Pong, payload.left(125));
}

void StreamSocket::close(quint16 code, const QString& reason)
{
    if (!open || !socket)
        return;
    QByteArray payload(2, '\0');
    qToBigEndian(code, payload.data());
    // A control frame carries at most 125 bytes: two for the code, which leaves 123 for the
    // reason.
    payload += reason.toUtf8().left(123);
    sendFrame(Close, payload);
    open = false;
    // Reading on until the client's close frame keeps unread bytes from turning our close into
    // a reset, which would lose the close frame on the client's side.
    closing = true;
    closeGrace.setSingleShot(true);
    connect(&closeGrace, &QTimer::timeout, socket, &QTcpSocket::abort);
    closeGrace.start(kCloseGraceMs);
    emit closed();
    // The client's close frame may already be in the buffer, in which case no further readyRead
    // need come to find it.
    drainWhileClosing();
}

void StreamSocket::abort()
{
    if (!socket)
        return;
    const bool wasOpen = open;
    // socket->abort() can emit disconnected at once, and that handler emits closed if open is
    // still true. Clearing open first leaves the one emission to this method.
    open = false;
    closing = false;
    socket->abort();
    deleteLater();
    if (wasOpen)
        emit closed();
}

void StreamSocket::sendFrame(int opcode, const QByteArray& payload)
{
    if ((!open && opcode != Close) || !socket)
        return;
    // A reader that stops reading must not make the stand-in buffer without end.
    if (socket->bytesToWrite() > kMaxQueuedBytes)
        return abort();
    QByteArray frame;
    frame.reserve(payload.size() + 10);
    // The top bit is FIN: outgoing messages are never fragmented.
    frame.append(char(0x80 | opcode));
    const qint64 length = payload.size();
    // The shortest length form that fits is used. A payload of 300 bytes gives 126, 0x01, 0x2C;
    // one of 70000 takes the marker 127 and eight bytes, highest first.
    if (length < 126) {
        frame.append(char(length));
    } else if (length <= 0xFFFF) {
        frame.append(char(126));
        frame.append(char((length >> 8) & 0xFF));
        frame.append(char(length & 0xFF));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((length >> shift) & 0xFF));
    }
    frame.append(payload);
    socket->write(frame);
}

void StreamSocket::onReadyRead()
{
    if (!socket)
        return;
    buffer += socket->readAll();
    if (closing)
        return drainWhileClosing();
    while (open && readFrame()) {
    }
}

// After our close frame: skips whatever the client still sends, without keeping it, until
// its close frame.
void StreamSocket::drainWhileClosing()
{
    for (;;) {
        // Finishes the frame being skipped before looking for a new header. With a 1006-byte frame
        // and 300 bytes at hand, 300 go now and skipBytes stays at 706 for the next read.
        const qint64 skipped = std::min<qint64>(skipBytes, buffer.size());
        buffer.remove(0, qsizetype(skipped));
        skipBytes -= skipped;
        if (skipBytes > 0)
            return;
        const FrameHeader header = readHeader(buffer);
        if (!header.complete)
            return;
        if (header.opcode == Close) {
            closing = false;
            closeGrace.stop();
            buffer.clear();
            socket->disconnectFromHost();
            return;
        }
        // The cap keeps a huge announced length from turning negative in the signed counter.
        skipBytes = qint64(std::min<quint64>(header.size + header.length, quint64(1) << 62));
    }
}

// Cuts one frame from the front of the buffer, unmasked. A data frame longer than
// dataLimit is a violation before its payload is waited for.
StreamSocket::Take StreamSocket::takeFrame(qint64 dataLimit, Frame* frame, quint16* code, QString* reason)
{
    const auto violation = [&](quint16 closeCode, const QString& text) {
        *code = closeCode;
        *reason = text;
        return Take::Violation;
    };
    const FrameHeader header = readHeader(buffer);
    if (!header.complete)
        return Take::NeedMore;
    frame->fin = header.fin;
    frame->opcode = header.opcode;
    if (header.reservedBits)
        return violation(ProtocolError, QStringLiteral("reserved bits set"));
    if (!header.masked)
        return violation(ProtocolError, QStringLiteral("client frames must be masked"));
    // Opcodes from 0x8 up are control frames, which may be neither fragmented nor longer than 125
    // bytes.
    const bool control = header.opcode >= Close;
    if (control && (!header.fin || header.length > 125))
        return violation(ProtocolError, QStringLiteral("malformed control frame"));
    if (!control && header.length > quint64(std::max<qint64>(0, dataLimit)))
        return violation(TooBig, QStringLiteral("message larger than 1 MiB"));
    // The checks above have bounded the length, so the sum cannot overflow. Nothing is removed
    // from the buffer until the whole payload is there.
    if (quint64(buffer.size()) < header.size + header.length)
        return Take::NeedMore;

    // Unmasked frames were refused above, so the last four header bytes are the mask; payload byte
    // i is XORed with mask byte i % 4.
    const QByteArray mask = buffer.mid(header.size - 4, 4);
    frame->payload = buffer.mid(header.size, qsizetype(header.length));
    buffer.remove(0, header.size + qsizetype(header.length));
    for (qsizetype i = 0; i < frame->payload.size(); ++i)
        frame->payload[i] = char(frame->payload[i] ^ mask[i % 4]);
    return Take::Frame;
}

// Handles one whole frame from the buffer; false when more bytes are needed or the
// connection is closing.
bool StreamSocket::readFrame()
{
    Frame frame;
    quint16 code = 0;
    QString reason;
    // The limit covers the whole message, not one fragment: with 700 KiB already gathered, a
    // further fragment may bring at most 324 KiB.
    const Take taken = takeFrame(kMaxMessageBytes - message.size(), &frame, &code, &reason);
    if (taken == Take::NeedMore)
        return false;
    if (taken == Take::Violation) {
        close(code, reason);
        return false;
    }
    // Control frames may arrive between the fragments of a message, so they are delivered without
    // touching message or messageOpcode.
    if (frame.opcode >= Close) {
        deliver(frame.opcode, frame.payload);
        return open;
    }
    if (frame.opcode == Continuation) {
        if (messageOpcode == 0) {
            close(ProtocolError, QStringLiteral("continuation without a message"));
            return false;
        }
        message += frame.payload;
    } else if (frame.opcode == Text || frame.opcode == Binary) {
        if (messageOpcode != 0) {
            close(ProtocolError, QStringLiteral("new message inside a fragmented one"));
            return false;
        }
        messageOpcode = frame.opcode;
        message = frame.payload;
    } else {
        close(ProtocolError, QStringLiteral("unknown opcode"));
        return false;
    }
    if (frame.fin) {
        // The fragment state is reset before delivery, so receivers run with no message in
        // progress.
        const int whole = messageOpcode;
        const QByteArray complete = message;
        messageOpcode = 0;
        message.clear();
        deliver(whole, complete);
    }
    return open;
}

void StreamSocket::deliver(int opcode, const QByteArray& payload)
{
    switch (opcode) {
    case Text:
        // Checked on the joined message, because a fragment boundary may fall inside a multi-byte
        // character.
        if (!isValidUtf8(payload))
            return close(InvalidPayload, QStringLiteral("text frame is not UTF-8"));
        emit textReceived(payload);
        return;
    case Binary:
        emit binaryReceived(payload);
        return;
    case Ping:
        emit pingReceived(payload);
        if (answerPings)
            sendPong(payload);
        return;
    case Pong:
        emit pongReceived(payload);
        return;
    case Close: {
        const quint16 code = payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : quint16(Normal);
        const QString reason = QString::fromUtf8(payload.mid(2));
        emit closeReceived(code, reason);
        // 1005, 1006 and 1015 are reserved and must not appear in a close frame, so they get an
        // empty one in reply. A payload starting 0x03 0xE9 is code 1001, and those two bytes are
        // echoed without the reason.
        const bool echoable = code >= 1000 && code != 1005 && code != 1006 && code != 1015;
        sendFrame(Close, echoable ? payload.left(2) : QByteArray());
        // Cleared before disconnecting so that the disconnected handler does not emit closed as
        // well. disconnectFromHost() still writes out the queued close frame first.
        open = false;
        socket->disconnectFromHost();
        emit closed();
        return;
    }
    // Reached by the control opcodes 0xB to 0xF; the unknown data opcodes 0x3 to 0x7 were refused
    // in readFrame.
    default:
        close(Unsupported, QStringLiteral("unsupported frame"));
    }
}

}  // namespace veltrane::standin
