/*
 * Fetches one backend document at a time for a panel and reports it through fetched or failed.
 * Each fetch raises a generation number that is stored with its requests, and an answer from an
 * older generation is dropped. Requests go out either on the fetcher's own network manager or on
 * the shared network thread, and both routes meet in onOutcome, which decides between success,
 * retry and failure. Managers outlive their fetchers in an idle list used on the application's
 * thread, so a new fetcher can take over a used one.
 */
#include "marketdata/PanelDataFetcher.h"

#include "marketdata/NetworkReaper.h"
#include "marketdata/NetworkWorker.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/ReplyBodyCap.h"
#include "services/SaveFileCommit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace veltrane {
namespace {

constexpr int kMaxTransientRetries = 3;
constexpr int kMaxAuthRetries = 1;
// The wait grows by one step per retry: 900, 1350, then 1800 ms.
constexpr int kTransientBaseDelayMs = 900;
constexpr int kTransientStepDelayMs = 450;
constexpr int kAuthRetryDelayMs = 3200;
constexpr qsizetype kErrorBodyMaxBytes = 16384;
// Used when a caller passes no positive timeout: no request may wait forever.
constexpr int kDefaultTimeoutMs = 30000;
// A shortened name is 70 kept characters, an underscore and 10 hex digits, 81 in all, so no name
// exceeds the limit before its extension.
constexpr qsizetype kFixtureNameKeep = 70;
constexpr qsizetype kFixtureNameLimit = 81;
constexpr char kGenerationProperty[] = "veltraneGen";
// The GUI thread's fetchers hand their network managers on instead of deleting them,
// keeping this many. A burst past it (a desk's one-shot requests ending together) is let
// go one manager a turn, deleted off the GUI thread.
constexpr size_t kMaxIdleNetworks = PanelDataFetcher::kKeptNetworks;
constexpr int kRetireEveryMs = 100;

// The entries are QPointers because the idle managers are children of the application object and
// may be deleted with it.
std::vector<QPointer<QNetworkAccessManager>>& idleNetworks()
{
    static std::vector<QPointer<QNetworkAccessManager>> idle;
    return idle;
}

// Deletes the longest-kept manager past the limit, one per tick while any is.
void retireSurplusNetworks()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(kRetireEveryMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            std::vector<QPointer<QNetworkAccessManager>>& idle = idleNetworks();
            // Dead entries go first, so that the size compared with the limit counts living
            // managers only.
            std::erase_if(idle, [](const QPointer<QNetworkAccessManager>& n) { return n.isNull(); });
            if (idle.size() > kMaxIdleNetworks) {
                // Managers are added and taken at the back, which leaves the longest-kept one at
                // the front.
                QNetworkAccessManager* oldest = idle.front().data();
                idle.erase(idle.begin());
                deleteNetworkOffThread(oldest);
            }
            if (idle.size() <= kMaxIdleNetworks)
                timer->stop();
        });
    }
    if (!timer->isActive())
        timer->start();
}

// A kept manager's HTTP thread must not outlive the process's exit: a program whose
// application is never destroyed would tear down Qt's statics under a thread still
// connecting. Registered at the first hand-on, after Qt's network statics, so it runs
// before they go.
void endIdleNetworks()
{
    std::vector<QPointer<QNetworkAccessManager>> idle;
    // The shared list is emptied before its managers are deleted here. The call at the end then
    // waits for those already passed to the reaper's thread.
    idle.swap(idleNetworks());
    for (const QPointer<QNetworkAccessManager>& network : idle)
        delete network.data();
    finishNetworkDeletions();
}

bool onApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QNetworkAccessManager* takeNetwork(QObject* owner)
{
    // The idle list has no lock; taking and handing back both keep to the application's thread
    // instead. A fetcher on another thread gets a new manager.
    if (onApplicationThread()) {
        std::vector<QPointer<QNetworkAccessManager>>& idle = idleNetworks();
        while (!idle.empty()) {
            const QPointer<QNetworkAccessManager> network = idle.back();
            idle.pop_back();
            if (network) {
                network->setParent(owner);
                return network;
            }
        }
    }
    return new CappedNetworkAccessManager(owner);
}

// The manager leaves as a fresh one would come: no replies, no cookies.
void handBackNetwork(QNetworkAccessManager* network, QObject* owner)
{
    // On another thread the manager stays a child of its owner and is deleted with it.
    if (!onApplicationThread())
        return;
    for (QNetworkReply* reply : network->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
        // Disconnected first, so that nothing a reply emits while being deleted reaches a fetcher
        // in the middle of its destruction.
        reply->disconnect(owner);
        delete reply;
    }
    network->setCookieJar(new QNetworkCookieJar);
    // Without a new parent the manager would be deleted as the owner's child once the owner's
    // destructor ends.
    network->setParent(QCoreApplication::instance());
    // A static initialiser runs once, so the exit handler is registered a single time. If that
    // failed, this and later managers are deleted at once instead of kept.
    static const bool endsAtExit = std::atexit(endIdleNetworks) == 0;
    if (!endsAtExit) {
        delete network;
        return;
    }
    idleNetworks().emplace_back(network);
    if (idleNetworks().size() > kMaxIdleNetworks)
        retireSurplusNetworks();
}

bool envSet(const char* name)
{
    return qEnvironmentVariableIsSet(name);
}

QString fixtureFolder()
{
    return qEnvironmentVariable("VELTRANE_PANEL_FIXTURES");
}

bool recordingFixtures()
{
    return !fixtureFolder().isEmpty() && envSet("VELTRANE_PANEL_FIXTURES_RECORD");
}

// A transfer that runs out of time can surface as a cancelled operation, so that error counts as
// worth a retry beside the plain timeout.
bool isTransient(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return true;
    default:
        return false;
    }
}

bool isServerError(int status)
{
    return status >= 500 && status <= 599;
}

bool isAuthRejection(int status)
{
    return status == 401 || status == 403;
}

void writeFixture(const QString& path, const QByteArray& body)
{
    const QDir folder(fixtureFolder());
    if (!folder.mkpath(QStringLiteral(".")))
        return;
    // QSaveFile writes to a temporary file, so an earlier fixture stays whole until the commit.
    QSaveFile file(folder.filePath(PanelDataFetcher::fixtureFileNameForPath(path)));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(body);
    commitSaveFile(file, "writeFixture");
}

} // namespace

PanelDataFetcher::PanelDataFetcher(QObject* parent)
    : QObject(parent)
    , network(takeNetwork(this))
{
    retryScheduler = [this](int delayMs, std::function<void()> action) {
        // With the fetcher as the timer's context, a retry still waiting when the fetcher is
        // deleted never fires.
        QTimer::singleShot(delayMs, this, std::move(action));
    };
    if (const QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PanelDataFetcher::onAboutToQuit);
}

PanelDataFetcher::~PanelDataFetcher()
{
    abortThreaded();
    // Has to happen here, while the manager is still alive as this object's child.
    handBackNetwork(network, this);
}

void PanelDataFetcher::runOnNetworkThread()
{
    // Asking for the worker also starts the shared thread if it is not running yet. Off the
    // application's thread the flag stays false and requests keep using the fetcher's own manager.
    onNetworkThread_ = onApplicationThread() && panelNetworkWorker();
}

void PanelDataFetcher::setRetryScheduler(RetryScheduler scheduler)
{
    retryScheduler = std::move(scheduler);
}

void PanelDataFetcher::fetch(const QString& newPath, int newTimeoutMs)
{
    // With either variable set the call ends here and no signal follows.
    if (envSet("VELTRANE_DIALOGSHOT") || envSet("VELTRANE_SHOT_NO_NET"))
        return;
    if (!fixtureFolder().isEmpty() && !recordingFixtures()) {
        replayFixture(newPath);
        return;
    }
    path = newPath;
    retries = 0;
    authRetries = 0;
    timeoutMs = newTimeoutMs > 0 ? newTimeoutMs : kDefaultTimeoutMs;
    // Requests already running are not aborted; their stored number no longer matches, so their
    // answers are ignored.
    ++generation;
    sendRequest(path);
}

void PanelDataFetcher::replayFixture(const QString& newPath)
{
    path = newPath;
    QFile file(QDir(fixtureFolder()).filePath(fixtureFileNameForPath(newPath)));
    // A fixture that cannot be opened yields no signal. One that can is emitted from the event
    // loop, as a real answer would be.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray body = file.readAll();
    QTimer::singleShot(0, this, [this, body] { emit fetched(body); });
}

void PanelDataFetcher::sendRequest(const QString& requestPath)
{
    const QUrl url = backendUrl(backendBaseUrl(), requestPath);
    if (!url.isValid()) {
        failLater(QStringLiteral("invalid path"));
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("veltrane-desktop"));
    request.setRawHeader("Accept", "application/json");
    // The token is read for each request, so a retry carries the one current at that moment.
    attachBearerToken(request, currentSessionToken());
    request.setTransferTimeout(timeoutMs);

    if (onNetworkThread_) {
        sendOnNetworkThread(request);
        return;
    }
    QNetworkReply* reply = network->get(request);
    capReplyBody(reply, kDocumentReplyCap);
    // The tag lets onReplyFinished tell which fetch the reply belongs to. Retries do not raise the
    // number, so they count as the same fetch.
    reply->setProperty(kGenerationProperty, QVariant::fromValue<quint64>(generation));
    ArrivingReplyBody::whenFinished(reply, this, [this, reply](const QByteArray& body) { onReplyFinished(reply, body); });
}

// Reported from the event loop, never from inside fetch, and dropped when superseded.
void PanelDataFetcher::failLater(const QString& reason)
{
    QTimer::singleShot(0, this, [this, reason, sentUnder = generation] {
        if (sentUnder == generation)
            emit failed(reason);
    });
}

void PanelDataFetcher::sendOnNetworkThread(const QNetworkRequest& request)
{
    const quint64 id = panelNetworkWorker()->send(
        this, request, [this](quint64 sent, const NetworkReplyOutcome& outcome) { onThreadedReply(sent, outcome); });
    // Appending after send is in time, because the answer is queued to this same thread and cannot
    // run before control returns to the event loop.
    threaded_.append({id, generation});
}

void PanelDataFetcher::onThreadedReply(quint64 id, const NetworkReplyOutcome& outcome)
{
    const auto sent = std::find_if(threaded_.cbegin(), threaded_.cend(), [id](const auto& s) { return s.first == id; });
    if (sent == threaded_.cend())
        return;
    const uint64_t sentUnder = sent->second;
    // Removed before the generation check, so superseded requests do not pile up in the list.
    threaded_.erase(sent);
    if (sentUnder != generation)
        return;
    onOutcome(outcome);
}

void PanelDataFetcher::abortThreaded()
{
    // The list is tested first so that a fetcher without threaded requests does not start the
    // network thread just to abort nothing.
    NetworkWorker* worker = threaded_.isEmpty() ? nullptr : panelNetworkWorker();
    if (!worker)
        return;
    // The list is emptied along with the aborts, so the cancelled answers that come back find no
    // entry and cause neither a retry nor a failed signal.
    for (const auto& sent : std::exchange(threaded_, {}))
        worker->abortLater(sent.first);
}

void PanelDataFetcher::onReplyFinished(QNetworkReply* reply, const QByteArray& body)
{
    // Scheduled before the early return so that a superseded reply is freed too; it stays readable
    // for the rest of this call.
    reply->deleteLater();
    if (reply->property(kGenerationProperty).value<quint64>() != generation)
        return;
    onOutcome(replyOutcome(*reply, body));
}

void PanelDataFetcher::onOutcome(const NetworkReplyOutcome& outcome)
{
    // Stored first because handleFailure judges server errors and auth rejections by it.
    lastStatus_ = outcome.status;
    if (outcome.error != QNetworkReply::NoError) {
        handleFailure(outcome.error, outcome.errorString, outcome.body);
        return;
    }
    handleSuccess(outcome.body);
}

void PanelDataFetcher::handleFailure(int error, const QString& errorString, const QByteArray& body)
{
    const bool retryable = isTransient(QNetworkReply::NetworkError(error)) || isServerError(lastStatus_);
    if (retryable && retries < kMaxTransientRetries && !path.isEmpty()) {
        // The delay uses the count before it is raised. Four 503 answers in a row bring retries
        // after 900, 1350 and 1800 ms, and the fourth is reported as failed.
        const int delayMs = kTransientBaseDelayMs + kTransientStepDelayMs * retries;
        ++retries;
        scheduleRetry(delayMs);
        return;
    }
    // A 401 or 403 has a retry allowance of its own, one attempt, apart from the transient ones.
    if (isAuthRejection(lastStatus_) && authRetries < kMaxAuthRetries && !path.isEmpty()) {
        ++authRetries;
        scheduleRetry(kAuthRetryDelayMs);
        return;
    }
    // Kept only for a failure that is reported, cut to the limit, and set before the signal so
    // that a handler can read it.
    lastErrorBody_ = body.left(kErrorBodyMaxBytes);
    emit failed(errorString);
}

void PanelDataFetcher::handleSuccess(const QByteArray& body)
{
    lastErrorBody_.clear();
    // An answer without error but without content is reported as failed at once, with no retry.
    if (body.isEmpty()) {
        emit failed(QStringLiteral("empty body"));
        return;
    }
    if (recordingFixtures())
        writeFixture(path, body);
    emit fetched(body);
}

// The retry sends whatever path and generation are current when it fires.
void PanelDataFetcher::scheduleRetry(int delayMs)
{
    retryScheduler(delayMs, [this] { sendRequest(path); });
}

void PanelDataFetcher::onAboutToQuit()
{
    abortThreaded();
    if (auto* capped = dynamic_cast<CappedNetworkAccessManager*>(network))
        capped->clearConnectionCache();
    else
        network->clearConnectionCache();
    // Aborting can finish a reply while the loop runs; findChildren has already returned its own
    // list, so the loop does not walk the live child list.
    for (QNetworkReply* reply : network->findChildren<QNetworkReply*>())
        if (reply->isRunning())
            reply->abort();
}

// Builds a flat file name: "/api/gamma/ES?x=1" loses its prefix and becomes "gamma_ES_x_1.json".
// It works on whole code points, so a letter outside the basic plane counts as one character and
// is never split.
QString PanelDataFetcher::fixtureFileNameForPath(const QString& requestPath)
{
    const QString trimmed = requestPath.startsWith(QLatin1String("/api/")) ? requestPath.mid(5) : requestPath;
    QList<uint> name = trimmed.toUcs4();
    for (uint& code : name)
        if (!QChar::isLetter(code) && !QChar::isDigit(code) && code != '-')
            code = '_';
    if (name.size() >= kFixtureNameLimit) {
        // The digest covers the full request path, so long paths that share their first 70
        // characters still get different names.
        const QByteArray digest = QCryptographicHash::hash(requestPath.toUtf8(), QCryptographicHash::Sha1).toHex();
        name.resize(kFixtureNameKeep);
        name.append('_');
        for (const char hex : digest.left(10))
            name.append(static_cast<uchar>(hex));
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(name.constData()), name.size())
        + QLatin1String(".json");
}

QString PanelDataFetcher::formatAgeShort(qint64 ageMs)
{
    // Divisions drop the remainder: 119999 ms is "119s", 120000 ms is "2m", and 7200000 ms is the
    // first value shown in hours, "2h".
    const qint64 seconds = ageMs / 1000;
    if (seconds <= 119)
        return QStringLiteral("%1s").arg(seconds);
    if (seconds >= 7200)
        return QStringLiteral("%1h").arg(ageMs / 3600000);
    return QStringLiteral("%1m").arg(ageMs / 60000);
}

} // namespace veltrane
