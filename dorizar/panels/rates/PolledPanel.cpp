#include "panels/rates/PolledPanel.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "panels/rates/RatesCards.h"

#include <QJsonObject>
#include <QTimer>

#include <utility>

namespace veltrane {

PolledPanel::PolledPanel(EngineHandle* engine, const Poll& poll, QWidget* parent)
    : PerfPanel(parent), frame_(poll.generation), engine_(engine), poll_(poll)
{
    wireRatesPanel(this, fetcher_, refreshTimer_, poll_.refreshIntervalMs);
    refresh();
}

void PolledPanel::refresh()
{
    if (!poll_.onlyWhileVisible || isVisible())
        fetcher_->fetch(poll_.path, kRatesFetchTimeoutMs);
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
    markContentDirty();
}

void PolledPanel::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    if (poll_.onlyWhileVisible)
        refresh();
}

} // namespace veltrane
