/*
 * Polls one backend route and feeds the replies into the panel's frame status. refresh sends the
 * route that requestPath gives and remembers it in sentPath_; a reply from the fetcher is let
 * through only while that route is still the one wanted. onFetched then reads the body and ends in
 * one of three ways: accepted, turned into a failure, or dropped. The refusal_ and dropped_ marks
 * left by the reading code decide which.
 */
#include "panels/framework/PolledPanel.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"

#include <QJsonObject>
#include <QTimer>

#include <utility>

namespace veltrane {

PolledPanel::PolledPanel(EngineHandle* engine, const Poll& poll, QWidget* parent)
    : PerfPanel(parent), frame_(poll.generation), engine_(engine), poll_(poll)
{
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, [this](const QByteArray& body) {
        if (answersRouteAskedNow())
            onFetched(body);
    });
    connect(fetcher_, &PanelDataFetcher::failed, this, [this](const QString& reason) {
        if (answersRouteAskedNow())
            onFetchFailed(reason);
    });
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(poll_.refreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] {
        if (poll_.hidden == Hidden::Polls || isVisible())
            refresh();
    });
    if (poll_.refreshIntervalMs > 0)
        refreshTimer_->start();
    // A panel set to Waits sends nothing here, since a widget is not yet visible while it is
    // constructed; its first request comes from showEvent.
    refresh();
}

void PolledPanel::refresh()
{
    if (poll_.hidden == Hidden::Waits && !isVisible())
        return;
    const QString path = requestPath();
    if (!path.isEmpty()) {
        sentPath_ = path;
        fetcher_->fetch(path, poll_.timeoutMs);
    }
    afterAsking(path);
}

// The fetcher keeps only its newest request, so what it hears back answers sentPath_.
bool PolledPanel::answersRouteAskedNow() const
{
    const QString now = requestPath();
    return !now.isEmpty() && now == sentPath_ && replyIsCurrent();
}

bool PolledPanel::readRawAnswer(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = readPanelAnswer(body, poll_.generation);
    if (!answer)
        return refuseAnswer(QString::fromUtf8(kFrameBadJson));
    return readAnswer(*answer);
}

void PolledPanel::onFetched(const QByteArray& body)
{
    // A refusal left behind by an earlier reply must not fail this one.
    refusal_.reset();
    const bool holdsData = readRawAnswer(body);
    // Read and cleared in one step, so one dropped reply does not silence the next. A drop also
    // wins over a refusal made during the same reading.
    if (std::exchange(dropped_, false))
        return;
    if (refusal_)
        return onFetchFailed(*std::exchange(refusal_, std::nullopt));
    frame_.accept(holdsData, depthClockMs());
    afterAnswer();
    markContentDirty();
}

void PolledPanel::onFetchFailed(const QString& reason)
{
    frame_.fail(poll_.wording, reason);
    afterFailure(reason);
    markContentDirty();
}

void PolledPanel::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    if (poll_.hidden == Hidden::Polls)
        return;
    // Starting a running timer restarts its interval, so the next poll comes a full interval after
    // the request below.
    if (poll_.hidden == Hidden::AsksOnceThenWaits && poll_.refreshIntervalMs > 0)
        refreshTimer_->start();
    refresh();
}

} // namespace veltrane
