/*
 * Opens the broker connection over plain TCP or TLS and looks after the two stored message numbers
 * a logon depends on. Construction starts reading both stores on the pool; connectToBroker waits
 * for that result, has a broken store read again, and then openConnection dials. The socket's
 * signals lead through onLinkUp to the logon. New numbers go to one StateFileWriter, whose
 * outcomes release the frames waiting for them. Trouble reaches the user through raiseAlarm and
 * setState, and shutDown lands the last numbers before the object goes.
 */
#include "fix/FixSession.h"

#include "fix/StoredNumberFile.h"
#include "services/Logger.h"
#include "services/PoolTask.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veltrane {

namespace {

constexpr char kSequenceFileName[] = "/broker_seq.dat";

constexpr char kTlsUnavailableText[] =
    "I did not connect to your broker. You have the encrypted connection turned on, and this machine has no "
    "working encryption support — I will not send your credentials in the clear instead. Fix the setup, or turn "
    "the encrypted connection off yourself if your broker really is plaintext.";
constexpr char kPlaintextText[] = "Heads up: this broker connection is not encrypted, and your login is going over "
                                  "it. If your broker offers an encrypted port, switch to it.";
constexpr char kTlsRefusedText[] =
    "I refused the broker connection — I could not verify the server's certificate, so I will not send your "
    "credentials or orders over it. Nothing was sent.";
constexpr char kStoreDamagedText[] =
    "I did not connect to your broker. The file that keeps my outbound message numbers (%1) is damaged, and "
    "starting again from 1 would make the broker refuse or misread the session. Put the right number in that file "
    "(the message number your broker expects from me next, or 1 if your broker reset the session numbers too), "
    "then connect again.";
constexpr char kStoreMissingText[] =
    "I did not connect to your broker. The file that keeps my outbound message numbers (%1) is missing, although "
    "this session has run before, and starting again from 1 would make the broker refuse or misread the session. "
    "Put the right number in that file (or write 1 in it if your broker reset the session numbers too), then "
    "connect again.";
constexpr char kInboundDamagedText[] =
    "I did not connect to your broker. The file that keeps my place in your broker's messages (%1) is damaged, and "
    "guessing could lose fills the broker sent while I was away, or book them twice. Put the right number in that "
    "file (the broker's next message number for me, or 1 if your broker reset the session numbers too), then "
    "connect again.";
constexpr char kInboundMissingText[] =
    "I did not connect to your broker. The file that keeps my place in your broker's messages (%1) is missing, "
    "although this session has run before, so I cannot tell which of its messages — fills included — I have "
    "already handled. Put the right number in that file (the broker's next message number for me, or 1 if your "
    "broker reset the session numbers too), then connect again.";
constexpr char kStoreWriteText[] =
    "I could not save my outbound message number to %1. The session goes on, but if the terminal restarts now the "
    "broker may refuse the session. Check that the disk is not full and that the folder is writable.";
constexpr char kInboundWriteText[] =
    "I could not save my place in your broker's messages to %1. The session goes on, but if the terminal restarts "
    "now I may miss fills the broker sends meanwhile, or book one twice. Check that the disk is not full and that "
    "the folder is writable.";

std::string stdText(const QString& value)
{
    return value.toStdString();
}

QString defaultSequenceFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // With no data folder from the platform, the numbers are kept in the temporary folder.
    if (folder.isEmpty())
        return QDir::tempPath();
    // Only named: the store's writer makes the folder with the first number.
    return folder;
}

} // namespace

FixSession::FixSession(FixSessionConfig config, QObject* parent) : QObject(parent), config_(std::move(config))
{
    // The default has to be in place before readStoresAtSetUp, which copies the path into its pool
    // task.
    if (config_.sequenceFile.isEmpty())
        config_.sequenceFile = defaultSequenceFolder() + QLatin1String(kSequenceFileName);
    // Registration lets sessionAlarm carry its text through a queued connection.
    qRegisterMetaType<TraderText>();
    readStoresAtSetUp();
    // A failure leaves the socket null and the object usable. It is just logged here, because
    // nobody can have connected to the signals yet; connectToBroker raises the alarm when it finds
    // no socket.
    if (!setUpSocket())
        logFormat(LogLevel::Error,
                  "fix_session: encrypted transport requested but unavailable — session will refuse to connect");
    createTimers();
}

FixSession::~FixSession()
{
    shutDown();
}

void FixSession::shutDown()
{
    // The destructor calls this as well, so a session already shut down by its owner passes
    // through without effect.
    if (isShutDown)
        return;
    // Set before the stores are saved: saving may first apply the set-up reads, and those would
    // otherwise start a connection that was waiting for them.
    isShutDown = true;
    if (socket) {
        // The link ends with the session: no alarms or state signals from a dying one.
        socket->disconnect(this);
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
    }
    for (QTimer* timer : findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        timer->stop();
    persistSequence();
    persistInboundExpectation(); // where the next run resumes inbound
    // Last, because the two calls above merely hand their numbers to the writer; this waits until
    // they have been written or have failed.
    flushSequenceStores();
}

int64_t FixSession::nowMs() const
{
    // A clock set from outside takes the place of the system's.
    return nowMsSource ? nowMsSource() : QDateTime::currentMSecsSinceEpoch();
}

bool FixSession::setUpSocket()
{
    if (!config_.useTls) {
        socket = new QTcpSocket(this);
    } else {
        if (!QSslSocket::supportsSsl()) {
            logFormat(LogLevel::Error, "fix_session: TLS requested but no TLS backend is available on this host");
            // The socket stays null, and that is how connectToBroker later recognises the failed
            // set-up. There is no fall-back to plain TCP.
            return false;
        }
        auto* ssl = new QSslSocket(this);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!config_.tlsCaFile.isEmpty()) {
            // The file is tried as PEM and then as DER. FixedString takes the path literally, so
            // characters such as * or [ in a file name are not read as a pattern.
            QList<QSslCertificate> anchors =
                QSslCertificate::fromPath(config_.tlsCaFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
            if (anchors.isEmpty())
                anchors = QSslCertificate::fromPath(config_.tlsCaFile, QSsl::Der,
                                                    QSslCertificate::PatternSyntax::FixedString);
            // A configured anchor file that yields nothing stops the set-up; going on would ignore
            // the user's setting and verify against other certificates.
            if (anchors.isEmpty()) {
                logFormat(LogLevel::Error, "fix_session: TLS trust anchor {} yielded no usable certificates",
                          stdText(config_.tlsCaFile));
                ssl->deleteLater();
                return false;
            }
            // setCaCertificates replaces the whole list, so the extra anchors are appended to the
            // default ones to keep both usable.
            tls.setCaCertificates(tls.caCertificates() + anchors);
            logFormat(LogLevel::Info, "fix_session: loaded {} extra trust anchor(s) from {}", anchors.size(),
                      stdText(config_.tlsCaFile));
        }
        // The configuration must be on the socket before it connects, as the handshake takes its
        // verification mode and anchors from there.
        ssl->setSslConfiguration(tls);
        connect(ssl, &QSslSocket::encrypted, this, &FixSession::onTlsEncrypted);
        connect(ssl, &QSslSocket::sslErrors, this, &FixSession::onTlsErrors);
        socket = ssl;
        // Both pointers name one object; a non-null tlsSocket is what tells the connect steps to
        // wait for encryption.
        tlsSocket = ssl;
    }
    // What the socket takes in ahead of the session stays within the frame cap; the rest
    // waits in the kernel, where TCP holds the peer back.
    socket->setReadBufferSize(kMaxInboundBuffer);
    connect(socket, &QAbstractSocket::connected, this, &FixSession::onSocketConnected);
    connect(socket, &QAbstractSocket::readyRead, this, &FixSession::onSocketReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &FixSession::onSocketDisconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &FixSession::onSocketError);
    return true;
}

void FixSession::createTimers()
{
    // The timers are direct children of the session, and shutDown relies on that to find and stop
    // them all.
    const auto makeTimer = [this](bool singleShot, void (FixSession::*slot)()) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(singleShot);
        connect(timer, &QTimer::timeout, this, slot);
        return timer;
    };
    heartbeatTimer = makeTimer(false, &FixSession::onHeartbeatTick);
    heartbeatWatchdogTimer = makeTimer(true, &FixSession::onHeartbeatWatchdog);
    reconnectTimer = makeTimer(true, &FixSession::onReconnectTick);
    logoutTimer = makeTimer(true, &FixSession::onLogoutTimeout);
    resendDeadlineTimer = makeTimer(true, &FixSession::onResendDeadline);
    ackWatchdogTimer = makeTimer(false, &FixSession::onAckWatchdogTick);
    reconcileDeadlineTimer = makeTimer(true, &FixSession::onReconcileDeadline);
    connectTimeoutTimer = makeTimer(true, &FixSession::onConnectTimeout);
    // Runs once a second from construction on, whether or not a connection exists.
    ackWatchdogTimer->start(1000);
}

void FixSession::readStoresAtSetUp()
{
    // The result travels through a shared future, not the completion callback, so that code which
    // cannot wait for the callback can fetch it itself. The task works on copies of the two paths
    // and touches no member of the session.
    auto reads = std::make_shared<std::promise<std::pair<StoredNumber, StoredNumber>>>();
    storeReadsAtSetUp = reads->get_future().share();
    runOnPool(
        this,
        [reads, outbound = config_.sequenceFile, inbound = inboundSequenceFile()] {
            reads->set_value({readStoredNumber(outbound), readStoredNumber(inbound)});
            return true;
        },
        [this](bool) { applyStoreReadsAtSetUp(); });
}

void FixSession::applyStoreReadsAtSetUp()
{
    // Either the pool's completion or an earlier persist or flush gets here first; the later one
    // must do nothing, or the old stored number would overwrite a newer one.
    if (storeReadsApplied)
        return;
    // Set before the work below, which can open a connection and come back here through the
    // persisting methods.
    storeReadsApplied = true;
    // Blocks until the pool has read both files, if it has not done so yet.
    const auto [outbound, inbound] = storeReadsAtSetUp.get();
    applyStoredSequence(outbound);
    applyStoredInbound(inbound);
    // The exchange uses up the remembered request, so one deferred connect opens one connection.
    if (std::exchange(connectWhenStoresRead, false) && !isShutDown)
        connectOverSoundStores();
}

void FixSession::restoreSequence()
{
    // Numbers still on their way to disk must land first, or the read would bring back an older
    // one.
    flushSequenceStores();
    const QString& path = config_.sequenceFile;
    applyStoredSequence(readStoredNumber(path));
}

void FixSession::applyStoredSequence(const StoredNumber& stored)
{
    const QString& path = config_.sequenceFile;
    // Missing counts as damaged too, so other code tests a single flag and uses the second one to
    // choose the wording. Both are worked out anew on each read, which is how a repaired file
    // clears them.
    sequenceStoreDamaged = stored.status == StoredNumberStatus::Damaged || stored.status == StoredNumberStatus::Missing;
    sequenceStoreMissing = stored.status == StoredNumberStatus::Missing;
    // A fresh store holds no number, and the session keeps the one it has.
    if (stored.status == StoredNumberStatus::Fresh)
        return;
    if (sequenceStoreMissing) {
        logFormat(LogLevel::Error, "fix_session: sequence store {} is missing although the session has run before "
                                   "— refusing to log on until it is put back",
                  stdText(path));
        return;
    }
    if (sequenceStoreDamaged) {
        // Starting again at 1 would reuse numbers the broker has seen; a person must decide.
        logFormat(LogLevel::Error, "fix_session: sequence store {} is unreadable or damaged — refusing to log on "
                                   "until it is fixed",
                  stdText(path));
        return;
    }
    nextOutboundSeqNum = stored.value;
    // A number just read from the file is on disk by definition. The maximum keeps this mark from
    // moving backwards.
    outboundLandedUpTo = std::max(outboundLandedUpTo, stored.value);
    logFormat(LogLevel::Info, "fix_session: restored msgSeqNum={} from {}", nextOutboundSeqNum, stdText(path));
}

bool FixSession::persistSequence()
{
    // Until the stored number is applied, nextOutboundSeqNum is merely the initial value, and
    // writing it would destroy the real one.
    applyStoreReadsAtSetUp();
    // A damaged or lost store is left for the user to put right, never overwritten.
    if (sequenceStoreDamaged)
        return false;
    handOverStoredNumber(config_.sequenceFile, nextOutboundSeqNum);
    // True means the number was handed to the writer, not that it is on disk; the outcome arrives
    // in onStoreWritten.
    return true;
}

uint64_t FixSession::handOverStoredNumber(const QString& path, uint64_t value)
{
    // Both stores are put in place and synced by the writer: the outbound message waits for
    // its number's store, the inbound mark only ever lags what was handled.
    const bool outbound = path == config_.sequenceFile;
    ensureStoreWriter();
    // The serial ties the later outcome to its value, which is kept in the map of the store
    // concerned.
    const uint64_t serial = storeWriter->write(path, QByteArray::number(static_cast<qulonglong>(value)));
    (outbound ? outboundInWrite : inboundInWrite).insert(serial, value);
    if (outbound)
        outboundNeeded = std::max(outboundNeeded, value);
    return serial;
}

void FixSession::ensureStoreWriter()
{
    // The writer is made with the first number, so a session that stores nothing creates none.
    if (storeWriter)
        return;
    storeWriter = std::make_unique<StateFileWriter>(
        this, "fix_session", [this](const StateFileWriter::Outcome& outcome) { onStoreWritten(outcome); });
    // A sequence number is not held back: the broker refuses a number it has seen.
    storeWriter->setSpacingMs(0);
    // What a killed run left beside the stores goes before their first write of this run, on
    // the writer: the GUI thread removes nothing, and no temporary of this run is taken for one.
    QStringList leftoversOf;
    if (!config_.sequenceFile.isEmpty())
        leftoversOf = {config_.sequenceFile, inboundSequenceFile()};
    // The commit function works on copies, including storeCommit as it stands now; a later change
    // to that member does not reach this writer.
    storeWriter->setCommit([leftoversOf, commit = storeCommit](const QString& at, const QByteArray& document,
                                                               StateFileWriter::Stage*) mutable {
        // The exchange empties the list, so the sweep happens with the first commit and not again.
        for (const QString& store : std::exchange(leftoversOf, {}))
            sweepStoredNumberLeftovers(store);
        if (commit)
            return commit(at, document.toULongLong());
        QString error;
        // Putting the file in place and syncing it must both succeed. An empty string means
        // success to the writer, so a failure without a message is given a text of its own.
        if (!putStoredNumber(at, document.toULongLong(), &error))
            return error.isEmpty() ? QStringLiteral("unknown error") : error;
        if (syncStoredNumber(at, &error))
            return QString();
        return error.isEmpty() ? QStringLiteral("unknown error") : error;
    });
}

void FixSession::flushSequenceStores()
{
    applyStoreReadsAtSetUp();
    // Without a writer nothing was handed over, so there is nothing to wait for.
    if (!storeWriter)
        return;
    // What the outcomes set going (the frames that waited for the first mark) lands too.
    do
        storeWriter->flush();
    while (storeWriter->isPending(config_.sequenceFile) || storeWriter->isPending(inboundSequenceFile()));
}

void FixSession::onStoreWritten(const StateFileWriter::Outcome& outcome)
{
    const bool outbound = outcome.path == config_.sequenceFile;
    QMap<uint64_t, uint64_t>& inWrite = outbound ? outboundInWrite : inboundInWrite;
    // Looked up before the erase below, which removes this entry as well.
    const uint64_t value = inWrite.value(outcome.serial);
    // Numbers replaced by this one before their turn have no outcome of their own.
    inWrite.erase(inWrite.begin(), inWrite.upperBound(outcome.serial));
    // A success ends the run of failures, so the next failure raises an alarm again.
    if (outcome.landed()) {
        (outbound ? sequenceStoreWriteFailing : inboundStoreWriteFailing) = false;
    } else {
        reportStoreFailure(outcome.path, value, outcome.reason);
    }
    // A failed store is alarmed first; its messages go on as they always have.
    if (outbound)
        sendFramesStored(value);
    else if (firstMarkInWrite != 0 && outcome.serial >= firstMarkInWrite)
        handleFramesAwaitingFirstMark();
}

// Every failure is logged, but the alarm is raised once until a write succeeds. For the inbound
// store the remembered mark is also forgotten, provided no newer one is waiting, because otherwise
// it would pass for stored and not be tried again.
void FixSession::reportStoreFailure(const QString& path, uint64_t value, const QString& error)
{
    const bool outbound = path == config_.sequenceFile;
    if (outbound) {
        logFormat(LogLevel::Error,
                  "fix_session: could not write the sequence store {} ({}) — next msgSeqNum {} is not saved",
                  stdText(path), stdText(error), value);
        // Once per run of failures: every message would otherwise repeat it.
        if (!sequenceStoreWriteFailing) {
            sequenceStoreWriteFailing = true;
            raiseAlarm(SequenceStoreFailure, TraderText::phrased(kStoreWriteText, {TraderText::shownAsIs(path)}),
                       QStringLiteral("sequence store write failed: %1").arg(error));
        }
        return;
    }
    // The same mark is tried again with the next message.
    if (inboundInWrite.isEmpty() && storedInboundMark == value)
        storedInboundMark = 0;
    logFormat(LogLevel::Error, "fix_session: could not store the inbound sequence in {}: {}", stdText(path),
              stdText(error));
    if (!inboundStoreWriteFailing) {
        inboundStoreWriteFailing = true;
        raiseAlarm(SequenceStoreFailure, TraderText::phrased(kInboundWriteText, {TraderText::shownAsIs(path)}),
                   QStringLiteral("inbound sequence store write failed: %1").arg(error));
    }
}

// Neither store may be guessed at: the user may have put them right since the last try.
bool FixSession::refuseForBrokenStore()
{
    // Returning true means the attempt now belongs to the pool read: its completion either opens
    // the connection or raises the alarms, and the caller must stop. False lets the caller connect
    // at once.
    if (!sequenceStoreDamaged && !inboundStoreDamaged)
        return false;
    // A second attempt during a read joins the first one instead of starting another.
    if (storeReadInFlight)
        return true;
    storeReadInFlight = true;
    // Nothing is ever handed to the writer for a broken store, so it has nothing of it on its
    // way; the sound one's newest number is the session's own and is not read again.
    const QString outbound = sequenceStoreDamaged ? config_.sequenceFile : QString();
    // An empty path marks a sound store; the task skips it and its optional stays empty.
    const QString inbound = inboundStoreDamaged ? inboundSequenceFile() : QString();
    using Reads = std::pair<std::optional<StoredNumber>, std::optional<StoredNumber>>;
    runOnPool(
        this,
        [outbound, inbound] {
            Reads reads;
            for (const auto& [path, read] : {std::pair{outbound, &reads.first}, std::pair{inbound, &reads.second}}) {
                if (path.isEmpty())
                    continue;
                // Leftovers are cleared before the read, on the pool thread, so the GUI thread
                // does no file work.
                sweepStoredNumberLeftovers(path);
                *read = readStoredNumber(path);
            }
            return reads;
        },
        [this](Reads reads) {
            storeReadInFlight = false;
            // The answer can arrive after shutDown, when it must neither raise alarms nor open a
            // connection.
            if (isShutDown)
                return;
            if (reads.first)
                applyStoredSequence(*reads.first);
            if (reads.second)
                applyStoredInbound(*reads.second);
            // The flags were just recalculated from the new reads, so this tests the files as they
            // are now. One store still broken is enough to refuse.
            if (sequenceStoreDamaged || inboundStoreDamaged)
                raiseBrokenStoreAlarms();
            else
                openConnection();
        });
    return true;
}

void FixSession::raiseBrokenStoreAlarms()
{
    // A timed retry would meet the same broken file; the user has to repair it and connect again.
    reconnectTimer->stop();
    if (sequenceStoreDamaged) {
        const QString& path = config_.sequenceFile;
        if (sequenceStoreMissing)
            raiseAlarm(SequenceStoreFailure, TraderText::phrased(kStoreMissingText, {TraderText::shownAsIs(path)}),
                       QStringLiteral("connect refused: sequence store %1 is missing").arg(path));
        else
            raiseAlarm(SequenceStoreFailure, TraderText::phrased(kStoreDamagedText, {TraderText::shownAsIs(path)}),
                       QStringLiteral("connect refused: sequence store %1 is damaged").arg(path));
    }
    // Not an else: when both stores are broken the user is told of both files in one go.
    if (inboundStoreDamaged) {
        const QString path = inboundSequenceFile();
        if (inboundStoreMissing)
            raiseAlarm(SequenceStoreFailure, TraderText::phrased(kInboundMissingText, {TraderText::shownAsIs(path)}),
                       QStringLiteral("connect refused: inbound sequence store %1 is missing").arg(path));
        else
            raiseAlarm(SequenceStoreFailure, TraderText::phrased(kInboundDamagedText, {TraderText::shownAsIs(path)}),
                       QStringLiteral("connect refused: inbound sequence store %1 is damaged").arg(path));
    }
    setState(OffLine);
}

void FixSession::connectToBroker()
{
    // Counts calls, including those that return below without dialling.
    ++connectAttempts_;
    if (state_ == Connecting || state_ == LoggingIn || state_ == Online || state_ == LoggingOut)
        return;
    // Connecting again after the circuit opened starts with a clean failure history, so old
    // failures do not count against the new attempt.
    if (state_ == CircuitOpen)
        connectFailureTimesMs.clear();
    if (!socket) {
        raiseAlarm(TlsUnavailable, TraderText::phrased(kTlsUnavailableText),
                   QStringLiteral("connect refused: useTls set, no usable socket"));
        setState(OffLine);
        return;
    }
    if (!config_.hasUsableHeartbeat()) {
        logFormat(LogLevel::Error, "fix_session: heartBtIntSecs {} is outside {} to {} seconds — not connecting",
                  config_.heartBtIntSecs, FixSessionConfig::kMinHeartBtIntSecs, FixSessionConfig::kMaxHeartBtIntSecs);
        setState(OffLine);
        return;
    }
    // The request is just remembered. applyStoreReadsAtSetUp takes it up once the numbers are
    // known, since a logon before that would carry the wrong one.
    if (!storeReadsApplied) {
        connectWhenStoresRead = true;
        return;
    }
    connectOverSoundStores();
}

void FixSession::connectOverSoundStores()
{
    if (refuseForBrokenStore())
        return;
    openConnection();
}

void FixSession::openConnection()
{
    // The delay starts over for a fresh attempt from rest; an attempt made in another state, such
    // as a retry, keeps the delay reached so far.
    if (state_ == OffLine || state_ == CircuitOpen)
        reconnectBackoffSecs = config_.reconnectInitialBackoffSecs;
    // A retry still pending would otherwise fire in the middle of this attempt.
    reconnectTimer->stop();
    tlsHandshakeDone = false;
    setState(Connecting);
    logFormat(LogLevel::Info, "fix_session: connecting to {}:{} sender={} target={} seq={} tls={}",
              stdText(config_.host), config_.port, stdView(config_.senderCompId), stdView(config_.targetCompId),
              nextOutboundSeqNum, config_.useTls ? "on" : "off");
    // Given once per session object, and just when there is a login to expose, so reconnects do
    // not repeat it.
    if (!plaintextWarningGiven && !config_.useTls && (!config_.username.isEmpty() || !config_.password.isEmpty())) {
        plaintextWarningGiven = true;
        raiseAlarm(CredentialsOverPlaintext, TraderText::phrased(kPlaintextText),
                   QStringLiteral("plaintext transport with credentials configured"));
    }
    // One limit covers the TCP connect and the TLS handshake together, as onLinkUp is what stops
    // it.
    connectTimeoutTimer->start(kConnectTimeoutMs);
    if (tlsSocket) {
        // The certificate is checked against this name, which may differ from the host dialled,
        // for example when that is a bare IP address.
        const QString peerName = config_.tlsPeerName.isEmpty() ? config_.host : config_.tlsPeerName;
        tlsSocket->connectToHostEncrypted(config_.host, config_.port, peerName, QIODevice::ReadWrite,
                                          QAbstractSocket::AnyIPProtocol);
    } else {
        socket->connectToHost(config_.host, config_.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    }
}

void FixSession::onSocketConnected()
{
    // Records that TCP came up; from then on a disconnected signal can be expected, and the error
    // and timeout handlers choose their path by it.
    linkUp = true;
    if (tlsSocket) {
        logFormat(LogLevel::Info, "fix_session: TCP up, waiting on the encrypted handshake");
        // The logon carries credentials, so it waits for onTlsEncrypted.
        return;
    }
    onLinkUp();
}

void FixSession::onTlsEncrypted()
{
    tlsHandshakeDone = true;
    logFormat(LogLevel::Info, "fix_session: encrypted channel established");
    onLinkUp();
}

void FixSession::onLinkUp()
{
    connectTimeoutTimer->stop();
    setState(LoggingIn);
    sendLogon();
    // One and a half heartbeat intervals in milliseconds: 30 seconds give 45000.
    heartbeatWatchdogTimer->start(config_.heartBtIntSecs * 1500);
}

void FixSession::onTlsErrors(const QList<QSslError>& errors)
{
    tlsHandshakeDone = false;
    QStringList reasons;
    for (const QSslError& error : errors)
        reasons << error.errorString();
    // Raised before the abort, so the user learns the reason ahead of the state changes that the
    // disconnect brings.
    raiseAlarm(TlsRefused, TraderText::phrased(kTlsRefusedText),
               QStringLiteral("TLS verification failed: %1").arg(reasons.join(QStringLiteral("; "))));
    if (socket && socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
}

void FixSession::onSocketError(QAbstractSocket::SocketError)
{
    logFormat(LogLevel::Warn, "fix_session: socket error: {}", stdText(socket->errorString()));
    // An attempt that never got the link up gets no disconnected signal: it takes
    // the path of a dropped link here, or the session would sit in Connecting.
    if (state_ == Connecting && !linkUp && socket->state() == QAbstractSocket::UnconnectedState) {
        connectTimeoutTimer->stop();
        reconnectOrOpenCircuit();
    }
}

void FixSession::onConnectTimeout()
{
    // The state may have moved on by the time the timer's signal is handled.
    if (state_ != Connecting)
        return;
    logFormat(LogLevel::Warn, "fix_session: connect to {}:{} timed out after {} ms", stdText(config_.host),
              config_.port, kConnectTimeoutMs);
    if (linkUp) {
        // TCP is up and the handshake hangs: the abort brings the disconnect handling.
        socket->abort();
        return;
    }
    socket->abort();
    // A socket that never connected sends no disconnected signal, so the retry has to be started
    // by hand.
    reconnectOrOpenCircuit();
}

void FixSession::setState(State s)
{
    // Only real changes are logged, but the signal goes out on each call, so listeners must
    // tolerate the same state twice.
    if (s != state_)
        logFormat(LogLevel::Info, "fix_session: {} -> {}", stdText(stateName(state_)), stdText(stateName(s)));
    // Assigned before the signal, so a directly connected slot that asks for the state sees the
    // new one.
    state_ = s;
    emit stateChanged(s);
}

void FixSession::raiseAlarm(Alarm kind, const TraderText& customerText, const QString& detail)
{
    // The log gets the technical detail and the signal gets the user's wording; neither carries
    // the other.
    if (isCriticalAlarm(kind))
        logFormat(LogLevel::Crit, "fix_session: ALARM[{}] {}", static_cast<int>(kind), stdText(detail));
    else
        logFormat(LogLevel::Warn, "fix_session: alarm[{}] {}", static_cast<int>(kind), stdText(detail));
    emit sessionAlarm(kind, customerText);
}

} // namespace veltrane
