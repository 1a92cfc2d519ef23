/*
 * Drives signing in from the click or pasted code to the stored token, checking the gate, the
 * status bar and the auth manager at each end. The flow tests replace the browser with a recorder,
 * then play the page's redirect against the attempt's loopback listener themselves. The restart
 * test runs the full start-up twice to see whether stored tokens keep the gate down. The last
 * group tests the gate dialog alone, through its signals. Keychain backend, browser opener,
 * session token and language are process-wide, so whatever changes them must also put them back.
 */
#include "shell/MainShellWindow.h"
#include "ui/Translate.h"

#include "services/AuthManager.h"
#include "services/DorizarSignIn.h"
#include "services/KeychainBackend.h"
#include "services/LoginGate.h"
#include "services/SessionToken.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellMenuHelpers.h"

#include "AuthTestSupport.h"
#include "ShellTestSupport.h"
#include "StreamServerFixture.h"

#include <QDateTime>
#include <QSysInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using auth_test::exchangeWithLoopback;
using auth_test::FakeKeychain;
using auth_test::LoopbackExchange;

// The expiry is counted in seconds from now, so a negative argument makes a well-formed token that
// has already run out: -60 gives one that expired a minute ago.
QString accessTokenExpiringIn(int64_t seconds)
{
    return auth_test::makeToken(
        {{"sub", "user-7"}, {"exp", static_cast<double>(QDateTime::currentSecsSinceEpoch() + seconds)}});
}

// The gate adds a hint to try again, which the status bar's line for the same failure leaves out;
// the tests therefore build the two texts separately.
QString gateFailure(const QString& reason)
{
    return QStringLiteral("Sign-in failed: %1 — try again.").arg(reason);
}

// The browser-side items of a callback; the state is the one the page was opened with
// unless replaced.
struct BrowserReturn {
    // Filled in order from braces: {access} alone keeps the other defaults, while {access,
    // QString()} sends an empty refresh token.
    QString access;
    QString refresh = QStringLiteral("refresh-1");
    QString role = QStringLiteral("pro");
    // Without a value the state is copied from the opened page, so the callback matches its
    // attempt; a value given here makes a callback that belongs to no attempt.
    std::optional<QString> state = std::nullopt;
};

// A shell with its sign-in wired and a browser this test drives: the sign-in page's
// address is recorded instead of opened, and the test makes the page's redirect itself.
class SignInFlowTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        // The fake keychain and the empty token come before the auth manager is built, so it
        // starts signed out and works on this test's entries, not the desktop's.
        setKeychainBackend(&keychain);
        setSessionToken({});
        // The answer is read from the member at each call, so a test can make the browser refuse
        // one attempt and accept the next.
        setSignInBrowserOpener([this](const QUrl& address) {
            opened.append(address);
            return browserAccepts;
        });
        // The skipped start-up leaves these steps to the fixture: the auth manager must exist
        // before the sign-in is wired to it, and the gate is looked up only after the wiring.
        shell->authManager = new AuthManager(shell.get());
        wireSignIn(shell.get());
        gate = qobject_cast<LoginGate*>(shell->stripState->loginGate.data());
        ASSERT_NE(gate, nullptr);
        syncLoginGate(shell.get());
        ASSERT_TRUE(gate->isVisible()) << "signed out: the gate is up";
    }

    void TearDown() override
    {
        // The shell goes first, while the keychain and the opener it may still use are in place;
        // the opener captures this fixture. The base class then resets an already empty pointer,
        // which does nothing.
        shell.reset();
        setSignInBrowserOpener({});
        setKeychainBackend(nullptr);
        setSessionToken({});
        SkippedStartupShellFixture::TearDown();
    }

    // The redirect the sign-in page makes, to the listener of the last attempt opened.
    LoopbackExchange returnFromBrowser(const BrowserReturn& items)
    {
        // Needs at least one opened page. With several attempts open, the answer goes to the
        // newest one, because port and state are both taken from the last address.
        const QUrlQuery page(opened.last());
        // The redirect is an address inside a query, so it has to be decoded fully before its port
        // can be read.
        const QUrl redirect(page.queryItemValue(QStringLiteral("redirect"), QUrl::FullyDecoded));
        QUrlQuery callback;
        const QString state = items.state.value_or(page.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
        // Each value is percent-encoded before it is added, since the query class takes its items
        // as already encoded; a raw & in a value could otherwise split it in two.
        for (const auto& [name, value] : {std::pair{"access", items.access}, std::pair{"refresh", items.refresh},
                                          std::pair{"role", items.role}, std::pair{"state", state}})
            callback.addQueryItem(QLatin1String(name), QString::fromLatin1(QUrl::toPercentEncoding(value)));
        callback.addQueryItem(QStringLiteral("ttl"), QStringLiteral("900"));
        // The tests check gate, token and status line straight after this returns, so the attempt
        // must have handled the callback by then.
        return exchangeWithLoopback(quint16(redirect.port()),
                                    auth_test::browserGet(QStringLiteral("/?") + callback.toString(QUrl::FullyEncoded)));
    }

    QString statusLine() const { return shell->statusBar()->currentMessage(); }

    // A finished attempt is only marked for deletion, and no event loop comes round in the test to
    // carry that out. Sending just the deferred deletions frees it before the tests count the
    // attempts left.
    void releaseAttempts() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    FakeKeychain keychain;
    QList<QUrl> opened;
    bool browserAccepts = true;
    // Belongs to the shell, so it dangles once the shell is reset.
    LoginGate* gate = nullptr;
    // Made once per test and then compared by value: a second call one second later would carry
    // another expiry and so be a different token.
    const QString access = accessTokenExpiringIn(3600);
};

TEST_F(SignInFlowTest, ABrowserSignInLiftsTheGateAndASignOutBringsItBackReady)
{
    // The click runs the recording opener before it returns, which is why the page can be counted
    // without waiting.
    gate->signInButton()->click();
    EXPECT_TRUE(gate->isWaiting());
    EXPECT_EQ(statusLine(), QStringLiteral("Opening your browser to sign in to Veltrane…"));
    ASSERT_EQ(opened.size(), 1);

    const LoopbackExchange answer = returnFromBrowser({access});
    EXPECT_TRUE(answer.answer.contains("SIGNED IN"));
    EXPECT_FALSE(gate->isVisible());
    EXPECT_EQ(shell->authManager->token(), access);
    EXPECT_EQ(shell->authManager->role(), QStringLiteral("pro"));
    EXPECT_EQ(statusLine(), QStringLiteral("Signed in (PRO) — reconnecting data feed…"));
    releaseAttempts();
    EXPECT_TRUE(shell->findChildren<DorizarSignIn*>().isEmpty()) << "the attempt is released";

    // Signing out must bring the gate back as new: idle, its button enabled under the first text,
    // and no message left from the sign-in before.
    signOut(shell.get());
    EXPECT_TRUE(gate->isVisible());
    EXPECT_FALSE(gate->isWaiting());
    EXPECT_TRUE(gate->signInButton()->isEnabled());
    EXPECT_EQ(gate->signInButton()->text(), QStringLiteral("Sign in with your Veltrane account"));
    EXPECT_TRUE(gate->statusLabel()->text().isEmpty());
}

// The cases run in one shell, so each also shows that the refusal or success before it leaves
// nothing behind that changes the next.
TEST_F(SignInFlowTest, APastedCodeLiftsTheGateAndARefusedOneKeepsItWithTheReason)
{
    struct Case {
        const char* name;
        QString pasted;
        const char* message;  // null: accepted
    };
    // No attempt is open here, so nothing was set to listen on port 4711: the code has to come out
    // of the pasted text itself, without a callback.
    const QString address = QStringLiteral("http://127.0.0.1:4711/?access=%1&refresh=refresh-1&role=pro").arg(access);
    const Case cases[] = {
        {"callback address", address, nullptr},
        {"bare code", access, nullptr},
        {"web address", QStringLiteral("https://example.com/?access=%1").arg(access),
         "That's a web address, not a sign-in code. Copy the whole http://127.0.0.1… address the browser ended on "
         "— or paste the code itself."},
        {"expired code", accessTokenExpiringIn(-5),
         "That code has expired — sign-in codes only live about 15 minutes. Start the browser sign-in again, or ask "
         "me for a fresh one."},
        {"blanks", QStringLiteral("   "), "Paste the sign-in code first — the field was empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the gate back after an accepted case; without it "bare code" would start on the
        // hidden gate that "callback address" left.
        shell->authManager->clearToken();
        ASSERT_TRUE(gate->isVisible());
        gate->codeToggleButton()->click();
        gate->codeEdit()->setText(c.pasted);
        gate->useCodeButton()->click();
        // Holds for refused input too: the field is emptied before the outcome is looked at.
        EXPECT_TRUE(gate->codeEdit()->text().isEmpty()) << "the code never stays on screen";
        if (!c.message) {
            EXPECT_FALSE(gate->isVisible());
            EXPECT_EQ(shell->authManager->token(), access);
            continue;
        }
        EXPECT_TRUE(gate->isVisible());
        EXPECT_EQ(gate->statusLabel()->text(), QString::fromUtf8(c.message));
        EXPECT_TRUE(shell->authManager->token().isEmpty());
    }
}

// Storing a sign-in does not wait on the keychain: the sign-in is whole before the keychain
// answers, and while it works no gate is up that could start another one.
TEST_F(SignInFlowTest, NoSecondSignInStartsWhileTheFirstIsBeingStored)
{
    struct Case {
        const char* name;
        bool byBrowser;
    };
    for (const Case c : {Case{"pasted code", false}, Case{"browser", true}}) {
        SCOPED_TRACE(c.name);
        shell->authManager->clearToken();
        // Lives for one round only, so the backend has to be switched back to the fixture's
        // keychain before the round ends.
        auth_test::PendingKeychain slow;
        setKeychainBackend(&slow);
        QSignalSpy signedIn(shell->authManager, &AuthManager::signedInChanged);
        // Empty until the hook runs. If the keychain were never asked, the comparison with 1 would
        // fail instead of passing unnoticed; the gate flag starts as true for the same reason.
        std::optional<int> signInsBeforeAnswer;
        bool gateUp = true;
        // Takes its readings while the keychain still owes its answer, the only moment that shows
        // whether the sign-in waited for it.
        slow.whilePending = [&] {
            signInsBeforeAnswer = int(signedIn.count());
            gateUp = gate->isVisible();
        };
        if (c.byBrowser) {
            gate->signInButton()->click();
            returnFromBrowser({access});
        } else {
            gate->codeToggleButton()->click();
            gate->codeEdit()->setText(access);
            gate->useCodeButton()->click();
        }
        // Both the switch of backends and the look at the stored entries need the writes to be
        // finished.
        ASSERT_TRUE(auth_test::waitUntil([&] { return !shell->authManager->storesPending(); }));
        setKeychainBackend(&keychain);
        EXPECT_EQ(signInsBeforeAnswer, 1) << "signed in before the keychain answered";
        EXPECT_FALSE(gateUp);
        // Still one after the keychain's answer: the finished store must not announce the sign-in
        // a second time.
        EXPECT_EQ(signedIn.count(), 1);
        EXPECT_EQ(shell->authManager->token(), access);
        EXPECT_EQ(slow.answers.entries.at(kDataTokenEntry), access);
        EXPECT_FALSE(gate->isBusy());
        releaseAttempts();
    }
}

TEST_F(SignInFlowTest, AFailedBrowserSignInKeepsTheGateReadyWithTheReasonAndStoresNothing)
{
    struct Case {
        const char* name;
        bool browserOpens;
        BrowserReturn items;
        QString reason;  // empty: the refused browser's text
    };
    // Each callback is broken in one place only. The first carries good tokens, so the foreign
    // state alone must be enough to refuse it.
    const Case cases[] = {
        {"state of another attempt", true, {access, "refresh-1", "pro", QStringLiteral("someone-else")},
         QStringLiteral("state nonce mismatch")},
        {"missing refresh token", true, {access, QString()}, QStringLiteral("missing tokens in callback")},
        {"expired access token", true, {accessTokenExpiringIn(-60)},
         QStringLiteral("expired or unreadable access token in callback")},
        {"browser refused", false, {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browserAccepts = c.browserOpens;
        gate->signInButton()->click();
        if (c.browserOpens)
            returnFromBrowser(c.items);
        // The refused browser's text names the address of this very attempt, which is known only
        // after the click, so it can't stand in the table.
        const QString reason =
            c.reason.isEmpty()
                ? QStringLiteral("Couldn't open your browser. Visit %1 manually to sign in.")
                      .arg(opened.last().toString(QUrl::FullyEncoded))
                : c.reason;

        EXPECT_TRUE(gate->isVisible());
        EXPECT_EQ(gate->statusLabel()->text(), gateFailure(reason));
        EXPECT_FALSE(gate->isWaiting());
        EXPECT_TRUE(gate->signInButton()->isEnabled());
        EXPECT_EQ(statusLine(), QStringLiteral("Sign-in failed: %1").arg(reason));
        EXPECT_TRUE(shell->authManager->token().isEmpty());
        EXPECT_TRUE(sessionToken().isEmpty());
        // The keychain isn't emptied between cases, so this covers every case so far, not just the
        // current one.
        EXPECT_TRUE(keychain.entries.empty()) << "nothing stored";
        releaseAttempts();
        EXPECT_TRUE(shell->findChildren<DorizarSignIn*>().isEmpty()) << "the attempt is released";
    }
}

// The sign-in's reason reads in the language shown, on the gate and on the status line; the log
// keeps the English.
TEST_F(SignInFlowTest, AFailedSignInsReasonReadsInTheLanguageShown)
{
    // The language holds for the whole process; the guard restores it even when an assertion
    // leaves the test early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* language;
        const char* gateLine;
        const char* statusLine;
    };
    const Case cases[] = {
        {"de", "Anmeldung fehlgeschlagen: Sicherheitswert stimmt nicht überein — versuche es noch einmal.",
         "Anmeldung fehlgeschlagen: Sicherheitswert stimmt nicht überein"},
        {"ja", "サインインに失敗しました: セキュリティ値が一致しません — もう一度お試しください。",
         "サインイン失敗: セキュリティ値が一致しません"},
        {"ar", "فشل تسجيل الدخول: قيمة الأمان غير متطابقة — حاول مجددًا.", "فشل تسجيل الدخول: قيمة الأمان غير متطابقة"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // Only the log from here on is searched, so the same line written for an earlier language
        // can't satisfy this round.
        const std::size_t logFrom = logText().size();
        gate->signInButton()->click();
        returnFromBrowser({access, "refresh-1", "pro", QStringLiteral("someone-else")});
        EXPECT_EQ(gate->statusLabel()->text(), QString::fromUtf8(c.gateLine));
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.statusLine));
        EXPECT_TRUE(logged("DorizarSignIn: state nonce mismatch", logFrom)) << logText().substr(logFrom);
        releaseAttempts();
    }
}

TEST_F(SignInFlowTest, AFailureWhileTheGateIsHiddenOnlyReachesTheStatusBar)
{
    // Signs in without a browser, which takes the gate down and leaves a session that the failing
    // attempt below could damage.
    shell->authManager->signInWithTokens(access, QStringLiteral("refresh-1"), 0, QStringLiteral("pro"));
    ASSERT_FALSE(gate->isVisible());

    // With the gate hidden its button is out of reach, so the attempt starts from the window's own
    // entry.
    shell->onSignInToVeltrane();
    // The access token is the session's own and the state is foreign, so the callback must be
    // refused without ending the session or raising the gate.
    returnFromBrowser({access, "refresh-2", "pro", QStringLiteral("someone-else")});
    EXPECT_EQ(statusLine(), QStringLiteral("Sign-in failed: state nonce mismatch"));
    EXPECT_FALSE(gate->isVisible());
    EXPECT_TRUE(gate->statusLabel()->text().isEmpty());
    EXPECT_EQ(shell->authManager->token(), access) << "the session stays";
}

TEST_F(SignInFlowTest, TheSignedInLineNamesTheRoleInCapitals)
{
    struct Case {
        QString role;
        QString line;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("Signed in — reconnecting data feed…")},
        {QStringLiteral("pro"), QStringLiteral("Signed in (PRO) — reconnecting data feed…")},
        {QStringLiteral("desk lead"), QStringLiteral("Signed in (DESK LEAD) — reconnecting data feed…")},
    };
    for (const Case& c : cases) {
        // This attempt is never started: the success handler is called directly, which lets the
        // test choose the role freely. The guarded pointer turns null once the attempt is deleted.
        QPointer<DorizarSignIn> attempt = new DorizarSignIn(shell.get());
        onBrowserSignedIn(shell.get(), attempt, access, QStringLiteral("refresh-1"), 900, c.role);
        EXPECT_EQ(statusLine(), c.line) << c.role.toStdString();
        // Capitals are for the line only; the role itself is kept as it came, so "desk lead" shows
        // as DESK LEAD but is stored unchanged.
        EXPECT_EQ(shell->authManager->role(), c.role);
        releaseAttempts();
        EXPECT_TRUE(attempt.isNull()) << "released once it reported";
    }
}

TEST_F(SignInFlowTest, TwoQuickClicksStartTwoAttemptsEachReleasedWhenItReports)
{
    shell->onSignInToVeltrane();
    shell->onSignInToVeltrane();
    ASSERT_EQ(opened.size(), 2);
    // Each attempt has a state of its own, so the callback of one can't complete the other.
    EXPECT_NE(QUrlQuery(opened.at(0)).queryItemValue("state"), QUrlQuery(opened.at(1)).queryItemValue("state"));

    // Answers the second attempt, the last one opened. Its success lifts the gate although the
    // first is still listening, and only the attempt that reported is released.
    returnFromBrowser({access});
    releaseAttempts();
    EXPECT_EQ(shell->findChildren<DorizarSignIn*>().size(), 1) << "the first attempt still waits";
    EXPECT_FALSE(gate->isVisible());
}

// The desktop's own opener starts a process, which forks the terminal: it runs on a worker
// and its answer comes back later. The offscreen desktop opens nothing, like one without a
// browser.
TEST_F(SignInFlowTest, TheDesktopsRefusalToOpenTheBrowserArrivesAfterTheClick)
{
    // An empty opener puts the desktop's own back in place of the recorder, so no address is
    // recorded in this test.
    setSignInBrowserOpener({});
    gate->signInButton()->click();
    const auto* attempt = shell->findChild<DorizarSignIn*>();
    ASSERT_NE(attempt, nullptr);
    const QString opening = QStringLiteral("Opening your browser to sign in to Veltrane…");
    EXPECT_EQ(statusLine(), opening) << "the click does not wait for the desktop";
    EXPECT_TRUE(gate->isWaiting());

    // The expected address is rebuilt from the attempt's port and state. This has to happen before
    // the wait, because the attempt is released once it has reported.
    const QUrl address = signInPageAddress(attempt->port(), attempt->stateNonce(), QSysInfo::machineUniqueId());
    const QString reason = QStringLiteral("Couldn't open your browser. Visit %1 manually to sign in.")
                               .arg(address.toString(QUrl::FullyEncoded));
    // The opening line is the only sign of the old state, so any other text ends the wait; the
    // next check then tells whether it is the right one.
    ASSERT_TRUE(auth_test::waitUntil([&] { return statusLine() != opening; }));
    EXPECT_EQ(statusLine(), QStringLiteral("Sign-in failed: %1").arg(reason));
    EXPECT_EQ(gate->statusLabel()->text(), gateFailure(reason));
    EXPECT_FALSE(gate->isWaiting());
    releaseAttempts();
    EXPECT_TRUE(shell->findChildren<DorizarSignIn*>().isEmpty()) << "the attempt is released";
}

// A failing keychain, as on a desktop without a Secret Service: every value goes to the
// fallback file.
class NoKeychain final : public KeychainBackend {
public:
    void start(KeychainOperation, const QString&, const QString&, const QString&, Done done) override
    {
        // Answers before start returns, so callers must cope with a result that arrives inside
        // their own call.
        done({kKeychainOtherError, QStringLiteral("The name org.freedesktop.secrets was not provided"), {}});
    }
};

// Starts from the plain fixture because each round builds its own shell, with the start-up
// included.
class SignInRestartTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        setKeychainBackend(&keychain);
        setSessionToken({});
        // Full start-up would connect to the market stream, so the address points to the local
        // stream server before a shell is built.
        qputenv("VELTRANE_WS_URL", stream.baseUrl().toUtf8());
    }
    void TearDown() override
    {
        setKeychainBackend(nullptr);
        setSessionToken({});
        qunsetenv("VELTRANE_WS_URL");
        ShellFixture::TearDown();
    }

    NoKeychain keychain;
    test::StreamServer stream;
    // Set when the fixture is constructed, so it already holds when the first shell starts, and
    // undone when the fixture goes.
    testing_support::ScopedEnv noRefresh{"VELTRANE_NO_LIVE_REFRESH", "1"};
};

// Counts the times any sign-in gate of the application was shown, from its construction on.
class GateShowCounter final : public QObject {
public:
    // A filter on the application sees the events of every object on the GUI thread, so it also
    // catches a gate created later, deep inside the shell's construction.
    GateShowCounter() { qApp->installEventFilter(this); }
    ~GateShowCounter() override { qApp->removeEventFilter(this); }
    int shows = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<LoginGate*>(watched))
            ++shows;
        // Returning false lets the event go on to its widget; the counter only watches.
        return false;
    }
};

TEST_F(SignInRestartTest, ASignedInUserRestartsWithoutSeeingTheGateAndASignedOutOneSeesIt)
{
    const QString access = accessTokenExpiringIn(3600);
    // The signed-in round comes first, so the second one must also get rid of the tokens the first
    // has stored.
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "signed in before" : "signed out before");
        {
            // Destroyed at the end of this block, so the next shell can know the earlier run only
            // through what was stored.
            AuthManager previousRun;
            if (signedIn)
                previousRun.signInWithTokens(access, QStringLiteral("refresh-1"), 900, QStringLiteral("pro"));
            else
                previousRun.clearToken();
        }
        setSessionToken({});  // a new process starts without one

        // Must exist before the shell, or a gate shown during construction would go uncounted.
        GateShowCounter counter;
        // The last argument is false here, unlike in the flow tests: this shell runs its start-up
        // and reads the stored tokens.
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
        ASSERT_NE(shell->stripState->loginGate, nullptr);
        QCoreApplication::processEvents();  // the strip's first look at the token
        // The stored tokens are read off the GUI thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->authManager->keychainLoadPending(); }, 5000));
        // Delivers what the finished read has queued, so the gate has settled before it is
        // checked.
        QCoreApplication::processEvents();

        EXPECT_EQ(shell->authManager->token(), signedIn ? access : QString());
        EXPECT_EQ(shell->stripState->loginGate->isVisible(), !signedIn);
        // Visibility alone would miss a gate that flashed up and went away again while the tokens
        // were being read; a count of 0 rules that out.
        EXPECT_EQ(counter.shows, signedIn ? 0 : 1);
    }
}

// The dialog on its own.
class LoginGateTest : public ::testing::Test {
protected:
    // A widget can't be built without an application object, and these tests use no shell fixture
    // that would make one.
    LoginGateTest() { testing_support::shellTestApp(); }
};

// Stands in for the translator: the marks show which texts went through it and which were set
// directly.
QString bracketed(const QString& text)
{
    return QStringLiteral("«") + text + QStringLiteral("»");
}

TEST_F(LoginGateTest, EscapeAndWindowClosesNeverDismissItAndACloseAsksToQuit)
{
    LoginGate gate;
    QSignalSpy quit(&gate, &LoginGate::quitRequested);
    gate.show();
    QTest::keyClick(&gate, Qt::Key_Escape);
    EXPECT_TRUE(gate.isVisible());
    EXPECT_TRUE(quit.isEmpty());

    // A refused close returns false and leaves the gate up, but counts as a wish to quit. The quit
    // button sends the same signal, which brings the count from 1 to 2.
    EXPECT_FALSE(gate.close());
    EXPECT_TRUE(gate.isVisible());
    EXPECT_EQ(quit.size(), 1);
    gate.quitButton()->click();
    EXPECT_EQ(quit.size(), 2);
}

TEST_F(LoginGateTest, ASubmittedCodeLeavesTheFieldAndBlanksAreRefusedOnTheSpot)
{
    struct Case {
        const char* name;
        QString typed;
        bool byReturn;
        QString emitted;  // empty: nothing emitted
    };
    // Spaces around a code are cut off, so "  aaa.bbb.ccc " is sent as "aaa.bbb.ccc", and three
    // spaces count the same as an empty field.
    const Case cases[] = {
        {"code by button", QStringLiteral("  aaa.bbb.ccc "), false, QStringLiteral("aaa.bbb.ccc")},
        {"code by Return", QStringLiteral("aaa.bbb.ccc"), true, QStringLiteral("aaa.bbb.ccc")},
        {"blanks by button", QStringLiteral("   "), false, QString()},
        {"blanks by Return", QString(), true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginGate gate;
        gate.show();
        gate.codeToggleButton()->click();
        ASSERT_TRUE(gate.codePanel()->isVisible());
        EXPECT_EQ(gate.codeEdit()->echoMode(), QLineEdit::Password) << "the code is masked";
        QSignalSpy submitted(&gate, &LoginGate::manualCodeSubmitted);
        QSignalSpy signIn(&gate, &LoginGate::signInRequested);
        QSignalSpy quit(&gate, &LoginGate::quitRequested);
        // Starts from the waiting state so that a refused blank can be seen to end it.
        gate.setWaiting(true);

        gate.codeEdit()->setText(c.typed);
        if (c.byReturn)
            QTest::keyClick(gate.codeEdit(), Qt::Key_Return);
        else
            gate.useCodeButton()->click();

        EXPECT_TRUE(gate.codeEdit()->text().isEmpty());
        // In a dialog, Return can also press a default button; here it must submit the code and
        // start neither a sign-in nor a quit.
        EXPECT_TRUE(signIn.isEmpty() && quit.isEmpty()) << "Return presses no button";
        if (c.emitted.isEmpty()) {
            EXPECT_TRUE(submitted.isEmpty());
            EXPECT_EQ(gate.statusLabel()->text(), QStringLiteral("Paste the sign-in code first — the field was empty."));
            EXPECT_FALSE(gate.isWaiting());
            continue;
        }
        ASSERT_EQ(submitted.size(), 1);
        EXPECT_EQ(submitted.first().first().toString(), c.emitted);
    }
}

TEST_F(LoginGateTest, WaitingHoldsTheSignInButtonUntilIdleOrAnError)
{
    LoginGate gate;
    QSignalSpy signIn(&gate, &LoginGate::signInRequested);
    gate.show();
    gate.signInButton()->click();
    EXPECT_EQ(signIn.size(), 1);
    EXPECT_TRUE(gate.isWaiting());
    EXPECT_FALSE(gate.signInButton()->isEnabled());
    EXPECT_EQ(gate.signInButton()->text(), QStringLiteral("Waiting for your browser…"));
    EXPECT_EQ(gate.statusLabel()->text(), QStringLiteral("A browser window opened — finish signing in there."));
    // Sends a real mouse press and release through the widget, which a disabled button ignores.
    QTest::mouseClick(gate.signInButton(), Qt::LeftButton);
    EXPECT_EQ(signIn.size(), 1) << "a second click is impossible while waiting";

    gate.setWaiting(false);
    EXPECT_TRUE(gate.signInButton()->isEnabled());
    EXPECT_EQ(gate.signInButton()->text(), QStringLiteral("Sign in with your Veltrane account"));
    EXPECT_EQ(gate.statusLabel()->text(), QStringLiteral("A browser window opened — finish signing in there."))
        << "idle leaves the status line";

    // Waiting again shows that an error ends it by itself, without a call to set the gate idle,
    // and that its text replaces the waiting line.
    gate.setWaiting(true);
    gate.showError(QStringLiteral("Sign-in failed: x — try again."));
    EXPECT_TRUE(gate.signInButton()->isEnabled());
    EXPECT_EQ(gate.statusLabel()->text(), QStringLiteral("Sign-in failed: x — try again."));
}

TEST_F(LoginGateTest, IsAnApplicationModalGateWhoseTitleAndWaitingLineAreTranslated)
{
    LoginGate gate(nullptr, &bracketed);
    EXPECT_EQ(gate.objectName(), QStringLiteral("loginGate"));
    EXPECT_EQ(gate.windowTitle(), QStringLiteral("«Sign in to Veltrane»"));
    EXPECT_EQ(gate.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(gate.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(gate.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(gate.minimumWidth(), 440);
    EXPECT_TRUE(gate.codePanel()->isHidden());
    // Push buttons in a dialog are auto-default unless told otherwise, and Return in the code
    // field could then press one of them.
    for (QPushButton* button : {gate.signInButton(), gate.quitButton(), gate.codeToggleButton(), gate.useCodeButton()})
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();

    gate.setWaiting(true);
    EXPECT_EQ(gate.statusLabel()->text(), QStringLiteral("«A browser window opened — finish signing in there.»"));
    EXPECT_EQ(gate.signInButton()->text(), QStringLiteral("Waiting for your browser…")) << "button texts stay English";
}

} // namespace
} // namespace veltrane
