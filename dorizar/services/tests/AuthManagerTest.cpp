#include "services/AuthManager.h"

#include "AuthTestSupport.h"
#include "services/CredentialStore.h"
#include "services/SessionToken.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

using namespace auth_test;

// Expiry counts from the fixed kNowSecs, not from nowMs_. A token made after a test has moved its
// clock is therefore shorter-lived than its argument says: 2000 s asked for at 780 s into the test
// leaves 1220 s.
QString tokenExpiringIn(int64_t seconds, const QString& role = {})
{
    QJsonObject payload{{"sub", "user-7"}, {"exp", static_cast<double>(kNowSecs + seconds)}};
    if (!role.isEmpty())
        payload.insert("role", role);
    return makeToken(payload);
}

// The three entries a sign-in stores, for tests that inspect or clean the fallback file entry by
// entry.
QStringList signInEntries()
{
    return {kDataTokenEntry, kRefreshTokenEntry, kRoleEntry};
}

// A refresh answer held back long enough that the state before it can be read: a local
// answer can otherwise land inside the very wait that saw the keychain load.
test::HttpReply heldBack(test::HttpReply reply)
{
    reply.delayMs = 500;
    return reply;
}

// The body names the role "pro" while signInFromKeychain stores "basic", so a changed role shows
// that the refresh body was applied. Without a rotated token the reply carries no Set-Cookie
// header at all.
test::HttpReply refreshReply(const QString& access, const QByteArray& rotatedRefresh = {})
{
    const QByteArray body = QJsonDocument(QJsonObject{{"access_token", access}, {"user", QJsonObject{{"role", "pro"}}}})
                                .toJson(QJsonDocument::Compact);
    if (rotatedRefresh.isEmpty())
        return httpReply(200, body);
    return httpReply(200, body, {"Set-Cookie: refresh_token=" + rotatedRefresh + "; Path=/; HttpOnly"});
}

// Fixture for the tests that need a manager. Members are built before SetUp runs, so the
// environment overrides are in place by the time auth_ is constructed.
class AuthManagerTest : public IsolatedServicesTest {
protected:
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        ASSERT_TRUE(backend_.listening());
        setSessionToken({});
        // The clock reads nowMs_ through the fixture at each call, so a test moves time by adding
        // to the field.
        auth_.setClock([this] { return nowMs_; });
    }

    // The session token, keychain timeout and Wine override belong to the process, not to the
    // fixture. They are put back here because an ASSERT may leave a test body before any clean-up
    // of its own.
    void TearDown() override
    {
        setSessionToken({});
        setKeychainTimeoutMs(kDefaultKeychainTimeoutMs);
        credential_detail::setWineHostForTest(std::nullopt);
        IsolatedServicesTest::TearDown();
    }

    // Signed in from the keychain with a refresh token and an access token an hour from expiry.
    void signInFromKeychain(const QByteArray& refresh = "refresh-1")
    {
        keychain_.entries[kDataTokenEntry] = tokenExpiringIn(3600);
        keychain_.entries[kRefreshTokenEntry] = QString::fromUtf8(refresh);
        keychain_.entries[kRoleEntry] = "basic";
        auth_.loadFromKeychain();
        // Waits for the keychain only. The refresh that follows the load may still be out, so
        // callers enqueue its reply beforehand and wait for it separately. A failing ASSERT here
        // leaves just this helper, and the calling test carries on.
        ASSERT_TRUE(waitUntil([this] { return !auth_.keychainLoadPending(); }));
    }

    // Also true at once when no refresh was started, so a test that depends on one must check the
    // request count or its effects as well.
    bool waitForRefreshAnswer()
    {
        return waitUntil([this] { return !auth_.refreshInFlight(); });
    }

    // The keychain has answered every store handed to it.
    static bool waitForStores(const AuthManager& auth)
    {
        return waitUntil([&auth] { return !auth.storesPending(); });
    }
    bool waitForStores() { return waitForStores(auth_); }

    std::size_t refreshRequests() const { return backend_.requests().size(); }

    // Order matters: api_ takes its address from backend_ while being initialised, and auth_ comes
    // last so that it is destroyed first, with the server and both overrides still standing.
    HttpStandIn backend_;
    testing_support::ScopedEnv api_{"VELTRANE_API_URL", backend_.baseUrl().toStdString()};
    testing_support::ScopedEnv noRefresh_{"VELTRANE_NO_LIVE_REFRESH", std::nullopt};
    int64_t nowMs_ = kNowSecs * 1000;
    AuthManager auth_;
};

// Zero stands for an expiry that cannot be read, whether the claim is missing, is text, or sits in
// a payload that is no JSON object. The outer parts "h" and "s" are not a real header or
// signature, which shows that just the middle part is decoded. 1e30 lies far beyond the int64_t
// range of about 9.2e18, so it must be clamped before conversion.
TEST(TokenExpiryTest, ReadsTheExpClaimOfTheMiddlePart)
{
    struct Case {
        const char* name;
        QString token;
        int64_t expected;
    };
    const QByteArray padded = QByteArray(R"({"exp":1700000000})").toBase64(QByteArray::Base64UrlEncoding);
    const Case cases[] = {
        {"plain", makeToken({{"exp", 1700000000}}), 1700000000},
        {"fraction truncated", makeToken({{"exp", 1700000000.9}}), 1700000000},
        {"padded base64url", "h." + QString::fromLatin1(padded) + ".s", 1700000000},
        {"two parts are enough", "h." + makeToken({{"exp", 5}}).split('.').at(1), 5},
        {"exp as text", makeToken({{"exp", "1700000000"}}), 0},
        {"no exp", makeToken({{"sub", "x"}}), 0},
        {"payload not an object", "h." + QString::fromLatin1(QByteArray("[1]").toBase64()) + ".s", 0},
        {"payload not JSON", "h.bm90IGpzb24.s", 0},
        {"one part", "no-dots-here", 0},
        {"huge exp saturates", makeToken({{"exp", 1e30}}), std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokenExpiry(c.token), c.expected) << c.name;
}

// The lead is 120 s: 600 - 120 = 480 s gives 480000 ms. With 100 s left the result would be -20 s,
// so the 30 s floor applies, and a week less two minutes is cut to one day (86400 s). An expired
// or unreadable token has no usable expiry and gets a fixed 240 s instead.
TEST_F(AuthManagerTest, RefreshIsScheduledTwoMinutesAheadOfExpiryWithinBounds)
{
    struct Case {
        const char* name;
        QString access;
        int expectedMs;
    };
    const Case cases[] = {
        {"10 minutes left", tokenExpiringIn(600), 480000},
        {"100 s left", tokenExpiringIn(100), 30000},
        {"already expired", tokenExpiringIn(-5), 240000},
        {"unreadable", "not.a.token", 240000},
        {"a week left", tokenExpiringIn(7 * 86400), 86400000},
    };
    for (const Case& c : cases) {
        // The third argument stays 900 in each case while the expected interval varies, so the
        // schedule follows the token's own exp. Signing in again on the same manager replaces the
        // previous schedule.
        auth_.signInWithTokens(c.access, "refresh-1", 900, "pro");
        EXPECT_EQ(auth_.pendingRefreshIntervalMs(), c.expectedMs) << c.name;
    }
    // Signing in with tokens only arms the timer; nothing is sent until it is due.
    EXPECT_EQ(refreshRequests(), 0u);
}

TEST_F(AuthManagerTest, SignInWithTokensStoresEverythingAndPublishesTheToken)
{
    QSignalSpy changed(&auth_, &AuthManager::tokenChanged);
    QSignalSpy signedIn(&auth_, &AuthManager::signedInChanged);
    QSignalSpy fresh(&auth_, &AuthManager::accessTokenRefreshed);
    const QString access = tokenExpiringIn(600);

    // The spaces around each value must be gone in what is published and stored, since the checks
    // below compare with the bare strings.
    auth_.signInWithTokens(" " + access + " ", " refresh-1 ", 0, " pro ");

    EXPECT_EQ(auth_.token(), access);
    // Read before any wait: the session token is published by the call itself, while the keychain
    // entries may be read only after the stores have been answered.
    EXPECT_EQ(sessionToken(), access);
    ASSERT_TRUE(waitForStores());
    EXPECT_EQ(keychain_.entries.at(kDataTokenEntry), access);
    EXPECT_EQ(keychain_.entries.at(kRefreshTokenEntry), "refresh-1");
    EXPECT_EQ(keychain_.entries.at(kRoleEntry), "pro");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(signedIn.count(), 1);
    EXPECT_EQ(signedIn.at(0).at(1).toString(), "pro");
    EXPECT_EQ(fresh.count(), 1);
    EXPECT_TRUE(auth_.hasFreshToken());
    EXPECT_TRUE(logged("AuthManager: signed in via browser handoff (role=pro)"));
    // The log may name the role but must not contain the access token, which is a usable
    // credential.
    EXPECT_EQ(logText().find(access.toStdString()), std::string::npos);
}

// A refusal comes back as the text shown to the user, and an empty string means success. The cases
// run from coarse to fine: blank input, wrong kind of address, wrong number of dots, unreadable
// payload, then expiry. A token whose exp equals the current second already counts as expired.
TEST_F(AuthManagerTest, SignInWithCodeExplainsEveryRefusal)
{
    struct Case {
        const char* name;
        QString code;
        QString message;
    };
    // This token would be accepted on its own, so the cases built from it are refused for the
    // address or shape around it. The lookalike host begins with the loopback digits, which a
    // plain prefix comparison would let through.
    const QString good = tokenExpiringIn(600);
    const Case cases[] = {
        {"blank", "   ", "Paste the sign-in code first — the field was empty."},
        {"address on another host", "https://veltrane.example/cb?access=" + good,
         "That's a web address, not a sign-in code. Copy the whole http://127.0.0.1… address the browser ended on — "
         "or paste the code itself."},
        {"loopback lookalike host", "http://127.0.0.1.evil.example/cb?access=" + good,
         "That's a web address, not a sign-in code. Copy the whole http://127.0.0.1… address the browser ended on — "
         "or paste the code itself."},
        {"loopback address in capitals without access", "HTTP://LOCALHOST:5123/cb?refresh=r",
         "That address carries no sign-in code — copy the FULL address from the browser's address bar, everything "
         "after the ? included."},
        {"one dot", "abc.def",
         "That doesn't look like a sign-in code. Paste the whole code, exactly as issued — it has two dots in it."},
        {"four parts", good + ".extra",
         "That doesn't look like a sign-in code. Paste the whole code, exactly as issued — it has two dots in it."},
        {"two dots in a row pass the shape test", "abc..def",
         "I can't read that code — it looks incomplete or altered. Paste it exactly as issued."},
        {"exp equals now", tokenExpiringIn(0),
         "That code has expired — sign-in codes only live about 15 minutes. Start the browser sign-in again, or ask "
         "me for a fresh one."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(auth_.signInWithCode(c.code), c.message) << c.name;
    // The cases share one manager, and a refused code must leave neither the manager nor the
    // session with a token.
    EXPECT_TRUE(auth_.token().isEmpty());
    EXPECT_TRUE(sessionToken().isEmpty());
}

// A bare code brings no refresh token, so the sign-in lasts as long as the code does. Its role is
// taken from the token's own "role" claim, as there is no address to carry one.
TEST_F(AuthManagerTest, PastedCodeSignsInWithItsRoleAndNeverRefreshes)
{
    QSignalSpy fresh(&auth_, &AuthManager::accessTokenRefreshed);
    const QString code = tokenExpiringIn(600, "trader");

    // Spaces and a line break picked up while copying are trimmed before the code is judged.
    EXPECT_EQ(auth_.signInWithCode("  " + code + "\n"), QString());

    EXPECT_EQ(auth_.token(), code);
    EXPECT_EQ(sessionToken(), code);
    EXPECT_EQ(auth_.role(), "trader");
    ASSERT_TRUE(waitForStores());
    EXPECT_EQ(keychain_.entries.at(kRoleEntry), "trader");
    EXPECT_EQ(fresh.count(), 1);
    EXPECT_TRUE(logged("AuthManager: signed in via manual code (paste form, role=trader)"));
    auth_.refreshNow();
    // -1 means that no refresh is scheduled; calling refreshNow without a refresh token must
    // neither arm the timer nor send a request.
    EXPECT_EQ(auth_.pendingRefreshIntervalMs(), -1);
    EXPECT_FALSE(auth_.refreshInFlight());
}

// An address that carries a refresh token takes the same route as a browser handoff, so it stores
// the refresh token and schedules a refresh, unlike a bare code.
TEST_F(AuthManagerTest, CallbackAddressWithRefreshTokenSignsInWithTokens)
{
    const QString access = tokenExpiringIn(600);
    // The scheme is in capitals because schemes are case-insensitive and must be recognised either
    // way.
    QUrl url(QStringLiteral("HTTP://127.0.0.1:5123/callback"));
    QUrlQuery query;
    query.addQueryItem("access", access);
    // The plus sign must come through as it is. Form-style decoding would turn it into a space and
    // store "r 1/2", which is a different token.
    query.addQueryItem("refresh", "r+1/2");
    query.addQueryItem("role", "pro");
    query.addQueryItem("ttl", "900");
    url.setQuery(query);

    EXPECT_EQ(auth_.signInWithCode(url.toString(QUrl::FullyEncoded)), QString());

    EXPECT_EQ(auth_.token(), access);
    EXPECT_EQ(auth_.role(), "pro");
    ASSERT_TRUE(waitForStores());
    EXPECT_EQ(keychain_.entries.at(kRefreshTokenEntry), "r+1/2");
    // 600 - 120 = 480 s, taken from the token's exp; the address's ttl of 900 would have given 780
    // s.
    EXPECT_EQ(auth_.pendingRefreshIntervalMs(), 480000);
    EXPECT_TRUE(logged("AuthManager: manual code accepted (callback-URL form, role=pro)"));
}

// A refresh token ends up in a Cookie header, where a line break would end the header and begin
// another. Such tokens are therefore refused at sign-in, and the same rule covers tabs, DEL and
// the access token.
TEST_F(AuthManagerTest, CallbackAddressWhoseTokensHoldControlCharactersIsRefused)
{
    struct Case {
        const char* name;
        QString access;
        QString refresh;
    };
    const QString access = tokenExpiringIn(600);
    const Case cases[] = {
        {"line break in the refresh token", access, "r1\r\nX-Injected: yes"},
        {"tab in the refresh token", access, "r1\tr2"},
        {"DEL in the refresh token", access, QStringLiteral("r1") + QChar(0x7f)},
        {"line break in the access token", access + "\n", "r1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QUrl url(QStringLiteral("http://127.0.0.1:5123/callback"));
        QUrlQuery query;
        // Percent-encoding first lets the control characters travel through the address as
        // escapes, so the manager meets them after decoding. The access token's trailing line
        // break is refused here, not trimmed away.
        query.addQueryItem("access", QString::fromLatin1(QUrl::toPercentEncoding(c.access)));
        query.addQueryItem("refresh", QString::fromLatin1(QUrl::toPercentEncoding(c.refresh)));
        url.setQuery(query);

        EXPECT_EQ(auth_.signInWithCode(url.toString(QUrl::FullyEncoded)),
                  "I can't read that code — it looks incomplete or altered. Paste it exactly as issued.");
        EXPECT_TRUE(auth_.token().isEmpty());
        ASSERT_TRUE(waitForStores());
        EXPECT_EQ(keychain_.entries.count(kRefreshTokenEntry), 0u);
    }
    EXPECT_EQ(refreshRequests(), 0u);
}

// The token is placed straight in the keychain and so never passes the sign-in checks. The rule
// has to hold again just before sending, because a stored value can hold characters that a sign-in
// would refuse.
TEST_F(AuthManagerTest, ARefreshTokenHoldingControlCharactersIsNeverPutInTheCookieHeader)
{
    signInFromKeychain("refresh-1\r\nX-Injected: yes");

    EXPECT_FALSE(auth_.refreshInFlight());
    EXPECT_TRUE(logged("WARN  AuthManager: refresh not sent — the refresh token holds control characters"));
    // Lets a request that was wrongly started leave the process before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshRequests(), 0u);
}

// The start-up asks for the stored sign-in and goes on: the window never waits on the keychain.
TEST_F(AuthManagerTest, LoadingTheStoredSignInNeitherWaitsForTheKeychainNorHoldsInputBack)
{
    const QString access = tokenExpiringIn(3600);
    keychain_.entries[kDataTokenEntry] = access;
    keychain_.entries[kRoleEntry] = "basic";
    QSignalSpy loaded(&auth_, &AuthManager::keychainLoaded);
    const ShutOutCounter shutOuts;

    auth_.loadFromKeychain();

    EXPECT_EQ(shutOuts.began, 0);
    // One job per entry, all started by the same call, even though no refresh token is stored in
    // this test.
    EXPECT_EQ(keychain_.jobs, 3);
    // These two checks must come before any wait, as the keychain's answer would change both.
    EXPECT_TRUE(auth_.keychainLoadPending());
    EXPECT_TRUE(auth_.token().isEmpty()) << "taken when the keychain answers, not before";
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(auth_.token(), access);
    EXPECT_EQ(auth_.role(), "basic");
}

// A sign-in while the keychain is still out is the newer one: the stored tokens stay unused.
TEST_F(AuthManagerTest, AKeychainAnswerAfterASignInLeavesTheNewSignIn)
{
    keychain_.entries[kDataTokenEntry] = tokenExpiringIn(3600);
    keychain_.entries[kRoleEntry] = "basic";
    QSignalSpy loaded(&auth_, &AuthManager::keychainLoaded);
    auth_.loadFromKeychain();
    // The new token expires sooner (600 s) than the stored one (3600 s), so keeping it cannot come
    // from a comparison of expiries. The later sign-in wins.
    const QString handed = tokenExpiringIn(600);
    auth_.signInWithTokens(handed, "fresh-refresh", 0, "pro");
    // The loaded signal comes even when the stored values are dropped, so code waiting for
    // start-up to finish is still told.
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(auth_.token(), handed);
    EXPECT_EQ(auth_.role(), "pro");
}

// Goes through keychainWrite instead of filling the fake's entries, so the writer and the loader
// are tested against the same entry names. The stored token has an hour left and is still
// refreshed at once.
TEST_F(AuthManagerTest, LoadFromKeychainRestoresWhatWasStoredAndRefreshesAtOnce)
{
    const QString access = tokenExpiringIn(3600);
    ASSERT_TRUE(keychainWrite(kDataTokenEntry, access));
    ASSERT_TRUE(keychainWrite(kRefreshTokenEntry, "refresh-1"));
    ASSERT_TRUE(keychainWrite(kRoleEntry, "basic"));
    // Held back by 500 ms so that the stored token and role can be read before the refresh
    // replaces them with its own.
    backend_.enqueue("/api/auth/refresh", heldBack(refreshReply(tokenExpiringIn(900), "refresh-2")));
    QSignalSpy signedIn(&auth_, &AuthManager::signedInChanged);

    auth_.loadFromKeychain();
    ASSERT_TRUE(waitUntil([this] { return !auth_.keychainLoadPending(); }));

    EXPECT_EQ(auth_.token(), access);
    EXPECT_EQ(sessionToken(), access);
    EXPECT_EQ(auth_.role(), "basic");
    ASSERT_GE(signedIn.count(), 1);
    EXPECT_TRUE(logged("AuthManager: Veltrane token loaded from keychain"));
    ASSERT_TRUE(waitForRefreshAnswer());

    ASSERT_EQ(refreshRequests(), 1u);
    const test::HttpRequestRecord& sent = backend_.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/auth/refresh");
    // The refresh token travels as a cookie, and the access token is not sent along with it, as
    // the missing authorization header below confirms.
    EXPECT_EQ(sent.headers.value("cookie"), "refresh_token=refresh-1");
    EXPECT_EQ(sent.headers.value("user-agent"), "veltrane-desktop");
    EXPECT_EQ(sent.headers.value("content-type"), "application/json");
    EXPECT_FALSE(sent.headers.contains("authorization"));
}

// Follows one rotation through to its use: the new refresh token must reach the keychain and also
// the cookie of the next request. A manager that went on sending "refresh-1" from memory would
// pass the first half and fail the second.
TEST_F(AuthManagerTest, SuccessfulRefreshRotatesTheRefreshTokenAndPublishesTheNewAccessToken)
{
    const QString renewed = tokenExpiringIn(900);
    backend_.enqueue("/api/auth/refresh", refreshReply(renewed, "refresh-2"));
    QSignalSpy changed(&auth_, &AuthManager::tokenChanged);

    signInFromKeychain();
    ASSERT_TRUE(waitForRefreshAnswer());

    EXPECT_EQ(auth_.token(), renewed);
    EXPECT_EQ(sessionToken(), renewed);
    EXPECT_EQ(changed.last().at(0).toString(), renewed);
    EXPECT_EQ(auth_.role(), "pro");
    ASSERT_TRUE(waitForStores());
    EXPECT_EQ(keychain_.entries.at(kRefreshTokenEntry), "refresh-2");
    // 900 - 120 = 780 s, counted from the renewed token and not from the hour-long one it
    // replaced.
    EXPECT_EQ(auth_.pendingRefreshIntervalMs(), 780000);
    EXPECT_TRUE(logged("AuthManager: access token refreshed"));

    // The next refresh sends the rotated cookie (past the two-minute guard).
    nowMs_ += 780000;
    // This reply sets no cookie, and its token still has 2000 - 780 = 1220 s to run on the moved
    // clock.
    backend_.enqueue("/api/auth/refresh", refreshReply(tokenExpiringIn(2000)));
    auth_.refreshNow();
    ASSERT_TRUE(waitForRefreshAnswer());
    ASSERT_EQ(refreshRequests(), 2u);
    EXPECT_EQ(backend_.requests().back().headers.value("cookie"), "refresh_token=refresh-2");
}

// A first 401 is asked again after 30 s, the other failures after 60 s, and none of them signs the
// user out. A rotated cookie is kept whenever the body is a JSON object, even without an access
// token; with a body of another kind the old refresh token stays.
TEST_F(AuthManagerTest, RefreshFailuresRetryOnTheirOwnSchedule)
{
    struct Case {
        const char* name;
        test::HttpReply reply;
        int retryMs;
        const char* line;
        QString refreshAfter;
    };
    const Case cases[] = {
        {"first 401", httpReply(401, "{}"), 30000,
         "AuthManager: refresh rejected (401) once — asking again in 30 s before signing out", "refresh-1"},
        {"server error", httpReply(503, "{}"), 60000, "AuthManager: refresh failed (status 503); retry 60s", "refresh-1"},
        {"200 without access_token keeps the rotated cookie",
         httpReply(200, R"({"user":{"role":"pro"}})", {"Set-Cookie: refresh_token=refresh-9; Path=/"}), 60000,
         "AuthManager: refresh 200 but no access_token in body; retry 60s", "refresh-9"},
        {"200 with a body that is not an object ignores the cookie",
         httpReply(200, "[1,2]", {"Set-Cookie: refresh_token=refresh-9; Path=/"}), 60000,
         "AuthManager: refresh 200 but no access_token in body; retry 60s", "refresh-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager per case, so that the 401 of the first case is not counted against the
        // later ones.
        AuthManager auth;
        auth.setClock([this] { return nowMs_; });
        backend_.enqueue("/api/auth/refresh", c.reply);
        keychain_.entries[kDataTokenEntry] = tokenExpiringIn(3600);
        keychain_.entries[kRefreshTokenEntry] = "refresh-1";
        // The search starts here because two cases expect the same log line, and the later one
        // must not be satisfied by the earlier one's.
        const std::size_t logStart = logText().size();

        auth.loadFromKeychain();
        // Both conditions are needed. Once the load ends the refresh is already out, so the wait
        // passes from one to the other without stopping in between.
        ASSERT_TRUE(waitUntil([&] { return !auth.keychainLoadPending() && !auth.refreshInFlight(); }));

        EXPECT_EQ(auth.pendingRefreshIntervalMs(), c.retryMs);
        EXPECT_FALSE(auth.token().isEmpty());
        ASSERT_TRUE(waitForStores(auth));
        EXPECT_EQ(keychain_.entries.at(kRefreshTokenEntry), c.refreshAfter);
        EXPECT_TRUE(logged(c.line, logStart)) << logText();
    }
}

// The replies come in the order 401, 200, 401, 401. Were the count not reset by the success, the
// third reply would already be the second rejection and would sign out one request too early.
TEST_F(AuthManagerTest, TwoRejectionsInARowSignOutButARejectionThenSuccessResetsTheCount)
{
    backend_.enqueue("/api/auth/refresh", httpReply(401, "{}"));
    backend_.enqueue("/api/auth/refresh", refreshReply(tokenExpiringIn(900)));
    backend_.enqueue("/api/auth/refresh", httpReply(401, "{}"));
    backend_.enqueue("/api/auth/refresh", httpReply(401, "{}"));
    QSignalSpy signedIn(&auth_, &AuthManager::signedInChanged);

    signInFromKeychain();
    ASSERT_TRUE(waitForRefreshAnswer());
    auth_.refreshNow(); // the 30 s retry, which passes the guard
    ASSERT_TRUE(waitForRefreshAnswer());
    EXPECT_FALSE(auth_.token().isEmpty());

    // 200 s is beyond the 120 s guard that follows the successful refresh; without this step
    // refreshNow would only rearm the timer.
    nowMs_ += 200000;
    auth_.refreshNow();
    ASSERT_TRUE(waitForRefreshAnswer());
    // Back to the 30 s retry of a first rejection, which shows that the success cleared the count.
    EXPECT_EQ(auth_.pendingRefreshIntervalMs(), 30000);
    EXPECT_FALSE(auth_.token().isEmpty());
    // The clock has not moved since the last 401: a retry after a rejection passes the two-minute
    // guard.
    auth_.refreshNow();
    ASSERT_TRUE(waitForRefreshAnswer());

    EXPECT_EQ(refreshRequests(), 4u);
    EXPECT_TRUE(auth_.token().isEmpty());
    EXPECT_TRUE(sessionToken().isEmpty());
    EXPECT_EQ(auth_.pendingRefreshIntervalMs(), -1);
    ASSERT_TRUE(waitForStores());
    // Signing out deletes the stored entries as well, so the next start does not load a rejected
    // sign-in.
    EXPECT_TRUE(keychain_.entries.empty());
    ASSERT_GE(signedIn.count(), 1);
    EXPECT_FALSE(signedIn.last().at(0).toBool());
    EXPECT_TRUE(signedIn.last().at(1).toString().isEmpty());
    EXPECT_TRUE(logged("AuthManager: refresh rejected (401) twice — signing out"));
    EXPECT_TRUE(logged("AuthManager: token cleared (signed out)"));
}

// The guard runs from the sign-in. With 100 s of life the timer is set to its 30 s floor, and at
// 30 s there are 120 - 30 = 90 s of guard left, so refreshNow waits for those instead of sending.
// At 30 + 90 = 120 s the request goes out.
TEST_F(AuthManagerTest, RefreshDueInsideTheTwoMinuteGuardIsRearmedForTheRestOfIt)
{
    auth_.signInWithTokens(tokenExpiringIn(100), "refresh-1", 0, "pro");
    ASSERT_EQ(auth_.pendingRefreshIntervalMs(), 30000);

    nowMs_ += 30000; // the timer's expiry
    auth_.refreshNow();
    EXPECT_FALSE(auth_.refreshInFlight());
    EXPECT_EQ(auth_.pendingRefreshIntervalMs(), 90000);

    backend_.enqueue("/api/auth/refresh", refreshReply(tokenExpiringIn(900)));
    nowMs_ += 90000;
    auth_.refreshNow();
    ASSERT_TRUE(waitForRefreshAnswer());
    EXPECT_EQ(refreshRequests(), 1u);
}

TEST_F(AuthManagerTest, RefreshWhileOneIsInFlightSendsNothingMore)
{
    // The delay keeps the first request open, so that the second refreshNow really falls inside
    // it.
    backend_.enqueue("/api/auth/refresh", heldBack(refreshReply(tokenExpiringIn(900))));
    signInFromKeychain();
    ASSERT_TRUE(auth_.refreshInFlight());
    auth_.refreshNow();
    ASSERT_TRUE(waitForRefreshAnswer());
    EXPECT_EQ(refreshRequests(), 1u);
}

// The two cases block the refresh for different reasons, the target address and a switch, but in
// both the stored access token is still loaded and usable.
TEST_F(AuthManagerTest, RefreshTokenIsNeverSentInTheClearOrWhenRefreshIsSwitchedOff)
{
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
    };
    const Case cases[] = {
        {"plain http to another host", "VELTRANE_API_URL", "http://veltrane.example"},
        {"live refresh switched off", "VELTRANE_NO_LIVE_REFRESH", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lasts for one pass of the loop and is set before the manager is built, so the manager
        // sees it whether it reads the variable early or late.
        const testing_support::ScopedEnv env(c.variable, c.value);
        AuthManager auth;
        keychain_.entries[kDataTokenEntry] = tokenExpiringIn(3600);
        keychain_.entries[kRefreshTokenEntry] = "refresh-1";

        auth.loadFromKeychain();
        ASSERT_TRUE(waitUntil([&] { return !auth.keychainLoadPending(); }));

        // In the first case a request would go to another host and never appear in the backend's
        // count below, so this check is the one that covers it.
        EXPECT_FALSE(auth.refreshInFlight());
        EXPECT_FALSE(auth.token().isEmpty());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshRequests(), 0u);
}

TEST_F(AuthManagerTest, ClearTokenSignsOutEverywhere)
{
    auth_.signInWithTokens(tokenExpiringIn(600), "refresh-1", 0, "pro");
    // Connected after the sign-in, so the single signal counted below belongs to the sign-out
    // alone.
    QSignalSpy changed(&auth_, &AuthManager::tokenChanged);

    auth_.clearToken();

    EXPECT_TRUE(auth_.token().isEmpty());
    EXPECT_TRUE(auth_.role().isEmpty());
    EXPECT_TRUE(sessionToken().isEmpty());
    ASSERT_TRUE(waitForStores());
    EXPECT_TRUE(keychain_.entries.empty());
    EXPECT_EQ(auth_.pendingRefreshIntervalMs(), -1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toString().isEmpty());
    // The refresh token held in memory must be gone too, or this call would sign the user back in.
    auth_.refreshNow();
    EXPECT_FALSE(auth_.refreshInFlight());
}

// Sealed for a harness run: the stored sign-in is neither read nor refreshed, and the
// tokens a mode hands in are used but never stored, so the user's own stay as they were.
TEST_F(AuthManagerTest, HarnessRunNeverTouchesTheStoredSignIn)
{
    // The seal holds for the whole process. The destructor lifts it however the test ends, so that
    // later tests find a working keychain.
    struct Unseal {
        ~Unseal() { setKeychainSealedForHarness(false); }
    } unseal;
    keychain_.entries[kDataTokenEntry] = tokenExpiringIn(3600);
    keychain_.entries[kRefreshTokenEntry] = "user-refresh";
    keychain_.entries[kRoleEntry] = "basic";
    // A copy taken before the run and compared at the end, so that a change to any entry is
    // noticed.
    const auto stored = keychain_.entries;
    setKeychainSealedForHarness(true);

    auth_.loadFromKeychain();
    EXPECT_TRUE(auth_.token().isEmpty());
    EXPECT_TRUE(sessionToken().isEmpty());

    const QString handed = tokenExpiringIn(600);
    auth_.signInWithTokens(handed, "mode-refresh", 0, "pro");
    EXPECT_EQ(auth_.token(), handed);
    EXPECT_EQ(sessionToken(), handed);
    // The manager was handed a refresh token, yet a sealed run must not spend it.
    auth_.refreshNow();
    EXPECT_FALSE(auth_.refreshInFlight());
    // A sign-out normally deletes the stored entries; under the seal it must leave the user's own
    // alone.
    auth_.clearToken();

    QCoreApplication::processEvents();
    EXPECT_FALSE(auth_.storesPending());
    EXPECT_EQ(keychain_.jobs, 0) << "no keychain job was started";
    EXPECT_EQ(keychain_.entries, stored);
    EXPECT_EQ(refreshRequests(), 0u);
}

// The three stores a refresh makes are handed to the keychain and the refresh goes on: the
// new token is published while the keychain has not answered, and the values land in the
// keychain once it does, with nothing written to the fallback file.
TEST_F(AuthManagerTest, ARefreshPublishesItsTokenBeforeTheKeychainAnswers)
{
    auth_.signInWithTokens(tokenExpiringIn(600), "refresh-1", 0, "basic");
    // The sign-in's stores finish on the ordinary fake first, so that the jobs counted in the held
    // keychain are those of the refresh.
    ASSERT_TRUE(waitForStores());
    // Keeps its jobs until the test answers them, which stands for a keychain that is slow to
    // respond.
    HeldKeychain held;
    setKeychainBackend(&held);
    const QString renewed = tokenExpiringIn(900);
    backend_.enqueue("/api/auth/refresh", refreshReply(renewed, "refresh-2"));
    // These start at the values that fail the checks, so a signal that never comes cannot pass the
    // test unnoticed.
    std::size_t heldAtPublish = 0;
    bool timedOutAtPublish = true;
    bool fallbackAtPublish = true;
    // The state is captured while the signal is being sent. Looked at after the wait, it could no
    // longer show whether the token was published before or after the keychain's part.
    QObject::connect(&auth_, &AuthManager::accessTokenRefreshed, [&] {
        heldAtPublish = held.held.size();
        timedOutAtPublish = logged("timed out");
        fallbackAtPublish = credential_detail::fallbackRead(kRefreshTokenEntry).has_value();
    });

    nowMs_ += 200000; // past the sign-in guard
    auth_.refreshNow();
    ASSERT_TRUE(waitForRefreshAnswer());

    EXPECT_EQ(auth_.token(), renewed);
    EXPECT_EQ(heldAtPublish, 3u) << "refresh token, role and access token handed over";
    EXPECT_FALSE(timedOutAtPublish) << "the refresh waited for the keychain";
    EXPECT_FALSE(fallbackAtPublish);
    EXPECT_TRUE(auth_.storesPending());

    while (!held.held.empty())
        held.answerOldest();
    // No wait is needed here: answering a held job completes its store within the call.
    EXPECT_FALSE(auth_.storesPending());
    EXPECT_EQ(held.answers.entries.at(kRefreshTokenEntry), "refresh-2");
    EXPECT_EQ(held.answers.entries.at(kRoleEntry), "pro");
    EXPECT_EQ(held.answers.entries.at(kDataTokenEntry), renewed);
    EXPECT_EQ(credential_detail::fallbackRead(kRefreshTokenEntry), std::nullopt);
    EXPECT_FALSE(logged("fallback"));
}

// A sign-out right after a sign-in, while the sign-in's writes are still out: whichever
// job the keychain answers first, and whether it fails, nothing of the sign-in stays.
TEST_F(AuthManagerTest, ASignOutWhileTheSignInIsBeingStoredEndsWithNothingStored)
{
    using Mode = FakeKeychain::Mode;
    struct Case {
        const char* name;
        bool newestFirst;
        Mode mode;
    };
    const Case cases[] = {
        {"oldest answered first", false, Mode::Works},
        {"newest answered first", true, Mode::Works},
        {"failing keychain, newest answered first", true, Mode::Fails},
    };
    // Both orders are needed because the keychain does not promise to answer in the order asked.
    // With the newest first, the deletes are answered before the writes, and a late write would
    // bring the tokens back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldKeychain held;
        held.answers.mode = c.mode;
        setKeychainBackend(&held);

        auth_.signInWithTokens(tokenExpiringIn(600), "refresh-1", 0, "pro");
        auth_.clearToken();
        // Runs until nothing is held, so that a job added while another is being answered is
        // answered as well.
        while (!held.held.empty()) {
            if (c.newestFirst)
                held.answerNewest();
            else
                held.answerOldest();
        }

        // The deletes clean the fallback file on its own thread.
        EXPECT_TRUE(waitUntil([&] { return !auth_.storesPending(); }));
        EXPECT_TRUE(held.answers.entries.empty());
        // A failed write falls back to the file, so an empty keychain alone does not prove that
        // the sign-in is gone.
        for (const QString& name : signInEntries())
            EXPECT_EQ(credential_detail::fallbackRead(name), std::nullopt) << name.toStdString();
        // The held keychain ends with this pass of the loop, so the fixture's own must be put back
        // before that.
        setKeychainBackend(&keychain_);
    }
}

// What the keychain has not answered when the terminal quits still lands: in the keychain
// when it answers within the wait at quit, else in the fallback file. A manager that goes
// without a quit puts what is left in the fallback file too.
TEST_F(AuthManagerTest, StoresStillOutAtQuitLandInTheKeychainOrElseTheFallbackFile)
{
    using Mode = FakeKeychain::Mode;
    struct Case {
        const char* name;
        Mode mode;
        bool quit;
        bool inKeychain;
        const char* line;
    };
    const Case cases[] = {
        {"keychain answers during the wait at quit", Mode::Works, true, true, nullptr},
        {"keychain never answers", Mode::Hangs, true, false,
         "keychain: 'veltrane-refresh-token' persisted via keychain-failure fallback"},
        {"manager destroyed without a quit", Mode::Hangs, false, false,
         "WARN  keychain: job for 'veltrane-refresh-token' unanswered at shutdown — treating as error, fallback "
         "store takes over"},
    };
    // Keeps the hanging cases short, while the 50 ms answer delay below still fits well inside the
    // wait.
    setKeychainTimeoutMs(300);
    const QString access = tokenExpiringIn(600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t logStart = logText().size();
        FakeKeychain slow;
        slow.mode = c.mode;
        slow.answerDelayMs = 50; // answers only once the quit has begun
        setKeychainBackend(&slow);
        {
            // The inner scope destroys the manager before the results are read. In the last case
            // that destruction is itself what sends the values to the fallback file.
            AuthManager auth;
            auth.signInWithTokens(access, "refresh-1", 0, "pro");
            ASSERT_TRUE(auth.storesPending());
            if (c.quit) {
                // Queued so that it runs inside exec, because a quit called before the event loop
                // starts has no effect.
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                QCoreApplication::exec();
                // The wait at quit belongs to leaving the event loop, so nothing may be pending
                // once exec has returned.
                EXPECT_FALSE(auth.storesPending());
            }
        }

        const std::map<QString, QString> expected{
            {kDataTokenEntry, access}, {kRefreshTokenEntry, "refresh-1"}, {kRoleEntry, "pro"}};
        for (const auto& [name, value] : expected) {
            SCOPED_TRACE(name.toStdString());
            // Each value must be in exactly one place: the keychain if it answered in time,
            // otherwise the fallback file.
            EXPECT_EQ(slow.entries.count(name) == 1, c.inKeychain);
            EXPECT_EQ(credential_detail::fallbackRead(name), c.inKeychain ? std::nullopt : std::optional(value));
        }
        if (c.line) {
            EXPECT_TRUE(logged(c.line, logStart)) << logText();
        }
        // Values left in the file would meet the next case's checks as if it had written them.
        for (const QString& name : signInEntries())
            credential_detail::fallbackRemove(name);
        setKeychainBackend(&keychain_);
    }
}

// A keychain that fails, hangs or runs under Wine still has the fallback file take every
// value, with the store's own log lines.
TEST_F(AuthManagerTest, StoresThatTheKeychainCannotKeepGoToTheFallbackFile)
{
    using Mode = FakeKeychain::Mode;
    struct Case {
        const char* name;
        Mode mode;
        bool wine;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"failing keychain",
         Mode::Fails,
         false,
         {"WARN  keychain: unavailable for 'veltrane-refresh-token' (No keyring daemon) — writing the fallback store",
          "INFO  keychain: 'veltrane-refresh-token' persisted via keychain-failure fallback"}},
        {"hung keychain",
         Mode::Hangs,
         false,
         {"WARN  keychain: job for 'veltrane-refresh-token' timed out after 0s — treating as error, fallback store "
          "takes over",
          "INFO  keychain: 'veltrane-refresh-token' persisted via keychain-failure fallback"}},
        {"Wine", Mode::Works, true, {"INFO  keychain: 'veltrane-refresh-token' persisted via Wine fallback"}},
    };
    // The timeout is logged in whole seconds, which is why 150 ms appears as "after 0s" in the
    // expected line.
    setKeychainTimeoutMs(150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t logStart = logText().size();
        // Cleared first, since the cases store the same refresh token and role and an earlier
        // value would hide a missing write.
        for (const QString& name : signInEntries())
            credential_detail::fallbackRemove(name);
        keychain_.mode = c.mode;
        // In the Wine case the fake keychain works, so a value found in the fallback file shows
        // that the host alone decided where it went.
        credential_detail::setWineHostForTest(c.wine);

        auth_.signInWithTokens(tokenExpiringIn(600), "refresh-1", 0, "pro");
        ASSERT_TRUE(waitForStores());

        EXPECT_EQ(credential_detail::fallbackRead(kRefreshTokenEntry), QString("refresh-1"));
        EXPECT_EQ(credential_detail::fallbackRead(kRoleEntry), QString("pro"));
        // Searched from this case's own start, because the failing and the hanging keychain share
        // their closing line.
        for (const char* line : c.lines)
            EXPECT_TRUE(logged(line, logStart)) << line << "\n" << logText();
    }
}

} // namespace
} // namespace veltrane
