#pragma once

// Every network reply's body is read here, under a cap for its kind. A reply that grows past
// its cap is aborted while it downloads, so no more of it is read, and its body is refused
// whole: the caller applies nothing of it. scripts/check-reply-reads fails on a reply read
// anywhere else.

#include "services/TraderText.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <functional>

class QObject;

namespace veltrane {

inline constexpr qint64 kMiB = 1024 * 1024;

// The caps, by kind of reply: each well above the largest real reply of its kind.
// A small JSON answer: a sign-in refresh, a quote batch, a server time, a manifest.
inline constexpr qint64 kAnswerReplyCap = 4 * kMiB;
// A broker's or venue's REST answer: order, fill and position lists, contract lists.
inline constexpr qint64 kBrokerReplyCap = 16 * kMiB;
// A backend document: chart bars, tick windows, panel data, backtest results.
inline constexpr qint64 kDocumentReplyCap = 64 * kMiB;
// A replay tape, book or film piece.
inline constexpr qint64 kTapeReplyCap = 16 * kMiB;
// A third-party public feed: a user's own data source, a quote page.
inline constexpr qint64 kFeedReplyCap = 32 * kMiB;
// An image or a sound cue.
inline constexpr qint64 kMediaReplyCap = 16 * kMiB;
// An installer, written to disk as it arrives.
inline constexpr qint64 kInstallerReplyCap = 1024 * kMiB;
// The read buffer of a reply written to disk as it arrives: its cap bounds what it may
// grow to on disk, this what it holds in memory while the thread that reads it is busy.
inline constexpr qint64 kStreamedReadBufferBytes = kMiB;

// Sets `reply`'s cap, before any of it arrives, and aborts the reply as soon as its head
// announces a body past `capBytes` or more than that has arrived, whatever its status or
// framing. A reply read here without a cap set has kDocumentReplyCap. The socket takes in
// no more than `readBufferBytes` ahead of the reader, the whole cap (and some) when 0.
void capReplyBody(QNetworkReply* reply, qint64 capBytes, qint64 readBufferBytes = 0);

// The cap `reply` is read under.
qint64 replyCap(const QNetworkReply& reply);
// Whether `reply`'s body outgrew its cap, whether or not the download was stopped in time.
bool replyTooLarge(const QNetworkReply& reply);
// How much of `reply`'s body had arrived when it was refused, else so far.
qint64 replyArrivedBytes(const QNetworkReply& reply);
// "reply larger than 16 MiB", for `reply`'s cap.
QString replyTooLargeText(const QNetworkReply& reply);
// What went wrong with `reply` as the user reads it: the too-large text when it outgrew its
// cap, else the reply's own error text.
QString replyErrorText(const QNetworkReply& reply);
// Why a fetch failed, as a fetcher hands it up (the log keeps it so), for the trader: the
// texts of this layer and of the fetchers ("empty body", "invalid path") as their templates,
// the network's own words as they came.
TraderText replyFailureTold(const QString& reason);
// `reply`'s error, UnknownContentError when it outgrew its cap: a refusal no retry mends.
QNetworkReply::NetworkError replyError(const QNetworkReply& reply);
// For a reply whose body nobody reads: whether the peer took the request, its answer
// without error, or a 2xx status whose body was cut off past its cap.
bool replyAcceptedUnread(const QNetworkReply& reply);

// What `reply` holds now, error status or not: the body of a finished reply, or the next
// piece of one written away as it arrives. Nothing once the reply has outgrown its cap
// (it is aborted then) or when it is closed (a timed-out reply).
QByteArray readCappedReply(QNetworkReply& reply);
// The body of a finished reply, or nothing with `*error` set: replyErrorText when the reply
// failed or outgrew its cap.
QByteArray cappedReplyBody(QNetworkReply* reply, QString* error);

// For a reply that relays `hop`'s body as its own (a followed redirect's last hop): up to
// `maxSize` of what `hop` holds, -1 at its end. The relaying reply is the one read here,
// under its cap.
qint64 relayReplyBytes(QNetworkReply& hop, char* data, qint64 maxSize);
// The hop's transport counts under the relaying reply's cap: given when the hop is made,
// and again whenever the relaying reply's cap is set (`changed`, a dynamic property's name).
void shareReplyCap(const QNetworkReply& relaying, QNetworkReply& hop, const QByteArray& changed = {});

// A reply's body gathered as it arrives, under the reply's cap. Backend documents run to
// megabytes: read whole when the reply ends, one dispatch copies all of it and first
// touches all its memory. Taken at each readyRead, every piece costs a short dispatch of
// its own.
class ArrivingReplyBody {
public:
    // Takes `reply`'s body as it arrives, for as long as `context` lives, and hands it
    // whole to `finished` when the reply has finished (empty when it outgrew its cap).
    static void whenFinished(QNetworkReply* reply, QObject* context, std::function<void(const QByteArray&)> finished);

    // For a caller that watches the reply itself: reads what the reply holds now.
    void takeFrom(QNetworkReply& reply);
    // The whole body: what was taken and what the reply still holds, or nothing when the
    // reply outgrew its cap. The body is handed over and the taker starts empty again.
    QByteArray finish(QNetworkReply& reply);

private:
    QByteArray bytes_;
};

} // namespace veltrane
