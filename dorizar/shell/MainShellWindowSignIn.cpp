#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "marketdata/BarFeed.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"
#include "services/AuthManager.h"
#include "services/DorizarSignIn.h"
#include "services/Logger.h"
#include "services/LoginGate.h"
#include "services/SessionToken.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellContextState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellStatusStripState.h"
#include "ui/Translate.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSet>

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

void onBrowserSignInFailed(MainShellWindow* win, DorizarSignIn* attempt, const TraderText& reason);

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
            [this, attempt](const TraderText& reason) { onBrowserSignInFailed(this, attempt, reason); });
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

void onBrowserSignInFailed(MainShellWindow* win, DorizarSignIn* attempt, const TraderText& reason)
{
    const QString why = reason.filled(translate);
    showStatus(*win, translate(QString::fromUtf8(kSignInFailedText)).arg(why), kSignInFailedMessageMs);
    auto* gate = qobject_cast<LoginGate*>(win->stripState->loginGate.data());
    if (gate && gate->isVisible())
        gate->showError(translate(QString::fromUtf8(kGateFailedText)).arg(why));
    attempt->deleteLater();
}

} // namespace

void syncLoginGate(MainShellWindow* win)
{
    if (!win->stripState->loginGate || !win->authManager)
        return;
    if (sessionToken().isEmpty()) {
        // A signed-in user's tokens may still be on their way from the keychain or its file.
        if (win->authManager->keychainLoadPending())
            return;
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

namespace {

// The profile bars every sign-in refetches besides the owning surfaces' symbols.
constexpr const char* kRefetchTpoSymbols[] = {"NQ", "ES", "AAPL", "SPY"};

QString symbolOnBus(const SymbolBus* bus)
{
    return bus ? bus->symbol() : QString();
}

} // namespace

// Runs before the keychain restore: a restored session reaches these handlers while the
// workspace is not ready, so it leaves the refetch owed to the deferred start-up work.
void wireSignIn(MainShellWindow* win)
{
    if (!win->authManager)
        return;
    auto* gate = new LoginGate(win, &translate);
    win->stripState->loginGate = gate;
    QObject::connect(gate, &LoginGate::signInRequested, win, &MainShellWindow::onSignInToVeltrane);
    QObject::connect(gate, &LoginGate::quitRequested, qApp, &QCoreApplication::quit);
    QObject::connect(gate, &LoginGate::manualCodeSubmitted, win, [win](const QString& code) {
        auto* shownGate = qobject_cast<LoginGate*>(win->stripState->loginGate.data());
        if (!win->authManager || !shownGate)
            return;
        const QString message = win->authManager->signInWithCode(code);
        if (!message.isEmpty())
            shownGate->showError(message);
    });
    // Every way in or out (browser, pasted code, restore, refresh, sign-out) changes the token.
    QObject::connect(win->authManager, &AuthManager::tokenChanged, win, [win] { syncLoginGate(win); });
    QObject::connect(win->authManager, &AuthManager::keychainLoaded, win, [win] { syncLoginGate(win); });
    if (win->chartFetcher) {
        QObject::connect(win->chartFetcher, &LiveChartFetcher::authStale, win->authManager, &AuthManager::refreshNow);
        // A signed-in user is owed real-time history: a delayed reply means the session degraded.
        QObject::connect(win->authManager, &AuthManager::tokenChanged, win->chartFetcher,
                [fetcher = win->chartFetcher](const QString& token) { fetcher->expectLive = !token.isEmpty(); });
    }
    QObject::connect(win->authManager, &AuthManager::signedInChanged, win, [win](bool signedIn, const QString& /*role*/) {
        if (!signedIn) {
            win->contextState->refetchOwed = true;
            return;
        }
        // A session restored from the keychain is owed to the deferred start-up work, as when
        // it was restored before the workspace was ready.
        if (win->workspaceReady && !win->authManager->restoringFromKeychain())
            win->refetchSymbolSurfaces();
    });
    QObject::connect(win->authManager, &AuthManager::accessTokenRefreshed, win, [win] {
        // A session restored from the keychain is owed to the deferred start-up work, as when
        // it was restored before the workspace was ready.
        if (win->workspaceReady && !win->authManager->restoringFromKeychain())
            win->refetchSymbolSurfaces();
    });
}

void MainShellWindow::refetchSymbolSurfaces()
{
    // Once per sign-in: a token refresh between two sign-ins finds nothing owed.
    if (!contextState->refetchOwed)
        return;
    contextState->refetchOwed = false;
    ++contextState->surfaceRefetches;
    // Every surface that owns a symbol, once per instrument.
    QSet<QString> symbols;
    const TpoV2Window* tpo = marketDockState->tpoV2Window;
    const FootprintV2Window* footprint = marketDockState->footprintV2Window;
    const QString owned[] = {symbolOnBus(symbolBus), chartCanvas ? chartCanvas->symbol() : QString(),
                             tpo ? tpo->symbol() : QString(), footprint ? footprint->symbol() : QString()};
    for (const QString& symbol : owned) {
        if (const QString canonical = canonicalSymbol(symbol); !canonical.isEmpty())
            symbols.insert(canonical);
    }
    if (chartFetcher) {
        for (const QString& symbol : std::as_const(symbols))
            chartFetcher->fetchTpo(symbol);
        for (const char* symbol : kRefetchTpoSymbols)
            chartFetcher->fetchTpo(QString::fromLatin1(symbol));
    }
    if (barFeed) {
        for (const QString& symbol : std::as_const(symbols))
            barFeed->watchSymbol(symbol);
    }
    // Ladders made before the sign-in could fetch nothing of their session.
    forEachLadder(this, [](DomV2Window& ladder) { ladder.fetchOwedHistory(); });
    prefetchFdaxTicks();
    startBasketBackfill(this);
    logFormat(LogLevel::Info, "auth-settled refetch fired for {} owning-surface symbol(s)", symbols.size());
}

} // namespace veltrane
