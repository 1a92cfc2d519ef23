/*
 * Drives one polled list from its spec: the constructor hands route, interval and hidden behaviour
 * to PolledPanel, readAnswer refills the rows, and afterAnswer or afterFailure adjusts the status.
 * Presses are resolved against rowHits_, so they match what painting recorded there.
 */
#include "panels/news/FeedListPanel.h"

#include <QMouseEvent>

namespace veltrane {

// The spec is copied but its texts are bare pointers, so they must outlive the panel.
// WA_OpaquePaintEvent stops Qt from clearing the background, so paintContent has to cover its
// whole area.
FeedListPanel::FeedListPanel(const FeedListSpec& spec, EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {QString::fromLatin1(spec.path), spec.refetchIntervalMs, PanelGeneration::First,
                   FailureWording::EmDash,
                   spec.fetchOnlyWhileShown ? Hidden::Waits : Hidden::Polls, kFeedTransferTimeoutMs},
                  parent),
      spec_(spec)
{
    setMinimumSize(spec_.minimumSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (spec_.press != FeedRowPress::PassesOn)
        setCursor(Qt::PointingHandCursor);
}

// A missing array reads as empty and clears the rows.
bool FeedListPanel::readAnswer(const QJsonObject& answer)
{
    takeRows(answer.value(QLatin1String(spec_.arrayMember)).toArray());
    takeAnswerFields(answer);
    return holdsRows();
}

void FeedListPanel::afterAnswer()
{
    if (!frame_.hasData)
        frame_.status = QString::fromLatin1(spec_.emptyStatus);
    // Called last, so an override sees the final status.
    answerTaken();
}

void FeedListPanel::afterFailure(const QString& reason)
{
    if (!spec_.retryingLogName)
        return;
    qWarning("%s fetch failed: %s", spec_.retryingLogName, reason.toLocal8Bit().constData());
    frame_.status = frame_.hasData ? QStringLiteral("STALE — RETRYING") : QStringLiteral("OFFLINE — RETRYING");
}

void FeedListPanel::mousePressEvent(QMouseEvent* event)
{
    if (spec_.press == FeedRowPress::PassesOn) {
        PerfPanel::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    if (spec_.press == FeedRowPress::OpensLink) {
        openRowHitLink(rowHits_, point);
        return;
    }
    if (const RowHit* hit = rowHitAt(rowHits_, point); hit && !hit->key.isEmpty())
        emit symbolActivated(hit->key);
}

} // namespace veltrane
