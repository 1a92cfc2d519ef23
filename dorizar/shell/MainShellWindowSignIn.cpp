#include "shell/MainShellWindow.h"

#include "services/AuthManager.h"
#include "services/DorizarSignIn.h"
#include "services/LoginGate.h"
#include "services/SessionToken.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellChartHelpers.h"
#include "ui/Translate.h"

#include <QLabel>
#include <QPointer>

namespace veltrane {

namespace {

constexpr char kOpeningBrowserText[] = "Opening your browser to sign in to Veltrane…";
constexpr char kSignedInText[] = "Signed in%1 — reconnecting data feed…";
constexpr char kSignInFailedText[] = "Sign-in failed: %1";
constexpr char kGateFailedText[] = "Sign-in failed: %1 — try again.";
constexpr int kSignInMessageMs = 5000;
constexpr int kSignInFailedMessageMs = 6000;

} // namespace

namespace {

void onBrowserSignInFailed(MainShellWindow* win, DorizarSignIn* attempt, const QString& reason);

} // namespace

void MainShellWindow::onSignInToVeltrane()
{
    if (!authManager)
        return;
    showStatus(*this, translate(QString::fromUtf8(kOpeningBrowserText)), kSignInMessageMs);
    auto* attempt = new DorizarSignIn(this);
    connect(attempt, &DorizarSignIn::signedIn, this,
            [this, attempt](const QString& access, const QString& refresh, int ttl, const QString& role) {
                onBrowserSignedIn(this, attempt, access, refresh, ttl, role);
            });
    connect(attempt, &DorizarSignIn::failed, this,
            [this, attempt](const QString& reason) { onBrowserSignInFailed(this, attempt, reason); });
    attempt->start();
}

void onBrowserSignedIn(MainShellWindow* win, DorizarSignIn* attempt, const QString& access, const QString& refresh,
                                        int accessTtlSecs, const QString& role)
{
    // Storing the tokens may wait on the keychain: the gate takes no other sign-in meanwhile.
    const QPointer<LoginGate> gate = qobject_cast<LoginGate*>(win->stripState->loginGate.data());
    if (gate)
        gate->setBusy(true);
    if (win->authManager)
        win->authManager->signInWithTokens(access, refresh, accessTtlSecs, role);
    if (gate)
        gate->setBusy(false);
    const QString shownRole = role.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(role.toUpper());
    showStatus(*win, translate(QString::fromUtf8(kSignedInText)).arg(shownRole), kSignInMessageMs);
    attempt->deleteLater();
}

namespace {

void onBrowserSignInFailed(MainShellWindow* win, DorizarSignIn* attempt, const QString& reason)
{
    showStatus(*win, translate(QString::fromUtf8(kSignInFailedText)).arg(reason), kSignInFailedMessageMs);
    auto* gate = qobject_cast<LoginGate*>(win->stripState->loginGate.data());
    if (gate && gate->isVisible())
        gate->showError(QString::fromUtf8(kGateFailedText).arg(reason));
    attempt->deleteLater();
}

} // namespace

void syncLoginGate(MainShellWindow* win)
{
    if (!win->stripState->loginGate || !win->authManager)
        return;
    if (sessionToken().isEmpty()) {
        win->stripState->loginGate->show();
        win->stripState->loginGate->raise();
        return;
    }
    // Idle again, so a later sign-out shows a gate that is ready for another try.
    if (auto* gate = qobject_cast<LoginGate*>(win->stripState->loginGate.data())) {
        gate->setWaiting(false);
        gate->statusLabel()->clear();
    }
    win->stripState->loginGate->hide();
}

} // namespace veltrane
