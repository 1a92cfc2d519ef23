#include "services/ReplyBodyCap.h"

#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

constexpr char kReplyCapProperty[] = "veltraneReplyCap";
constexpr char kReplyCutProperty[] = "veltraneReplyCut";
constexpr char kReplyTakenProperty[] = "veltraneReplyTaken";

// Room past the cap in the read buffer: Qt stops filling it a piece short of full, and a
// reply held at exactly its cap would wait there for its timeout instead of being cut.
constexpr qint64 kReadBufferSlack = 64 * 1024;

qint64 capOf(const QNetworkReply& reply)
{
    const QVariant cap = reply.property(kReplyCapProperty);
    return cap.isValid() ? cap.toLongLong() : kDocumentReplyCap;
}

qint64 takenOf(const QNetworkReply& reply)
{
    return reply.property(kReplyTakenProperty).toLongLong();
}

// What the watch took out of a reply's read buffer for its reader. Qt fills that buffer
// piece by piece and stops short of a piece that would not fit, so a reply left to hold
// its body there could stop at or under its cap and wait for its timeout: emptied at every
// piece, the buffer never stops the body, and what is held here is counted against the cap.
class HeldBody : public QObject {
public:
    explicit HeldBody(QObject* reply) : QObject(reply) {}
    QByteArray bytes;
};

constexpr char kReplyHeldProperty[] = "veltraneReplyHeld";

HeldBody* heldOf(const QNetworkReply& reply)
{
    return static_cast<HeldBody*>(reply.property(kReplyHeldProperty).value<QObject*>());
}

qint64 waitingOf(const QNetworkReply& reply)
{
    const HeldBody* held = heldOf(reply);
    return (held ? held->bytes.size() : 0) + std::max<qint64>(reply.isOpen() ? reply.bytesAvailable() : 0, 0);
}

// What of `reply` has arrived: what was read and what waits.
qint64 arrivedOf(const QNetworkReply& reply)
{
    return takenOf(reply) + waitingOf(reply);
}

// What waits for the reader, taken: what the watch held and what the reply holds.
QByteArray takeWaiting(QNetworkReply& reply)
{
    HeldBody* held = heldOf(reply);
    QByteArray bytes = held ? std::exchange(held->bytes, {}) : QByteArray();
    if (reply.isOpen() && reply.bytesAvailable() > 0)
        bytes.isEmpty() ? void(bytes = reply.readAll()) : void(bytes.append(reply.readAll()));
    return bytes;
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

// The body's length as the head announces it, -1 when it does not. The transport decodes
// any content coding and then drops the coded length.
qint64 announcedLength(const QNetworkReply& reply)
{
    if (!reply.hasRawHeader("Content-Length"))
        return -1;
    bool ok = false;
    const qint64 length = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok ? length : -1;
}

} // namespace

qint64 replyCap(const QNetworkReply& reply)
{
    return capOf(reply);
}

void capReplyBody(QNetworkReply* reply, qint64 capBytes, qint64 readBufferBytes)
{
    reply->setProperty(kReplyCapProperty, capBytes);
    // Bounded at the socket: past a full buffer the reply reads no more from the line, so a
    // busy thread cannot let it pile up. One byte over the cap tells a reply that outgrew
    // it from one that fills it exactly.
    const qint64 whole = capBytes + kReadBufferSlack;
    reply->setReadBufferSize(readBufferBytes > 0 ? std::min(readBufferBytes, whole) : whole);
    // A body announced past the cap is refused before any of it is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const qint64 announced = announcedLength(*reply);
        if (announced > capOf(*reply))
            cutReply(*reply, announced, Qt::DirectConnection);
    });
    // Watched at every piece, not at the progress reports alone: those come at most every
    // 100 ms, and a fast line brings far more than a cap in that time.
    // A reply read as it arrives is emptied by its reader, which may hold it back on purpose
    // (a slow disk); one read whole at its end is emptied here.
    HeldBody* held = nullptr;
    if (whole <= reply->readBufferSize()) {
        held = new HeldBody(reply);
        reply->setProperty(kReplyHeldProperty, QVariant::fromValue<QObject*>(held));
    }
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, held] {
        const qint64 arrived = arrivedOf(*reply);
        if (arrived > capOf(*reply)) {
            cutReply(*reply, arrived, Qt::DirectConnection);
            return;
        }
        if (held && reply->isOpen() && reply->bytesAvailable() > 0)
            held->bytes.append(reply->readAll());
    });
    // The progress counts what came off the line, read or not.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > capOf(*reply))
            cutReply(*reply, received, Qt::DirectConnection);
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

namespace {

TraderText tooLargeTold(qint64 cap)
{
    if (cap % kMiB == 0)
        return TraderText::phrased("reply larger than %1 MiB", {TraderText::number(cap / kMiB)});
    return TraderText::phrased("reply larger than %1 bytes", {TraderText::number(cap)});
}

// The fixed reasons of this layer and of the fetchers above it.
const std::vector<TraderText>& fixedFailures()
{
    static const std::vector<TraderText> fixed{TraderText::phrased("reply body damaged"),
                                               TraderText::phrased("empty body"), TraderText::phrased("invalid path")};
    return fixed;
}

} // namespace

QString replyTooLargeText(const QNetworkReply& reply)
{
    return tooLargeTold(capOf(reply)).english();
}

QString replyErrorText(const QNetworkReply& reply)
{
    return replyTooLarge(reply) ? replyTooLargeText(reply) : reply.errorString();
}

TraderText replyFailureTold(const QString& reason)
{
    for (const TraderText& fixed : fixedFailures()) {
        if (reason == fixed.english())
            return fixed;
    }
    static const QRegularExpression tooLarge(QStringLiteral("^reply larger than (\\d+) (MiB|bytes)$"));
    const QRegularExpressionMatch match = tooLarge.match(reason);
    if (match.hasMatch()) {
        const qint64 size = match.captured(1).toLongLong();
        const TraderText told = tooLargeTold(match.captured(2) == QLatin1String("MiB") ? size * kMiB : size);
        if (told.english() == reason)
            return told;
    }
    return TraderText::shownAsIs(reason);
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
    if (!reply.isOpen() || !admit(reply, waitingOf(reply)))
        return {};
    return takeWaiting(reply);
}

QByteArray cappedReplyBody(QNetworkReply* reply, QString* error)
{
    if (replyTooLarge(*reply) || reply->error() != QNetworkReply::NoError) {
        *error = replyErrorText(*reply);
        return {};
    }
    QByteArray body = readCappedReply(*reply);
    if (replyTooLarge(*reply)) {
        *error = replyErrorText(*reply);
        return {};
    }
    error->clear();
    return body;
}

qint64 relayReplyBytes(QNetworkReply& hop, char* data, qint64 maxSize)
{
    return hop.isOpen() ? hop.read(data, maxSize) : -1;
}

void shareReplyCap(const QNetworkReply& relaying, QNetworkReply& hop, const QByteArray& changed)
{
    if (!changed.isEmpty() && changed != kReplyCapProperty)
        return;
    const QVariant cap = relaying.property(kReplyCapProperty);
    if (cap.isValid())
        hop.setProperty(kReplyCapProperty, cap);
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
    const qint64 available = reply.isOpen() ? waitingOf(reply) : 0;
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
    if (HeldBody* held = heldOf(reply))
        bytes_.append(std::exchange(held->bytes, {}));
    const qint64 inReply = std::max<qint64>(reply.bytesAvailable(), 0);
    const qsizetype at = bytes_.size();
    bytes_.resize(at + qsizetype(inReply));
    const qint64 read = reply.read(bytes_.data() + at, inReply);
    bytes_.resize(at + qsizetype(std::max<qint64>(read, 0)));
}

QByteArray ArrivingReplyBody::finish(QNetworkReply& reply)
{
    takeFrom(reply);
    if (replyTooLarge(reply)) {
        bytes_ = QByteArray();
        return {};
    }
    return std::exchange(bytes_, {});
}

} // namespace veltrane
