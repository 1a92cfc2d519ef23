#include "panels/news/FeedListPanel.h"

#include "marketdata/PanelDataFetcher.h"

#include <QJsonDocument>
#include <QMouseEvent>
#include <QTimer>

namespace veltrane {

FeedListPanel::FeedListPanel(const FeedListSpec& spec, EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), statusText_(QString::fromUtf8(kFeedConnecting)), spec_(spec), engine_(engine)
{
    setMinimumSize(spec_.minimumSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (spec_.press != FeedRowPress::PassesOn)
        setCursor(Qt::PointingHandCursor);

    wireFeedPolling(this, fetcher_, refetchTimer_, spec_.refetchIntervalMs);
    refresh();
}

void FeedListPanel::refresh()
{
    if (!spec_.fetchOnlyWhileShown || isVisible())
        fetcher_->fetch(QString::fromLatin1(spec_.path), kFeedTransferTimeoutMs);
}

void FeedListPanel::onFetched(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        onFetchFailed(QString::fromLatin1(kFeedBadJson));
        return;
    }
    const QJsonObject answer = document.object();
    takeRows(answer.value(QLatin1String(spec_.arrayMember)).toArray());
    takeAnswerFields(answer);
    statusText_ = holdsRows() ? QString::fromLatin1(kFeedLive) : QString::fromLatin1(spec_.emptyStatus);
    answerTaken();
    markContentDirty();
}

void FeedListPanel::onFetchFailed(const QString& reason)
{
    fetchFailed(reason);
    if (!spec_.retryingLogName) {
        panelFetchFailed(*this, statusText_, holdsRows(), reason);
        return;
    }
    qWarning("%s fetch failed: %s", spec_.retryingLogName, reason.toLocal8Bit().constData());
    statusText_ = holdsRows() ? QStringLiteral("STALE — RETRYING") : QStringLiteral("OFFLINE — RETRYING");
    markContentDirty();
}

void FeedListPanel::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    if (spec_.fetchOnlyWhileShown)
        refresh();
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
