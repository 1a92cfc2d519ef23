#include "panels/rates/CreditTablePanel.h"

#include "marketdata/PanelDataFetcher.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QTimer>

namespace veltrane {

CreditTablePanel::CreditTablePanel(const CreditTableRoute& route, EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), route_(route), engine_(engine)
{
    setMinimumSize(380, 300);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    wireRatesPanel(this, fetcher_, refreshTimer_, route_.refreshIntervalMs);
    refresh();
}

void CreditTablePanel::refresh()
{
    fetcher_->fetch(QString::fromLatin1(route_.path), kRatesFetchTimeoutMs);
}

void CreditTablePanel::onFetched(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = readPanelAnswer(body, PanelGeneration::Second);
    if (!answer)
        return onFetchFailed(QString::fromUtf8(kFrameBadJson));
    live_ = takeRows(*answer);
    frame_.accept(live_, QDateTime::currentMSecsSinceEpoch());
    markContentDirty();
}

void CreditTablePanel::onFetchFailed(const QString& reason)
{
    frame_.fail(FailureWording::Bare, reason);
    markContentDirty();
}

void CreditTablePanel::mouseMoveEvent(QMouseEvent* event)
{
    if (hover_.move(event->position().toPoint(), static_cast<int>(spark_.size())))
        markContentDirty();
}

void CreditTablePanel::leaveEvent(QEvent* /*event*/)
{
    if (hover_.leave())
        markContentDirty();
}

} // namespace veltrane
