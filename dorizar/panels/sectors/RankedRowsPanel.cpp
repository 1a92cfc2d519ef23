#include "panels/sectors/RankedRowsPanel.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonDocument>
#include <QPainter>
#include <QTimer>

namespace veltrane {
namespace {

constexpr char kConnecting[] = "Connecting…";

} // namespace

RankedRowsPanel::RankedRowsPanel(const RankedRowsSpec& spec, EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), status_(QString::fromUtf8(kConnecting)), spec_(spec), engine_(engine)
{
    setMinimumSize(spec_.minimumSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &RankedRowsPanel::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &RankedRowsPanel::onFetchFailed);
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, &RankedRowsPanel::refresh);
    refreshTimer_->start(spec_.refreshMs);
    refresh();
}

void RankedRowsPanel::refresh()
{
    if (!spec_.fetchOnlyWhileShown || isVisible())
        fetcher_->fetch(QString::fromLatin1(spec_.path), spec_.timeoutMs);
}

void RankedRowsPanel::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    if (spec_.fetchOnlyWhileShown)
        refresh();
}

void RankedRowsPanel::onFetched(const QByteArray& body)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(body);
    if (!parsed.isObject()) {
        onFetchFailed(QStringLiteral("bad json"));
        return;
    }
    status_.answered(takeAnswer(parsed.object()), dense::nowMs());
    repaintContent();
}

void RankedRowsPanel::onFetchFailed(const QString& reason)
{
    status_.failed(holdsRows(), reason);
    repaintContent();
}

int RankedRowsPanel::paintTableFrame(QPainter& painter, const QRect& rect, const char* title,
                                     const char* unavailable, const char* awaiting)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, uiPalette().appBackground);
    const auto header = status_.header(holdsRows(), true, dense::nowMs());
    const int top = dense::drawPanelHeader(painter, rect.width(), QString::fromUtf8(title), header.text, header.color);
    if (holdsRows())
        return top;
    const QString notice = status_.text.startsWith(QLatin1String("OFFLINE"))
                               ? translate(QString::fromUtf8(unavailable)).arg(status_.text.mid(10))
                               : QString::fromUtf8(awaiting);
    dense::drawEmptyState(painter, QRect(QPoint(16, top), QPoint(rect.width() - 16, rect.height())), notice);
    return -1;
}

void RankedRowsPanel::repaintContent()
{
    dirty = true;
    update();
}

} // namespace veltrane
