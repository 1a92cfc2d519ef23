/*
 * Runs one browser sign-in attempt. `start` makes a fresh state nonce, listens on a loopback port,
 * arms a timeout and opens the sign-in page with the port and nonce in its address. The browser
 * comes back with a GET whose first line `handleCallback` checks step by step. `done_` is the
 * shared gate: whichever of success, failure or timeout sets it first decides the outcome, and
 * later ones change nothing. The browser gets its page before the listener is closed, and the
 * signal is emitted last.
 */
#include "services/DorizarSignIn.h"

#include "services/AuthManager.h"
#include "services/BackendAddress.h"
#include "services/BackendService.h"
#include "services/Logger.h"
#include "services/PoolTask.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <cerrno>
#include <memory>

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. It is passed on in `spawnDetached` so that the
// browser gets the terminal's environment, the display variables included.
extern char** environ;
#endif

namespace veltrane {
namespace {

// `renderSignInPage` fills "%1" with the heading and "%2" with the message. Both go in unescaped,
// so they must already be valid HTML. The "100%" in the style stays as it is because no digit
// follows the sign.
constexpr char kPageTemplate[] =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Veltrane Dorizar</title>"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
    "<style>html,body{height:100%;margin:0}"
    "body{background:#020202;color:#f0f0f0;font-family:ui-monospace,Menlo,Consolas,monospace;"
    "display:flex;align-items:center;justify-content:center}"
    ".card{max-width:420px;padding:40px;text-align:center;border:1px solid #1a1a1a}"
    "h1{font-size:15px;letter-spacing:.12em;text-transform:uppercase;color:#ff6b35;margin:0 0 16px}"
    "p{font-size:13px;line-height:1.6;color:#9a9a9a;margin:0}</style>"
    "</head><body><div class=\"card\"><h1>%1</h1><p>%2</p></div></body></html>\n";

constexpr char kSignedInHeading[] = "SIGNED IN";
constexpr char kFailedHeading[] = "SIGN-IN FAILED";
constexpr char kWaitingHeading[] = "VELTRANE DORIZAR";
constexpr char kWaitingMessage[] = "Waiting for sign-in…";
constexpr char kAcceptedMessage[] = "Veltrane Dorizar is connected. You can close this tab and return to the app.";
constexpr char kAlreadySignedInMessage[] = "You can close this tab.";
constexpr char kStateMismatchMessage[] = "Security check failed. Start sign-in again from the desktop app.";
constexpr char kIncompleteMessage[] = "The sign-in response was incomplete. Try again.";
constexpr char kExpiredMessage[] = "The sign-in response has expired. Start sign-in again from the desktop app.";
constexpr char kEndedMessage[] = "This sign-in attempt has ended. Start sign-in again from the desktop app.";

// From here on the texts go to the log and the `failed` signal; the ones above are shown in the
// browser tab.
constexpr char kPortFailure[] = "Couldn't open a local sign-in port.";
constexpr char kBrowserFailure[] = "Couldn't open your browser. Visit %1 manually to sign in.";
constexpr char kTimeoutFailure[] = "Sign-in timed out. Try again.";
constexpr char kStateFailure[] = "state nonce mismatch";
constexpr char kMissingTokensFailure[] = "missing tokens in callback";
constexpr char kExpiredFailure[] = "expired or unreadable access token in callback";
constexpr char kControlBytesFailure[] = "control characters in callback tokens";

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
// The program the desktop's opener would run for a web address, in its order; empty where
// it would do more (a sandbox portal, a desktop's own tool).
QString plainBrowserProgram()
{
    // Inside a Flatpak or Snap sandbox the empty result sends `startDesktopBrowser` to
    // QDesktopServices instead.
    if (QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP"))
        return {};
    QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!program.isEmpty())
        return program;
    // BROWSER is read only when DEFAULT_BROWSER is unset or empty. A value that names no
    // executable, such as a program followed by its arguments, gives an empty path, and the caller
    // falls back to the desktop.
    QByteArray named = qgetenv("DEFAULT_BROWSER");
    if (named.isEmpty())
        named = qgetenv("BROWSER");
    return named.isEmpty() ? QString() : QStandardPaths::findExecutable(QString::fromLocal8Bit(named));
}

// A shell started with posix_spawn, which shares the address space until its exec, puts
// the browser in the background and ends at once, so nothing is left to wait for.
bool spawnDetached(const QString& program, const QByteArray& argument)
{
    // Kept in a local because `argv` points into its bytes until the spawn has returned.
    const QByteArray programBytes = QFile::encodeName(program);
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    // The program and the address reach the shell as "$0" and "$1", in quotes, so an "&" between
    // two query items stays part of the address and is not read as shell syntax.
    char script[] = "\"$0\" \"$1\" &";
    char* argv[] = {sh, dashC, script, const_cast<char*>(programBytes.constData()),
                    const_cast<char*>(argument.constData()), nullptr};
    // Its own session, as the desktop's opener gives it: the browser outlives the terminal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int started = posix_spawn(&child, sh, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return false;
    int status = 0;
    // Collects the shell so that it does not stay behind as a zombie; a wait cut short by a signal
    // is taken up again. A command put in the background counts as status 0, so the result tells
    // that the shell ran, not how the browser fared.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

// An empty function here means no replacement: `start` tests it and then takes the desktop's own
// way.
BrowserOpener& browserOpener()
{
    static BrowserOpener opener;
    return opener;
}


QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

struct Connection {
    QByteArray buffer;
    bool answered = false;
};

} // namespace

bool startDesktopBrowser(const QUrl& address)
{
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    if (const QString program = plainBrowserProgram(); !program.isEmpty())
        return spawnDetached(program, address.toEncoded());
#endif
    return QDesktopServices::openUrl(address);
}

void setSignInBrowserOpener(BrowserOpener opener)
{
    browserOpener() = std::move(opener);
}

QUrl signInPageAddress(quint16 port, const QString& state, const QByteArray& machineId)
{
    QString path = QStringLiteral("%1?redirect=http://127.0.0.1:%2&state=%3")
                       .arg(QLatin1String(kSignInPagePath), QString::number(port), state);
    if (!machineId.isEmpty()) {
        const QByteArray device =
            QCryptographicHash::hash("veltrane-desktop:" + machineId, QCryptographicHash::Sha256).toHex();
        path += QStringLiteral("&device=") + QString::fromLatin1(device);
    }
    return backendUrl(webBaseUrl(), path);
}

QString renderSignInPage(const QString& heading, const QString& message)
{
    // One pass over both: a "%" in the heading is never read as the message's place.
    return QString::fromUtf8(kPageTemplate).arg(heading, message);
}

QByteArray signInAnswerBytes(const QString& page)
{
    const QByteArray body = page.toUtf8();
    // The length is counted on the UTF-8 bytes, not on the characters: the "…" of the waiting
    // message is one character but three bytes, and a count of characters would cut the page
    // short.
    return QByteArrayLiteral("HTTP/1.1 200 OK\r\n"
                             "Content-Type: text/html; charset=utf-8\r\n"
                             "Cache-Control: no-store\r\n"
                             "Connection: close\r\n"
                             "Content-Length: ")
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

DorizarSignIn::DorizarSignIn(QObject* parent) : QObject(parent) {}

DorizarSignIn::~DorizarSignIn()
{
    stopListening();
}

quint16 DorizarSignIn::port() const
{
    return isListening() ? listener_->serverPort() : 0;
}

bool DorizarSignIn::isListening() const
{
    return listener_ && listener_->isListening();
}

// Problems with the port or the address are emitted before this returns, so `failed` must be
// connected first. The nonce is set before the listener opens, since each callback is compared
// with it.
void DorizarSignIn::start()
{
    stateNonce_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    listener_ = new QTcpServer(this);
    connect(listener_, &QTcpServer::newConnection, this, &DorizarSignIn::onNewConnection);
    // Port 0 lets the system choose a free one, and LocalHost accepts connections from this
    // machine only. The chosen port is read back with `serverPort` for the address.
    if (!listener_->listen(QHostAddress::LocalHost, 0)) {
        fail(TraderText::phrased(kPortFailure));
        return;
    }
    timeoutTimer_ = new QTimer(this);
    timeoutTimer_->setSingleShot(true);
    connect(timeoutTimer_, &QTimer::timeout, this, &DorizarSignIn::onTimeout);
    // Started before the browser, so a browser that opens but never comes back still ends the
    // attempt.
    timeoutTimer_->start(timeoutMs_);

    const QUrl address = signInPageAddress(listener_->serverPort(), stateNonce_, QSysInfo::machineUniqueId());
    logFormat(LogLevel::Info, "DorizarSignIn: listening on 127.0.0.1:{}, opening browser", listener_->serverPort());
    if (!address.isValid()) {
        failToOpenBrowser(address);
        return;
    }
    if (const BrowserOpener& opener = browserOpener()) {
        if (!opener(address))
            failToOpenBrowser(address);
        return;
    }
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // The shell's own opener wants the GUI thread (COM, the workspace); it starts no process.
    if (!QDesktopServices::openUrl(address))
        failToOpenBrowser(address);
#else
    // Off the GUI thread: the desktop's own opener forks this process, and a lookup of the
    // program reads the disk.
    runOnPool(this, [address] { return startDesktopBrowser(address); },
              [this, address](bool opened) {
                  if (!opened)
                      failToOpenBrowser(address);
              });
#endif
}

void DorizarSignIn::failToOpenBrowser(const QUrl& address)
{
    fail(TraderText::phrased(kBrowserFailure, {TraderText::shownAsIs(address.toString(QUrl::FullyEncoded))}));
}

void DorizarSignIn::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied here.
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket* socket = listener_->nextPendingConnection();
        // Shared by the handler's calls, because a request line may arrive in pieces: "GET /?acc"
        // and then "ess=…". It lives as long as the connected handler does.
        auto connection = std::make_shared<Connection>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            if (connection->answered)
                return;
            connection->buffer += socket->readAll();
            const qsizetype lineEnd = connection->buffer.indexOf('\n');
            // The first line is enough; `answered` makes the handler ignore the headers that
            // follow. Without a line end, 16384 bytes still wait for more and 16385 drop the
            // connection.
            if (lineEnd >= 0) {
                connection->answered = true;
                handleCallback(socket, QString::fromUtf8(connection->buffer.left(lineEnd)));
            } else if (connection->buffer.size() > kSignInRequestLimit) {
                connection->answered = true;
                socket->abort();
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void DorizarSignIn::handleCallback(QTcpSocket* socket, const QString& requestLine)
{
    if (done_) {
        // Only a connection taken before the end gets here; it never changes the outcome.
        httpHtmlResponse(socket, utf8(signedIn_ ? kSignedInHeading : kFailedHeading),
                         utf8(signedIn_ ? kAlreadySignedInMessage : kEndedMessage));
        return;
    }
    // Trimming takes off the "\r" before the line end. "GET /?access=a&state=s HTTP/1.1" then
    // gives the target "/?access=a&state=s" as the second part.
    const QStringList parts = requestLine.trimmed().split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() < 2 || parts.at(0) != QLatin1String("GET")) {
        httpHtmlResponse(socket, utf8(kWaitingHeading), utf8(kWaitingMessage));
        return;
    }
    const QUrlQuery query(QUrl(QStringLiteral("http://127.0.0.1") + parts.at(1)));
    // Browsers also ask for things such as a page icon. A request without "access" gets the
    // waiting page and leaves the attempt open.
    if (!query.hasQueryItem(QStringLiteral("access"))) {
        httpHtmlResponse(socket, utf8(kWaitingHeading), utf8(kWaitingMessage));
        return;
    }
    const auto item = [&query](const char* name) {
        // Full decoding turns "%0A" into a real line break, which is what lets the control
        // character check below see it.
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    const QString access = item("access");
    const QString refresh = item("refresh");
    const QString role = item("role");
    // A missing or non-numeric "ttl" becomes 0 and is handed on unchanged.
    const int ttl = item("ttl").toInt();

    // Checked before the tokens are looked at. A mismatch ends the whole attempt, not just this
    // connection.
    if (item("state") != stateNonce_) {
        httpHtmlResponse(socket, utf8(kFailedHeading), utf8(kStateMismatchMessage));
        fail(TraderText::phrased(kStateFailure));
        return;
    }
    if (access.isEmpty() || refresh.isEmpty()) {
        httpHtmlResponse(socket, utf8(kFailedHeading), utf8(kIncompleteMessage));
        fail(TraderText::phrased(kMissingTokensFailure));
        return;
    }
    // A line break in a token would split the Authorization or Cookie header it goes into.
    if (hasControlChar(access) || hasControlChar(refresh)) {
        httpHtmlResponse(socket, utf8(kFailedHeading), utf8(kIncompleteMessage));
        fail(TraderText::phrased(kControlBytesFailure));
        return;
    }
    if (!accessTokenUsable(access)) {
        httpHtmlResponse(socket, utf8(kFailedHeading), utf8(kExpiredMessage));
        fail(TraderText::phrased(kExpiredFailure));
        return;
    }
    // Set before the listener stops and the signal goes out, so a late timeout or browser failure
    // finds the attempt over and `fail` returns at once.
    done_ = true;
    signedIn_ = true;
    httpHtmlResponse(socket, utf8(kSignedInHeading), utf8(kAcceptedMessage));
    logMessage(LogLevel::Info, "DorizarSignIn: callback received, signing in");
    // Closed before the tokens go out: storing them may wait on the keychain, and no
    // second callback is taken meanwhile.
    stopListening();
    emit signedIn(access, refresh, ttl, role);
}

// An access token that is unreadable or already expired would sign in a session that
// every request then refuses.
bool DorizarSignIn::accessTokenUsable(const QString& access) const
{
    const int64_t exp = tokenExpiry(access);
    const int64_t now = clock_ ? clock_() : QDateTime::currentSecsSinceEpoch();
    // The expiry second itself is too late: with an expiry of 1000, a clock at 999 passes and one
    // at 1000 does not.
    return exp > 0 && now < exp;
}

void DorizarSignIn::httpHtmlResponse(QTcpSocket* socket, const QString& heading, const QString& message)
{
    socket->write(signInAnswerBytes(renderSignInPage(heading, message)));
    // Pushes the page out at once: the socket is a child of the listener, which `stopListening`
    // schedules for deletion right after an outcome.
    socket->flush();
    socket->disconnectFromHost();
}

// The single way to a failed outcome. Only the first call counts, so `failed` is emitted at most
// once and never after `signedIn`.
void DorizarSignIn::fail(const TraderText& reason)
{
    if (done_)
        return;
    done_ = true;
    logFormat(LogLevel::Warn, "DorizarSignIn: {}", reason.english().toStdString());
    stopListening();
    emit failed(reason);
}

// May be called repeatedly and before the timer exists, as when listening fails. The listener is
// deleted later, not here, because the call can come from a handler of a socket it owns.
void DorizarSignIn::stopListening()
{
    if (timeoutTimer_)
        timeoutTimer_->stop();
    if (!listener_)
        return;
    listener_->close();
    listener_->deleteLater();
    listener_ = nullptr;
}

void DorizarSignIn::onTimeout()
{
    if (!done_)
        fail(TraderText::phrased(kTimeoutFailure));
}

} // namespace veltrane
