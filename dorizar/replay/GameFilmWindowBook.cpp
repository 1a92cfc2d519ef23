// The film's order book: recorded depth snapshots, the book's episodes asked of the backend, and the
// placeholder book where nothing was recorded.
#include "replay/GameFilmWindow.h"
#include "ui/Translate.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "marketdata/WorkspaceBuildService.h"
#include "replay/GameFilmWindowParts.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"

#include <QJsonDocument>
#include <QLabel>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kFilmEpisodesPath[] = "/replay/depth/episodes";
constexpr int kFilmPlaceholderLevels = 40;
constexpr int kFilmPlaceholderRecentreTicks = 12;
constexpr char kFilmUserAgent[] = "veltrane-dorizar/gamefilm";
constexpr int kFilmEpisodesTimeoutMs = 15'000;
// The estimate goes over the whole list at each new gap, so the list stops growing here and the
// label's step stays as it is from then on.
constexpr int kFilmMaxBookGaps = 256;
constexpr qint64 kFilmEpisodeJoinMs = 5'000;
// The episodes of an answer that overlap [from, to]; an answer with "error" keeps none,
// and an episode whose times are not finite is dropped.
QJsonArray filmEpisodesInWindow(const QByteArray& body, qint64 from, qint64 to)
{
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    QJsonArray kept;
    if (root.contains(QLatin1String("error")))
        return kept;
    for (const QJsonValue& value : root.value(QLatin1String("episodes")).toArray()) {
        const QJsonObject episode = value.toObject();
        const double t0 = episode.value(QLatin1String("t0")).toDouble();
        const double t1 = episode.value(QLatin1String("t1")).toDouble();
        if (!std::isfinite(t0) || !std::isfinite(t1))
            continue;
        // Both ends count: for a window of 1,000 to 2,000 an episode of 500 to 1,000 is kept and
        // one of 2,001 to 2,500 is dropped.
        if (replayTruncatedInteger(t1) >= from && replayTruncatedInteger(t0) <= to)
            kept.append(episode);
    }
    return kept;
}
struct FilmParsedEpisodes {
    quint64 serial = 0;
    QJsonArray episodes;
};
// One stretch during which a price was seen with size: first sighting, latest sighting and the
// largest size between them.
struct FilmBookEpisode {
    qint64 t0 = 0;
    qint64 t1 = 0;
    quint32 maxSize = 0;
};
void emitFilmBookEpisode(QJsonArray& out, qint64 key, const FilmBookEpisode& episode)
{
    out.append(QJsonObject{{QStringLiteral("p"), ladderKeyPrice(key)},
                           {QStringLiteral("s"), double(episode.maxSize)},
                           {QStringLiteral("t0"), episode.t0},
                           {QStringLiteral("t1"), episode.t1}});
}
// Folds one side of a snapshot into the open episodes. A price missing from the levels is not
// closed here; its episode ends when the price returns too late or when buildBookEpisodes runs out
// of snapshots. Bids and asks share the map, so a price that changes side goes on in one episode.
void addFilmBookLevels(const QJsonArray& levels, qint64 now, QMap<qint64, FilmBookEpisode>& open, QJsonArray& out)
{
    for (const QJsonValue& value : levels) {
        const QJsonObject level = value.toObject();
        const double price = level.value(QLatin1String("price")).toDouble();
        const double size = level.value(QLatin1String("size")).toDouble();
        if (!(price > 0.0) || !(size > 0.0) || !std::isfinite(price) || !std::isfinite(size))
            continue;
        const qint64 key = qint64(ladderPriceKey(price));
        // Clamped while still a double, as casting a value outside the range of quint32 is
        // undefined.
        const quint32 s = quint32(std::min(std::round(size), double(std::numeric_limits<quint32>::max())));
        auto found = open.find(key);
        if (found == open.end()) {
            open.insert(key, {now, now, s});
        } else if (now - found->t1 <= kFilmEpisodeJoinMs) {
            // Seen at 10,000 and again at 14,000, a price is one episode, since 4,000 <= 5,000.
            // Back at 20,000, it is 6,000 later: 10,000 to 14,000 is written out and a new episode
            // starts.
            found->t1 = now;
            found->maxSize = std::max(found->maxSize, s);
        } else {
            emitFilmBookEpisode(out, key, *found);
            *found = {now, now, s};
        }
    }
}

} // namespace

// Builds locally what the backend's episodes answer would otherwise bring; requestBookEpisodes
// uses it when bookPayload_ is at hand. Output follows the moment an episode is closed, not its
// start time.
QJsonArray buildBookEpisodes(const QByteArray& bookDocument)
{
    const QJsonObject root = QJsonDocument::fromJson(bookDocument).object();
    QJsonArray out;
    if (root.contains(QLatin1String("error")))
        return out;
    QMap<qint64, FilmBookEpisode> open;
    qint64 last = 0;
    for (const QJsonValue& value : root.value(QLatin1String("snapshots")).toArray()) {
        const QJsonObject snapshot = value.toObject();
        const double rawT = snapshot.value(QLatin1String("t")).toDouble();
        const qint64 t = std::isfinite(rawT) && std::abs(rawT) < 9e18 ? qint64(rawT) : 0;
        // A snapshot earlier than the last one used is skipped, which keeps now - t1 in
        // addFilmBookLevels from going negative; one with the same time is taken.
        if (t <= 0 || t < last)
            continue;
        const QJsonArray bids = snapshot.value(QLatin1String("bids")).toArray();
        const QJsonArray asks = snapshot.value(QLatin1String("asks")).toArray();
        if (bids.isEmpty() && asks.isEmpty())
            continue;
        addFilmBookLevels(bids, t, open, out);
        addFilmBookLevels(asks, t, open, out);
        last = t;
    }
    // Episodes still open at the end are written here; without this the latest stretch of each
    // price would be lost.
    for (auto it = open.cbegin(); it != open.cend(); ++it)
        emitFilmBookEpisode(out, it.key(), it.value());
    return out;
}

// The usual gap between snapshots: the median, provided at least 80 percent of the gaps lie within
// 20 percent of it. 0 means there is no steady step.
qint64 bookStepEstimate(const QList<qint64>& gaps)
{
    const qsizetype n = gaps.size();
    if (n < 4)
        return 0;
    // nth_element reorders its range, so it works on a copy.
    QList<qint64> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
    const qint64 m = sorted.at(n / 2);
    if (m <= 0)
        return 0;
    // Whole-number form of the 20 percent test. Gaps of 980, 1,000, 1,010, 1,020 and 5,000 have
    // the median 1,010; four of five are near it, 5 * 4 >= 4 * 5 passes, and 1,010 is rounded to
    // 1,000 below.
    const qsizetype regular =
        std::count_if(gaps.cbegin(), gaps.cend(), [m](qint64 g) { return 5 * std::abs(g - m) <= m; });
    if (5 * regular < 4 * n)
        return 0;
    // Rounds to 100 ms from a second up and to 10 ms under it: 248 becomes 250. A median under 5
    // becomes 0 and so reads as no step.
    return m >= 1000 ? (m + 50) / 100 * 100 : (m + 5) / 10 * 10;
}

void GameFilmWindow::onDepthSnapshot(const QString& /*symbol*/, const QJsonObject& payload, qint64 tMs)
{
    // A recorded book never moves the instrument's tick; the catalogue gives it.
    auto book = std::make_shared<const DepthBook>(parseDepthBook(payload));
    ladder_->ingestDepthBook(symbol_, std::move(book), false);
    ++bookSnapshotCount_;
    // The first snapshot, or a time that did not move forward, such as after a backward seek, has
    // no gap worth measuring; it becomes the base for the next one.
    if (bookFirstIngest_ || lastBookStampMs_ <= 0 || tMs <= lastBookStampMs_) {
        bookFirstIngest_ = false;
        lastBookStampMs_ = tMs;
        return;
    }
    bookFirstIngest_ = false;
    if (bookIntervals_.size() < kFilmMaxBookGaps) {
        bookIntervals_.append(tMs - lastBookStampMs_);
        const qint64 estimate = bookStepEstimate(bookIntervals_);
        if (estimate != bookStepMs_) {
            bookStepMs_ = estimate;
            refreshBookLabel();
        }
    }
    lastBookStampMs_ = tMs;
}

void GameFilmWindow::onDepthLoaded(int snapCount, bool /*truncated*/)
{
    bookLoaded_ = snapCount > 0;
    refreshBookLabel();
    if (bookLoaded_)
        requestBookEpisodes();
}

void GameFilmWindow::refreshBookLabel()
{
    if (!bookLoaded_) {
        bookModeLabel->setText(translateUtf8(kFilmTapeOnlyBook));
        return;
    }
    // Whole lines, so that each language words the step its own way.
    QString text;
    if (bookStepMs_ >= 1000)
        text = translate(QStringLiteral("HISTORICAL BOOK · book steps ~%1 s · executed flow live"))
                   .arg(double(bookStepMs_) / 1000.0, 0, 'f', 1);
    else if (bookStepMs_ >= 1)
        text = translate(QStringLiteral("HISTORICAL BOOK · book steps ~%1 ms · executed flow live")).arg(bookStepMs_);
    else
        text = translate(QStringLiteral("HISTORICAL BOOK · stepped snapshots · executed flow live"));
    if (feed_->depthTruncated())
        text = translate(QStringLiteral("%1 · PARTIAL")).arg(text);
    bookModeLabel->setText(text);
}

void GameFilmWindow::requestBookEpisodes()
{
    if (!chart_ || !feed_)
        return;
    const QString key = QStringLiteral("%1#%2#%3").arg(symbol_, QString::number(feed_->fromMs()),
                                                       QString::number(feed_->toMs()));
    // The same symbol and window are asked for once; without this a repeated onDepthLoaded would
    // seed the same episodes twice.
    if (key == bookEpisodesKey_)
        return;
    bookEpisodesKey_ = key;
    if (!bookPayload_.isEmpty()) {
        seedBookEpisodes(buildBookEpisodes(bookPayload_));
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), QString::fromLatin1(QUrl::toPercentEncoding(symbol_)));
    query.addQueryItem(QStringLiteral("from"), QString::number(feed_->fromMs()));
    query.addQueryItem(QStringLiteral("to"), QString::number(feed_->toMs()));
    QNetworkReply* reply = getFilmJson(kFilmEpisodesPath, query, kFilmEpisodesTimeoutMs);
    if (!reply)
        return;
    // The load and window at the time of asking go with the request, since both may have changed
    // by the time the reply is in.
    const quint64 serial = loadSerial_;
    const qint64 from = feed_->fromMs();
    const qint64 to = feed_->toMs();
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, serial, from, to] { onBookEpisodesReply(reply, serial, from, to); });
}

// Shared by the bars and the episodes requests. Callers percent-encode the symbol themselves, must
// expect nullptr, and release the reply in their own handler.
QNetworkReply* GameFilmWindow::getFilmJson(const char* path, const QUrlQuery& query, int timeoutMs)
{
    // Encoded, a symbol cannot add query items; a control byte is refused outright.
    if (hasControlChar(symbol_)) {
        logFormat(LogLevel::Warn, "GameFilmWindow: {} not asked: {}", path, kControlCharInSymbol);
        return nullptr;
    }
    QUrl url = backendUrl(backendBaseUrl(), QString::fromLatin1(path));
    if (!url.isValid())
        return nullptr;
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kFilmUserAgent));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(timeoutMs);
    attachBearerToken(request, currentSessionToken());
    QNetworkReply* reply = net_->get(request);
    capReplyBody(reply, kTapeReplyCap);
    return reply;
}

QByteArray GameFilmWindow::filmReplyBody(QNetworkReply* reply, const char* what) const
{
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    if (replyTooLarge(*reply))
        logFormat(LogLevel::Warn, "GameFilmWindow: {} of {} refused: {}", what, symbol_.toStdString(), problem.toStdString());
    return body;
}

void GameFilmWindow::onBookEpisodesReply(QNetworkReply* reply, quint64 serial, qint64 from, qint64 to)
{
    reply->deleteLater();
    if (serial != loadSerial_ || !bookLoaded_)
        return;
    const QByteArray body = filmReplyBody(reply, "book episodes");
    if (body.isEmpty())
        return;
    episodesParseToken_ = WorkspaceBuildService::instance().submit([body, serial, from, to]() -> std::shared_ptr<void> {
        return std::make_shared<FilmParsedEpisodes>(FilmParsedEpisodes{serial, filmEpisodesInWindow(body, from, to)});
    });
}

// Both parses come back here and are told apart by token. 0 means nothing is awaited, so it is
// turned away before it can match a field that was cleared.
void GameFilmWindow::onReplyParsed(qulonglong token, const std::shared_ptr<void>& result)
{
    if (token == 0 || !result)
        return;
    if (token == episodesParseToken_) {
        episodesParseToken_ = 0;
        // A shared_ptr<void> carries no type: this cast is right because the token is the one
        // onBookEpisodesReply got for a FilmParsedEpisodes.
        const auto& parsed = *static_cast<const FilmParsedEpisodes*>(result.get());
        if (parsed.serial == loadSerial_ && bookLoaded_)
            seedBookEpisodes(parsed.episodes);
    } else if (token == barsParseToken_) {
        barsParseToken_ = 0;
        auto& parsed = *static_cast<FilmParsedBars*>(result.get());
        if (parsed.serial == barsRequestSerial_)
            applyBars(std::move(parsed.bars));
    }
}

void GameFilmWindow::seedBookEpisodes(const QJsonArray& episodes)
{
    if (!chart_ || episodes.isEmpty())
        return;
    chart_->seedHeatHistory(episodes);
    bookEpisodeCount_ += int(episodes.size());
}

// Gives the ladder prices to show without inventing depth: the levels all have size 0. Setting
// force passes over a loaded book, but not the checks for an unusable price or too small a move.
void GameFilmWindow::showPlaceholderBook(double price, bool force)
{
    if ((bookLoaded_ && !force) || !(price > 0.0) || !std::isfinite(price))
        return;
    // The ladder re-centres only after a move of twelve ticks or more.
    if (syntheticBookCenter_ > 0.0 &&
        std::abs(price - syntheticBookCenter_) < kFilmPlaceholderRecentreTicks * tickSize() - 1e-9)
        return;
    // With a tick of 0.25 the threshold is 3.00; the 1e-9 lets a move of exactly twelve ticks
    // count despite rounding.
    syntheticBookCenter_ = price;
    QJsonArray bids;
    QJsonArray asks;
    // Starts at 1, so the price itself has no level. Around 100.00 with a tick of 0.25 the bids
    // run from 99.75 to 90.00 and the asks from 100.25 to 110.00.
    for (int i = 1; i <= kFilmPlaceholderLevels; ++i) {
        bids.append(QJsonObject{{QStringLiteral("price"), price - i * tickSize()}, {QStringLiteral("size"), 0}});
        asks.append(QJsonObject{{QStringLiteral("price"), price + i * tickSize()}, {QStringLiteral("size"), 0}});
    }
    const QJsonObject message{{QStringLiteral("symbol"), symbol_},
                              {QStringLiteral("bids"), bids},
                              {QStringLiteral("asks"), asks},
                              {QStringLiteral("timestamp"), feed_->positionMs()}};
    ++placeholderBookBuilds_;
    ladder_->ingestDepthBook(symbol_, std::make_shared<const DepthBook>(parseDepthBook(message)), false);
}

} // namespace veltrane
