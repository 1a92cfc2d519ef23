#include "panels/news/IpoPipelineWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace veltrane {
namespace {

constexpr char kIpoPipelinePath[] = "/api/panels/ipo-pipeline";

} // namespace

QColor ipoKindColor(const QString& kind)
{
    const UiPalette& palette = uiPalette();
    if (kind == QLatin1String("ipo") || kind == QLatin1String("spinoff"))
        return palette.positive;
    if (kind == QLatin1String("ma"))
        return palette.accent;
    if (kind == QLatin1String("withdrawn"))
        return palette.negative;
    return palette.textMuted;
}

QString ipoDateLabel(const QString& text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? localizedDate(date, QStringLiteral("MMM d")) : text;
}

IpoPipelineWindow::IpoPipelineWindow(EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), engine_(engine), statusText_(QString::fromUtf8(kFeedConnecting))
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);

    wireFeedPolling(this, fetcher_, refetchTimer_, kRefetchIntervalMs);
    refresh();
}

IpoPipelineWindow::~IpoPipelineWindow() = default;

void IpoPipelineWindow::refresh()
{
    fetcher_->fetch(QString::fromLatin1(kIpoPipelinePath), kFeedTransferTimeoutMs);
}

void IpoPipelineWindow::onFetched(const QByteArray& body)
{
    const std::optional<QJsonArray> elements = feedReplyArray(body, "rows");
    if (!elements) {
        onFetchFailed(QString::fromLatin1(kFeedBadJson));
        return;
    }
    std::vector<IpoPipelineRow> rows;
    for (const QJsonValue& element : *elements) {
        const QJsonObject item = element.toObject();
        IpoPipelineRow row{item.value(QLatin1String("date")).toString(), item.value(QLatin1String("ticker")).toString(),
                           item.value(QLatin1String("company")).toString(), item.value(QLatin1String("event")).toString(),
                           item.value(QLatin1String("kind")).toString()};
        if (!row.company.isEmpty())
            rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    statusText_ = rows_.empty() ? QStringLiteral("NO DATA") : QString::fromLatin1(kFeedLive);
    markContentDirty();
}

void IpoPipelineWindow::onFetchFailed(const QString& reason)
{
    panelFetchFailed(*this, statusText_, !rows_.empty(), reason);
}

void IpoPipelineWindow::mousePressEvent(QMouseEvent* event)
{
    if (const RowHit* hit = rowHitAt(rowHits_, event->position().toPoint()); hit && !hit->key.isEmpty())
        emit symbolActivated(hit->key);
}

void IpoPipelineWindow::paintContent(QPainter& painter, const QRect& rect)
{
    rowHits_.clear();
    const int w = rect.width();
    const std::vector<FeedColumn> columns{
        {QStringLiteral("Date"), 10, 48, false},
        {QStringLiteral("Ticker"), 62, 56, false},
        {QStringLiteral("Event"), 122, 88, false},
        {QStringLiteral("Company"), 214, w - 228, false},
    };
    if (!drawFeedTableFrame(painter, rect, QStringLiteral("IPO / M&A PIPELINE"), statusText_, !rows_.empty(),
                            QStringLiteral("No filings in window"), columns))
        return;
    std::vector<FeedKindRow> drawn;
    drawn.reserve(rows_.size());
    for (const IpoPipelineRow& row : rows_)
        drawn.push_back({ipoDateLabel(row.date), row.ticker, row.event, ipoKindColor(row.kind), row.company});
    drawFeedKindRows(painter, rect, {10, 48, 62, 56, 122, 88, 214, 228}, drawn, rowHits_);
}

} // namespace veltrane
