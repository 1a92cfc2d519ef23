#pragma once

// Where the maker's backend lives, the bearer-token rules every backend client shares,
// and the two fire-and-forget usage reports (launch ping and activation events).

#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace veltrane {

// The built-in site address of the maker's service: default of every base address and
// the "Origin" of the usage reports. A placeholder until the real host is chosen.
inline constexpr char kBuiltInSiteAddress[] = "https://veltrane.invalid";

inline constexpr char kInstallIdKey[] = "activation/installId";
inline constexpr char kActivationKeyPrefix[] = "activation/";
inline constexpr char kBootPhaseKey[] = "boot/lastPhase";
inline constexpr char kActivationPath[] = "/api/panels/activation";

// VELTRANE_BACKEND_URL when set and not empty, else the built-in site address; unchanged.
QString backendBaseUrl();

// The backend base address followed by `path`, with every query value percent-encoded
// ("+" included) so that no value can add query items, change the host or end the URL;
// "," alone stays literal, the separator of list values.
// Invalid (empty URL) when `path` does not start with "/" or holds a control byte.
QUrl backendUrl(const QString& base, const QString& path);

// Tokens travel only over https or wss, or plain http or ws to a loopback address.
bool mayCarryToken(const QUrl& url);

// "localhost" or a loopback address.
bool isLoopbackHost(const QString& host);

// True when any character is below 0x20 or is DEL: such text would split a
// header, a query or a stream message.
bool hasControlChar(const QString& text);

// The refusal of a request whose symbol holds such a character.
inline constexpr char kControlCharInSymbol[] = "control character in symbol";

// Adds "Authorization: Bearer <token>" when the token is not empty and `mayCarryToken`
// allows it; such requests follow redirects only within the same origin.
// Returns whether the header was added.
bool attachBearerToken(QNetworkRequest& request, const QString& token);

// The session token as backend clients read it, once per request: the signed-in session's
// token (`sessionToken`, kept current by the sign-in service) unless another source is
// installed. An installed source must be safe to call from any thread; installing an
// empty one restores the default.
using SessionTokenSource = std::function<QString()>;
void setSessionTokenSource(SessionTokenSource source);
QString currentSessionToken();

// The installation id: created (a UUID without braces) and stored on first use.
QString installId();

// Writes "boot/lastPhase".
void setBootPhase(const char* phase);

// Reports a usage milestone once per installation, for the signed-in user only.
void sendActivationEvent(const QString& event, const QString& detail);

// Reports this launch with the phase the previous launch reached; marks this one "start".
void sendLaunchPing();

// The shared network access manager of the usage reports (child of the application).
QNetworkAccessManager* pingNetwork();

} // namespace veltrane
