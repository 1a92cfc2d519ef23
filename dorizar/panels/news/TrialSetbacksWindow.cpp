#include "panels/news/TrialSetbacksWindow.h"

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
namespace {

constexpr char kTrialSetbacksPath[] = "/api/panels/trial-setbacks";

} // namespace

bool isMidLatePhase(const QString& phase)
{
    return phase.contains(QLatin1String("P2")) || phase.contains(QLatin1String("P3")) ||
           phase.contains(QLatin1String("P4"));
}

QString trialDateText(const QString& date)
{
    return date.size() < 10 ? date : date.right(5);
}

TrialSetbacksWindow::TrialSetbacksWindow(EngineHandle* engine, QWidget* parent) : PerfPanel(parent), engine_(engine)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);

    wireFeedPolling(this, fetcher_, refetchTimer_, kRefetchIntervalMs);
    refresh();
}

TrialSetbacksWindow::~TrialSetbacksWindow() = default;

void TrialSetbacksWindow::refresh()
{
    fetcher_->fetch(QString::fromLatin1(kTrialSetbacksPath), kFeedTransferTimeoutMs);
}

void TrialSetbacksWindow::onFetched(const QByteArray& body)
{
    const std::optional<QJsonObject> reply = denseTapeReply(body);
    if (!reply) {
        onFetchFailed(QString::fromLatin1(kFeedBadJson));
        return;
    }
    rows_.clear();
    for (const QJsonValue& element : reply->value(QLatin1String("rows")).toArray()) {
        const QJsonObject item = element.toObject();
        TrialSetbackRow row{item.value(QLatin1String("date")).toString(), item.value(QLatin1String("phase")).toString(),
                            item.value(QLatin1String("status")).toString(),
                            item.value(QLatin1String("sponsor")).toString(), item.value(QLatin1String("title")).toString()};
        if (!row.sponsor.isEmpty() || !row.title.isEmpty())
            rows_.push_back(std::move(row));
    }
    haltedCount_ = reply->value(QLatin1String("count")).toInt(0);
    midLateCount_ = reply->value(QLatin1String("phase_late")).toInt(0);
    state_.answered(!rows_.empty(), QDateTime::currentMSecsSinceEpoch());
    markContentDirty();
}

void TrialSetbacksWindow::onFetchFailed(const QString& reason)
{
    state_.failed(reason);
    markContentDirty();
}

void TrialSetbacksWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(rect, palette.appBackground);
    const dense::ColoredText status = state_.headerStatus(QDateTime::currentMSecsSinceEpoch());
    const int headerBottom = dense::drawPanelHeader(painter, w, QStringLiteral("TRIAL SETBACKS"), status.text, status.color);
    if (!state_.hasData) {
        const QString text = state_.status == QLatin1String("OFFLINE")
                                 ? translate(QStringLiteral("Couldn't reach the clinical-trials feed"))
                                 : translate(QStringLiteral("Awaiting trial-status data…"));
        dense::drawEmptyState(painter, QRect(16, headerBottom, w - 32, h - headerBottom), text);
        return;
    }

    const int contentWidth = w - 20;
    TapeHeadline headline;
    headline.hero = QString::number(haltedCount_);
    headline.heroColor = palette.negative;
    headline.label = translate(QStringLiteral("TRIALS HALTED"));
    headline.labelPoints = 10;
    headline.labelTop = 20;
    headline.labelWidth = 160;
    headline.subtitle =
        translate(QStringLiteral("terminated / suspended · last 30 days · %1 mid/late-phase")).arg(midLateCount_);
    headline.section = QStringLiteral("RECENT SETBACKS");
    int top = drawTapeHeadline(painter, headerBottom, w, headline);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    for (int i = 0; i < int(rows_.size()) && top <= h - 33; ++i, top += 16) {
        const TrialSetbackRow& row = rows_[size_t(i)];
        dense::paintRowBackground(painter, QRect(10, top, contentWidth, 16), i, 0, 0);
        painter.setFont(dense::painterFont(painter, 7.5, 400));
        painter.setPen(palette.textDim);
        painter.drawText(QRect(12, top, 42, 16), left, trialDateText(row.date));

        const bool late = isMidLatePhase(row.phase);
        painter.setFont(dense::painterFont(painter, 8, 700));
        painter.setPen(late ? palette.textPrimary : palette.textDim);
        painter.drawText(QRect(52, top, 38, 16), left, row.phase);

        const bool terminated = row.status == QLatin1String("TERMINATED");
        painter.setFont(dense::painterFont(painter, 7, 700));
        painter.setPen(terminated ? palette.negative : palette.accent);
        painter.drawText(QRect(90, top, 64, 16), left,
                         translate(terminated ? QStringLiteral("TERMINATED") : QStringLiteral("SUSPENDED")));

        painter.setFont(dense::painterFont(painter, 8, 400));
        painter.setPen(palette.textPrimary);
        painter.drawText(QRect(154, top, contentWidth - 148, 16), left,
                         painter.fontMetrics().elidedText(row.sponsor, Qt::ElideRight, contentWidth - 150));
    }
    dense::drawLegendFooter(painter, rect,
                            QStringLiteral("halted trials = bearish drug catalyst · red = terminated / amber = suspended"),
                            {{QStringLiteral("terminated"), palette.negative}, {QStringLiteral("suspended"), palette.accent}});
}

} // namespace veltrane
