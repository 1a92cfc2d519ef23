// The bar replay: one-minute bars from chart history, revealed on the film's own clock where no
// tape was recorded.
#include "replay/GameFilmWindow.h"

#include "dom/DomV2Window.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "replay/GameFilmWindowParts.h"
#include "ui/Translate.h"

#include <QJsonDocument>
#include <QLabel>
#include <QNetworkReply>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kFilmChartPath[] = "/api/chart";
constexpr int kFilmBarsTimeoutMs = 15'000;
constexpr char kFilmBarNoTapeTip[] =
    "No ticks were recorded for this window — an imported trade on a symbol the data plane never taped is the usual "
    "reason. The film falls back to replaying the 1-minute BARS from chart history: no prints, no book, no fills.";
constexpr char kFilmBarScrubTip[] = "Scrub the BAR clock. Seeking backward hides the bars past the new position — the "
                                    "reveal clips both ways, exactly as it does on tape.";
constexpr char kFilmPartialBarsTip[] =
    "Chart history runs out before this window does: %1 one-minute bars cover the first %2 of the %3 minutes this film "
    "asked for. The replay ends where the bars end — nothing after that was recorded to replay.";
constexpr char kFilmBarOverlay[] = "NO TAPE FOR THIS WINDOW\nBAR REPLAY — 1-minute bars from chart history\nno "
                                   "prints, no book: this is not the tape\nMY TAPE puts your journaled fills on the bars";
constexpr char kFilmBarSimBanner[] = "●  VIR ADO — BAR REPLAY, NO TAPE  ·  review only: there are no prints to fill "
                                     "against, so order entry is off";
// The bar's start in whole seconds. A missing or absurd time reads as 0. The 9e15 bound keeps the
// cast inside qint64 and leaves room for startBarReplay to multiply by 1000: 9e15 becomes 9e18,
// still under the limit of about 9.22e18.
qint64 filmBarTimeSec(const QJsonObject& bar)
{
    const double t = bar.value(QLatin1String("time")).toDouble();
    return std::isfinite(t) && std::abs(t) < 9e15 ? qint64(t) : 0;
}
// The bars of a chart answer whose minute lies in [fromSec, toSec].
QList<QJsonObject> filmBarsInWindow(const QByteArray& body, qint64 fromSec, qint64 toSec)
{
    QList<QJsonObject> kept;
    for (const QJsonValue& value : QJsonDocument::fromJson(body).object().value(QLatin1String("ohlc")).toArray()) {
        const QJsonObject bar = value.toObject();
        const qint64 t = filmBarTimeSec(bar);
        if (t >= fromSec && t <= toSec)
            kept.append(bar);
    }
    return kept;
}

} // namespace

// Starts the chain that ends on the chart: the reply goes to onBarsReply, its body is parsed
// through WorkspaceBuildService, and onReplyParsed passes the bars to applyBars.
void GameFilmWindow::fetchBars(qint64 fromMs, qint64 toMs)
{
    // Padded by three minutes before and two after, in whole seconds.
    const qint64 fromSec = fromMs / 1000 - 180;
    const qint64 toSec = toMs / 1000 + 120;
    QUrlQuery query;
    // Encoded before it enters the query, so a symbol holding & or # stays one value: A&B travels
    // as A%26B.
    query.addQueryItem(QStringLiteral("symbol"), QString::fromLatin1(QUrl::toPercentEncoding(symbol_)));
    query.addQueryItem(QStringLiteral("resolution"), QStringLiteral("1m"));
    query.addQueryItem(QStringLiteral("from"), QString::number(fromSec));
    query.addQueryItem(QStringLiteral("to"), QString::number(toSec));
    QNetworkReply* reply = getFilmJson(kFilmChartPath, query, kFilmBarsTimeoutMs);
    if (!reply)
        return;
    // Counted once a request is really out, so a refused one leaves an earlier reply still valid.
    const quint64 serial = ++barsRequestSerial_;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, fromSec, toSec, serial] { onBarsReply(reply, fromSec, toSec, serial); });
}

void GameFilmWindow::onBarsReply(QNetworkReply* reply, qint64 fromSec, qint64 toSec, quint64 serial)
{
    reply->deleteLater();
    if (serial != barsRequestSerial_)
        return;
    const QByteArray body = filmReplyBody(reply, "bars");
    if (body.isEmpty())
        return;
    // The lambda holds copies and does not touch the window. The token tells onReplyParsed which
    // parse came back; a later submit overwrites it, so the older result then matches nothing.
    barsParseToken_ = WorkspaceBuildService::instance().submit([body, fromSec, toSec, serial]() -> std::shared_ptr<void> {
        return std::make_shared<FilmParsedBars>(FilmParsedBars{serial, filmBarsInWindow(body, fromSec, toSec)});
    });
}

void GameFilmWindow::applyBars(QList<QJsonObject> bars)
{
    bars_ = std::move(bars);
    if (bars_.isEmpty())
        return;
    // Forgets the revealed minute. Otherwise revealBarsTo could take the same minute for already
    // drawn, and the new bars would not reach the chart.
    barCursor_ = -1;
    qint64 clock = barMode_ ? barClockMs_ : feed_->positionMs();
    if (clock < 1)
        clock = fromMs_;
    revealBarsTo(clock);
    startBarReplay();
}

// Hands the chart a fresh history cut at the minute of tMs. Repeated calls within one minute do
// nothing, so a caller that needs a rebuild there sets barCursor_ to -1 first.
void GameFilmWindow::revealBarsTo(qint64 tMs)
{
    if (bars_.isEmpty() || tMs <= 0)
        return;
    // The start of the minute in seconds: 1,000,090,000 ms / 60,000 = 16,668, times 60 =
    // 1,000,080.
    const qint64 minuteSec = tMs / 60'000 * 60;
    if (minuteSec == barCursor_)
        return;
    barCursor_ = minuteSec;
    QJsonArray ohlc;
    double lastClose = 0.0;
    for (const QJsonObject& bar : std::as_const(bars_)) {
        // A bar is shown once its minute is over, so the one starting at minuteSec stays hidden.
        // Breaking out instead of skipping relies on bars_ being in time order.
        if (filmBarTimeSec(bar) >= minuteSec)
            break;
        ohlc.append(bar);
        lastClose = bar.value(QLatin1String("close")).toDouble();
    }
    if (!barMode_) {
        // The minute in play forms from the tape; bar mode shows only closed bars.
        const double seed = lastPrice_ > 0.0 ? lastPrice_ : lastClose > 0.0 && std::isfinite(lastClose) ? lastClose : 0.0;
        if (seed > 0.0)
            ohlc.append(QJsonObject{{QStringLiteral("time"), minuteSec},
                                    {QStringLiteral("open"), seed},
                                    {QStringLiteral("high"), seed},
                                    {QStringLiteral("low"), seed},
                                    {QStringLiteral("close"), seed},
                                    {QStringLiteral("volume"), 0}});
    }
    if (ohlc.isEmpty())
        return;
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("symbol"), chartSymbolKey()}, {QStringLiteral("ohlc"), ohlc}})
            .toJson(QJsonDocument::Compact);
    SnapshotStore::instance().ingestHistory(chartSymbolKey(), QStringLiteral("1m"), json);
}

qint64 GameFilmWindow::clockMs() const
{
    if (barMode_)
        return barClockMs_;
    return feed_ ? feed_->positionMs() : 0;
}

// barMarks_ holds the closing times in ascending order, so the position of the first mark past the
// clock is the number of bars already closed. With marks 60,000, 120,000 and 180,000 a clock of
// 120,000 gives 2: a mark equal to the clock counts.
int GameFilmWindow::revealedBarCount() const
{
    return int(std::upper_bound(barMarks_.cbegin(), barMarks_.cend(), barClockMs_) - barMarks_.cbegin());
}

// Turns the window over to the bar clock. It acts only while barFallbackPending_ is set and clears
// it, so bars that arrive later go through applyBars without setting the window up again.
void GameFilmWindow::startBarReplay()
{
    if (!barFallbackPending_ || barMode_ || bars_.isEmpty() || fromMs_ >= toMs_)
        return;
    QList<qint64> marks;
    for (const QJsonObject& bar : std::as_const(bars_)) {
        // A mark is when a bar closes, one minute after it starts. Padding bars outside the window
        // get no mark, though revealBarsTo still shows the earlier ones.
        const qint64 startMs = filmBarTimeSec(bar) * 1000;
        if (startMs >= fromMs_ && startMs <= toMs_)
            marks.append(startMs + 60'000);
    }
    if (marks.isEmpty())
        return;
    std::sort(marks.begin(), marks.end());
    barMarks_ = marks;
    barMode_ = true;
    barFallbackPending_ = false;
    if (!barTimer_) {
        barTimer_ = new QTimer(this);
        connect(barTimer_, &QTimer::timeout, this, &GameFilmWindow::onBarStep);
    }

    stateLabel->setText(translate(QStringLiteral("BAR REPLAY — NO TAPE")));
    stateLabel->setStyleSheet(QString::fromLatin1(kFilmStateStyle).arg(QLatin1String(kFilmOrange)));
    noTapeBadge->setToolTip(translate(QString::fromUtf8(kFilmBarNoTapeTip)));
    playButton->setEnabled(true);
    playButton->setText(translate(QStringLiteral("▶ PLAY")));
    // The slider counts milliseconds from fromMs_ in an int, hence the cap at about 24.8 days.
    const qint64 span = std::clamp<qint64>(barMarks_.last() - fromMs_, 0, std::numeric_limits<int>::max());
    scrubSlider->setEnabled(true);
    scrubSlider->setRange(0, int(span));
    scrubSlider->setValue(0);
    scrubSlider->setToolTip(translate(QString::fromUtf8(kFilmBarScrubTip)));

    // Partial means at least one whole minute lacks a bar at the end. In a ten-minute window from
    // 0 to 600,000 with a last mark of 540,000, 540,000 + 60,000 <= 600,000 holds, and the tip
    // speaks of the first 9 of 10 minutes.
    const bool partial = barMarks_.last() + 60'000 <= toMs_;
    if (partial) {
        partialBadge->setText(translate(QStringLiteral("PARTIAL BARS")));
        partialBadge->setToolTip(translate(QString::fromUtf8(kFilmPartialBarsTip))
                                     .arg(QString::number(barMarks_.size()), QString::number(span / 60'000),
                                          QString::number((toMs_ - fromMs_) / 60'000)));
    }
    setTapeBadges(partial, true);
    ladder_->hide();
    bookModeLabel->hide();
    noTapeOverlay->setText(translate(QString::fromUtf8(kFilmBarOverlay)));
    noTapeOverlay->show();

    if (mode_ == 1) {
        ladder_->setZorevavEnabled(false);
        for (QWidget* control : {static_cast<QWidget*>(qtySpin), static_cast<QWidget*>(buyMktButton),
                                 static_cast<QWidget*>(sellMktButton), static_cast<QWidget*>(flattenButton)})
            if (control)
                control->setEnabled(false);
        simBanner->setText(translate(QString::fromUtf8(kFilmBarSimBanner)));
    }
    // Nothing shows before the clock moves.
    barCursor_ = -1;
    seekBarClock(fromMs_);
}

void GameFilmWindow::restartBarTimer()
{
    if (!barTimer_)
        return;
    const double speed = feed_ ? std::max(0.25, feed_->speed()) : 1.0;
    // One bar a second at 1x: 4,000 ms at 0.25x, 100 ms at 10x, and not under 30 ms however fast.
    // This sets the interval and does not start a stopped timer.
    barTimer_->setInterval(std::max(30, int(1000.0 / speed)));
}

void GameFilmWindow::onBarStep()
{
    // The count of closed bars is also the index of the next mark. After 2 bars the clock jumps to
    // mark 2, the third, so minutes missing from the history take no time.
    const int n = revealedBarCount();
    if (n < barMarks_.size()) {
        seekBarClock(barMarks_.at(n));
        return;
    }
    barTimer_->stop();
    playButton->setText(translate(QStringLiteral("▶ PLAY")));
    stateLabel->setText(translate(QStringLiteral("BAR REPLAY · FINISHED")));
}

void GameFilmWindow::setBarsPlaying(bool play)
{
    if (!barMode_ || !barTimer_)
        return;
    if (!play) {
        barTimer_->stop();
        playButton->setText(translate(QStringLiteral("▶ PLAY")));
        stateLabel->setText(translate(QStringLiteral("BAR REPLAY · PAUSED")));
        return;
    }
    if (revealedBarCount() >= barMarks_.size())
        seekBarClock(fromMs_);
    restartBarTimer();
    barTimer_->start();
    playButton->setText(translate(QStringLiteral("PAUSE")));
    stateLabel->setText(translate(QStringLiteral("BAR REPLAY · PLAYING")));
}

// Playing steps, replay start and restart move the bar clock through here, which keeps chart,
// marks, slider and label on one time.
void GameFilmWindow::seekBarClock(qint64 tMs)
{
    if (!barMode_ || barMarks_.isEmpty())
        return;
    // std::clamp needs its low bound not above the high one; the inner max ensures it.
    const qint64 t = std::clamp(tMs, fromMs_, std::max(fromMs_, barMarks_.last()));
    // Backward rebuilds the chart without the later bars.
    if (t < barClockMs_)
        barCursor_ = -1;
    barClockMs_ = t;
    revealBarsTo(t);
    revealMarksTo(t);
    if (!scrubbing_)
        scrubSlider->setValue(int(std::clamp<qint64>(t - fromMs_, 0, scrubSlider->maximum())));
    refreshClockLabel(t);
}

} // namespace veltrane
