/*
 * Builds backend URLs, decides which of them may carry the session token, and sends two small
 * reports to the backend: activation milestones and a launch ping. Every report goes to the
 * activation URL through one shared network manager and is fire-and-forget, with only a log line
 * for its outcome. Settings carry the state between runs: the install id, a sent flag for each
 * milestone and the boot phase the previous launch reached. The token comes from a replaceable
 * source guarded by a mutex, with sessionToken() as the fallback.
 */
#include "services/BackendAddress.h"

#include "services/CappedNetworkAccessManager.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"
#include "services/SessionToken.h"
#include "services/SettingsBehind.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace veltrane {
namespace {

// The timeout is in milliseconds; the other two limits count characters and bound the free text
// put into a report.
constexpr int kReportTimeoutMs = 8000;
constexpr int kDetailMaxChars = 200;
constexpr int kSystemTextMaxChars = 80;

// A static inside a function is built on first use, and C++ makes that thread-safe, so the lock is
// ready even for a caller that runs during static initialisation.
std::mutex& tokenSourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

SessionTokenSource& tokenSource()
{
    static SessionTokenSource source;
    return source;
}

// Values are decoded first so that a caller who already encoded them is not encoded twice.
// A comma stays literal: lists travel as items joined by ",", and their callers keep ","
// out of the items.
QByteArray encodeQueryPart(const QString& part)
{
    // Both "a b" and "a%20b" come out as "a%20b".
    return QUrl::toPercentEncoding(QUrl::fromPercentEncoding(part.toUtf8()), ",");
}

// Splits before it decodes, so an encoded "&" inside a value stays part of that value and is
// encoded again.
QString encodeQuery(const QString& query)
{
    QStringList items;
    for (const QString& item : query.split(QLatin1Char('&'))) {
        // Only the first "=" separates name from value: "x=1=2" becomes "x=1%3D2". An item without
        // one is encoded whole.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) {
            items << QString::fromLatin1(encodeQueryPart(item));
            continue;
        }
        items << QString::fromLatin1(encodeQueryPart(item.left(eq)) + '=' + encodeQueryPart(item.mid(eq + 1)));
    }
    return items.join(QLatin1Char('&'));
}

// Wine adds this export to its ntdll and Windows has none, so its presence tells the two apart.
// The module handle is borrowed from the process and needs no release.
bool ntdllExportsWineVersion()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

QNetworkRequest reportRequest(const QUrl& url, const char* userAgent)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(userAgent));
    request.setRawHeader("Origin", QByteArray(kBuiltInSiteAddress));
    request.setTransferTimeout(kReportTimeoutMs);
    return request;
}

// Worked out anew for each report, so it follows the current value of the environment variable.
QUrl activationUrl()
{
    return backendUrl(backendBaseUrl(), QString::fromLatin1(kActivationPath));
}

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray activationBody(const QString& event, const QString& detail)
{
    QJsonObject body{
        {QStringLiteral("event"), event},
        {QStringLiteral("version"), QCoreApplication::applicationVersion()},
        {QStringLiteral("install"), installId()},
    };
    // An empty detail is left out of the object altogether instead of being sent as an empty
    // string.
    if (!detail.isEmpty())
        body.insert(QStringLiteral("detail"), detail.left(kDetailMaxChars));
    return compactJson(body);
}

// Takes the previous phase as an argument because the caller has already overwritten the setting.
// The two architectures can differ, for instance when an x86_64 build runs translated on an ARM
// machine.
QByteArray launchBody(const QString& previousPhase)
{
    const QString kernel = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    return compactJson(QJsonObject{
        {QStringLiteral("event"), QStringLiteral("launch")},
        {QStringLiteral("version"), QCoreApplication::applicationVersion()},
        {QStringLiteral("install"), installId()},
        {QStringLiteral("os"), QSysInfo::prettyProductName().left(kSystemTextMaxChars)},
        {QStringLiteral("kernel"), kernel.left(kSystemTextMaxChars)},
        {QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("build_arch"), QSysInfo::buildCpuArchitecture()},
        {QStringLiteral("wine"), ntdllExportsWineVersion()},
        {QStringLiteral("prev_phase"), previousPhase},
    });
}

} // namespace

QString backendBaseUrl()
{
    const QString fromEnv = QString::fromUtf8(qgetenv("VELTRANE_BACKEND_URL"));
    return fromEnv.isEmpty() ? QString::fromLatin1(kBuiltInSiteAddress) : fromEnv;
}

// Returns an empty URL for anything it can't build from: a path without a leading slash, control
// characters, or a base that has no host or brings its own query or fragment. With a base path of
// "/v1", "/x?q=a b" gives "/v1/x?q=a%20b".
QUrl backendUrl(const QString& base, const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || hasControlChar(path) || hasControlChar(base))
        return {};
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    // Without a "?" the mark is -1, and left(-1) returns the whole path. A "?" at the very end
    // adds no query.
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    // The base keeps its own path; the caller's path goes directly after it.
    url.setPath(url.path(QUrl::FullyDecoded) + path.left(mark), QUrl::DecodedMode);
    if (mark >= 0 && mark + 1 < path.size())
        url.setQuery(encodeQuery(path.mid(mark + 1)), QUrl::TolerantMode);
    return url.isValid() ? url : QUrl();
}

// Covers carriage return, line feed, tab and DEL, but not spaces or letters outside ASCII.
bool hasControlChar(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// Names other than localhost are not looked up: QHostAddress parses numeric addresses only, so any
// other name gives a null address and false. Other 127.x.x.x addresses count as well as 127.0.0.1.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Encrypted schemes may carry a token to any host; plain http and ws only within this machine.
bool mayCarryToken(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("ws")) && isLoopbackHost(url.host());
}

// On false the request is left as it was, so the caller must check the result before sending. The
// same-origin redirect policy keeps the header from following a redirect to another host.
bool attachBearerToken(QNetworkRequest& request, const QString& token)
{
    if (token.isEmpty() || hasControlChar(token) || !mayCarryToken(request.url()))
        return false;
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return true;
}

void setSessionTokenSource(SessionTokenSource source)
{
    const std::lock_guard lock(tokenSourceMutex());
    tokenSource() = std::move(source);
}

// The source is copied under the lock and called after it is released, so a source that itself
// calls setSessionTokenSource doesn't deadlock.
QString currentSessionToken()
{
    SessionTokenSource source;
    {
        const std::lock_guard lock(tokenSourceMutex());
        source = tokenSource();
    }
    return source ? source() : sessionToken();
}

// The id is a random UUID made on the first call that finds none stored, and it is the same value
// both kinds of report send as "install".
QString installId()
{
    QString id = settingValue(QLatin1String(kInstallIdKey)).toString();
    if (!id.isEmpty())
        return id;
    id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    writeSettingBehind(QLatin1String(kInstallIdKey), id);
    return id;
}

void setBootPhase(const char* phase)
{
    writeSettingBehind(QLatin1String(kBootPhaseKey), QString::fromLatin1(phase));
}

// Each event name is tried at most once per settings store. As the flag is set before sending, a
// request that fails is logged and not repeated.
void sendActivationEvent(const QString& event, const QString& detail)
{
    if (event.isEmpty())
        return;
    const QString flagKey = QLatin1String(kActivationKeyPrefix) + event;
    if (settingValue(flagKey, false).toBool())
        return;
    // Marked before the token check: a milestone reached while signed out is never sent.
    writeSettingBehind(flagKey, true);
    const QString token = currentSessionToken();
    if (token.isEmpty())
        return;

    const std::string eventText = event.toStdString();
    QNetworkRequest request = reportRequest(activationUrl(), "VeltraneDorizar/Activation");
    if (!attachBearerToken(request, token)) {
        logFormat(LogLevel::Warn, "activation: {} not sent (the backend address is neither https nor loopback)",
                  eventText);
        return;
    }
    QNetworkReply* reply = pingNetwork()->post(request, activationBody(event, detail));
    // Its answer is never read: past a small cap it is not even downloaded.
    capReplyBody(reply, kAnswerReplyCap);
    // The reply is also the connection's context object, so the handler goes away with it;
    // deleteLater is needed because Qt leaves finished replies to their receiver.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, eventText] {
        if (!replyAcceptedUnread(*reply))
            logFormat(LogLevel::Info, "activation: {} not delivered ({})", eventText, replyErrorText(*reply).toStdString());
        reply->deleteLater();
    });
}

void sendLaunchPing()
{
    // The old phase must be read before "start" replaces it. If this launch ends before
    // setBootPhase is called, the next ping reports "start".
    const QString previousPhase = settingValue(QLatin1String(kBootPhaseKey)).toString();
    writeSettingBehind(QLatin1String(kBootPhaseKey), QStringLiteral("start"));

    const QNetworkRequest request = reportRequest(activationUrl(), "VeltraneDorizar/Launch");
    QNetworkReply* reply = pingNetwork()->post(request, launchBody(previousPhase));
    capReplyBody(reply, kAnswerReplyCap);
    // No stored phase, as on a first launch, is logged as "n/a", while the report itself carries
    // the empty text.
    const std::string reached = previousPhase.isEmpty() ? std::string("n/a") : previousPhase.toStdString();
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, reached] {
        if (!replyAcceptedUnread(*reply))
            logFormat(LogLevel::Info, "launch ping not delivered ({})", replyErrorText(*reply).toStdString());
        else
            logFormat(LogLevel::Info, "launch ping delivered (previous launch reached: {})", reached);
        reply->deleteLater();
    });
}

QNetworkAccessManager* pingNetwork()
{
    // The manager belongs to the application object and is destroyed with it. The QPointer then
    // turns null, so a later application in the same process gets a new manager instead of a
    // dangling pointer.
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new CappedNetworkAccessManager(QCoreApplication::instance());
    return network;
}

} // namespace veltrane
