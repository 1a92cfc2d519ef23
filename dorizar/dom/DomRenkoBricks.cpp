// The renko bricks of the footprint column: the day's completed bricks come from the
// backend with their per-price volume; the bricks since its last one are built from the
// ladder's own prints.
#include "dom/DomRenkoBricks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Slack for floating-point sums: 0.1 + 0.2 comes out just above 0.3, yet a print at 0.3 must still
// complete a 0.2 brick opened at 0.1.
constexpr double kRenkoEpsilon = 1e-9;

// Adds to a brick's level and keeps its point of control, a tie going to the lower key.
void addRenkoVolume(FootprintBar& brick, int64_t key, double buy, double sell)
{
    DomBuySell& cell = brick.levels[key];
    cell.buy += buy;
    cell.sell += sell;
    const double total = cell.buy + cell.sell;
    // Comparing just the changed level with the running maximum is enough as long as volumes only
    // grow. With 30 at key 400 as the maximum, key 398 reaching 30 takes over, while key 402
    // reaching 30 does not.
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
        // A low of 0 or less counts as not set yet, so the first level replaces it. forDisplay()
        // relies on this for the forming brick.
        brick.low = brick.low <= 0 ? price : std::min(brick.low, price);
    }
}

} // namespace

// Levels are keyed by price / tick, so tick must be above 0; levelTick() gives such a value even
// before the first book.
bool DomRenkoBricks::take(const QByteArray& body, double tick)
{
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const double serverBrick = answer.value(QLatin1String("bar_brick")).toDouble();
    const QJsonValue ohlc = answer.value(QLatin1String("ohlc"));
    // Every check comes before the first member is written, which is what leaves the old bricks
    // intact on false. A body that is not a JSON object parses to an empty one, and a missing
    // brick size reads as 0; both are refused here.
    if (answer.isEmpty() || !(std::isfinite(serverBrick) && serverBrick > 0) || !ohlc.isArray())
        return false;
    delayed_ = answer.value(QLatin1String("delayed")).toBool();
    serverBrick_ = serverBrick;

    const QJsonArray entries = ohlc.toArray();
    std::vector<FootprintBar> bricks;
    // Only the newest kShown entries are converted: of 55, the loop starts at index 15.
    for (qsizetype i = std::max<qsizetype>(0, entries.size() - kShown); i < entries.size(); ++i) {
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
            // One unusable level is dropped alone; the rest of its brick still counts.
            if (!(std::isfinite(price) && price > 0 && std::isfinite(buy) && std::isfinite(sell)))
                continue;
            addRenkoVolume(brick, std::llround(price / tick), buy, sell);
        }
        widenToLevels(brick);
        bricks.push_back(std::move(brick));
    }
    bricks_ = std::move(bricks);

    // An empty array is a valid answer, so take() still returns true. The zero close then keeps
    // forDisplay() from forming bricks with no known starting price.
    if (entries.isEmpty()) {
        lastBrickMs_ = 0;
        lastBrickClose_ = 0;
        status_ = QStringLiteral("no bricks yet");
    } else {
        const QJsonObject last = entries.last().toObject();
        // The backend's time is in seconds and the prints' in milliseconds, hence the factor.
        lastBrickMs_ = int64_t(last.value(QLatin1String("time")).toDouble()) * 1000;
        lastBrickClose_ = last.value(QLatin1String("close")).toDouble();
        status_.clear();
    }
    return true;
}

void DomRenkoBricks::fail(bool brickTooSmall)
{
    // While bricks are on show the failure leaves the status as it was.
    if (bricks_.empty())
        status_ = brickTooSmall ? QStringLiteral("brick too small for today") : QStringLiteral("unavailable");
}

void DomRenkoBricks::clear(const QString& status)
{
    bricks_.clear();
    lastBrickMs_ = 0;
    lastBrickClose_ = 0;
    serverBrick_ = 0;
    status_ = status;
    delayed_ = false;
}

// Works on a copy and replays the prints from the last backend brick on each call. Nothing formed
// here is stored, so a new answer from take() replaces it without counting volume twice.
std::vector<FootprintBar> DomRenkoBricks::forDisplay(const std::deque<DomRenkoPrint>& prints, double settingBrick,
                                                      double tick) const
{
    std::vector<FootprintBar> shown = bricks_;
    const double brick = serverBrick_ > 0 ? serverBrick_ : settingBrick;
    if (!delayed_ && lastBrickClose_ > 0 && brick > 0) {
        double open = lastBrickClose_;
        FootprintBar forming;
        forming.tick = tick;
        forming.flag = true;
        // Closes a brick from open to `to` and moves open there, which is how the loops below
        // advance. Just the brick that carries volume takes the gathered levels, and forming is
        // then emptied for the next one.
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
        for (const DomRenkoPrint& print : prints) {
            // The last brick's time is a whole second, so prints within that second are left out.
            // For a brick at 5000 ms, a print at 5999 is skipped and one at 6000 counts.
            if (print.timeMs < lastBrickMs_ + 1000)
                continue;
            if (!(print.price > 0 && print.size > 0))
                continue;
            const int64_t timeKey = print.timeMs / 1000;
            // Volume is added before the brick tests, so a print that completes a brick belongs to
            // that brick and not to the next.
            addRenkoVolume(forming, std::llround(print.price / tick), print.isBuy ? print.size : 0,
                           print.isBuy ? 0 : print.size);
            forming.timeKey = timeKey;
            bool emitted = false;
            // One print may complete several bricks. From an open of 100 with brick 2, a print at
            // 105 emits 102 and 104; only the first carries volume, and 104 becomes the open.
            while (print.price >= open + brick - kRenkoEpsilon) {
                // Closes snap to multiples of the brick: from 100.5 with brick 2 the target 102.5
                // becomes 102.
                const double to = std::round((open + brick) / brick) * brick;
                // Without this exit, a target that rounding leaves no further than open would
                // repeat the loop forever.
                if (to <= open + kRenkoEpsilon)
                    break;
                emitBrick(timeKey, to, !emitted);
                emitted = true;
            }
            // Falling bricks mirror the rising ones. Both measure from the last close, so a single
            // brick's move the other way is enough to turn.
            while (print.price <= open - brick + kRenkoEpsilon) {
                const double to = std::round((open - brick) / brick) * brick;
                if (to >= open - kRenkoEpsilon)
                    break;
                emitBrick(timeKey, to, !emitted);
                emitted = true;
            }
        }
        if (!forming.levels.isEmpty()) {
            // The unfinished brick spans its traded levels only, not its open. Zeros let
            // widenToLevels() set both ends from those levels.
            forming.high = 0;
            forming.low = 0;
            widenToLevels(forming);
            shown.push_back(std::move(forming));
        }
    }
    // The forming brick counts towards kShown too, so the oldest bricks make room for it.
    if (shown.size() > size_t(kShown))
        shown.erase(shown.begin(), shown.end() - kShown);
    return shown;
}

} // namespace veltrane
