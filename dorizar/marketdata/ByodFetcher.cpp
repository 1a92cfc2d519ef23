/*
 * Fetches a tagged feed over HTTP, or from a fixture folder when one is set, and answers each
 * fetch later through fetched or failed, with its tag. Network failures and refusals are recorded
 * per tag. A fetched body leaves that record as it was until markOk or setTagError is called for
 * the tag, and staleNote turns the record into text.
 */
#include "marketdata/ByodFetcher.h"

#include "services/SettingsBehind.h"
#include "marketdata/PanelDataFetcher.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/ReplyBodyCap.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace veltrane {

namespace {

constexpr char kByodTagProperty[] = "byod_tag";
const QByteArray kByodUserAgent = QByteArrayLiteral("veltrane-desktop");

// Read once per process, as the first fetch of any fetcher finds it.
struct ByodFixtureFolder {
    std::mutex mutex;
    // Kept apart from the folder because an unset variable leaves the folder empty too; without
    // the flag it would be looked up again on every fetch.
    bool read = false;
    QString folder;
};

ByodFixtureFolder& byodFixtureFolderState()
{
    static ByodFixtureFolder state;
    return state;
}

QString byodFixtureFolder()
{
    ByodFixtureFolder& state = byodFixtureFolderState();
    const std::lock_guard lock(state.mutex);
    if (!state.read) {
        state.folder = qEnvironmentVariable("VELTRANE_BYOD_FIXTURES");
        state.read = true;
    }
    return state.folder;
}

// Letters and digits outside ASCII do not pass either, so an accented letter in a tag becomes an
// underscore in the file name.
bool isByodTagChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'.'
           || u == u'-';
}

bool byodHasControlByte(const QByteArray& bytes)
{
    // The cast matters where char is signed: a byte of 0x80 or above would be negative there and
    // count as below 0x20.
    return std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Only web addresses: a "file:" or "qrc:" address would read this machine's files.
bool isByodWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

} // namespace

ByodFetcher::ByodFetcher(QObject* parent)
    : QObject(parent)
    , network_(new CappedNetworkAccessManager(this))
    , nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

void ByodFetcher::setClock(std::function<qint64()> nowMs)
{
    nowMs_ = std::move(nowMs);
}

// Each character outside the allowed set becomes one underscore, so ES/1m gives byod_ES_1m.csv. A
// slash is among those replaced, which keeps the file directly in the folder. Different tags can
// share a file, as ES:1m gives the same name.
QString ByodFetcher::fixtureFileName(const QString& tag)
{
    QString name = tag;
    for (QChar& c : name) {
        if (!isByodTagChar(c))
            c = QLatin1Char('_');
    }
    return QStringLiteral("byod_") + name + QStringLiteral(".csv");
}

void ByodFetcher::rereadFixtureFolder()
{
    ByodFixtureFolder& state = byodFixtureFolderState();
    const std::lock_guard lock(state.mutex);
    // Only the flag is reset; the variable is read again at the next fetch, by whichever fetcher
    // makes it.
    state.read = false;
}

// The host is taken from the setting, then the environment variable, then the default, moving on
// while the result is empty. All trailing slashes are cut before the path is joined on.
QUrl ByodFetcher::feedUrl(const char* hostKey, const char* defaultHost, const QString& pathAndQuery)
{
    QString host = settingValue(QLatin1String(hostKey)).toString().trimmed();
    if (host.isEmpty())
        host = qEnvironmentVariable("VELTRANE_DIRECT_FEED_URL").trimmed();
    if (host.isEmpty())
        host = QString::fromLatin1(defaultHost);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return backendUrl(host, pathAndQuery);
}

void ByodFetcher::fetch(const QString& tag, const QUrl& url, const HeaderList& headers)
{
    // A fixture folder takes over before the address and headers are looked at, so a fixture
    // answers even for an empty URL.
    if (const QString folder = byodFixtureFolder(); !folder.isEmpty()) {
        answerFromFixture(folder, tag);
        return;
    }
    if (!isByodWebAddress(url) || hasControlChar(url.toString())) {
        refuseLater(tag, QStringLiteral("not a web address"));
        return;
    }
    // All headers are checked before the request is built, so one bad header means nothing is
    // sent. A line break inside a value would end that header early.
    for (const auto& [name, value] : headers) {
        if (name.isEmpty() || byodHasControlByte(name) || byodHasControlByte(value)) {
            refuseLater(tag, QStringLiteral("header with a control character"));
            return;
        }
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, kByodUserAgent);
    request.setRawHeader("Accept", "application/json");
    // Set after the defaults, so a caller's header of the same name replaces Accept or the user
    // agent.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    capReplyBody(reply, kFeedReplyCap);
    reply->setProperty(kByodTagProperty, tag);
    connect(reply, &QNetworkReply::finished, this, &ByodFetcher::onReplyFinished);
}

// Answered from the event loop, as a network answer would be; the records stay untouched.
void ByodFetcher::answerFromFixture(const QString& folder, const QString& tag)
{
    const QString path = folder + QStringLiteral("/") + fixtureFileName(tag);
    // A file that is missing, unreadable or empty leaves this empty, and all three are reported
    // alike.
    QByteArray content;
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        content = file.readAll();
    QTimer::singleShot(0, this, [this, tag, path, content] {
        if (content.isEmpty())
            emit failed(tag, QStringLiteral("no BYOD fixture: %1").arg(path));
        else
            emit fetched(tag, content);
    });
}

// A request that is never sent still answers later, and its reason becomes the status note.
void ByodFetcher::refuseLater(const QString& tag, const QString& reason)
{
    QTimer::singleShot(0, this, [this, tag, reason] {
        statusFor(tag).lastError = reason;
        emit failed(tag, reason);
    });
}

void ByodFetcher::onReplyFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    const QString tag = reply->property(kByodTagProperty).toString();
    reply->deleteLater();
    const bool tooLarge = replyTooLarge(*reply);
    if (tooLarge || reply->error() != QNetworkReply::NoError) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An oversized reply may carry a good HTTP status, so its reason comes from
        // replyErrorText, as it does when no status arrived at all. Otherwise a 404 becomes HTTP
        // 404.
        const QString reason =
            !tooLarge && status.isValid() ? QStringLiteral("HTTP %1").arg(status.toInt()) : replyErrorText(*reply);
        statusFor(tag).lastError = reason;
        emit failed(tag, reason);
        return;
    }
    const QByteArray body = readCappedReply(*reply);
    // Counted as a failure even with a good status, so fetched is never emitted with an empty
    // body.
    if (body.isEmpty()) {
        const QString reason = QStringLiteral("empty body");
        statusFor(tag).lastError = reason;
        emit failed(tag, reason);
        return;
    }
    emit fetched(tag, body);
}

TagStatus& ByodFetcher::statusFor(const QString& tag)
{
    // Adds a blank record for a tag not seen before, whereas tagStatus looks a tag up without
    // adding one.
    return tagStatuses_[tag];
}

void ByodFetcher::setTagError(const QString& tag, const QString& text)
{
    statusFor(tag).lastError = text;
}

void ByodFetcher::markOk(const QString& tag)
{
    TagStatus& status = statusFor(tag);
    status.lastOkMs = nowMs_();
    // staleNote reports an error ahead of any age, so an old one left here would hide the success.
    status.lastError.clear();
}

TagStatus ByodFetcher::tagStatus(const QString& tag) const
{
    return tagStatuses_.value(tag);
}

// An error outranks age and shows until markOk clears it or another replaces it. A tag whose last
// success is not above 0 has no age to report. With a limit of 60000 ms, an age of 60000 gives no
// note and 60001 gives the silent one.
QString ByodFetcher::staleNote(const QString& tag, qint64 maxAgeMs) const
{
    const TagStatus status = tagStatus(tag);
    if (!status.lastError.isEmpty())
        return status.lastError;
    if (status.lastOkMs > 0) {
        const qint64 age = nowMs_() - status.lastOkMs;
        if (age > maxAgeMs)
            return QStringLiteral("silent %1").arg(PanelDataFetcher::formatAgeShort(age));
    }
    return {};
}

} // namespace veltrane
