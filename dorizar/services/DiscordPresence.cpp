/*
 * Publishes the terminal's activity to a Discord client on the same machine, over its local
 * socket. applySettings() opens the path: connectIpc() tries numbered pipes, onConnected() sends
 * the handshake, and the READY event lets sendActivity() through. Panel and symbol changes only
 * update fields and call requestUpdate(), which limits how often the state goes out. Lost or
 * failed connections meet in settleDrop(), which moves to the next pipe or waits before starting
 * over. stopped_ and refused_ block connection attempts until applySettings() clears them.
 */
#include "services/DiscordPresence.h"

#include "services/SettingsBehind.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <algorithm>

namespace veltrane {

namespace {

// kind is an index into kPresenceActivityWords, so the two tables must change together; 0 is kept
// for a title that matches no row.
struct PresencePanelKindRow {
    const char* title;
    int kind;
};

// First match wins, compared without regard to case.
constexpr std::array<PresencePanelKindRow, 40> kPresencePanelKinds{{
    {"Chart", 1},          {"Chart Grid", 1},     {"Chart (Classic)", 1}, {"Spread Chart", 1},
    {"Quad Chart", 1},     {"chartCanvasV3", 1},  {"chartGrid", 1},       {"DOM", 2},
    {"Time & Sales", 3},   {"Tape", 3},           {"CVD", 3},             {"OF Gauge", 3},
    {"TPO", 4},            {"Volume Profile", 4}, {"Gamma Stream", 5},    {"Options Chain", 5},
    {"Deribit Options", 5}, {"Greeks", 5},        {"Agg Greeks", 5},      {"Greeks Slide", 5},
    {"Vol Surface", 5},    {"3D Vol Surface", 5}, {"Vol Term", 5},        {"Vol Cone", 5},
    {"Put/Call Ratio", 5}, {"OPEX", 5},           {"Watchlist", 6},       {"Scanner", 6},
    {"News Feed", 6},      {"Calendar", 6},       {"Market Breadth", 6},  {"Internals", 6},
    {"Sectors", 6},        {"Sector Rotation", 6}, {"Correlation", 6},    {"Macro", 6},
    {"Global Macro", 6},   {"Yield Curve", 6},    {"Earnings", 6},        {"Symbol Profile", 6},
}};

// Slot 0 is empty on purpose: buildActivity() takes empty words as the sign to use the general
// text instead.
constexpr std::array<const char*, 7> kPresenceActivityWords{
    "", "Charting", "Reading the book", "Reading the tape", "Volume profile", "Options flow", "Market research"};

constexpr QChar kPresenceMiddleDot{0x00B7};
constexpr QChar kPresenceStrayLatin1Lead{0x00C2};
// Upper bound on how long stop() blocks its caller while the last frame is written.
constexpr int kPresenceStopWriteMs = 200;
// Two little-endian 32-bit numbers, the opcode and then the payload length; the length leaves
// these eight bytes out.
constexpr int kPresenceHeaderBytes = 8;

QString presenceEnv(const char* name)
{
    return qEnvironmentVariable(name).trimmed();
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes whatever the order of
// insertion. sendActivity() relies on this to spot an unchanged activity.
QByteArray presenceJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

DiscordPresence& DiscordPresence::instance()
{
    static DiscordPresence presence;
    return presence;
}

// startSecs_ is taken once here, so the start time sent to Discord stays the same across
// reconnects and does not make one activity differ from the next.
DiscordPresence::DiscordPresence(QObject* parent)
    : QObject(parent), reconnectTimer_(new QTimer(this)), throttleTimer_(new QTimer(this)),
      startSecs_(QDateTime::currentSecsSinceEpoch()), socketFolders_(defaultSocketFolders())
{
    reconnectTimer_->setSingleShot(true);
    throttleTimer_->setSingleShot(true);
    connect(reconnectTimer_, &QTimer::timeout, this, &DiscordPresence::onReconnectTimeout);
    connect(throttleTimer_, &QTimer::timeout, this, &DiscordPresence::onThrottleTimeout);
}

DiscordPresence::~DiscordPresence()
{
    // The process-wide object may outlive the event loop: close without the handlers.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

bool DiscordPresence::isEnabled()
{
    return settingValue(QLatin1String(kEnabledKey), false).toBool();
}

bool DiscordPresence::shareContext()
{
    return settingValue(QLatin1String(kContextKey), false).toBool();
}

QString DiscordPresence::appId()
{
    return presenceEnv(kAppIdEnv);
}

bool DiscordPresence::hasValidAppId()
{
    const QString id = appId();
    if (id.size() < 17 || id.size() > 20)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) { return c.isDigit(); });
}

// Returns 0 when nothing matches. The text is cut before the lookup, since a row must equal the
// whole remaining title: "DOM · ESZ5" becomes "DOM ", then "DOM", which gives 2.
int DiscordPresence::panelKind(const QString& panelTitle)
{
    QString title = panelTitle.trimmed();
    // A title with its symbol ("DOM · ESZ5") is classified by the part before the dot.
    const qsizetype dot = title.indexOf(kPresenceMiddleDot);
    if (dot > 0)
        title.truncate(dot);
    // A dot read as Latin-1 leaves a stray "Â" behind the name.
    while (!title.isEmpty() && (title.back().isSpace() || title.back() == kPresenceStrayLatin1Lead))
        title.chop(1);
    if (title.isEmpty())
        return 0;
    for (const PresencePanelKindRow& row : kPresencePanelKinds) {
        if (title.compare(QLatin1String(row.title), Qt::CaseInsensitive) == 0)
            return row.kind;
    }
    return 0;
}

QString DiscordPresence::activityText(int kind)
{
    if (kind < 1 || kind >= int(kPresenceActivityWords.size()))
        return {};
    return QString::fromLatin1(kPresenceActivityWords[size_t(kind)]);
}

// Returns the symbol in upper case, or empty when it is not fit to show: 1 to 16 characters,
// starting with a letter or digit, with at least one letter. " esz5 " gives "ESZ5", while "123"
// and "/ES" give nothing.
QString DiscordPresence::sanitizeSymbol(const QString& symbol)
{
    static const QRegularExpression shape(QStringLiteral("\\A[A-Z0-9][A-Z0-9._\\-]{0,15}\\z"));
    static const QRegularExpression letter(QStringLiteral("[A-Z]"));
    const QString upper = symbol.trimmed().toUpper();
    if (!shape.match(upper).hasMatch() || !letter.match(upper).hasMatch())
        return {};
    return upper;
}

// Without share neither the panel nor the symbol leaves the terminal, only the general text. With
// share, kind 2 and "ESZ5" give details "Reading the book" and state "ESZ5"; kind 0 keeps the
// general text but still shows the symbol.
QJsonObject DiscordPresence::buildActivity(int kind, const QString& symbol, bool share, qint64 startSecs)
{
    QJsonObject activity;
    const QString words = share ? activityText(kind) : QString();
    activity.insert(QStringLiteral("details"), words.isEmpty() ? QString::fromLatin1(kTerminalOpen) : words);
    const QString clean = sanitizeSymbol(symbol);
    if (share && !clean.isEmpty())
        activity.insert(QStringLiteral("state"), clean);
    if (startSecs > 0)
        activity.insert(QStringLiteral("timestamps"), QJsonObject{{QStringLiteral("start"), startSecs}});
    const QString art = presenceEnv(kArtEnv);
    if (!art.isEmpty())
        activity.insert(QStringLiteral("assets"), QJsonObject{{QStringLiteral("large_image"), art},
                                                              {QStringLiteral("large_text"), QString::fromLatin1(kArtText)}});
    return activity;
}

QStringList DiscordPresence::defaultSocketFolders()
{
    // Discord's client puts its socket in the runtime folder (inside its sandbox folder when
    // installed as a Flatpak or Snap), else in the temporary folder.
    QStringList folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        folders << runtime << runtime + QStringLiteral("/app/com.discordapp.Discord")
                << runtime + QStringLiteral("/snap.discord");
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        const QString folder = qEnvironmentVariable(name);
        if (!folder.isEmpty())
            folders << folder;
    }
    folders << QStringLiteral("/tmp");
    // Order is preference, as socketPath() takes the first folder holding the socket; removing
    // duplicates keeps the earliest mention.
    folders.removeDuplicates();
    return folders;
}

bool DiscordPresence::isConnected() const
{
    return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

bool DiscordPresence::reconnectPending() const
{
    return reconnectTimer_->isActive();
}

bool DiscordPresence::throttlePending() const
{
    return throttleTimer_->isActive();
}

void DiscordPresence::setActiveSymbol(const QString& symbol)
{
    if (symbol == activeSymbol_)
        return;
    activeSymbol_ = symbol;
    requestUpdate();
}

void DiscordPresence::setActivePanel(const QString& panelTitle)
{
    const int kind = panelKind(panelTitle);
    // Kinds are compared, not titles: going from "TPO" to "Volume Profile" stays at 4 and asks for
    // no update.
    if (kind == kind_)
        return;
    kind_ = kind;
    requestUpdate();
}

// Can be called again at any time. It is also what permits a new attempt after a refused
// handshake, and forgetting lastActivity_ lets an unchanged activity be sent again on a connection
// that is still up.
void DiscordPresence::applySettings()
{
    const bool offscreen = qEnvironmentVariable("QT_QPA_PLATFORM").contains(QLatin1String("offscreen"), Qt::CaseInsensitive);
    if (!isEnabled() || !hasValidAppId() || offscreen || qEnvironmentVariableIsSet("VELTRANE_NO_LIVE_REFRESH")) {
        stop();
        return;
    }
    stopped_ = false;
    refused_ = false;
    reconnectTimer_->stop();
    backoffStep_ = 0;
    lastActivity_.clear();
    connectIpc();
    requestUpdate();
}

void DiscordPresence::stop()
{
    // Set before the abort below, so the socket's signals cannot queue a reconnect.
    stopped_ = true;
    reconnectTimer_->stop();
    throttleTimer_->stop();
    if (socket_) {
        if (ready_ && isConnected()) {
            // A null activity clears what Discord shows. It goes out directly because
            // sendActivity() does nothing once stopped_ is set, and the wait is there because
            // abort() discards unwritten bytes.
            sendSetActivity(QJsonValue::Null);
            socket_->waitForBytesWritten(kPresenceStopWriteMs);
        }
        socket_->abort();
    }
    // Reset after the abort, whose disconnected signal can run onSocketDown() and set wasReady_
    // again.
    ready_ = false;
    wasReady_ = false;
    readBuffer_.clear();
    lastActivity_.clear();
    lastSentMs_ = 0;
}

void DiscordPresence::connectIpc()
{
    if (refused_ || stopped_)
        return;
    // A socket that is connecting or connected is left alone, so repeated calls do not disturb it.
    if (socket_ && socket_->state() != QLocalSocket::UnconnectedState)
        return;
    if (!socket_) {
        socket_ = new QLocalSocket(this);
        connect(socket_, &QLocalSocket::connected, this, &DiscordPresence::onConnected);
        connect(socket_, &QLocalSocket::readyRead, this, &DiscordPresence::onReadyRead);
        connect(socket_, &QLocalSocket::disconnected, this, &DiscordPresence::onSocketDown);
        connect(socket_, &QLocalSocket::errorOccurred, this, &DiscordPresence::onSocketDown);
    }
    tryNextPipe();
}

// When no folder has the socket, a path in the first one is still returned: connecting to it fails
// and the usual signals move the search on.
QString DiscordPresence::socketPath(int index) const
{
    const QString name = QStringLiteral("discord-ipc-%1").arg(index);
    for (const QString& folder : socketFolders_) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return socketFolders_.isEmpty() ? name : QDir(socketFolders_.first()).filePath(name);
}

void DiscordPresence::tryNextPipe()
{
    if (refused_ || stopped_ || !socket_)
        return;
    if (pipeIndex_ >= kPipeCount) {
        scheduleReconnect();
        return;
    }
    const QString path = socketPath(pipeIndex_);
    // Advanced before connecting, so a failure, however early it is reported, leads to the next
    // pipe and not to this one again.
    ++pipeIndex_;
    if (socket_->state() != QLocalSocket::UnconnectedState)
        socket_->abort();
    // Asynchronous: success and failure both come back as signals.
    socket_->connectToServer(path, QIODevice::ReadWrite);
}

void DiscordPresence::onConnected()
{
    // Bytes left from an earlier connection would shift the frame boundaries of this one.
    readBuffer_.clear();
    ready_ = false;
    const QJsonObject handshake{{QStringLiteral("v"), 1}, {QStringLiteral("client_id"), appId()}};
    sendFrame(Handshake, presenceJson(handshake));
}

// settleDrop() runs later, when ready_ is already false, so wasReady_ carries over whether the
// lost connection had been in use.
void DiscordPresence::onSocketDown()
{
    if (ready_) {
        ready_ = false;
        wasReady_ = true;
    }
    throttleTimer_->stop();
    queueSettleDrop();
}

// An error and a disconnection of one failure settle once, on the next turn of the loop.
void DiscordPresence::queueSettleDrop()
{
    if (stopped_ || refused_ || dropPending_)
        return;
    dropPending_ = true;
    // Queued so that the socket is not reconnected from inside its own signal; dropPending_ folds
    // further signals into this one call.
    QMetaObject::invokeMethod(this, [this] { settleDrop(); }, Qt::QueuedConnection);
}

// A connection that never became ready means this pipe did not answer, so the next is tried at
// once. One that had been ready starts again from pipe 0, after a delay.
void DiscordPresence::settleDrop()
{
    dropPending_ = false;
    if (stopped_ || refused_)
        return;
    if (!wasReady_) {
        tryNextPipe();
        return;
    }
    wasReady_ = false;
    logMessage(LogLevel::Info, "presence: discord connection dropped");
    pipeIndex_ = 0;
    scheduleReconnect();
}

void DiscordPresence::scheduleReconnect()
{
    // A timer already running is left as it is, so a second call neither postpones the retry nor
    // uses up a backoff step.
    if (refused_ || stopped_ || !isEnabled() || reconnectTimer_->isActive())
        return;
    reconnectTimer_->start(timing_.backoffMs[size_t(backoffStep_)]);
    // Stays on the last entry once reached: with three delays the steps run 0, 1, 2, 2, until
    // READY returns it to 0.
    backoffStep_ = std::min(backoffStep_ + 1, int(timing_.backoffMs.size()) - 1);
}

void DiscordPresence::onReconnectTimeout()
{
    pipeIndex_ = 0;
    connectIpc();
}

// Reads need not match frames: one may bring part of a frame or several. Incomplete data stays in
// readBuffer_ for the next call; a length of 20 waits until 28 bytes are there.
void DiscordPresence::onReadyRead()
{
    if (!socket_)
        return;
    readBuffer_.append(socket_->readAll());
    // Checked on each round because handleFrame() may abort the socket; what remains in the buffer
    // is then thrown away.
    while (isConnected()) {
        if (readBuffer_.size() < kPresenceHeaderBytes)
            return;
        const auto* header = reinterpret_cast<const uchar*>(readBuffer_.constData());
        const quint32 opcode = qFromLittleEndian<quint32>(header);
        const quint32 length = qFromLittleEndian<quint32>(header + 4);
        // Checked before waiting for the payload, so a huge announced length cannot keep the
        // buffer growing.
        if (length > kMaxFrameBytes) {
            logFormat(LogLevel::Warn, "presence: oversized frame ({} bytes) — dropping the connection", length);
            socket_->abort();
            break;
        }
        if (readBuffer_.size() < qsizetype(length) + kPresenceHeaderBytes)
            return;
        const QByteArray payload = readBuffer_.mid(kPresenceHeaderBytes, qsizetype(length));
        readBuffer_.remove(0, qsizetype(length) + kPresenceHeaderBytes);
        handleFrame(opcode, payload);
    }
    readBuffer_.clear();
}

void DiscordPresence::handleFrame(quint32 opcode, const QByteArray& payload)
{
    const QJsonObject message = QJsonDocument::fromJson(payload).object();
    switch (opcode) {
    case Frame: {
        const QString event = message.value(QStringLiteral("evt")).toString();
        if (event == QLatin1String("READY")) {
            ready_ = true;
            backoffStep_ = 0;
            // A new connection has been told nothing yet, so the activity must go out even if it
            // equals the last one sent.
            lastActivity_.clear();
            lastSentMs_ = 0;
            logMessage(LogLevel::Info, "presence: discord ready");
            sendActivity();
        } else if (event == QLatin1String("ERROR")) {
            const QJsonObject data = message.value(QStringLiteral("data")).toObject();
            logFormat(LogLevel::Warn, "presence: discord error {} — {}", data.value(QStringLiteral("code")).toInt(),
                      data.value(QStringLiteral("message")).toString().toStdString());
        }
        return;
    }
    case Close:
        logFormat(LogLevel::Info, "presence: discord closed the channel (code {})",
                  message.value(QStringLiteral("code")).toInt());
        // A close before READY counts as a refusal. refused_ is set ahead of the abort so that its
        // signals do not move on to the next pipe.
        if (!ready_) {
            refused_ = true;
            logMessage(LogLevel::Warn, "presence: handshake refused — not retrying this session");
        }
        socket_->abort();
        // Does nothing if the abort has already run onSocketDown(), which makes the same change.
        if (ready_) {
            ready_ = false;
            wasReady_ = true;
        }
        throttleTimer_->stop();
        queueSettleDrop();
        return;
    case Ping:
        sendFrame(Pong, payload);
        return;
    default:
        return;
    }
}

// Before READY nothing needs to be remembered, since READY sends the current fields. Within the
// interval one timer covers all changes: with 1000 ms and a send 400 ms ago it fires in 600 ms,
// and the latest state goes out.
void DiscordPresence::requestUpdate()
{
    ++activityUpdateRequests_;
    if (!ready_ || stopped_)
        return;
    const qint64 sinceLast = QDateTime::currentMSecsSinceEpoch() - lastSentMs_;
    if (lastSentMs_ > 0 && sinceLast < timing_.minIntervalMs) {
        if (!throttleTimer_->isActive())
            throttleTimer_->start(int(timing_.minIntervalMs - sinceLast));
        return;
    }
    sendActivity();
}

void DiscordPresence::onThrottleTimeout()
{
    sendActivity();
}

void DiscordPresence::sendActivity()
{
    if (!ready_ || stopped_)
        return;
    const QJsonObject activity = buildActivity(kind_, activeSymbol_, shareContext(), startSecs_);
    const QByteArray bytes = presenceJson(activity);
    // Returns before lastSentMs_ is touched, so a change that was undone in the meantime does not
    // start a new interval.
    if (bytes == lastActivity_)
        return;
    lastActivity_ = bytes;
    lastSentMs_ = QDateTime::currentMSecsSinceEpoch();
    sendSetActivity(activity);
}

void DiscordPresence::sendSetActivity(const QJsonValue& activity)
{
    const QJsonObject args{{QStringLiteral("pid"), QCoreApplication::applicationPid()},
                           {QStringLiteral("activity"), activity}};
    const QJsonObject command{{QStringLiteral("cmd"), QStringLiteral("SET_ACTIVITY")},
                              {QStringLiteral("args"), args},
                              {QStringLiteral("nonce"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
    sendFrame(Frame, presenceJson(command));
}

// Drops the frame silently when not connected. Header and payload are written back to back, as the
// receiver finds the next frame only by the length given here.
void DiscordPresence::sendFrame(quint32 opcode, const QByteArray& payload)
{
    if (!isConnected())
        return;
    QByteArray header(kPresenceHeaderBytes, Qt::Uninitialized);
    qToLittleEndian<quint32>(opcode, header.data());
    qToLittleEndian<quint32>(quint32(payload.size()), header.data() + 4);
    socket_->write(header);
    socket_->write(payload);
}

} // namespace veltrane
