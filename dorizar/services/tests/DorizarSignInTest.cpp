/*
 * Runs a browser sign-in attempt end to end over a real loopback connection. An attempt listens on
 * a port, passes a web address to an opener that the fixture replaces with a recorder, and takes
 * its tokens from the query of the request that comes back. The fixture's tests start an attempt,
 * attach signal spies, send raw HTTP with exchangeWithLoopback, then check the answer page, the
 * signals, the log and whether the port still listens. A good callback must repeat the attempt's
 * own state nonce, so it can be built only once the attempt exists. The tests outside the fixture
 * check the page address, the answer bytes and the browser launch separately.
 */
#include "services/DorizarSignIn.h"

#include "AuthTestSupport.h"
#include "services/BackendAddress.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <pthread.h>

namespace veltrane {
namespace {

using namespace auth_test;
using testing_support::ScopedEnv;

// The expiry counts from kNowSecs, the instant that startAttempt also gives the attempt as its
// clock. Results therefore do not depend on the wall clock: 900 is still valid, 0 lies exactly on
// the edge and -60 is a minute past.
QString accessToken(int64_t expiresInSecs)
{
    return makeToken({{"sub", "user-7"}, {"exp", static_cast<double>(kNowSecs + expiresInSecs)}});
}

// Each value is percent-encoded before it enters the query, so a carriage return and line feed
// travel as %0D%0A and cannot end the HTTP request line early. Items keep the order in which they
// are given.
QString callbackTarget(const QList<QPair<QString, QString>>& items)
{
    QUrlQuery query;
    for (const auto& [name, value] : items)
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return QStringLiteral("/?") + query.toString(QUrl::FullyEncoded);
}

// Builds the expected reply with the same two functions whose output SignInAnswerTest pins down
// literally. Comparing whole replies in the callback tests thus comes down to the heading and
// message.
QByteArray pageAnswer(const char* heading, const char* message)
{
    return signInAnswerBytes(renderSignInPage(QString::fromUtf8(heading), QString::fromUtf8(message)));
}

class DorizarSignInTest : public IsolatedServicesTest {
protected:
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        // Records the address and starts no browser. browserAccepts is read when the opener is
        // called, so a test can change it up to the moment it calls start().
        setSignInBrowserOpener([this](const QUrl& address) {
            opened.append(address);
            return browserAccepts;
        });
    }

    void TearDown() override
    {
        // The installed opener holds a pointer to this fixture, so it is cleared while the fixture
        // still exists; a later call would write into a destroyed list.
        setSignInBrowserOpener({});
        IsolatedServicesTest::TearDown();
    }

    // Returns an attempt that has already started, so spies attached by the caller miss whatever
    // start() emits. Tests that need those signals build the attempt themselves and attach the
    // spies first.
    std::unique_ptr<DorizarSignIn> startAttempt()
    {
        auto attempt = std::make_unique<DorizarSignIn>();
        attempt->setClock([] { return kNowSecs; });
        attempt->start();
        return attempt;
    }

    // Valid for the given attempt only, because it copies that attempt's nonce. The ttl leaves
    // here as the text "900" and is expected in the signal as the number 900.
    QString goodCallback(const DorizarSignIn& attempt) const
    {
        return callbackTarget({{"access", goodAccess},
                               {"refresh", "refresh-1"},
                               {"role", "pro"},
                               {"state", attempt.stateNonce()},
                               {"ttl", "900"}});
    }

    QList<QUrl> opened;
    bool browserAccepts = true;
    const QString goodAccess = accessToken(900);
    // Set while the fixture is constructed, hence before SetUp and before an attempt can build its
    // page address.
    ScopedEnv web_{"VELTRANE_WEB_URL", "http://127.0.0.1:9/web"};
};

TEST_F(DorizarSignInTest, AGoodCallbackSignsInOnceAndClosesTheListener)
{
    auto attempt = startAttempt();
    QSignalSpy signedIn(attempt.get(), &DorizarSignIn::signedIn);
    QSignalSpy failed(attempt.get(), &DorizarSignIn::failed);
    // Kept in a local because the listener closes after the good callback, while the last check
    // still has to knock on the same port.
    const quint16 port = attempt->port();
    ASSERT_NE(port, 0);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QUrlQuery(opened.first()).queryItemValue("redirect", QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_TRUE(logged(fmt::format("DorizarSignIn: listening on 127.0.0.1:{}, opening browser", port)));

    const LoopbackExchange exchange = exchangeWithLoopback(port, browserGet(goodCallback(*attempt)));
    ASSERT_TRUE(exchange.connected);
    EXPECT_TRUE(exchange.closedByPeer);
    EXPECT_EQ(exchange.answer,
              pageAnswer("SIGNED IN", "Veltrane Dorizar is connected. You can close this tab and return to the app."));
    ASSERT_EQ(signedIn.size(), 1);
    // The signal's argument order is access token, refresh token, lifetime in seconds, role. It
    // differs from the order of the query items, where role comes before ttl.
    EXPECT_EQ(signedIn.first(), (QVariantList{goodAccess, QStringLiteral("refresh-1"), 900, QStringLiteral("pro")}));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_FALSE(attempt->isListening());
    EXPECT_TRUE(logged("DorizarSignIn: callback received, signing in"));
    EXPECT_FALSE(logged(goodAccess.toStdString())) << "tokens never reach the log";
    EXPECT_FALSE(logged("refresh-1"));

    // One-shot: the port no longer answers, and nothing more is emitted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A refused connection is expected here, not an error page: the listener itself is gone, so
    // even a request with the right nonce reaches nobody.
    EXPECT_FALSE(exchangeWithLoopback(port, browserGet(goodCallback(*attempt))).connected);
    EXPECT_EQ(signedIn.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(DorizarSignInTest, MissingTtlAndRoleGiveZeroAndEmpty)
{
    auto attempt = startAttempt();
    QSignalSpy signedIn(attempt.get(), &DorizarSignIn::signedIn);
    // The ttl item is present but holds a word, and role is left out. Neither stops the sign-in:
    // "soon" becomes 0 and the role becomes an empty string.
    const QString target = callbackTarget(
        {{"access", goodAccess}, {"refresh", "refresh-1"}, {"state", attempt->stateNonce()}, {"ttl", "soon"}});
    exchangeWithLoopback(attempt->port(), browserGet(target));
    ASSERT_EQ(signedIn.size(), 1);
    EXPECT_EQ(signedIn.first().at(2).toInt(), 0);
    EXPECT_EQ(signedIn.first().at(3).toString(), QString());
}

// Each row gets a fresh attempt. Rows with a failure text must end it with one failed signal,
// while rows without one must leave it listening and still able to accept a good callback
// afterwards.
TEST_F(DorizarSignInTest, CallbacksThatMustNotSignInAreAnsweredAndJudged)
{
    struct Case {
        const char* name;
        // A function and not ready bytes, because the nonce that most rows need is known only
        // after the row's attempt has started.
        std::function<QByteArray(const DorizarSignIn&, const QString& good)> request;
        const char* heading;
        const char* message;
        const char* failure;  // null: the attempt goes on
    };
    const auto withState = [](const QString& state, const QString& access, const QString& refresh) {
        return browserGet(callbackTarget({{"access", access}, {"refresh", refresh}, {"state", state}}));
    };
    const char* waiting = "Waiting for sign-in…";
    const char* mismatch = "Security check failed. Start sign-in again from the desktop app.";
    const char* incomplete = "The sign-in response was incomplete. Try again.";
    const char* expired = "The sign-in response has expired. Start sign-in again from the desktop app.";
    // The row with accessToken(0) fixes the edge: its exp equals the attempt's current second and
    // already counts as expired, so a usable token must expire strictly later than now.
    const Case cases[] = {
        {"state in other letter case",
         [&](const DorizarSignIn& a, const QString& good) { return withState(a.stateNonce().toUpper(), good, "r"); },
         "SIGN-IN FAILED", mismatch, "state nonce mismatch"},
        {"foreign state",
         [&](const DorizarSignIn&, const QString& good) { return withState("someone-else", good, "r"); },
         "SIGN-IN FAILED", mismatch, "state nonce mismatch"},
        {"no state at all",
         [](const DorizarSignIn&, const QString& good) {
             // Leaving the state out is judged like a wrong state, although both tokens are
             // present.
             return browserGet(callbackTarget({{"access", good}, {"refresh", "r"}}));
         },
         "SIGN-IN FAILED", mismatch, "state nonce mismatch"},
        {"empty refresh",
         [&](const DorizarSignIn& a, const QString& good) { return withState(a.stateNonce(), good, ""); },
         "SIGN-IN FAILED", incomplete, "missing tokens in callback"},
        {"empty access",
         [&](const DorizarSignIn& a, const QString&) { return withState(a.stateNonce(), "", "r"); },
         "SIGN-IN FAILED", incomplete, "missing tokens in callback"},
        {"line break in the refresh token",
         [&](const DorizarSignIn& a, const QString& good) {
             // The line break is percent-encoded on the wire and turns into real control
             // characters only when the query is decoded, so the check has to look at decoded
             // values.
             return withState(a.stateNonce(), good, "r\r\nX-Injected: yes");
         },
         "SIGN-IN FAILED", incomplete, "control characters in callback tokens"},
        {"control byte in the access token",
         [&](const DorizarSignIn& a, const QString& good) { return withState(a.stateNonce(), good + "\x01", "r"); },
         "SIGN-IN FAILED", incomplete, "control characters in callback tokens"},
        {"expired access",
         [&](const DorizarSignIn& a, const QString&) { return withState(a.stateNonce(), accessToken(-60), "r"); },
         "SIGN-IN FAILED", expired, "expired or unreadable access token in callback"},
        {"access expiring this second",
         [&](const DorizarSignIn& a, const QString&) { return withState(a.stateNonce(), accessToken(0), "r"); },
         "SIGN-IN FAILED", expired, "expired or unreadable access token in callback"},
        {"unreadable access",
         [&](const DorizarSignIn& a, const QString&) { return withState(a.stateNonce(), "not.a.token", "r"); },
         "SIGN-IN FAILED", expired, "expired or unreadable access token in callback"},
        {"no access item",
         [](const DorizarSignIn& a, const QString&) {
             // Without an access item the request does not count as a callback, even with the
             // right state, and the attempt waits on. An access item that is present but empty
             // ends the attempt, as the "empty access" row shows.
             return browserGet(callbackTarget({{"refresh", "r"}, {"state", a.stateNonce()}}));
         },
         "VELTRANE DORIZAR", waiting, nullptr},
        {"icon request", [](const DorizarSignIn&, const QString&) { return browserGet("/favicon.ico"); },
         "VELTRANE DORIZAR", waiting, nullptr},
        {"HEAD with every token",
         [](const DorizarSignIn& a, const QString& good) {
             // The target would sign in with GET; only the method differs, and that alone is
             // enough for the waiting page.
             return browserGet(
                 callbackTarget({{"access", good}, {"refresh", "r"}, {"state", a.stateNonce()}}), "HEAD");
         },
         "VELTRANE DORIZAR", waiting, nullptr},
        {"method without a target", [](const DorizarSignIn&, const QString&) { return QByteArray("GET\r\n\r\n"); },
         "VELTRANE DORIZAR", waiting, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto attempt = startAttempt();
        QSignalSpy signedIn(attempt.get(), &DorizarSignIn::signedIn);
        QSignalSpy failed(attempt.get(), &DorizarSignIn::failed);

        const LoopbackExchange exchange = exchangeWithLoopback(attempt->port(), c.request(*attempt, goodAccess));
        EXPECT_EQ(exchange.answer, pageAnswer(c.heading, c.message));
        EXPECT_TRUE(signedIn.isEmpty());
        if (c.failure) {
            ASSERT_EQ(failed.size(), 1);
            // The reason is compared through english(), so the check does not depend on a display
            // language.
            EXPECT_EQ(failed.first().first().value<TraderText>().english(), QString::fromUtf8(c.failure));
            EXPECT_FALSE(attempt->isListening());
            EXPECT_TRUE(logged(std::string("DorizarSignIn: ") + c.failure));
            continue;
        }
        EXPECT_TRUE(failed.isEmpty());
        ASSERT_TRUE(attempt->isListening()) << "the attempt goes on";
        // A good callback on the same attempt shows that the stray request used up neither the
        // listener nor the nonce.
        exchangeWithLoopback(attempt->port(), browserGet(goodCallback(*attempt)));
        EXPECT_EQ(signedIn.size(), 1);
    }
}

// The request line exceeds kSignInRequestLimit and has no line end, so the attempt must give up on
// that connection without waiting for the rest. Unlike a stray request, which gets the waiting
// page, this one gets no bytes back.
TEST_F(DorizarSignInTest, AnOversizedRequestLineIsDroppedWithoutAnAnswerAndTheAttemptGoesOn)
{
    auto attempt = startAttempt();
    QSignalSpy signedIn(attempt.get(), &DorizarSignIn::signedIn);
    QSignalSpy failed(attempt.get(), &DorizarSignIn::failed);

    const LoopbackExchange flood =
        exchangeWithLoopback(attempt->port(), "GET /?" + QByteArray(kSignInRequestLimit + 1, 'a'));
    EXPECT_TRUE(flood.closedByPeer);
    EXPECT_TRUE(flood.answer.isEmpty());
    EXPECT_TRUE(failed.isEmpty());
    ASSERT_TRUE(attempt->isListening());

    exchangeWithLoopback(attempt->port(), browserGet(goodCallback(*attempt)));
    EXPECT_EQ(signedIn.size(), 1);
}

// Uses two attempts: the first is only inspected for its default of 180000 ms, which is three
// minutes, and the second gets 1 ms so that the timeout really fires.
TEST_F(DorizarSignInTest, TheAttemptTimesOutOnceAndThenRefusesLateCallbacks)
{
    auto attempt = std::make_unique<DorizarSignIn>();
    attempt->start();
    const auto* timer = attempt->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 180000);

    // The assignment destroys the first attempt and with it the timer found above, so that pointer
    // must not be used from here on.
    attempt = std::make_unique<DorizarSignIn>();
    attempt->setTimeoutMs(1);
    QSignalSpy signedIn(attempt.get(), &DorizarSignIn::signedIn);
    QSignalSpy failed(attempt.get(), &DorizarSignIn::failed);
    attempt->start();
    // Read before waitUntil gives the 1 ms timer a chance to fire, since the timeout closes the
    // listener.
    const quint16 port = attempt->port();
    ASSERT_TRUE(waitUntil([&failed] { return !failed.isEmpty(); }));
    EXPECT_EQ(failed.first().first().value<TraderText>().english(), QStringLiteral("Sign-in timed out. Try again."));
    EXPECT_TRUE(logged("DorizarSignIn: Sign-in timed out. Try again."));

    // Objects released with deleteLater go away only when their DeferredDelete events are
    // delivered. They are flushed by hand so that the port is probed after that cleanup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(exchangeWithLoopback(port, browserGet(goodCallback(*attempt))).connected);
    EXPECT_TRUE(signedIn.isEmpty());
    EXPECT_EQ(failed.size(), 1);
}

// The opener runs inside start() and the failure is emitted there too, as both are checked without
// an event loop in between. The spy must therefore be attached before start().
TEST_F(DorizarSignInTest, ABrowserThatCannotBeOpenedFailsWithTheAddressToVisit)
{
    browserAccepts = false;
    auto attempt = std::make_unique<DorizarSignIn>();
    QSignalSpy failed(attempt.get(), &DorizarSignIn::failed);
    attempt->start();
    ASSERT_EQ(opened.size(), 1);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().value<TraderText>().english(),
              QStringLiteral("Couldn't open your browser. Visit %1 manually to sign in.")
                  .arg(opened.first().toString(QUrl::FullyEncoded)));
    EXPECT_FALSE(attempt->isListening());
}

// Global because the fork handler is a plain function without captures, and atomic because that
// handler runs in whichever thread forks.
std::atomic<int> forksSeen{0};

// The browser named by BROWSER, on a PATH without xdg-open, writes the address it was
// given next to itself. The terminal is never forked for it: a fork copies the page tables
// of every chart while each thread's next page fault waits.
TEST(DesktopBrowserTest, StartsTheNamedBrowserOnTheAddressWithoutForking)
{
    // A handler registered with pthread_atfork cannot be removed. The static makes the
    // registration happen once per process, so repeating the test does not count each fork twice.
    static const int registered = pthread_atfork([] { ++forksSeen; }, nullptr, nullptr);
    (void)registered;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString browser = QDir(folder.path()).filePath(QStringLiteral("browser"));
    const QString written = browser + QStringLiteral(".url");
    {
        QFile script(browser);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes to a ".part" file and then renames it, so the ".url" file appears only
        // when complete. The wait below looks just for its existence and would otherwise be able
        // to read half an address.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.url\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ScopedEnv path("PATH", "/bin:" + folder.path().toStdString());
    ScopedEnv named("BROWSER", browser.toStdString());
    // Both variables are unset so that values from the surrounding session cannot influence which
    // browser is started.
    ScopedEnv preferred("DEFAULT_BROWSER", std::nullopt);
    ScopedEnv snap("SNAP", std::nullopt);
    // The ampersand and the %20 show that the address arrives as one argument, neither split by a
    // shell nor decoded on the way.
    const QUrl address(QStringLiteral("http://127.0.0.1:9/dorizar-auth?redirect=x&state=a%20b"));
    forksSeen = 0;

    ASSERT_TRUE(startDesktopBrowser(address));
    // The launch returns before the script has finished, so its output is awaited for up to five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(written); }, 5000));
    QFile url(written);
    ASSERT_TRUE(url.open(QIODevice::ReadOnly));
    EXPECT_EQ(url.readAll(), address.toEncoded());
    EXPECT_EQ(forksSeen.load(), 0);
}

TEST(SignInPageAddressTest, CarriesTheRedirectStateAndHashedDevice)
{
    struct Case {
        const char* name;
        // std::nullopt stands for a variable that is not set and "" for one set to nothing; both
        // rows expect the built-in site.
        std::optional<std::string> webBase;
        QByteArray machineId;
        QString expectedPage;
    };
    const QString builtIn = QString::fromLatin1(kBuiltInSiteAddress) + QStringLiteral("/dorizar-auth");
    const Case cases[] = {
        {"stand-in base", "http://127.0.0.1:5000", "machine-42", "http://127.0.0.1:5000/dorizar-auth"},
        {"no machine id", "http://127.0.0.1:5000", {}, "http://127.0.0.1:5000/dorizar-auth"},
        {"unset base", std::nullopt, "machine-42", builtIn},
        {"empty base", "", "machine-42", builtIn},
    };
    const QString state = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv web("VELTRANE_WEB_URL", c.webBase);
        const QUrl address = signInPageAddress(48123, state, c.machineId);
        EXPECT_EQ(address.adjusted(QUrl::RemoveQuery).toString(), c.expectedPage);

        // Lists are compared in order, so the items must come as redirect, state, device. Without
        // a machine id the device item is left out altogether; no hash of the bare prefix is sent.
        QList<QPair<QString, QString>> expected{{"redirect", "http://127.0.0.1:48123"}, {"state", state}};
        if (!c.machineId.isEmpty()) {
            const QByteArray hash =
                QCryptographicHash::hash("veltrane-desktop:" + c.machineId, QCryptographicHash::Sha256).toHex();
            ASSERT_EQ(hash.size(), 64);
            expected.append({"device", QString::fromLatin1(hash)});
        }
        EXPECT_EQ(QUrlQuery(address).queryItems(QUrl::FullyDecoded), expected);
        // The comparison above works on decoded items and would not notice a redirect sent
        // unencoded, so the raw query is checked as well.
        EXPECT_TRUE(address.query(QUrl::FullyEncoded).startsWith("redirect=http%3A%2F%2F127.0.0.1%3A48123&"))
            << "the redirect travels percent-encoded";
    }
}

// The message holds characters that take several bytes in UTF-8: it needs six more bytes than it
// has characters. A Content-Length taken from the character count would make a browser cut off the
// end of the page.
TEST(SignInAnswerTest, IsAStatus200HtmlPageWithItsExactLength)
{
    const QString page = renderSignInPage(QStringLiteral("SIGN-IN FAILED"), QStringLiteral("Sign-in … «échoué»"));
    EXPECT_TRUE(page.startsWith(QLatin1String("<!DOCTYPE html>")));
    for (const char* part : {"<meta charset=\"utf-8\">", "<title>Veltrane Dorizar</title>",
                             "content=\"width=device-width,initial-scale=1\"", "background:#020202",
                             "<div class=\"card\"><h1>SIGN-IN FAILED</h1><p>Sign-in … «échoué»</p></div>"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(part))) << part;

    const QByteArray answer = signInAnswerBytes(page);
    const QByteArray body = page.toUtf8();
    ASSERT_GT(body.size(), page.size()) << "the length counts bytes, not characters";
    EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\n"
                      "Content-Type: text/html; charset=utf-8\r\n"
                      "Cache-Control: no-store\r\n"
                      "Connection: close\r\n"
                      "Content-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

} // namespace
} // namespace veltrane
