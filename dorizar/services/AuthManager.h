#pragma once

#include <QNetworkCookieJar>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QTimer;

namespace veltrane {

class KeychainWriter;

inline constexpr char kDataTokenEntry[] = "veltrane-data-token";
inline constexpr char kRefreshTokenEntry[] = "veltrane-refresh-token";
inline constexpr char kRoleEntry[] = "veltrane-role";

// What the sign-in dialog and `signInWithCode` say to an empty code.
inline constexpr char kEmptySignInCodeText[] = "Paste the sign-in code first — the field was empty.";

// Keeps no cookies: the refresh request sets the one it sends itself.
class NoopCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
};

// The "exp" claim of a dot-separated token's payload, seconds since the epoch; 0 when unreadable.
int64_t tokenExpiry(const QString& token);

// A harness run signs in only with the tokens its mode is handed: while sealed, no sign-in
// is loaded from, written to or removed from the credential store, and nothing is
// refreshed, so a self-test never rotates the user's real refresh token.
void setKeychainSealedForHarness(bool sealed);
bool keychainSealedForHarness();

// The user's sign-in to the maker's service: access token, refresh token and role, kept in
// the credential store and refreshed before the access token expires. The stores do not wait
// for the keychain; what is still out at quit is finished then. GUI thread.
class AuthManager : public QObject {
    Q_OBJECT
public:
    // Waits and guards in milliseconds; tests shorten them.
    struct Timing {
        int rejectRetryMs = 30000;
        int failureRetryMs = 60000;
        int64_t signInGuardMs = 120000;
        int requestTimeoutMs = 15000;
    };

    explicit AuthManager(QObject* parent = nullptr);

    QString token() const { return token_; }
    QString role() const { return role_; }
    bool hasFreshToken() const { return hasFreshToken_; }

    // Empty when the code was accepted; otherwise the text to show the user.
    QString signInWithCode(const QString& code);

    // Milliseconds since the epoch; the wall clock unless replaced.
    void setClock(std::function<int64_t()> nowMs);
    void setTiming(const Timing& timing) { timing_ = timing; }
    // The pending refresh expiry's interval, or -1 when none is pending.
    int pendingRefreshIntervalMs() const;
    bool refreshInFlight() const { return refreshInFlight_; }
    // A keychain write or delete has not been answered yet.
    bool storesPending() const;
    // loadFromKeychain has asked and the keychain has not answered yet.
    bool keychainLoadPending() const { return keychainLoadsOut_ > 0; }
    // While the keychain's answer is being taken on: its signedInChanged restores a session,
    // it is not a new sign-in.
    bool restoringFromKeychain() const { return restoring_; }

public slots:
    void setToken(const QString& token);
    void signInWithTokens(const QString& access, const QString& refresh, int accessTtlSecs, const QString& role);
    void clearToken();
    // Asks the keychain for the stored sign-in without waiting; what it answers is taken
    // unless the user signed in or out meanwhile. keychainLoaded follows either way.
    void loadFromKeychain();
    void refreshNow();
    void onRefreshFinished();

signals:
    void tokenChanged(const QString& token);
    void signedInChanged(bool signedIn, const QString& role);
    void accessTokenRefreshed();
    void keychainLoaded();

private:
    void storeEntry(const QString& name, const QString& value);
    void eraseEntry(const QString& name);
    void scheduleRefresh(const QString& token);
    void storeRefreshToken();
    void startRefreshTimer(int intervalMs);
    void announceFreshToken();
    bool refreshBlockedByEnvironment() const;
    void onKeychainAnswered(const std::vector<std::optional<QString>>& values, uint64_t generation);
    int64_t nowMs() const;

    QString token_;
    // Moves on at every setToken: a keychain answer to an older load is stale.
    uint64_t tokenGeneration_ = 0;
    int keychainLoadsOut_ = 0;
    bool restoring_ = false;
    QString refreshToken_;
    QString role_;
    KeychainWriter* keychainWriter_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    bool refreshInFlight_ = false;
    bool hasFreshToken_ = false;
    int64_t lastSignInMs_ = 0;
    int rejectCount_ = 0;
    bool forceNextRefresh_ = false;
    Timing timing_;
    std::function<int64_t()> clock_;
};

} // namespace veltrane
