#pragma once

#include "services/TraderText.h"

// The browser sign-in: a one-shot loopback listener waits for the maker's sign-in page to
// send the browser back with the tokens. One object serves one attempt.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace veltrane {

inline constexpr int kSignInTimeoutMs = 180000;
// A request line longer than this is not a browser's callback.
inline constexpr qsizetype kSignInRequestLimit = 16384;

// Opens an address in the user's browser; false when the desktop refused. A replaced opener
// runs on the GUI thread, the desktop's own on a worker.
using BrowserOpener = std::function<bool(const QUrl&)>;
// The opener every attempt uses: the desktop's default browser unless replaced; an empty
// one restores the default.
void setSignInBrowserOpener(BrowserOpener opener);

// Starts the desktop's browser on the address and returns at once; false when none could
// be started. Where the desktop would run xdg-open or the program named by DEFAULT_BROWSER
// or BROWSER, this starts it without forking the terminal, whose page-table copy would hold
// up every thread's next page fault; elsewhere it asks the desktop.
bool startDesktopBrowser(const QUrl& address);

// The sign-in page's address: the web base, "/dorizar-auth", then "redirect", "state" and,
// when the machine has an id, "device" (SHA-256 of "veltrane-desktop:" and the id).
QUrl signInPageAddress(quint16 port, const QString& state, const QByteArray& machineId);
// The small HTML page the browser gets back.
QString renderSignInPage(const QString& heading, const QString& message);
// The whole HTTP answer carrying `page`: always status 200, the outcome is in the page.
QByteArray signInAnswerBytes(const QString& page);

class DorizarSignIn : public QObject {
    Q_OBJECT
public:
    explicit DorizarSignIn(QObject* parent = nullptr);
    ~DorizarSignIn() override;

    // Opens the listener and the browser; every problem is reported through `failed`.
    void start();

    // Seams for tests, set before `start`.
    void setTimeoutMs(int timeoutMs) { timeoutMs_ = timeoutMs; }
    // Seconds since the epoch; the wall clock unless replaced.
    void setClock(std::function<int64_t()> nowSecs) { clock_ = std::move(nowSecs); }

    // The listener's port while it listens, else 0.
    quint16 port() const;
    bool isListening() const;
    QString stateNonce() const { return stateNonce_; }

signals:
    void signedIn(const QString& access, const QString& refresh, int accessTtlSecs, const QString& role);
    void failed(const veltrane::TraderText& reason);

private slots:
    void onNewConnection();
    void onTimeout();

private:
    void handleCallback(QTcpSocket* socket, const QString& requestLine);
    void fail(const TraderText& reason);
    void failToOpenBrowser(const QUrl& address);
    void stopListening();
    bool accessTokenUsable(const QString& access) const;
    static void httpHtmlResponse(QTcpSocket* socket, const QString& heading, const QString& message);

    QPointer<QTcpServer> listener_;
    QPointer<QTimer> timeoutTimer_;
    QString stateNonce_;
    bool done_ = false;
    bool signedIn_ = false;
    int timeoutMs_ = kSignInTimeoutMs;
    std::function<int64_t()> clock_;
};

} // namespace veltrane
