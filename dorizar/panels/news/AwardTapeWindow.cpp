#include "panels/news/AwardTapeWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "panels/news/FeedTable.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPainter>
#include <QTimer>

namespace veltrane {

AwardTapeWindow::AwardTapeWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle,
                                 QWidget* parent)
    : PerfPanel(parent), engine_(engine), endpoint_(endpoint), bigTitle_(bigTitle)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);

    wireFeedPolling(this, fetcher_, refetchTimer_, kRefetchIntervalMs);
    refresh();
}

AwardTapeWindow::~AwardTapeWindow() = default;

void AwardTapeWindow::refresh()
{
    fetcher_->fetch(endpoint_, kFeedTransferTimeoutMs);
}

void AwardTapeWindow::onFetched(const QByteArray& body)
{
    const std::optional<QJsonObject> reply = denseTapeReply(body);
    if (!reply) {
        onFetchFailed(QString::fromLatin1(kFeedBadJson));
        return;
    }
    rows_.clear();
    for (const QJsonValue& element : reply->value(QLatin1String("rows")).toArray()) {
        const QJsonObject item = element.toObject();
        AwardRow row{item.value(QLatin1String("recipient")).toString(), item.value(QLatin1String("agency")).toString(),
                     item.value(QLatin1String("amount_str")).toString()};
        if (!row.recipient.isEmpty())
            rows_.push_back(std::move(row));
    }
    heroText_ = reply->value(QLatin1String("hero_str")).toString();
    heroLabel_ = reply->value(QLatin1String("hero_label")).toString();
    subtitle_ = reply->value(QLatin1String("sub")).toString();
    footer_ = reply->value(QLatin1String("footer")).toString();
    state_.answered(!rows_.empty(), QDateTime::currentMSecsSinceEpoch());
    markContentDirty();
}

void AwardTapeWindow::onFetchFailed(const QString& reason)
{
    state_.failed(reason);
    markContentDirty();
}

void AwardTapeWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(rect, palette.appBackground);
    const dense::ColoredText status = state_.headerStatus(QDateTime::currentMSecsSinceEpoch());
    const int headerBottom = dense::drawPanelHeader(painter, w, bigTitle_, status.text, status.color);
    if (!state_.hasData) {
        QString text = translate(QStringLiteral("Awaiting awards…"));
        if (state_.status == QLatin1String("OFFLINE"))
            text = translate(QStringLiteral("Couldn't reach the awards feed"));
        else if (!subtitle_.isEmpty())
            text = subtitle_;
        dense::drawEmptyState(painter, QRect(16, headerBottom, w - 32, h - headerBottom), text);
        return;
    }

    const int contentWidth = w - 20;
    TapeHeadline headline;
    headline.hero = heroText_;
    headline.heroColor = palette.textPrimary;
    headline.label = heroLabel_;
    headline.labelPoints = 11;
    headline.labelTop = 19;
    headline.subtitle = subtitle_;
    headline.section = QStringLiteral("LARGEST AWARDS");
    int top = drawTapeHeadline(painter, headerBottom, w, headline);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    for (int i = 0; i < int(rows_.size()) && top <= h - 34; ++i, top += 17) {
        const AwardRow& row = rows_[size_t(i)];
        dense::paintRowBackground(painter, QRect(10, top, contentWidth, 17), i, 0, 0);
        painter.setFont(dense::painterFont(painter, 8, 400));
        painter.setPen(palette.textPrimary);
        painter.drawText(QRect(14, top, contentWidth - 140, 17), left,
                         painter.fontMetrics().elidedText(row.recipient, Qt::ElideRight, contentWidth - 142));
        painter.setFont(dense::painterFont(painter, 7.5, 400));
        painter.setPen(palette.textMuted);
        painter.drawText(QRect(contentWidth - 124, top, 74, 17), left,
                         painter.fontMetrics().elidedText(row.agency, Qt::ElideRight, 72));
        painter.setFont(dense::painterFont(painter, 8, 700));
        painter.setPen(palette.positive);
        painter.drawText(QRect(contentWidth - 46, top, 56, 17), Qt::AlignRight | Qt::AlignVCenter, row.amountText);
    }
    dense::drawLegendFooter(painter, rect, footer_, {});
}

} // namespace veltrane
