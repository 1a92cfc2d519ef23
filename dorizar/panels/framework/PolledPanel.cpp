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
    connect(fetcher_, &PanelDataFetcher::fetched, this, &PolledPanel::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &PolledPanel::onFetchFailed);
    if (poll_.refreshIntervalMs > 0) {
        refreshTimer_ = new QTimer(this);
        connect(refreshTimer_, &QTimer::timeout, this, [this] {
            if (pollsWhileHidden() || isVisible())
                refresh();
        });
        refreshTimer_->start(poll_.refreshIntervalMs);
    }
    refresh();
}

void PolledPanel::refresh()
{
    if (poll_.onlyWhileVisible && !isVisible())
        return;
    const QString path = requestPath();
    if (!path.isEmpty())
        fetcher_->fetch(path, poll_.timeoutMs);
}

void PolledPanel::onFetched(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = readPanelAnswer(body, poll_.generation);
    if (!answer)
        return onFetchFailed(QString::fromUtf8(kFrameBadJson));
    refusal_.clear();
    const bool holdsData = readAnswer(*answer);
    if (!refusal_.isEmpty())
        return onFetchFailed(std::exchange(refusal_, QString()));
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
    if (!pollsWhileHidden()) {
        if (refreshTimer_)
            refreshTimer_->start();
        refresh();
    } else if (poll_.onlyWhileVisible) {
        refresh();
    }
}

} // namespace veltrane
