#include "panels/news/CorpActionsFeedWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace veltrane {
namespace {

constexpr char kCorpActionsPath[] = "/api/panels/corp-actions-feed";

} // namespace

QColor corpActionKindColor(const QString& kind)
{
    const UiPalette& palette = uiPalette();
    if (kind == QLatin1String("revsplit"))
        return palette.negative;
    if (kind == QLatin1String("fwdsplit") || kind == QLatin1String("dist"))
        return palette.positive;
    if (kind == QLatin1String("cusip") || kind == QLatin1String("mna"))
        return palette.accent;
    return palette.textMuted;
}

CorpActionsFeedWindow::CorpActionsFeedWindow(EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), engine_(engine), statusText_(QString::fromUtf8(kFeedConnecting))
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);

    wireFeedPolling(this, fetcher_, refetchTimer_, kRefetchIntervalMs);
    refresh();
}

CorpActionsFeedWindow::~CorpActionsFeedWindow() = default;

void CorpActionsFeedWindow::refresh()
{
    if (isVisible())
        fetcher_->fetch(QString::fromLatin1(kCorpActionsPath), kFeedTransferTimeoutMs);
}

void CorpActionsFeedWindow::onFetched(const QByteArray& body)
{
    const std::optional<QJsonArray> elements = feedReplyArray(body, "rows");
    if (!elements) {
        onFetchFailed(QString::fromLatin1(kFeedBadJson));
        return;
    }
    std::vector<CorpActionRow> rows;
    for (const QJsonValue& element : *elements) {
        const QJsonObject item = element.toObject();
        CorpActionRow row{item.value(QLatin1String("time")).toString(), item.value(QLatin1String("symbol")).toString(),
                          item.value(QLatin1String("company")).toString(), item.value(QLatin1String("action")).toString(),
                          item.value(QLatin1String("kind")).toString()};
        if (!row.action.isEmpty() || !row.company.isEmpty())
            rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    statusText_ = rows_.empty() ? QStringLiteral("NONE") : QString::fromLatin1(kFeedLive);
    markContentDirty();
}

void CorpActionsFeedWindow::onFetchFailed(const QString& reason)
{
    panelFetchFailed(*this, statusText_, !rows_.empty(), reason);
}

void CorpActionsFeedWindow::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    refresh();
}

void CorpActionsFeedWindow::mousePressEvent(QMouseEvent* event)
{
    if (const RowHit* hit = rowHitAt(rowHits_, event->position().toPoint()); hit && !hit->key.isEmpty())
        emit symbolActivated(hit->key);
}

void CorpActionsFeedWindow::paintContent(QPainter& painter, const QRect& rect)
{
    rowHits_.clear();
    const int w = rect.width();
    const std::vector<FeedColumn> columns{
        {QStringLiteral("Time"), 10, 42, false},
        {QStringLiteral("Symbol"), 56, 60, false},
        {QStringLiteral("Action"), 120, 74, false},
        {QStringLiteral("Company"), 198, w - 212, false},
    };
    if (!drawFeedTableFrame(painter, rect, QStringLiteral("CORPORATE ACTIONS"), statusText_, !rows_.empty(),
                            QStringLiteral("No corporate actions today"), columns))
        return;
    std::vector<FeedKindRow> drawn;
    drawn.reserve(rows_.size());
    for (const CorpActionRow& row : rows_)
        drawn.push_back({feedDashIfEmpty(row.time), row.symbol, row.action, corpActionKindColor(row.kind), row.company});
    drawFeedKindRows(painter, rect, {10, 42, 56, 60, 120, 74, 198, 212}, drawn, rowHits_);
}

} // namespace veltrane
