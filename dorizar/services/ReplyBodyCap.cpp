#include "services/ReplyBodyCap.h"

#include <QNetworkReply>

namespace veltrane {
namespace {

constexpr char kReplyCutProperty[] = "veltraneReplyCut";

} // namespace

void capReplyBody(QNetworkReply* reply, qint64 capBytes)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, capBytes](qint64 received, qint64) {
        if (received <= capBytes || reply->property(kReplyCutProperty).toBool())
            return;
        reply->setProperty(kReplyCutProperty, true);
        reply->abort();
    });
}

QByteArray cappedReplyBody(QNetworkReply* reply, QString* error, qint64 capBytes)
{
    // The last chunk can arrive together with the end of the reply, too late for the abort.
    if (reply->property(kReplyCutProperty).toBool() || reply->bytesAvailable() > capBytes) {
        *error = QString::fromLatin1(kReplyTooLarge);
        return {};
    }
    if (reply->error() != QNetworkReply::NoError) {
        *error = reply->errorString();
        return {};
    }
    error->clear();
    return reply->readAll();
}

} // namespace veltrane
