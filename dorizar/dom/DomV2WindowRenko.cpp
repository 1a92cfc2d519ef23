// The footprint column's renko bricks wired to the ladder: the brick size setting, the
// backend's answer fetched every ten seconds, and the prints the bricks continue from.
#include "dom/DomV2Window.h"

#include "marketdata/PanelDataFetcher.h"
#include "services/SettingsBehind.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

namespace veltrane {

namespace {

constexpr int kRenkoRefreshMs = 10'000;
constexpr int kRenkoTimeoutMs = 15'000;
constexpr double kRenkoFallbackTick = 0.25;
const QString kRenkoBrickKeyPrefix = QStringLiteral("dom/fp_brick/");

} // namespace

double DomV2Window::setFootprintBrick(double points)
{
    const double previous = settings_.fpBrick;
    const double brick = points == 1 || points == 2 || points == 4 ? points : 0;
    if (brick == settings_.fpBrick)
        return previous;
    settings_.fpBrick = brick;
    writeSettingBehind(kRenkoBrickKeyPrefix + identity_.symbol, brick);
    renko_.clear(brick > 0 ? QStringLiteral("loading") : QString());
    prints_.clearRenkoPrints();
    if (brick > 0 && !modes_.screenshot) {
        if (!renkoTimer_) {
            renkoTimer_ = new QTimer(this);
            connect(renkoTimer_, &QTimer::timeout, this, &DomV2Window::fetchRenkoBricks);
        }
        renkoTimer_->start(kRenkoRefreshMs);
        fetchRenkoBricks();
    } else if (renkoTimer_) {
        renkoTimer_->stop();
    }
    frames_.repaintSoon = true;
    update();
    return previous;
}

bool DomV2Window::renkoRefreshRunning() const
{
    return renkoTimer_ && renkoTimer_->isActive();
}

void DomV2Window::fetchRenkoBricks()
{
    if (settings_.fpBrick <= 0 || modes_.screenshot || identity_.symbol.isEmpty() || !isVisible())
        return;
    if (!renkoFetcher_) {
        renkoFetcher_ = new PanelDataFetcher(this);
        connect(renkoFetcher_, &PanelDataFetcher::fetched, this, &DomV2Window::onRenkoFetched);
        connect(renkoFetcher_, &PanelDataFetcher::failed, this, &DomV2Window::onRenkoFailed);
    }
    renkoFetcher_->fetch(QStringLiteral("/api/chart?symbol=%1&bar=renko&brick=%2&days=1")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(identity_.symbol)),
                                  QString::number(settings_.fpBrick, 'g', 6)),
                         kRenkoTimeoutMs);
}

void DomV2Window::setRenkoPayload(const QByteArray& body)
{
    // A payload loaded by hand switches the column to its bricks, so that later prints
    // continue them; no refresh of its own is started.
    if (!(settings_.fpBrick > 0)) {
        const double brick = QJsonDocument::fromJson(body).object().value(QLatin1String("bar_brick")).toDouble();
        if (brick == 1 || brick == 2 || brick == 4)
            settings_.fpBrick = brick;
    }
    onRenkoFetched(body);
}

void DomV2Window::onRenkoFetched(const QByteArray& body)
{
    if (!renko_.take(body, grid_.bookTick() > 0 ? grid_.bookTick() : kRenkoFallbackTick)) {
        onRenkoFailed(QStringLiteral("bad json"));
        return;
    }
    prints_.dropRenkoPrintsBefore(renko_.lastBrickMs());
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::onRenkoFailed(const QString& /*reason*/)
{
    renko_.fail(renkoFetcher_ && renkoFetcher_->lastStatus() == 400);
    frames_.repaintSoon = true;
    update();
}

std::vector<FootprintBar> DomV2Window::renkoBricks() const
{
    return renko_.forDisplay(prints_.renkoPrints(), settings_.fpBrick,
                             grid_.bookTick() > 0 ? grid_.bookTick() : kRenkoFallbackTick);
}

std::vector<FootprintBarSummary> DomV2Window::renkoBrickSummaries() const
{
    std::vector<FootprintBarSummary> summaries;
    for (const FootprintBar& brick : renkoBricks()) {
        FootprintBarSummary summary;
        summary.timeKey = brick.timeKey;
        for (const DomBuySell& cell : brick.levels) {
            summary.buy += cell.buy;
            summary.sell += cell.sell;
        }
        summary.levels = int(brick.levels.size());
        summary.pocKey = brick.pocKey;
        summary.maxLevelVolume = brick.maxLevelVolume;
        summary.high = brick.high;
        summary.low = brick.low;
        summary.flag = brick.flag;
        summaries.push_back(summary);
    }
    return summaries;
}

} // namespace veltrane
