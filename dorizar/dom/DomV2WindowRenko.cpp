// Renko bricks for the footprint column: the day's completed bricks come from the backend
// with their per-price volume; the bricks since its last one are built from the ladder's
// own prints.
#include "dom/DomV2Window.h"

#include "marketdata/PanelDataFetcher.h"
#include "services/SettingsBehind.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kRenkoRefreshMs = 10'000;
constexpr int kRenkoTimeoutMs = 15'000;
constexpr int kRenkoBricksShown = 40;
constexpr double kRenkoFallbackTick = 0.25;
constexpr double kRenkoEpsilon = 1e-9;
const QString kRenkoBrickKeyPrefix = QStringLiteral("dom/fp_brick/");

// Adds to a brick's level and keeps its point of control, a tie going to the lower key.
void addRenkoVolume(FootprintBar& brick, int64_t key, double buy, double sell)
{
    DomBuySell& cell = brick.levels[key];
    cell.buy += buy;
    cell.sell += sell;
    const double total = cell.buy + cell.sell;
    if (total > brick.maxLevelVolume || (total == brick.maxLevelVolume && key < brick.pocKey)) {
        brick.maxLevelVolume = total;
        brick.pocKey = key;
    }
}

// High and low widened to every level price.
void widenToLevels(FootprintBar& brick)
{
    for (auto it = brick.levels.cbegin(); it != brick.levels.cend(); ++it) {
        const double price = double(it.key()) * brick.tick;
        brick.high = std::max(brick.high, price);
        brick.low = brick.low <= 0 ? price : std::min(brick.low, price);
    }
}

} // namespace

double DomV2Window::setFootprintBrick(double points)
{
    const double previous = settings_.fpBrick;
    const double brick = points == 1 || points == 2 || points == 4 ? points : 0;
    if (brick == settings_.fpBrick)
        return previous;
    settings_.fpBrick = brick;
    writeSettingBehind(kRenkoBrickKeyPrefix + identity_.symbol, brick);
    renko_.bricks.clear();
    prints_.clearRenkoPrints();
    renko_.lastBrickMs = 0;
    renko_.lastBrickClose = 0;
    renko_.delayed = false;
    renko_.status = brick > 0 ? QStringLiteral("loading") : QString();
    if (brick > 0 && !modes_.screenshot) {
        if (!renko_.timer) {
            renko_.timer = new QTimer(this);
            connect(renko_.timer, &QTimer::timeout, this, &DomV2Window::fetchRenkoBricks);
        }
        renko_.timer->start(kRenkoRefreshMs);
        fetchRenkoBricks();
    } else if (renko_.timer) {
        renko_.timer->stop();
    }
    frames_.repaintSoon = true;
    update();
    return previous;
}

bool DomV2Window::renkoRefreshRunning() const
{
    return renko_.timer && renko_.timer->isActive();
}

void DomV2Window::fetchRenkoBricks()
{
    if (settings_.fpBrick <= 0 || modes_.screenshot || identity_.symbol.isEmpty() || !isVisible())
        return;
    if (!renko_.fetcher) {
        renko_.fetcher = new PanelDataFetcher(this);
        connect(renko_.fetcher, &PanelDataFetcher::fetched, this, &DomV2Window::onRenkoFetched);
        connect(renko_.fetcher, &PanelDataFetcher::failed, this, &DomV2Window::onRenkoFailed);
    }
    renko_.fetcher->fetch(QStringLiteral("/api/chart?symbol=%1&bar=renko&brick=%2&days=1")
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
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const double serverBrick = answer.value(QLatin1String("bar_brick")).toDouble();
    const QJsonValue ohlc = answer.value(QLatin1String("ohlc"));
    if (answer.isEmpty() || !(std::isfinite(serverBrick) && serverBrick > 0) || !ohlc.isArray()) {
        onRenkoFailed(QStringLiteral("bad json"));
        return;
    }
    renko_.delayed = answer.value(QLatin1String("delayed")).toBool();
    renko_.serverBrick = serverBrick;
    const double tick = grid_.bookTick() > 0 ? grid_.bookTick() : kRenkoFallbackTick;

    const QJsonArray entries = ohlc.toArray();
    std::vector<FootprintBar> bricks;
    for (qsizetype i = std::max<qsizetype>(0, entries.size() - kRenkoBricksShown); i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        const double open = entry.value(QLatin1String("open")).toDouble();
        const double close = entry.value(QLatin1String("close")).toDouble();
        FootprintBar brick;
        brick.timeKey = int64_t(entry.value(QLatin1String("time")).toDouble());
        brick.tick = tick;
        brick.high = std::max(open, close);
        brick.low = std::min(open, close);
        const QJsonArray levels = entry.value(QLatin1String("levels")).toArray();
        for (const QJsonValue& value : levels) {
            const QJsonObject level = value.toObject();
            const double price = level.value(QLatin1String("p")).toDouble();
            const double buy = level.value(QLatin1String("bv")).toDouble();
            const double sell = level.value(QLatin1String("sv")).toDouble();
            if (!(std::isfinite(price) && price > 0 && std::isfinite(buy) && std::isfinite(sell)))
                continue;
            addRenkoVolume(brick, std::llround(price / tick), buy, sell);
        }
        widenToLevels(brick);
        bricks.push_back(std::move(brick));
    }
    renko_.bricks = std::move(bricks);

    if (entries.isEmpty()) {
        renko_.lastBrickMs = 0;
        renko_.lastBrickClose = 0;
        renko_.status = QStringLiteral("no bricks yet");
    } else {
        const QJsonObject last = entries.last().toObject();
        renko_.lastBrickMs = int64_t(last.value(QLatin1String("time")).toDouble()) * 1000;
        renko_.lastBrickClose = last.value(QLatin1String("close")).toDouble();
        renko_.status.clear();
    }
    prints_.dropRenkoPrintsBefore(renko_.lastBrickMs);
    frames_.repaintSoon = true;
    update();
}

void DomV2Window::onRenkoFailed(const QString& /*reason*/)
{
    // Bricks already shown stay; only an empty column says why it is empty.
    if (renko_.bricks.empty()) {
        const bool tooSmall = renko_.fetcher && renko_.fetcher->lastStatus() == 400;
        renko_.status = tooSmall ? QStringLiteral("brick too small for today") : QStringLiteral("unavailable");
    }
    frames_.repaintSoon = true;
    update();
}

std::vector<FootprintBar> DomV2Window::renkoBricksForDisplay() const
{
    std::vector<FootprintBar> shown = renko_.bricks;
    const double brick = renko_.serverBrick > 0 ? renko_.serverBrick : settings_.fpBrick;
    const double tick = grid_.bookTick() > 0 ? grid_.bookTick() : kRenkoFallbackTick;
    if (!renko_.delayed && renko_.lastBrickClose > 0 && brick > 0) {
        double open = renko_.lastBrickClose;
        FootprintBar forming;
        forming.tick = tick;
        forming.flag = true;
        const auto emitBrick = [&](int64_t timeKey, double to, bool carriesVolume) {
            FootprintBar done;
            done.timeKey = timeKey;
            done.tick = tick;
            done.high = std::max(open, to);
            done.low = std::min(open, to);
            if (carriesVolume) {
                done.levels = std::move(forming.levels);
                done.maxLevelVolume = forming.maxLevelVolume;
                done.pocKey = forming.pocKey;
                widenToLevels(done);
                forming.levels.clear();
                forming.maxLevelVolume = 0;
                forming.pocKey = 0;
            }
            shown.push_back(std::move(done));
            open = to;
        };
        for (const DomRenkoPrint& print : prints_.renkoPrints()) {
            if (print.timeMs < renko_.lastBrickMs + 1000)
                continue;
            if (!(print.price > 0 && print.size > 0))
                continue;
            const int64_t timeKey = print.timeMs / 1000;
            addRenkoVolume(forming, std::llround(print.price / tick), print.isBuy ? print.size : 0,
                           print.isBuy ? 0 : print.size);
            forming.timeKey = timeKey;
            bool emitted = false;
            while (print.price >= open + brick - kRenkoEpsilon) {
                const double to = std::round((open + brick) / brick) * brick;
                if (to <= open + kRenkoEpsilon)
                    break;
                emitBrick(timeKey, to, !emitted);
                emitted = true;
            }
            while (print.price <= open - brick + kRenkoEpsilon) {
                const double to = std::round((open - brick) / brick) * brick;
                if (to >= open - kRenkoEpsilon)
                    break;
                emitBrick(timeKey, to, !emitted);
                emitted = true;
            }
        }
        if (!forming.levels.isEmpty()) {
            forming.high = 0;
            forming.low = 0;
            widenToLevels(forming);
            shown.push_back(std::move(forming));
        }
    }
    if (shown.size() > size_t(kRenkoBricksShown))
        shown.erase(shown.begin(), shown.end() - kRenkoBricksShown);
    return shown;
}

std::vector<FootprintBarSummary> DomV2Window::renkoBrickSummaries() const
{
    std::vector<FootprintBarSummary> summaries;
    for (const FootprintBar& brick : renkoBricksForDisplay()) {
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
