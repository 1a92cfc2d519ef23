#include "services/ReplyBodyCap.h"

#include <QNetworkRequest>

#include <algorithm>
#include <memory>
#include <utility>

namespace veltrane {
namespace {

constexpr char kReplyCapProperty[] = "veltraneReplyCap";
constexpr char kReplyCutProperty[] = "veltraneReplyCut";
constexpr char kReplyTakenProperty[] = "veltraneReplyTaken";

qint64 capOf(const QNetworkReply& reply)
{
    const QVariant cap = reply.property(kReplyCapProperty);
    return cap.isValid() ? cap.toLongLong() : kDocumentReplyCap;
}

qint64 takenOf(const QNetworkReply& reply)
{
    return reply.property(kReplyTakenProperty).toLongLong();
}

// What of `reply` has arrived: what was read and what waits.
qint64 arrivedOf(const QNetworkReply& reply)
{
    return takenOf(reply) + std::max<qint64>(reply.isOpen() ? reply.bytesAvailable() : 0, 0);
}

bool replyCut(const QNetworkReply& reply)
{
    return reply.property(kReplyCutProperty).isValid();
}

// Marked before the abort, with what had arrived: the abort finishes the reply, and its
// finished handler must already read it as too large. From inside a read the abort waits
// for the event loop, so finishing the reply runs no handler under the reader's feet.
void cutReply(QNetworkReply& reply, qint64 arrived, Qt::ConnectionType when)
{
    if (replyCut(reply))
        return;
    reply.setProperty(kReplyCutProperty, arrived);
    QMetaObject::invokeMethod(
        &reply,
        [reply = &reply] {
            if (reply->isRunning())
                reply->abort();
        },
        when);
}

// Counts `available` more bytes as read from `reply`; false, with the reply cut, when they
// would take it past its cap. A reply whose cap was never watched is caught here.
bool admit(QNetworkReply& reply, qint64 available)
{
    if (replyCut(reply))
        return false;
    const qint64 taken = takenOf(reply) + available;
    if (taken > capOf(reply)) {
        cutReply(reply, taken, Qt::QueuedConnection);
        return false;
    }
    reply.setProperty(kReplyTakenProperty, taken);
    return true;
}

} // namespace

void capReplyBody(QNetworkReply* reply, qint64 capBytes, qint64 readBufferBytes)
{
    reply->setProperty(kReplyCapProperty, capBytes);
    // Bounded at the socket: past a full buffer the reply reads no more from the line, so a
    // busy thread cannot let it pile up. One byte over the cap tells a reply that outgrew
    // it from one that fills it exactly.
    reply->setReadBufferSize(readBufferBytes > 0 ? std::min(readBufferBytes, capBytes + 1) : capBytes + 1);
    // Watched at every piece, not at the progress reports: those come at most every 100 ms,
    // and a fast line brings far more than a cap in that time.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        const qint64 arrived = arrivedOf(*reply);
        if (arrived > capOf(*reply))
            cutReply(*reply, arrived, Qt::DirectConnection);
    });
}

bool replyTooLarge(const QNetworkReply& reply)
{
    return replyCut(reply) || arrivedOf(reply) > capOf(reply);
}

qint64 replyArrivedBytes(const QNetworkReply& reply)
{
    const QVariant atCut = reply.property(kReplyCutProperty);
    return atCut.isValid() ? atCut.toLongLong() : arrivedOf(reply);
}

QString replyTooLargeText(const QNetworkReply& reply)
{
    const qint64 cap = capOf(reply);
    if (cap % kMiB == 0)
        return QStringLiteral("reply larger than %1 MiB").arg(cap / kMiB);
    return QStringLiteral("reply larger than %1 bytes").arg(cap);
}

QString replyErrorText(const QNetworkReply& reply)
{
    return replyTooLarge(reply) ? replyTooLargeText(reply) : reply.errorString();
}

QNetworkReply::NetworkError replyError(const QNetworkReply& reply)
{
    return replyTooLarge(reply) ? QNetworkReply::UnknownContentError : reply.error();
}

bool replyAcceptedUnread(const QNetworkReply& reply)
{
    if (reply.error() == QNetworkReply::NoError)
        return true;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return replyTooLarge(reply) && status >= 200 && status <= 299;
}

QByteArray readCappedReply(QNetworkReply& reply)
{
    if (!reply.isOpen() || !admit(reply, reply.bytesAvailable()))
        return {};
    return reply.readAll();
}

QByteArray cappedReplyBody(QNetworkReply* reply, QString* error)
{
    if (replyTooLarge(*reply) || reply->error() != QNetworkReply::NoError) {
        *error = replyErrorText(*reply);
        return {};
    }
    error->clear();
    return readCappedReply(*reply);
}

void ArrivingReplyBody::whenFinished(QNetworkReply* reply, QObject* context,
                                     std::function<void(const QByteArray&)> finished)
{
    auto body = std::make_shared<ArrivingReplyBody>();
    QObject::connect(reply, &QNetworkReply::readyRead, context, [reply, body] { body->takeFrom(*reply); });
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, body, finished = std::move(finished)] { finished(body->finish(*reply)); });
}

void ArrivingReplyBody::takeFrom(QNetworkReply& reply)
{
    const qint64 available = reply.isOpen() ? reply.bytesAvailable() : 0;
    if (available <= 0)
        return;
    if (!admit(reply, available)) {
        bytes_ = QByteArray();
        return;
    }
    if (bytes_.isEmpty()) {
        // Reserved ahead from the announced length, no more than the cap: the header is the server's word.
        const qint64 announced = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
        bytes_.reserve(qsizetype(std::clamp(announced, available, std::max(available, capOf(reply)))));
    }
    const qsizetype at = bytes_.size();
    bytes_.resize(at + qsizetype(available));
    const qint64 read = reply.read(bytes_.data() + at, available);
    bytes_.resize(at + qsizetype(std::max<qint64>(read, 0)));
}

QByteArray ArrivingReplyBody::finish(QNetworkReply& reply)
{
    takeFrom(reply);
    if (replyTooLarge(reply))
        bytes_ = QByteArray();
    return std::exchange(bytes_, {});
}

} // namespace veltrane
