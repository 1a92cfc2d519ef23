/*
 * Runs a FIX 4.4 acceptor for one client at a time on the loopback address, driven by Qt's event
 * loop. Bytes from the socket gather in a buffer, are cut into frames, checked for form and
 * session rules, recorded, announced by a signal and then answered as far as the options ask.
 * Problems go into a fault list as text and do not stop the message from being handled. New
 * outgoing messages are numbered, stored and framed on one path, and resend requests are served
 * from that store; raw sends bypass it. The wait methods run a nested event loop, so socket work
 * goes on while a test waits.
 */
#include "FixAcceptor.h"

#include "TestCertificates.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace veltrane::testing {
namespace {

constexpr char kSoh = '\x01';
// 1,048,576 bytes: how much may wait in the buffer without completing a frame before it is dropped
// with a fault.
constexpr qsizetype kMaxBuffer = 1 << 20;

QByteArray number(uint64_t value)
{
    // The cast picks one overload, whichever built-in type uint64_t names on the platform.
    return QByteArray::number(static_cast<qulonglong>(value));
}

// Up to 8 decimals, trailing zeros and dot removed, as brokers commonly print.
QByteArray decimal(double value)
{
    // 1.5 prints as "1.50000000" and is cut to "1.5"; 100 is cut to "100." and then to "100". The
    // zeros before the dot survive because trimming stops at the dot.
    QByteArray text = QByteArray::number(value, 'f', 8);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // A tiny negative value such as -0.000000001 rounds to "-0.00000000", which trims to "-0".
    return text == "-0" ? QByteArray("0") : text;
}

// Never fails: a field whose tag is not a positive-position number gets tag -1 and keeps its text,
// so frameProblems can report it. "35=D" gives {35, "D"}, "abc=1" gives {-1, "1"} and "junk" gives
// {-1, "junk"}. Only the first '=' splits, so a value may contain more of them, and a closing SOH
// adds no empty field.
FieldList splitFields(const QByteArray& raw)
{
    FieldList fields;
    qsizetype pos = 0;
    while (pos < raw.size()) {
        qsizetype end = raw.indexOf(kSoh, pos);
        if (end < 0)
            end = raw.size();
        const QByteArray field = raw.mid(pos, end - pos);
        const qsizetype eq = field.indexOf('=');
        bool ok = false;
        const int tag = eq > 0 ? field.left(eq).toInt(&ok) : -1;
        fields.append({ok ? tag : -1, eq >= 0 ? field.mid(eq + 1) : field});
        pos = end + 1;
    }
    return fields;
}

// The types that replay covers with a gap fill instead of sending again. Reject (3) is not among
// them, so a stored one is resent.
bool isAdmin(const QByteArray& msgType)
{
    return msgType == "0" || msgType == "1" || msgType == "2" || msgType == "4" || msgType == "5"
        || msgType == "A";
}

// Checks the condition every 2 ms from a timer inside a local event loop, so sockets, timers and
// connected slots run during the wait, on the caller's stack. The last check decides the result,
// so a condition met just as time runs out still counts as success.
bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

} // namespace

// Searches from the back, so the last of several equal tags wins. A missing tag and an empty value
// both give an empty array; `has` tells them apart.
QByteArray Inbound::value(int tag) const
{
    for (qsizetype i = fields.size() - 1; i >= 0; --i) {
        if (fields[i].first == tag)
            return fields[i].second;
    }
    return {};
}

bool Inbound::has(int tag) const
{
    for (const auto& field : fields) {
        if (field.first == tag)
            return true;
    }
    return false;
}

FixAcceptor::FixAcceptor(FixAcceptorOptions options, QObject* parent)
    : QTcpServer(parent)
    , opts(std::move(options))
    , nextOut(opts.firstSeqNum)
    , heartbeatTimer(new QTimer(this))
{
    connect(heartbeatTimer, &QTimer::timeout, this, &FixAcceptor::onHeartbeatTick);
}

FixAcceptor::~FixAcceptor()
{
    if (client) {
        // The slots are detached before the abort, because a disconnected signal would otherwise
        // run onDisconnected and emit from an object that is being destroyed.
        client->disconnect(this);
        client->abort();
    }
}

bool FixAcceptor::listen()
{
    if (opts.tls != TlsMode::None && !makeCertificates())
        return false;
    // Port 0 lets the system pick a free port, so port() is useful only after this call has
    // succeeded.
    return QTcpServer::listen(QHostAddress::LocalHost, 0);
}

quint16 FixAcceptor::port() const
{
    return serverPort();
}

QString FixAcceptor::caFile() const
{
    return caPath;
}

bool FixAcceptor::makeCertificates()
{
    // Held as a member because QTemporaryDir deletes its directory when destroyed, and the key
    // file is read again for each TLS connection.
    certDir = std::make_unique<QTemporaryDir>();
    if (!certDir->isValid())
        return false;
    TestCertificateFiles files;
    QString error;
    if (!makeTestCertificates(certDir->path(), files, error)) {
        qWarning("fix-acceptor: cannot make test certificates: %s", qPrintable(error));
        return false;
    }
    caPath = files.caCert;
    switch (opts.tls) {
    case TlsMode::Good:
        certPath = files.goodCert;
        keyPath = files.goodKey;
        break;
    case TlsMode::WrongName:
        certPath = files.wrongNameCert;
        keyPath = files.wrongNameKey;
        break;
    case TlsMode::SelfSigned:
        certPath = files.selfSignedCert;
        keyPath = files.selfSignedKey;
        break;
    case TlsMode::None:
        break;
    }
    return true;
}

// Overrides Qt's hook so the socket can be a QSslSocket. The socket is not put in QTcpServer's
// pending queue; `client` is the way to reach it.
void FixAcceptor::incomingConnection(qintptr descriptor)
{
    // One client at a time: a newcomer replaces whoever was there.
    if (client) {
        QTcpSocket* old = client;
        // With the old socket's slots detached, its own disconnected signal is not handled, and
        // the direct call to onDisconnected below reports the loss exactly once. deleteLater is
        // used because this may run while that socket is still on the call stack.
        old->disconnect(this);
        old->abort();
        old->deleteLater();
        onDisconnected();
    }
    QTcpSocket* socket = nullptr;
    if (opts.tls != TlsMode::None) {
        auto* tls = new QSslSocket(this);
        QFile keyFile(keyPath);
        keyFile.open(QIODevice::ReadOnly);
        // The key must be an elliptic-curve key in PEM form; QSslKey gives a null key for another
        // algorithm.
        tls->setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        tls->setLocalCertificate(certPath);
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        // With TLS the client is announced only once the handshake is done, which is also when
        // isClientConnected can turn true and writes start to go out.
        connect(tls, &QSslSocket::encrypted, this, [this] {
            encrypted = true;
            emit clientConnected();
        });
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    // Only connection state starts afresh here. The sequence numbers, the sent store and the
    // inbound record are kept, so a client that reconnects continues the same session.
    client = socket;
    buffer.clear();
    encrypted = false;
    ++connections;
    connect(socket, &QTcpSocket::readyRead, this, &FixAcceptor::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // A late signal from a replaced socket must not clear its successor.
        if (socket != client)
            return;
        socket->deleteLater();
        onDisconnected();
    });
    // The handshake starts last, when `client` is set and the signals are connected, so neither
    // its end nor an early disconnect is missed.
    if (auto* tls = qobject_cast<QSslSocket*>(socket))
        tls->startServerEncryption();
    else
        emit clientConnected();
}

// Clears the state before emitting, so a slot on clientDisconnected already sees no client. It
// does not delete the socket; both callers arrange that themselves.
void FixAcceptor::onDisconnected()
{
    client = nullptr;
    encrypted = false;
    buffer.clear();
    heartbeatTimer->stop();
    emit clientDisconnected();
}

bool FixAcceptor::isClientConnected() const
{
    return client && client->state() == QAbstractSocket::ConnectedState
        && (opts.tls == TlsMode::None || encrypted);
}

bool FixAcceptor::waitForClient(int timeoutMs)
{
    return spinUntil([this] { return isClientConnected(); }, timeoutMs);
}

// Also true at once when no client has ever connected.
bool FixAcceptor::waitForDisconnect(int timeoutMs)
{
    return spinUntil([this] { return !client; }, timeoutMs);
}

// Counts everything since the last clearReceived, including messages that came before this call.
// After one "D" has arrived, waiting for the next needs n = 2 or a clearReceived first.
bool FixAcceptor::waitFor(const QByteArray& msgType, int n, int timeoutMs)
{
    return spinUntil([&] { return count(msgType) >= n; }, timeoutMs);
}

QList<Inbound> FixAcceptor::received(const QByteArray& msgType) const
{
    QList<Inbound> out;
    for (const Inbound& message : inbound) {
        if (message.msgType == msgType)
            out.append(message);
    }
    return out;
}

int FixAcceptor::count(const QByteArray& msgType) const
{
    int n = 0;
    for (const Inbound& message : inbound)
        n += message.msgType == msgType ? 1 : 0;
    return n;
}

std::optional<Inbound> FixAcceptor::last(const QByteArray& msgType) const
{
    for (qsizetype i = inbound.size() - 1; i >= 0; --i) {
        if (inbound[i].msgType == msgType)
            return inbound[i];
    }
    return std::nullopt;
}

// The expected inbound number is kept, so sequence checks carry on across a clear.
void FixAcceptor::clearReceived()
{
    inbound.clear();
    faults.clear();
}

void FixAcceptor::onReadyRead()
{
    if (!client)
        return;
    buffer.append(client->readAll());
    cutFrames();
}

// Takes as many complete frames as the buffer holds and leaves a partial one for the next read.
void FixAcceptor::cutFrames()
{
    for (;;) {
        const qsizetype start = buffer.indexOf("8=FIX");
        if (start < 0) {
            // Up to the cap nothing is dropped, since the tail may be the first bytes of "8=FIX"
            // split between two reads.
            if (buffer.size() > kMaxBuffer) {
                faults.append(QStringLiteral("%1 byte(s) without any frame").arg(buffer.size()));
                buffer.clear();
            }
            return;
        }
        if (start > 0) {
            faults.append(QStringLiteral("%1 garbage byte(s) before 8=").arg(start));
            buffer.remove(0, start);
        }
        // A frame ends with the SOH after "10=", wherever its BodyLength says it ends.
        const qsizetype trailer = buffer.indexOf(QByteArray(1, kSoh) + "10=");
        // Starting at trailer + 1 skips the SOH in front of "10=" and finds the one that closes
        // the CheckSum value.
        const qsizetype end = trailer < 0 ? -1 : buffer.indexOf(kSoh, trailer + 1);
        if (end < 0) {
            if (buffer.size() > kMaxBuffer) {
                faults.append(QStringLiteral("a frame over %1 bytes without CheckSum").arg(kMaxBuffer));
                buffer.clear();
            }
            return;
        }
        const QByteArray raw = buffer.left(end + 1);
        // The frame leaves the buffer before it is handled, because a slot that reacts to it may
        // drop the connection and so clear the buffer; the loop then finds nothing and ends.
        buffer.remove(0, end + 1);
        takeFrame(raw);
    }
}

// The order is part of the contract: when messageReceived is emitted, the message and its faults
// are already on record, and the automatic answer goes out after anything a slot has sent itself.
// A frame with faults is still recorded and answered.
void FixAcceptor::takeFrame(const QByteArray& raw)
{
    Inbound message;
    message.raw = raw;
    message.fields = splitFields(raw);
    message.msgType = message.value(35);
    bool ok = false;
    message.seqNum = message.value(34).toULongLong(&ok);
    // 0 marks a missing or unreadable MsgSeqNum, which checkSession reports.
    if (!ok)
        message.seqNum = 0;
    for (const QString& problem : frameProblems(raw))
        faults.append(QStringLiteral("seq %1 (35=%2): %3")
                          .arg(QString::number(message.seqNum), QString::fromLatin1(message.msgType), problem));
    checkSession(message);
    inbound.append(message);
    emit messageReceived(message);
    if (!quiet)
        answer(message);
}

// Judges one frame by its bytes alone, without session state, and collects every problem it meets.
// It returns early only when the last field is not the CheckSum, because the length and sum below
// are measured from that trailer.
QStringList FixAcceptor::frameProblems(const QByteArray& frame)
{
    QStringList problems;
    if (!frame.endsWith(kSoh))
        problems.append(QStringLiteral("frame does not end with SOH"));
    const FieldList fields = splitFields(frame.endsWith(kSoh) ? frame.chopped(1) : frame);
    // Reports at most one problem per field. The uchar cast keeps bytes from 0x80 up, negative
    // where char is signed, from being taken for control bytes.
    for (const auto& field : fields) {
        if (field.first < 0)
            problems.append(QStringLiteral("field \"%1\" is not tag=value").arg(QString::fromLatin1(field.second)));
        else if (field.second.isEmpty())
            problems.append(QStringLiteral("tag %1 has an empty value").arg(field.first));
        else if (std::any_of(field.second.begin(), field.second.end(), [](char c) { return uchar(c) < 0x20; }))
            problems.append(QStringLiteral("tag %1 carries a control byte").arg(field.first));
    }
    if (fields.isEmpty() || fields[0].first != 8 || fields[0].second != "FIX.4.4")
        problems.append(QStringLiteral("BeginString is not FIX.4.4 in the first field"));

    // The required opening order; the loop starts at index 1 because the first field has just been
    // checked. It stops at the first mismatch, since one missing field shifts all that follow:
    // without 56 the report is "header field 5 is tag 34, expected 56". A position past the end
    // shows as tag -1.
    static constexpr int kHeader[] = {8, 9, 35, 49, 56, 34, 52};
    for (int i = 1; i < int(std::size(kHeader)); ++i) {
        const int found = i < fields.size() ? fields[i].first : -1;
        if (found != kHeader[i]) {
            problems.append(QStringLiteral("header field %1 is tag %2, expected %3").arg(QString::number(i + 1),
                                                                                         QString::number(found),
                                                                                         QString::number(kHeader[i])));
            break;
        }
    }
    // Read by position, so a shifted header can add a second problem here. The length of 21 is 8
    // for the date, 1 for the dash and 12 for the time with milliseconds, and it is checked apart
    // from the parse.
    if (fields.size() > 6) {
        const QByteArray sendingTime = fields[6].second;
        const QDateTime parsed = QDateTime::fromString(QString::fromLatin1(sendingTime), QStringLiteral("yyyyMMdd-HH:mm:ss.zzz"));
        if (sendingTime.size() != 21 || !parsed.isValid())
            problems.append(QStringLiteral("SendingTime \"%1\" is not yyyyMMdd-HH:mm:ss.zzz").arg(QString::fromLatin1(sendingTime)));
    }
    if (fields.isEmpty() || fields.last().first != 10) {
        problems.append(QStringLiteral("last field is not 10 CheckSum"));
        return problems;
    }

    const qsizetype trailer = frame.lastIndexOf(QByteArray(1, kSoh) + "10=");
    const qsizetype bodyLengthAt = frame.indexOf(QByteArray(1, kSoh) + "9=");
    // When no SOH closes the BodyLength, indexOf gives -1 and the sum is 0, which the `<= 0` test
    // below catches.
    const qsizetype bodyStart = bodyLengthAt < 0 ? -1 : frame.indexOf(kSoh, bodyLengthAt + 1) + 1;
    if (bodyLengthAt < 0 || bodyStart <= 0 || bodyStart > trailer + 1) {
        problems.append(QStringLiteral("no BodyLength"));
    } else {
        const QByteArray declared = frame.mid(bodyLengthAt + 3, bodyStart - 1 - (bodyLengthAt + 3));
        // The body runs from just after the BodyLength field through the SOH before "10=". In
        // 8=FIX.4.4|9=5|35=0|10=..., with | for SOH, the body starts at 14 and the trailer's SOH
        // is at 18, so 18 + 1 - 14 = 5.
        const qsizetype actual = trailer + 1 - bodyStart;
        if (declared != QByteArray::number(actual))
            problems.append(QStringLiteral("BodyLength %1, counted %2").arg(QString::fromLatin1(declared),
                                                                            QString::number(actual)));
    }
    // Adds every byte up to and including the SOH before "10=". A sum of 1031 leaves 7 modulo 256
    // and must be written with three digits, "007".
    unsigned sum = 0;
    for (qsizetype i = 0; i <= trailer; ++i)
        sum += static_cast<unsigned char>(frame[i]);
    const QByteArray declaredSum = fields.last().second;
    const QByteArray expectedSum = QByteArray::number(sum % 256).rightJustified(3, '0');
    if (declaredSum != expectedSum)
        problems.append(QStringLiteral("CheckSum %1, computed %2").arg(QString::fromLatin1(declaredSum), QString::fromLatin1(expectedSum)));
    return problems;
}

void FixAcceptor::checkSession(const Inbound& message)
{
    const auto fault = [&](const QString& text) {
        faults.append(QStringLiteral("seq %1 (35=%2): %3")
                          .arg(QString::number(message.seqNum), QString::fromLatin1(message.msgType), text));
    };
    if (message.msgType.isEmpty())
        fault(QStringLiteral("no MsgType"));
    // The two ids are mirrored: the client's SenderCompID is the target in this side's options,
    // and the other way round.
    if (message.value(49) != opts.targetCompId)
        fault(QStringLiteral("SenderCompID \"%1\", expected \"%2\"")
                  .arg(QString::fromLatin1(message.value(49)), QString::fromLatin1(opts.targetCompId)));
    if (message.value(56) != opts.senderCompId)
        fault(QStringLiteral("TargetCompID \"%1\", expected \"%2\"")
                  .arg(QString::fromLatin1(message.value(56)), QString::fromLatin1(opts.senderCompId)));
    if (message.seqNum == 0) {
        fault(QStringLiteral("no usable MsgSeqNum"));
        return;
    }
    const bool possDup = message.value(43) == "Y";
    const bool sequenceReset = message.msgType == "4";
    // A possible duplicate carries an old number, so it neither raises a fault nor moves the
    // count. An expected number of 0 accepts whatever comes. After a gap the count follows the
    // client, so the gap is reported once: expecting 5 and getting 8 gives one fault, and 9 is
    // expected next.
    if (!possDup) {
        if (expectedInbound != 0 && message.seqNum != expectedInbound)
            fault(QStringLiteral("MsgSeqNum %1, expected %2").arg(QString::number(message.seqNum),
                                                                  QString::number(expectedInbound)));
        expectedInbound = message.seqNum + 1;
    }
    // Applies to possible duplicates too, and only raises the expected number; a NewSeqNo at or
    // below it, or an unreadable one, changes nothing.
    if (sequenceReset) {
        bool ok = false;
        const uint64_t newSeqNo = message.value(36).toULongLong(&ok);
        if (ok && newSeqNo > expectedInbound)
            expectedInbound = newSeqNo;
    }
}

// Each reply depends on its own option; a type with the option off, or with no branch here, gets
// silence.
void FixAcceptor::answer(const Inbound& message)
{
    const QByteArray& type = message.msgType;
    if (type == "A" && opts.answerLogon) {
        const QByteArray interval = message.value(108).isEmpty() ? QByteArray("30") : message.value(108);
        send("A", {{98, "0"}, {108, interval}});
        // The timer follows heartbeatEverySecs, not the interval echoed in tag 108, so the two can
        // be set apart on purpose.
        if (opts.heartbeatEverySecs > 0)
            heartbeatTimer->start(opts.heartbeatEverySecs * 1000);
    } else if (type == "1" && opts.answerTestRequests) {
        sendHeartbeat(message.value(112));
    } else if (type == "5" && opts.answerLogout) {
        // The reply leaves the socket open; nothing here closes it after a Logout.
        sendLogout();
    } else if (type == "2" && opts.answerResendRequests) {
        // A missing EndSeqNo reads as 0, which replay takes to mean everything sent so far.
        replay(message.value(7).toULongLong(), message.value(16).toULongLong());
    } else if ((type == "D" || type == "F" || type == "G") && opts.acceptOrders) {
        answerOrder(message);
    } else if (type == "AF" && opts.answerMassStatus) {
        answerMassStatus(message);
    } else if (type == "AN" && opts.answerPositions) {
        answerPositions(message);
    }
}

// Keeps no order book: nothing is looked up or remembered, so a cancel or replace of an unknown
// order is accepted too, and the report is filled from the request's own fields. These orders do
// not enter brokerOrders, which the mass status answer reads.
void FixAcceptor::answerOrder(const Inbound& message)
{
    ExecReport report;
    report.clOrdId = message.value(11);
    report.symbol = message.value(55);
    report.side = message.value(54).isEmpty() ? '1' : message.value(54).at(0);
    const double qty = message.value(38).toDouble();
    report.orderQty = qty;
    if (message.msgType == "F") {
        report.origClOrdId = message.value(41);
        report.execType = '4';
        report.ordStatus = '4';
        report.leavesQty = 0;
        sendExecutionReport(report);
        return;
    }
    if (message.msgType == "G") {
        report.origClOrdId = message.value(41);
        report.execType = '5';
        report.ordStatus = '0';
        report.leavesQty = qty;
        sendExecutionReport(report);
        return;
    }
    // The acknowledgement goes out first, and a fill follows as a second report. An order for 10
    // at 25.5 gives 150=0 with 151=10, then 150=F with 32=10, 31=25.5 and 151=0.
    report.execType = '0';
    report.ordStatus = '0';
    report.leavesQty = qty;
    sendExecutionReport(report);
    if (!opts.fillAcceptedOrders)
        return;
    // A market order has no price of its own; any positive price serves a test.
    double price = message.value(44).toDouble();
    // Tag 99, the stop price, comes next, for a stop order that has no limit price.
    if (price <= 0)
        price = message.value(99).toDouble();
    if (price <= 0)
        price = 100.0;
    report.execType = 'F';
    report.ordStatus = '2';
    report.cumQty = qty;
    report.avgPx = price;
    report.lastQty = qty;
    report.lastPx = price;
    report.leavesQty = 0;
    sendExecutionReport(report);
}

void FixAcceptor::answerMassStatus(const Inbound& message)
{
    const QByteArray reqId = message.value(584);
    const QByteArray total = QByteArray::number(brokerOrders.size());
    // An empty list still gets one report, with a total of 0 and 912=Y, so the client learns that
    // the answer is complete.
    if (brokerOrders.isEmpty()) {
        ExecReport none;
        none.execType = 'I';
        none.ordStatus = '8';
        none.text = "no working orders";
        none.extra = {{584, reqId}, {911, "0"}, {912, "Y"}};
        sendExecutionReport(none);
        return;
    }
    for (qsizetype i = 0; i < brokerOrders.size(); ++i) {
        const BrokerOrderRow& row = brokerOrders[i];
        ExecReport report;
        report.clOrdId = row.clOrdId;
        report.origClOrdId = row.origClOrdId;
        report.execType = 'I';
        report.ordStatus = row.ordStatus;
        report.symbol = row.symbol;
        report.side = row.side;
        report.orderQty = row.orderQty;
        report.leavesQty = row.leavesQty;
        // Derived from the row: 10 ordered with 4 left gives 6 done.
        report.cumQty = row.orderQty - row.leavesQty;
        report.extra = {{44, decimal(row.price)}, {584, reqId}, {911, total}};
        // An OrderID passed in `extra` makes sendExecutionReport drop the one it generates.
        if (!row.orderId.isEmpty())
            report.extra.prepend({37, row.orderId});
        // Only the last report carries 912=Y, which tells the client that the list has ended.
        if (i == brokerOrders.size() - 1)
            report.extra.append({912, "Y"});
        sendExecutionReport(report);
    }
}

void FixAcceptor::answerPositions(const Inbound& message)
{
    const QByteArray reqId = message.value(710);
    const QByteArray account = message.value(1);
    const QByteArray clearingDate = message.value(715);
    const QByteArray total = QByteArray::number(brokerPositions.size());
    // Takes the fields by value and appends what the acknowledgement and the position reports
    // share. Result 2 means that no positions were found, 0 that the request is valid; account and
    // clearing date are echoed only when the request had them.
    const auto common = [&](FieldList fields) {
        fields.append({710, reqId});
        fields.append({727, total});
        fields.append({728, brokerPositions.isEmpty() ? QByteArray("2") : QByteArray("0")});
        if (!account.isEmpty())
            fields.append({1, account});
        fields.append({581, "1"});
        if (!clearingDate.isEmpty())
            fields.append({715, clearingDate});
        return fields;
    };
    // The acknowledgement goes first and its total in 727 says how many position reports follow;
    // with no positions it is the whole answer.
    send("AO", common({{721, "ack-" + reqId}, {729, "0"}}));
    for (qsizetype i = 0; i < brokerPositions.size(); ++i) {
        const BrokerPositionRow& row = brokerPositions[i];
        FieldList fields = common({{721, "pos-" + reqId + "-" + QByteArray::number(i + 1)}});
        fields.append({55, row.symbol});
        fields.append({702, "1"});
        fields.append({703, "TQ"});
        // The signed net quantity is split into a long (704) and a short (705) side, neither of
        // them negative: -3 becomes 704=0 and 705=3.
        fields.append({704, decimal(row.netQty > 0 ? row.netQty : 0)});
        fields.append({705, decimal(row.netQty < 0 ? -row.netQty : 0)});
        send("AP", fields);
    }
}

void FixAcceptor::onHeartbeatTick()
{
    // `quiet` silences the timer as well as the automatic answers; direct calls to the send
    // methods still go out.
    if (!quiet && isClientConnected())
        sendHeartbeat();
}

QByteArray FixAcceptor::sendingTimeNow()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HH:mm:ss.zzz")).toLatin1();
}

// The body is built first because BodyLength must state its size, from "35=" through its last SOH;
// the CheckSum then covers all bytes so far. Values are not validated, so a test can frame faulty
// content under a correct length and sum.
QByteArray FixAcceptor::frame(const QByteArray& msgType, const FieldList& fields)
{
    QByteArray body = "35=" + msgType + kSoh;
    for (const auto& [tag, value] : fields)
        body += QByteArray::number(tag) + '=' + value + kSoh;
    QByteArray out = "8=FIX.4.4" + QByteArray(1, kSoh) + "9=" + QByteArray::number(body.size()) + kSoh + body;
    unsigned sum = 0;
    for (const char byte : out)
        sum += static_cast<unsigned char>(byte);
    out += "10=" + QByteArray::number(sum % 256).rightJustified(3, '0') + kSoh;
    return out;
}

// Keeps the length and changes only the three digits: 255 becomes (255 + 1) % 256, written "000".
// The 7 is the SOH, "10=" and three digits; a frame without room for them comes back unchanged.
QByteArray FixAcceptor::withBadCheckSum(const QByteArray& frame)
{
    const qsizetype at = frame.lastIndexOf(QByteArray(1, kSoh) + "10=");
    if (at < 0 || frame.size() < at + 7)
        return frame;
    QByteArray out = frame;
    const int good = frame.mid(at + 4, 3).toInt();
    out.replace(at + 4, 3, QByteArray::number((good + 1) % 256).rightJustified(3, '0'));
    return out;
}

QByteArray FixAcceptor::pipeToSoh(QByteArray text)
{
    return text.replace('|', kSoh);
}

// With the MsgType that `frame` puts in front, this gives the header order that frameProblems
// demands of the client.
QByteArray FixAcceptor::build(const QByteArray& msgType, uint64_t seq, const QByteArray& sendingTime,
                              const FieldList& body, bool possDup, const QByteArray& origSendingTime) const
{
    FieldList fields = {{49, opts.senderCompId}, {56, opts.targetCompId}, {34, number(seq)}, {52, sendingTime}};
    if (possDup) {
        fields.append({43, "Y"});
        fields.append({122, origSendingTime.isEmpty() ? sendingTime : origSendingTime});
    }
    fields.append(body);
    return frame(msgType, fields);
}

QByteArray FixAcceptor::nextFrame(const QByteArray& msgType, const FieldList& body, SendOptions options)
{
    const uint64_t seq = options.seqNum.value_or(nextOut);
    const QByteArray sendingTime = sendingTimeNow();
    // The count continues from the number just used, so an explicit 10 makes the next one 11.
    // Without consumeSeq it stays put, and the next message may repeat this number.
    if (options.consumeSeq)
        nextOut = seq + 1;
    // Stored whether or not the message is transmitted, so a later resend request can still
    // deliver it. A possible duplicate is left out because it would overwrite the original under
    // the same number.
    if (!options.possDup)
        sent[seq] = Stored{msgType, body, sendingTime};
    return build(msgType, seq, sendingTime, body, options.possDup, {});
}

uint64_t FixAcceptor::send(const QByteArray& msgType, const FieldList& body, SendOptions options)
{
    // Read before nextFrame, which may advance nextOut.
    const uint64_t seq = options.seqNum.value_or(nextOut);
    const QByteArray bytes = nextFrame(msgType, body, options);
    // Leaving out the write while the number is used up gives the client a sequence gap, which it
    // can have filled from the store.
    if (options.transmit)
        write(bytes);
    return seq;
}

uint64_t FixAcceptor::sendExecutionReport(const ExecReport& r, SendOptions options)
{
    FieldList fields;
    // Must stay the first field: the removal at the end relies on it when the caller brings its
    // own tag 37. Otherwise each report gets a fresh OrderID, even for the same order.
    fields.append({37, "ord-" + number(++orderCounter)});
    if (!r.clOrdId.isEmpty())
        fields.append({11, r.clOrdId});
    if (!r.origClOrdId.isEmpty())
        fields.append({41, r.origClOrdId});
    // The argument of value_or is evaluated either way, so the counter moves on even when the
    // caller names an ExecID. One that is set but empty leaves tag 17 out.
    const QByteArray execId = r.execId.value_or("exec-" + number(++execCounter));
    if (!execId.isEmpty())
        fields.append({17, execId});
    fields.append({150, QByteArray(1, r.execType)});
    fields.append({39, QByteArray(1, r.ordStatus)});
    if (!r.symbol.isEmpty())
        fields.append({55, r.symbol});
    if (r.side != 0)
        fields.append({54, QByteArray(1, r.side)});
    if (r.orderQty)
        fields.append({38, decimal(*r.orderQty)});
    fields.append({32, decimal(r.lastQty)});
    fields.append({31, decimal(r.lastPx)});
    if (r.leavesQty)
        fields.append({151, decimal(*r.leavesQty)});
    fields.append({14, decimal(r.cumQty)});
    fields.append({6, decimal(r.avgPx)});
    if (r.commission)
        fields.append({12, decimal(*r.commission)});
    if (!r.text.isEmpty())
        fields.append({58, r.text});
    fields.append(r.extra);
    // A caller's own OrderID replaces the generated one.
    for (const auto& field : r.extra) {
        if (field.first == 37) {
            fields.removeFirst();
            break;
        }
    }
    return send("8", fields, options);
}

uint64_t FixAcceptor::sendExecutionReport(const QByteArray& clOrdId, char execType, char ordStatus,
                                          double cumQty, double avgPx, double lastQty, double lastPx,
                                          const FieldList& extra, SendOptions options)
{
    ExecReport report;
    report.clOrdId = clOrdId;
    report.execType = execType;
    report.ordStatus = ordStatus;
    report.cumQty = cumQty;
    report.avgPx = avgPx;
    report.lastQty = lastQty;
    report.lastPx = lastPx;
    // Fields the caller names in extra replace the struct's.
    for (const auto& [tag, value] : extra) {
        if (tag == 17)
            report.execId = value;
        else if (tag == 41)
            report.origClOrdId = value;
        else if (tag == 12)
            report.commission = value.toDouble();
        else if (tag == 58)
            report.text = value;
        else
            report.extra.append({tag, value});
    }
    return sendExecutionReport(report, options);
}

uint64_t FixAcceptor::sendReject(uint64_t refSeqNum, const QByteArray& text, const QByteArray& refMsgType)
{
    FieldList fields = {{45, number(refSeqNum)}};
    if (!refMsgType.isEmpty())
        fields.append({372, refMsgType});
    if (!text.isEmpty())
        fields.append({58, text});
    return send("3", fields);
}

uint64_t FixAcceptor::sendBusinessReject(const QByteArray& refMsgType, const QByteArray& clOrdId,
                                         const QByteArray& text, int reason)
{
    FieldList fields = {{372, refMsgType}};
    if (!clOrdId.isEmpty())
        fields.append({11, clOrdId});
    fields.append({380, QByteArray::number(reason)});
    if (!text.isEmpty())
        fields.append({58, text});
    return send("j", fields);
}

uint64_t FixAcceptor::sendCancelReject(const QByteArray& clOrdId, const QByteArray& origClOrdId,
                                       const QByteArray& text, char responseTo, char ordStatus)
{
    // Tag 434 says which request is refused: 1 for a cancel, 2 for a cancel/replace.
    FieldList fields = {{37, "ord-" + number(++orderCounter)}, {11, clOrdId}, {41, origClOrdId},
                        {39, QByteArray(1, ordStatus)}, {434, QByteArray(1, responseTo)}};
    if (!text.isEmpty())
        fields.append({58, text});
    return send("9", fields);
}

uint64_t FixAcceptor::sendHeartbeat(const QByteArray& testReqId)
{
    // A plain heartbeat has no tag 112; with an id it serves as the answer to that TestRequest.
    if (testReqId.isEmpty())
        return send("0", {});
    return send("0", {{112, testReqId}});
}

uint64_t FixAcceptor::sendTestRequest(const QByteArray& testReqId)
{
    return send("1", {{112, testReqId}});
}

uint64_t FixAcceptor::sendResendRequest(uint64_t begin, uint64_t end)
{
    // An end of 0 asks for everything from `begin` on.
    return send("2", {{7, number(begin)}, {16, number(end)}});
}

uint64_t FixAcceptor::sendSequenceReset(uint64_t newSeqNo, bool gapFill, SendOptions options)
{
    FieldList fields;
    if (gapFill)
        fields.append({123, "Y"});
    fields.append({36, number(newSeqNo)});
    // The normal count is switched off because NewSeqNo decides what comes next: with 5 due and
    // newSeqNo 9, this message carries 34=5 and the following one 34=9.
    options.consumeSeq = false;
    const uint64_t seq = send("4", fields, options);
    nextOut = newSeqNo;
    return seq;
}

uint64_t FixAcceptor::sendLogout(const QByteArray& text)
{
    if (text.isEmpty())
        return send("5", {});
    return send("5", {{58, text}});
}

// Walks the range once, resending stored application messages and covering each run of others with
// one gap fill. If 1 was a Logon, 2 a heartbeat and 3 a report, a request for 1 to 0 gives a gap
// fill numbered 1 with 36=3, then message 3 with 43=Y and its first sending time in 122. It builds
// frames directly, so neither nextOut nor the store changes.
void FixAcceptor::replay(uint64_t from, uint64_t to)
{
    if (to == 0 || to >= nextOut)
        to = nextOut - 1;
    const auto replayable = [this](uint64_t seq) {
        const auto it = sent.find(seq);
        return it != sent.end() && !isAdmin(it->second.msgType);
    };
    uint64_t seq = from;
    while (seq <= to) {
        if (replayable(seq)) {
            const Stored& stored = sent.at(seq);
            write(build(stored.msgType, seq, sendingTimeNow(), stored.body, true, stored.sendingTime));
            ++seq;
            continue;
        }
        uint64_t next = seq;
        while (next <= to && !replayable(next))
            ++next;
        const QByteArray now = sendingTimeNow();
        write(build("4", seq, now, {{123, "Y"}, {36, number(next)}}, true, now));
        seq = next;
    }
}

void FixAcceptor::dropConnection()
{
    // Closes at once, without a Logout and without sending bytes still in the buffer.
    if (client)
        client->abort();
}

void FixAcceptor::write(const QByteArray& bytes)
{
    // With no client ready the bytes are dropped without notice. A message from `send` has used
    // its number and is in the store by then, so a client that connects later can ask for it.
    if (isClientConnected())
        client->write(bytes);
}

void FixAcceptor::sendRaw(const QByteArray& bytes)
{
    // Raw bytes take no sequence number and are not stored, so a resend request will not bring
    // them back.
    write(bytes);
}

bool FixAcceptor::sendRawAtOnce(const QByteArray& bytes, int timeoutMs)
{
    if (!isClientConnected())
        return false;
    // Asks for a socket buffer as large as the data, so that the bytes can leave in one go.
    client->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(bytes.size()));
    client->write(bytes);
    while (client->bytesToWrite() > 0) {
        // Blocks without running the event loop, so automatic answers and heartbeats stand still
        // meanwhile. The timeout applies to each wait, not to the whole send.
        if (!client->waitForBytesWritten(timeoutMs))
            return false;
    }
    return true;
}

void FixAcceptor::sendRawSplit(const QByteArray& bytes, int splitAt, int delayMs)
{
    write(bytes.left(splitAt));
    // Pushes the first part out now; left in the buffer, it could leave together with the rest.
    if (client)
        client->flush();
    // Returns before the rest is sent, so the caller must let the event loop run. The socket is
    // remembered so that a client connecting during the delay does not receive the tail of a frame
    // meant for its predecessor.
    QTimer::singleShot(delayMs, this, [this, rest = bytes.mid(splitAt), socket = client] {
        if (client == socket)
            write(rest);
    });
}

} // namespace veltrane::testing
